/*
 * Compares bytes a test produced with a fixture file, or rewrites the fixture when the environment
 * asks for it. matchesFixture reads the file, then either writes the new bytes over it or hands
 * both buffers to sameBytes, whose message names the first differing offset or the two sizes.
 */
#include "testing/Golden.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testing_golden {

std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so a full disk may show only here. It stands before
  // ok so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

::testing::AssertionResult sameBytes(const std::vector<uint8_t>& expected,
                                     const std::vector<uint8_t>& actual) {
  size_t n = std::min(expected.size(), actual.size());
  for (size_t i = 0; i < n; ++i) {
    if (expected[i] != actual[i]) {
      std::ostringstream msg;
      msg << "first difference at offset " << i << " (0x" << std::hex << i << std::dec
          << "): expected 0x" << std::hex << int(expected[i]) << ", got 0x" << int(actual[i]);
      return ::testing::AssertionFailure() << msg.str();
    }
  }
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure()
           << "sizes differ: expected " << expected.size() << " bytes, got " << actual.size()
           << " (equal up to offset " << n << ")";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult matchesFixture(const std::vector<uint8_t>& actual,
                                          const std::string& fixturePath) {
  const char* update = std::getenv("KANDOR_UPDATE_GOLDEN");
  std::vector<uint8_t> expected = readFile(fixturePath);
  // Bytes equal to the fixture leave it unwritten. A missing fixture reads as empty, so non-empty
  // output creates it.
  if (update && *update == '1' && expected != actual) {
    if (!writeFile(fixturePath, actual))
      return ::testing::AssertionFailure() << "cannot write fixture " << fixturePath;
    return ::testing::AssertionSuccess() << "fixture rewritten";
  }
  // readFile gives the same empty vector for a missing file and an empty one; opening it again
  // tells them apart.
  FILE* probe = std::fopen(fixturePath.c_str(), "rb");
  if (!probe) return ::testing::AssertionFailure() << "fixture missing: " << fixturePath;
  std::fclose(probe);
  auto r = sameBytes(expected, actual);
  if (!r) return ::testing::AssertionFailure() << fixturePath << ": " << r.message();
  return r;
}

}  // namespace testing_golden
