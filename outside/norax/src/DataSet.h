// In-memory model of a measurement application and the file functions.
#pragma once

#include "BlockLock.h"

#include <norax/ZoChannelId.h>
#include <norax/ZoDataBlockBase.h>
#include <norax/ZoMarker.h>
#include <norax/ZoNoraxMan.h>

#include <memory>
#include <string>
#include <vector>

struct SegmentInfo {
  short type = 0;
  std::string name;
};

struct ChannelData {
  ZoChannelId id;
  unsigned short blockClass = 0;
  std::vector<std::unique_ptr<ZoDataBlockBase>> blocks;  // one per segment, may be null
};

struct MarkerEntry {
  ZoMarker marker;
  OwnerLock lock;
  bool removed = false;
};

struct DataSet {
  std::string header[ZoHeaderTextCount];
  unsigned short security = 0;
  unsigned short dirty = 0;
  bool modified = false;
  // Counts every change of the data in this session (values, channels, segments, markers,
  // texts), so a reader can tell that something changed since it last looked.
  unsigned long changes = 0;
  // Counts the stored values changed in place (not appended), so a reader that continues where it
  // stopped can tell when it must read from the start again.
  unsigned long edits = 0;
  std::vector<SegmentInfo> segments;
  std::vector<ChannelData> channels;
  std::vector<std::shared_ptr<MarkerEntry>> markers;
  uint32_t nextMarkerId = 1;
};

// Why a file operation failed.
struct FileFailure {
  unsigned short number = 0;
  std::string text;
};

// New block of the given class through the collectable factory; null when
// the factory does not know it or it is not a data block.
std::unique_ptr<ZoDataBlockBase> MakeBlock(unsigned short blockClass);

// Writes the data set to path (through a temporary file in the same folder).
bool SaveDataSet(DataSet& data, const std::string& path, FileFailure& failure);
// Reads a measurement file; null with failure filled in on error.
std::shared_ptr<DataSet> LoadDataSet(const std::string& path, FileFailure& failure);
