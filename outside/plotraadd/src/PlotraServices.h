// What the add-on uses of Plotra, which loads it: found at run time in the
// Plotra.dll of the process, without taking a reference on it (an import
// would keep Plotra loaded for as long as the add-on is, that is for good).
#pragma once

#include <charting/wct32d.h>

#include <cstddef>
#include <cstdint>

// The charting library's top descriptor, initialised once per process by
// Plotra with its page and graph window procedures; null without Plotra.
WGTopDesc* PlotraChartingTop();

// The record of one entry of a picture channel as Plotra's picture block
// takes it from a host (ZoNoraxMan::AppendPictures): packed, the table
// pointer first, the field order and widths of the 32-bit record, pointer
// fields pointer-sized (365 bytes on Windows x64). The block copies the bytes
// that `data` points at; the record and its bytes stay the caller's.
#pragma pack(push, 1)
class PictureEntry {
 public:
  virtual ~PictureEntry() = default;
  uint8_t valid = 0;
  uint32_t flags = 0;
  int32_t format = 0;  // 4: BMP
  int32_t width = 0;
  int32_t height = 0;
  uint32_t size = 0;
  char path[260] = {};
  uint32_t offset = 0;
  float pixelWidth = 0;
  float pixelHeight = 0;
  float extra = 0;
  char text[44] = {};
  void* image = nullptr;
  uint8_t* data = nullptr;
};
#pragma pack(pop)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(PictureEntry, valid) == sizeof(void*));
static_assert(offsetof(PictureEntry, path) == sizeof(void*) + 21);
static_assert(offsetof(PictureEntry, text) == sizeof(void*) + 297);
static_assert(offsetof(PictureEntry, image) == sizeof(void*) + 341);
static_assert(sizeof(PictureEntry) == 3 * sizeof(void*) + 341);
#pragma GCC diagnostic pop
