#include "AVIFile.h"

#include "MakePic.h"
#include "PictureDataBlock.h"

#include <imaging/CWinBmp.h>
#include <rw/wholefile.h>

#include <cstdio>
#include <vector>

CAVIFile::CAVIFile(const char* path, int width, int height) : m_nWidth(width), m_nHeight(height) {
  std::snprintf(m_szPath, sizeof m_szPath, "%s", path ? path : "");
  if (HIWORD(VideoForWindowsVersion()) >= 0x010A) {
    AVIFileInit();
    m_bLibrary = true;
  } else {
    m_bOk = false;
  }
}

namespace {
// The system's AVI file handler, named: the temporary file's extension does not name it.
const CLSID kAVIFileHandler = {0x00020000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}  // namespace

CAVIFile::~CAVIFile() {
  Close();
  if (m_bLibrary) AVIFileExit();
}

bool CAVIFile::Close() {
  if (m_pStream) AVIStreamRelease(m_pStream);
  if (m_pFile) AVIFileRelease(m_pFile);  // writes the index and closes the file
  m_pStream = nullptr;
  m_pFile = nullptr;
  if (!m_pOut) return true;
  std::unique_ptr<rw::WholeFile> out = std::move(m_pOut);
  return m_bOk && out->Commit();
}

bool CAVIFile::AddFrame(const BITMAPINFOHEADER* frame) {
  if (!m_bOk || !frame) return false;
  if ((m_nWidth >= 0 && m_nWidth != frame->biWidth) ||
      (m_nHeight >= 0 && m_nHeight != frame->biHeight))
    return false;
  // A frame of another depth would be read with the first frame's format:
  // it is skipped like a frame of another size.
  if (m_pFile && frame->biSizeImage != m_StreamHeader.dwSuggestedBufferSize) return false;
  m_nWidth = frame->biWidth;
  m_nHeight = frame->biHeight;
  // A 40-byte header of a bit-field bitmap is followed by its three colour
  // masks: they belong to the stream's format, and the pixels start after them.
  const DWORD masks =
      frame->biCompression == BI_BITFIELDS && frame->biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
  const LONG formatSize = LONG(frame->biSize + masks + 4 * frame->biClrUsed);
  if (!m_pFile) {
    m_pOut = std::make_unique<rw::WholeFile>(m_szPath);
    const char* temporary = m_pOut->TemporaryPathForOtherWriter();
    if (!*temporary || AVIFileOpenA(&m_pFile, temporary, OF_WRITE | OF_CREATE,
                                    const_cast<CLSID*>(&kAVIFileHandler)) != AVIERR_OK) {
      m_pFile = nullptr;
      m_bOk = false;
      return false;
    }
    m_StreamHeader = {};
    m_StreamHeader.fccType = streamtypeVIDEO;
    m_StreamHeader.fccHandler = 0;
    m_StreamHeader.dwScale = 1;
    m_StreamHeader.dwRate = 15;
    m_StreamHeader.dwSuggestedBufferSize = frame->biSizeImage;
    SetRect(&m_StreamHeader.rcFrame, 0, 0, frame->biWidth, frame->biHeight);
    if (AVIFileCreateStreamA(m_pFile, &m_pStream, &m_StreamHeader) != AVIERR_OK) {
      m_pStream = nullptr;
      m_bOk = false;
      return false;
    }
    // Uncompressed frames: the stream's format is the frame's own header.
    if (AVIStreamSetFormat(m_pStream, 0, const_cast<BITMAPINFOHEADER*>(frame), formatSize) !=
        AVIERR_OK) {
      m_bOk = false;
      return false;
    }
  }
  const auto* bits = reinterpret_cast<const BYTE*>(frame) + formatSize;
  if (AVIStreamWrite(m_pStream, 3 * m_nFrames, 1, const_cast<BYTE*>(bits), LONG(frame->biSizeImage),
                     AVIIF_KEYFRAME, nullptr, nullptr) != AVIERR_OK) {
    m_bOk = false;
    return false;
  }
  ++m_nFrames;
  return true;
}

CPictureToAVI::CPictureToAVI(const char* path, int width, int height)
    : m_pAVI(new CAVIFile(path, width, height)) {}

CPictureToAVI::~CPictureToAVI() { delete m_pAVI; }

bool CPictureToAVI::AddPicture(const t_picture& record) {
  m_bLastAdded = false;
  if (!m_pAVI) return false;
  std::vector<uint8_t> bytes;
  if (!pictureZoDataBlock::ReadPictureBytes(record, bytes)) return true;
  CWinBmp bmp;
  if (!DecodePicture(bytes.data(), uint32_t(bytes.size()), record.format, bmp)) return true;
  m_bLastAdded = m_pAVI->AddFrame(bmp.GetBMI());
  return true;
}
