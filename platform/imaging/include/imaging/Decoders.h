// Decoders of the picture kit: each turns the encoded bytes of a memory
// source into a CWinBmp with the decoder's own bit depth (TIFF and JPEG:
// 24 bits, BMP: as stored). A decoder never throws: data it rejects
// gives false and leaves the bitmap empty.
#pragma once

#include <imaging/CMemSource.h>
#include <imaging/CWinBmp.h>

class CPicDecoder {
 public:
  virtual ~CPicDecoder() = default;
  virtual bool MakeBmp(const CMemSource& source, CWinBmp& bmp) = 0;
};

class CTIFFDecoder : public CPicDecoder {
 public:
  bool MakeBmp(const CMemSource& source, CWinBmp& bmp) override;
};

class CJPEGDecoder : public CPicDecoder {
 public:
  bool MakeBmp(const CMemSource& source, CWinBmp& bmp) override;
};

class CBmpDecoder : public CPicDecoder {
 public:
  bool MakeBmp(const CMemSource& source, CWinBmp& bmp) override;
};
