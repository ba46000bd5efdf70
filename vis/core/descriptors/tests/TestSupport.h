// Helpers of the descriptor tests: records through real files, populated descriptors.
#pragma once

#include <rw/rwfile.h>
#include <testing/Golden.h>
#include <testing/Paths.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RecordBuilder.h"
#include "descriptors/GraphDescriptor.h"
#include "descriptors/StatDescriptor.h"
#include "descriptors/TableDescriptor.h"

namespace dtest {

// A file path in this test's scratch folder.
std::string scratch(const std::string& name);
std::string fixture(const std::string& name);  // path of a checked-in fixture

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readBytes(const std::string& path);

// What saveGuts writes for obj (through a real RWFile).
template <class T>
std::vector<std::uint8_t> saved(const T& obj) {
  const std::string path = scratch("saved.bin");
  {
    RWFile file(path.c_str(), "wb");
    obj.saveGuts(file);
  }
  return readBytes(path);
}

// Reads bytes into obj with restoreGuts; skipClassId consumes a descriptor
// file's leading class id first. Exceptions pass on.
template <class T>
void restore(const std::vector<std::uint8_t>& bytes, T& obj, bool skipClassId = false) {
  const std::string path = scratch("restore.bin");
  writeBytes(path, bytes);
  RWFile file(path.c_str(), "rb");
  if (skipClassId) {
    unsigned short id = 0;
    file.Read(id);
  }
  obj.restoreGuts(file);
}

k_Curve richCurve(int seed);
k_ZoGraphBeschFlop richGraph();
k_ZoTabBeschFlop richTable();
k_ZoStatViewBeschFlop richStat();

}  // namespace dtest
