/*
 * Builds the paths tests use: files under the source and binary folders, emptied scratch folders,
 * and paths of an exact length. It also lists the names in a folder.
 */
#include "testing/Paths.h"

#include <windows.h>

#include <string>

namespace testing_paths {
namespace {

// Works depth first, because RemoveDirectoryA removes only empty folders. Failures are not
// reported.
void removeTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = dir + "\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(path);
      } else {
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

}  // namespace

std::string sourcePath(const std::string& relative) {
  return std::string(KANDOR_SOURCE_DIR) + "/" + relative;
}

std::string binaryPath(const std::string& relative) {
  return std::string(KANDOR_BINARY_DIR) + "/" + relative;
}

std::string scratchFolder(const std::string& name) {
  std::string base = binaryPath("scratch");
  CreateDirectoryA(base.c_str(), nullptr);
  std::string dir = base + "/" + name;
  // Clears what an earlier call with the same name left behind.
  removeTree(dir);
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string n = found.cFileName;
    if (n != "." && n != "..") names.insert(n);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

std::string pathOfLength(const std::string& dir, size_t length, const std::string& name) {
  char full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameA(dir.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH || n + 1 + name.size() > length) return {};
  std::string path = full;
  // Each pass uses up a backslash and a folder name: 250 left gives folders of 100, 100 and 47
  // (101 + 101 + 48). With 102 left, a folder of 100 would leave 1, enough for a backslash but no
  // name, so 98 is taken and 2 follows (99 + 3).
  size_t left = length - path.size() - 1 - name.size();  // for "\folder" parts
  while (left > 0) {
    // Folders of up to 100 characters; the last takes what is left, at least one.
    const size_t folder = left - 1 <= 100 ? left - 1 : left - 101 >= 2 ? 100 : 98;
    // Happens only when exactly one character was left at the start.
    if (folder == 0) return {};
    path += "\\" + std::string(folder, 'd');
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return {};
    left -= folder + 1;
  }
  return path + "\\" + name;
}

}  // namespace testing_paths
