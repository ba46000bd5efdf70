#pragma once
// A file by a narrow name as the plain file calls (CreateFileA and the like) reach it. They read
// the name in the ANSI code page, or in the OEM one once the process has asked for that; the C
// library's own file calls need not follow.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_paths {

// The process's file calls read narrow names in the OEM (true) or the ANSI code page while this
// lives; in the code page they used before afterwards.
class FileCallsCodePage {
 public:
  explicit FileCallsCodePage(bool oem);
  ~FileCallsCodePage();
  FileCallsCodePage(const FileCallsCodePage&) = delete;
  FileCallsCodePage& operator=(const FileCallsCodePage&) = delete;

 private:
  bool wasOem_;
};

// True when the ANSI and the OEM code page read `name` as the same characters.
bool sameInBothCodePages(const std::string& name);

std::vector<uint8_t> readByPlainCalls(const std::string& path);
// Creates the file or empties it first.
bool writeByPlainCalls(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testing_paths
