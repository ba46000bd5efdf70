// CAVIFile: writes frames given as packed DIBs into an AVI file through the
// system's AVIFile interface. The frame size is fixed by the first frame
// (or by the constructor); a frame of another size or depth is skipped. Frames are
// stored uncompressed: this system offers no compressor choice. Each frame
// sits at every third sample of a 15-per-second stream, so the video shows
// five pictures per second.
//
// The video is written beside the target and put in its place by Close() (or
// the destructor) only when every step worked: a failed save keeps a file
// already there.
//
// CPictureToAVI: decodes stored pictures and hands them to a CAVIFile.
#pragma once

#include "PictureRecord.h"
#include "PlotraExport.h"

#include <windows.h>

#include <vfw.h>

#include <memory>

namespace rw {
class WholeFile;
}

class PLOTRA_API CAVIFile {
 public:
  // width/height -1: taken from the first frame.
  CAVIFile(const char* path, int width = -1, int height = -1);
  virtual ~CAVIFile();
  CAVIFile(const CAVIFile&) = delete;
  CAVIFile& operator=(const CAVIFile&) = delete;

  // Appends one frame (header, the colour masks of a 40-byte bit-field
  // header, biClrUsed colour entries, pixel bits).
  virtual bool AddFrame(const BITMAPINFOHEADER* frame);
  virtual bool IsOK() const { return m_bOk; }
  long FramesWritten() const { return m_nFrames; }
  // Closes the video and puts it in the target's place; false when a step
  // failed, and then the target is as it was. True when no frame was taken
  // (no file is made).
  bool Close();

 private:
  std::unique_ptr<rw::WholeFile> m_pOut;
  char m_szPath[MAX_PATH] = {};
  int m_nWidth;
  int m_nHeight;
  AVISTREAMINFOA m_StreamHeader = {};
  PAVIFILE m_pFile = nullptr;
  PAVISTREAM m_pStream = nullptr;
  long m_nFrames = 0;
  bool m_bOk = true;
  bool m_bLibrary = false;
};

class PLOTRA_API CPictureToAVI {
 public:
  CPictureToAVI(const char* path, int width, int height);
  virtual ~CPictureToAVI();
  CPictureToAVI(const CPictureToAVI&) = delete;
  CPictureToAVI& operator=(const CPictureToAVI&) = delete;

  // Decodes the picture and appends it as the next frame. False only when
  // there is no writer; whether the frame was taken tells LastAdded.
  bool AddPicture(const t_picture& record);
  bool LastAdded() const { return m_bLastAdded; }
  bool IsOK() const { return m_pAVI && m_pAVI->IsOK(); }
  // CAVIFile::Close of the writer.
  bool Close() { return m_pAVI && m_pAVI->Close(); }

 private:
  CAVIFile* m_pAVI;
  bool m_bLastAdded = false;
};
