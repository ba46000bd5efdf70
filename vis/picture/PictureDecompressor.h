// Binding of the optional wavelet decompressor libraries ("IMAGING.DLL",
// then "LWF215H.DLL"), which turn stored LuRaWave bytes into the bytes of a
// TIFF file. They are loaded only from the library's own folder, by full
// path, never through the search order. Process-wide; a library once loaded
// stays loaded; a failed lookup is tried again on the next use.
#pragma once

#include <windows.h>

#include <cstdint>

typedef BYTE(WINAPI* PictureDecompressFn)(const void* data, uint32_t size, void** out,
                                          uint32_t* outSize, double factor);
typedef void(WINAPI* PictureDeleteFn)(void* buffer);

void LoadPictureDecompressor();
bool GetPictureDecompress();
bool GetPictureDelete();
PictureDecompressFn PictureDecompressEntry();
PictureDeleteFn PictureDeleteEntry();

// Decompresses LuRaWave bytes to TIFF bytes; the result is freed by the
// destructor through the library's delete entry.
class DecompressedPicture {
 public:
  DecompressedPicture(const uint8_t* data, uint32_t size);
  ~DecompressedPicture();
  DecompressedPicture(const DecompressedPicture&) = delete;
  DecompressedPicture& operator=(const DecompressedPicture&) = delete;
  const uint8_t* Data() const { return static_cast<const uint8_t*>(m_pOut); }
  uint32_t Size() const { return m_nOut; }
  bool Ok() const { return m_pOut && m_nOut; }

 private:
  void* m_pOut = nullptr;
  uint32_t m_nOut = 0;
};
