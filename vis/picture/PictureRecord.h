// t_picture: one entry of a picture channel. The record either holds the
// picture bytes in memory (`data`) or names the file that holds them
// (`path`, `offset`, `size`). Hosts hand arrays of records to the data
// library (ZoNoraxMan::AppendPictures), so the layout is fixed: packed, the
// 32-bit field order and widths, with the table pointer and the two pointer
// fields pointer-sized (365 bytes here; 353 on the 32-bit original).
#pragma once

#include "PlotraExport.h"

#include <cstddef>
#include <cstdint>

// An object a record may carry and destroy; the library never makes one.
class PLOTRA_API t_pictureImage {
 public:
  virtual ~t_pictureImage() = default;
};

// Picture format codes.
enum : int32_t { kPictureTIFF = 1, kPictureJPEG = 2, kPictureBMP = 4, kPictureLWF = 5 };

#pragma pack(push, 1)
class PLOTRA_API t_picture {
 public:
  // Bit 0 of `flags`: the record owns the file `path` and deletes it when destroyed.
  static constexpr uint32_t kOwnsFile = 1;

  t_picture();
  virtual ~t_picture();
  // The source's file ownership moves to this record (its bit 0 is cleared);
  // the bytes in memory are copied; `image` is never copied.
  t_picture& operator=(t_picture& source);
  t_picture(const t_picture&) = delete;

  // Frees `data` and `image` without touching anything else.
  void ReleaseMemory();
  // Sets the record's bytes to a copy of `bytes` (size fixed to `count`).
  void SetData(const void* bytes, uint32_t count);
  bool OwnsFile() const { return (flags & kOwnsFile) != 0; }

  uint8_t valid;
  uint32_t flags;
  int32_t format;
  int32_t width;
  int32_t height;
  uint32_t size;
  char path[260];
  uint32_t offset;
  float pixelWidth;
  float pixelHeight;
  float extra;
  char text[44];
  t_pictureImage* image;
  uint8_t* data;
};
#pragma pack(pop)

// The record has a table pointer; its fields are still laid out as declared.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(t_picture, valid) == sizeof(void*));
static_assert(offsetof(t_picture, path) == sizeof(void*) + 21);
static_assert(offsetof(t_picture, text) == sizeof(void*) + 297);
static_assert(offsetof(t_picture, image) == sizeof(void*) + 341);
static_assert(sizeof(t_picture) == 3 * sizeof(void*) + 341);
#pragma GCC diagnostic pop
