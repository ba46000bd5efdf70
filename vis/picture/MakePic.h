// CMakePic: draws a stored picture into a device context (fitted to a
// window's client rectangle by the display mode), copies it to the
// clipboard, and exports it to an image file chosen by the extension.
// Nothing is cached: every call decodes the stored bytes again.
#pragma once

#include "PictureRecord.h"
#include "PlotraExport.h"

#include <imaging/CWinBmp.h>

#include <windows.h>

#include <cstdint>
#include <vector>

// Display modes.
enum : uint16_t { kDrawStretch = 1, kDrawActualSize = 2, kDrawCentred = 4 };

// Decodes stored picture bytes of a format (1 TIFF, 2 JPEG, 4 BMP, 5 LuRaWave)
// into a bitmap; false (bitmap empty) for other formats and rejected data.
PLOTRA_API bool DecodePicture(const uint8_t* data, uint32_t size, int32_t format, CWinBmp& bmp);

class PLOTRA_API CMakePic {
 public:
  CMakePic() = default;
  virtual ~CMakePic() = default;

  void Draw(HWND window, HDC dc, const uint8_t* data, uint32_t size, int32_t format, uint16_t mode,
            bool toClipboard);
  // True when the target file was written completely.
  bool Export(const char* path, const t_picture& record);

  // Source origin of the centred mode: the middle part of a picture larger
  // than the client area, else the top-left corner.
  static POINT CentredOrigin(int pictureW, int pictureH, int clientW, int clientH);

 private:
  const uint8_t* m_pData = nullptr;
  uint32_t m_nSize = 0;
};
