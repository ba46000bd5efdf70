/*
 * Reads and writes whole files through the ANSI forms of the Win32 calls, and chooses whether
 * those take names in the ANSI or the OEM code page. That choice holds for the whole process, so
 * it reaches other threads while a FileCallsCodePage lives.
 */
#include "testing/PlainFileCalls.h"

#include <windows.h>

namespace testing_paths {
namespace {

std::wstring wideIn(UINT codePage, const std::string& text) {
  // The first call only counts the characters, the second fills the buffer.
  const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

void useOem(bool oem) {
  if (oem)
    SetFileApisToOEM();
  else
    SetFileApisToANSI();
}

}  // namespace

// wasOem_ is set before the body runs, so it holds the earlier choice for the destructor.
FileCallsCodePage::FileCallsCodePage(bool oem) : wasOem_(!AreFileApisANSI()) { useOem(oem); }

FileCallsCodePage::~FileCallsCodePage() { useOem(wasOem_); }

bool sameInBothCodePages(const std::string& name) {
  // ASCII names agree, but byte 0xE4 is ä in code page 1252 and Σ in 437.
  return wideIn(CP_ACP, name) == wideIn(CP_OEMCP, name);
}

std::vector<uint8_t> readByPlainCalls(const std::string& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  uint8_t chunk[65536];
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop.
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  CloseHandle(file);
  return bytes;
}

bool writeByPlainCalls(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  return CloseHandle(file) && ok;
}

}  // namespace testing_paths
