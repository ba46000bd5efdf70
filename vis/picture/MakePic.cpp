/*
 * Turns stored picture bytes into a bitmap, then paints it, copies it to the clipboard or saves
 * it. TIFF, JPEG and BMP go straight to their decoder, while LuRaWave data is first unpacked to a
 * TIFF in memory and then takes the TIFF path. Export first fetches the record's bytes through
 * pictureZoDataBlock and decodes only when the target extension does not match bytes it already
 * has.
 */
#include "MakePic.h"

#include "PictureDataBlock.h"
#include "PictureDecompressor.h"

#include <imaging/Decoders.h>
#include <rw/wholefile.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool DecodeStandard(const uint8_t* data, uint32_t size, int32_t format, CWinBmp& bmp) {
  CMemSource source(data, size);
  switch (format) {
    case kPictureTIFF:
      return CTIFFDecoder().MakeBmp(source, bmp);
    case kPictureJPEG:
      return CJPEGDecoder().MakeBmp(source, bmp);
    case kPictureBMP:
      return CBmpDecoder().MakeBmp(source, bmp);
    default:
      return false;
  }
}

// The extension of a path in upper case, with its dot; empty when none.
std::string Extension(const char* path) {
  char ext[_MAX_EXT] = {};
  _splitpath(path, nullptr, nullptr, nullptr, ext);
  std::string e(ext);
  // The cast is needed because toupper is undefined for negative char values, which accented
  // letters in a path can give.
  for (char& c : e) c = char(toupper(static_cast<unsigned char>(c)));
  return e;
}

// Beside the target and then in its place, whole: a failed save keeps a picture already there.
bool WriteBytes(const char* path, const uint8_t* data, uint32_t size) {
  if (!data || !size) return false;
  rw::WholeFile out(path);
  // Commit runs only after a complete Write, so a partial file does not replace the target.
  return out.Write(data, size) && out.Commit();
}

}  // namespace

bool DecodePicture(const uint8_t* data, uint32_t size, int32_t format, CWinBmp& bmp) {
  // Emptied first, so that an early return does not leave the caller's previous picture in bmp.
  bmp.Assign({});
  if (!data || !size) return false;
  if (format != kPictureLWF) return DecodeStandard(data, size, format, bmp);
  DecompressedPicture tiff(data, size);
  return tiff.Ok() && DecodeStandard(tiff.Data(), tiff.Size(), kPictureTIFF, bmp);
}

// Each axis is treated on its own: a picture 1000 wide in a client 600 wide starts at x = 200, one
// 300 wide starts at 0.
POINT CMakePic::CentredOrigin(int pictureW, int pictureH, int clientW, int clientH) {
  POINT p;
  p.x = pictureW > clientW ? (pictureW - clientW) / 2 : 0;
  p.y = pictureH > clientH ? (pictureH - clientH) / 2 : 0;
  return p;
}

void CMakePic::Draw(HWND window, HDC dc, const uint8_t* data, uint32_t size, int32_t format,
                    uint16_t mode, bool toClipboard) {
  m_pData = data;
  m_nSize = size;
  CWinBmp bmp;
  // Data that cannot be decoded ends the call here, so the clipboard keeps its contents.
  if (!DecodePicture(data, size, format, bmp)) return;
  RECT client = {};
  GetClientRect(window, &client);
  const int w = bmp.GetWidth(), h = bmp.GetHeight();
  switch (mode) {
    case kDrawStretch:
      bmp.StretchDraw(dc, client.left, client.top, client.right - client.left,
                      client.bottom - client.top);
      break;
    case kDrawActualSize:
      bmp.Draw(dc, client.left, client.top);
      break;
    case kDrawCentred: {
      POINT o = CentredOrigin(w, h, client.right - client.left, client.bottom - client.top);
      RECT source = {o.x, o.y, w, h};
      bmp.DrawExtract(dc, client.left, client.top, source);
      break;
    }
    // An unknown mode paints nothing, but the clipboard copy below still takes place.
    default:
      break;
  }
  if (toClipboard && OpenClipboard(window)) {
    // Emptying also makes the window the clipboard owner, which Windows expects before new data is
    // set.
    EmptyClipboard();
    bmp.ToClipboard();
    CloseClipboard();
  }
}

bool CMakePic::Export(const char* path, const t_picture& record) {
  if (!path || !path[0]) return false;
  std::vector<uint8_t> bytes;
  if (!pictureZoDataBlock::ReadPictureBytes(record, bytes)) return false;
  m_pData = bytes.data();
  m_nSize = uint32_t(bytes.size());
  const std::string ext = Extension(path);
  const uint8_t* data = bytes.data();
  const uint32_t size = uint32_t(bytes.size());
  CWinBmp bmp;
  switch (record.format) {
    case kPictureTIFF:
    case kPictureJPEG:
    case kPictureBMP: {
      const char* own = record.format == kPictureTIFF   ? ".TIF"
                        : record.format == kPictureJPEG ? ".JPG"
                                                        : ".BMP";
      // Matching extension: the stored bytes go out unchanged, so a JPEG is not compressed a
      // second time. Otherwise the decoded picture is saved as BMP.
      if (ext == own) return WriteBytes(path, data, size);
      return DecodeStandard(data, size, record.format, bmp) && bmp.SaveAsBmp(path);
    }
    case kPictureLWF: {
      if (ext == ".LWF") return WriteBytes(path, data, size);
      DecompressedPicture tiff(data, size);
      if (!tiff.Ok()) return false;
      // The unpacked data already is a TIFF and needs no decoding.
      if (ext == ".TIF") return WriteBytes(path, tiff.Data(), tiff.Size());
      return DecodeStandard(tiff.Data(), tiff.Size(), kPictureTIFF, bmp) && bmp.SaveAsBmp(path);
    }
    default:
      return false;
  }
}
