// Encoded test pictures made on the spot with the real libraries, so every
// test knows the exact pixels it stored.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace picture_fixtures {

using Pattern = std::function<COLORREF(int x, int y)>;

// A picture in one colour with a 4 x 4 black block at the top-left corner.
Pattern Solid(COLORREF colour);

// compression: COMPRESSION_NONE (1), COMPRESSION_LZW (5), COMPRESSION_PACKBITS (32773).
std::vector<uint8_t> Tiff(int w, int h, uint16_t compression, const Pattern& pattern);
// 8-bit grey levels (the green part of the pattern), black is zero.
std::vector<uint8_t> GreyTiff(int w, int h, uint16_t compression, const Pattern& pattern);
std::vector<uint8_t> Jpeg(int w, int h, const Pattern& pattern, int quality = 95);
std::vector<uint8_t> Bmp24(int w, int h, const Pattern& pattern);
// 32 bits a pixel, the fourth byte zero.
std::vector<uint8_t> Bmp32(int w, int h, const Pattern& pattern);

std::vector<uint8_t> ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs a program and waits for it; its exit code, or -1.
int Run(const std::string& commandLine, DWORD timeoutMs = 60000);

// A path of the build tree as the Linux side sees it (Wine maps Z: to /).
std::string UnixPath(std::string path);

// ffprobe's answer for a video file: "width,height,frames" of its first video
// stream (frames counted by reading them); the answer goes through a file in
// `folder`.
std::string ProbeVideo(const std::string& path, const std::string& folder);

}  // namespace picture_fixtures
