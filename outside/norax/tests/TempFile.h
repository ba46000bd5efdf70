// A temporary file name per test, removed at the end.
#pragma once

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The name joins the tag and the process id, so parallel runs do not share a file; within one
// process, tags have to differ.
class TempFile {
 public:
  explicit TempFile(const char* tag) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    m_Path =
        std::string(folder) + "norax_" + tag + "_" + std::to_string(GetCurrentProcessId()) + ".dat";
    // Removes a leftover of the same name, so no file exists until a test writes one.
    DeleteFileA(m_Path.c_str());
  }
  ~TempFile() { DeleteFileA(m_Path.c_str()); }
  const char* c_str() const { return m_Path.c_str(); }
  const std::string& path() const { return m_Path; }

  // Empty when the file cannot be opened.
  std::vector<unsigned char> Bytes() const {
    std::ifstream in(m_Path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces the whole content, so shorter bytes leave no old tail.
  void Write(const std::vector<unsigned char>& bytes) const {
    std::ofstream out(m_Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

 private:
  std::string m_Path;
};
