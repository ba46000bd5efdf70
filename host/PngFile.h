// PNG files written through zlib: 8-bit RGB, no interlace, one filter chosen
// per row, deflated at the fastest level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace demo {

// `rgb` holds the rows top first, 3 bytes per pixel (red, green, blue), no
// padding between rows.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// The pixels of a 32-bit DIB as GDI leaves them (blue, green, red, unused),
// top row first, `stride` bytes from one row to the next.
bool WritePngFromBgra(const std::string& path, int width, int height, const void* bits,
                      size_t stride);

// A window's picture: PrintWindow into a DIB, or, for a window that does not
// print itself, what it shows on the screen.
bool WriteWindowPng(void* window, const std::string& path);

// Writes what `draw` paints (given the HDC of a white 32-bit bitmap of this size) as a PNG file;
// false when the drawing or the file fails.
bool WriteDrawnPng(const std::string& path, int width, int height,
                   const std::function<bool(void* dc)>& draw);

}  // namespace demo
