/*
 * Manages what a picture record owns: a byte buffer, an image object and, if flagged, a file that
 * is deleted with the record. Assignment copies the bytes and hands the file over to the target.
 */
#include "PictureRecord.h"

#include <windows.h>

#include <cstring>

t_picture::t_picture()
    : valid(0),
      flags(0),
      format(0),
      width(0),
      height(0),
      size(0),
      path{},
      offset(0),
      pixelWidth(0),
      pixelHeight(0),
      extra(0),
      text{},
      image(nullptr),
      data(nullptr) {}

t_picture::~t_picture() {
  ReleaseMemory();
  if (OwnsFile() && path[0]) DeleteFileA(path);
}

void t_picture::ReleaseMemory() {
  delete[] data;
  data = nullptr;
  delete image;
  image = nullptr;
}

void t_picture::SetData(const void* bytes, uint32_t count) {
  delete[] data;
  data = nullptr;
  size = count;
  if (bytes && count) {
    data = new uint8_t[count];
    std::memcpy(data, bytes, count);
  }
}

// The source is not const because it loses its kOwnsFile flag: with two owners, the first to go
// would delete the file the other still uses. The image is not copied and stays null.
t_picture& t_picture::operator=(t_picture& source) {
  if (&source == this) return *this;
  ReleaseMemory();
  valid = source.valid;
  flags = source.flags;
  format = source.format;
  width = source.width;
  height = source.height;
  size = source.size;
  std::memcpy(path, source.path, sizeof path);
  path[sizeof path - 1] = 0;
  offset = source.offset;
  pixelWidth = source.pixelWidth;
  pixelHeight = source.pixelHeight;
  extra = source.extra;
  std::memcpy(text, source.text, sizeof text);
  if (source.data && source.size) {
    data = new uint8_t[source.size];
    std::memcpy(data, source.data, source.size);
  }
  source.flags &= ~kOwnsFile;
  return *this;
}
