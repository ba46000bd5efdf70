#include <rw/wholefile.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <set>
#include <vector>

namespace rw {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// WriteFile takes at most 4 GiB - 1 a call; large pieces go in steps of this.
constexpr std::size_t kLargestWrite = 1u << 30;
constexpr wchar_t kLongPrefix[] = L"\\\\?\\";

std::atomic<long long> g_failAfter{-1};
std::atomic<unsigned> g_counter{0};

// The folder part of a path, with its separator; empty for a bare name.
std::string folderOf(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::wstring folderOf(const std::wstring& path) {
  const std::size_t at = path.find_last_of(L"\\/:");
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
}

// A narrow name read as the process's file calls read it: in the ANSI code page, or in the OEM
// one once the process has asked for that (SetFileApisToOEM), so that the save reaches the file
// that CreateFileA of the same name reaches.
std::wstring wideName(const std::string& name) {
  const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int n = MultiByteToWideChar(codePage, 0, name.c_str(), int(name.size()), nullptr, 0);
  std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, name.c_str(), int(name.size()), out.data(), n);
  return out;
}

// The target as the wide calls take it: the full path in its long form ("\\?\C:\..." or
// "\\?\UNC\server\share\..."), so that the temporary name beside a target close to the longest
// path is not refused for its length. Empty, with the error set, for a target that the plain
// calls could not write in place either.
std::wstring longFormOf(const std::string& target) {
  const std::wstring given = wideName(target);
  if (given.rfind(kLongPrefix, 0) == 0) return given;
  const DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  const DWORD got = n ? GetFullPathNameW(given.c_str(), n, full.data(), nullptr) : 0;
  if (got == 0 || got >= n) return {};
  full.resize(got);
  if (full.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return {};
  }
  if (full.rfind(L"\\\\.\\", 0) == 0) return full;  // a device
  if (full.rfind(L"\\\\", 0) == 0) return std::wstring(kLongPrefix) + L"UNC" + full.substr(1);
  return kLongPrefix + full;
}

// Opening a folder or a read-only file for writing is refused; so is replacing one.
bool refusedTarget(const std::wstring& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// While marked, the system removes the file when its last handle closes, also when the process
// ends part way through a save.
bool markForDeletion(HANDLE file, bool on) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

bool renameOpenFile(HANDLE file, const std::wstring& to) {
  std::vector<char> block(sizeof(FILE_RENAME_INFO) + (to.size() + 1) * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = DWORD(to.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, rename, DWORD(block.size()));
}

// "~wf<process>-<n>.tmp": short, and plainly not one of the user's files.
std::wstring temporaryName(DWORD process, unsigned n) {
  wchar_t name[48];
  std::swprintf(name, 48, L"~wf%lx-%x.tmp", process, n);
  return name;
}

bool processRunning(DWORD id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

// Temporary files that a process which ended part way through a save left in `folder` (one
// handed to another writer, or one between the end of its mark and its move). Only names of
// our pattern whose process has ended go, and only when nobody holds them open. False when the
// folder could not be looked through.
bool removeLeftovers(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((folder + L"~wf*.tmp").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    unsigned long process = 0;
    unsigned n = 0;
    if (std::swscanf(found.cFileName, L"~wf%lx-%x.tmp", &process, &n) != 2 ||
        temporaryName(process, n) != found.cFileName ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || process == GetCurrentProcessId() ||
        processRunning(process))
      continue;
    DeleteFileW((folder + found.cFileName).c_str());  // refused while a handle is open on it
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

// Looking through a folder costs as much as the folder is large, so a process does it once a
// folder, at its first save there; what a process ending later leaves in it, the next process to
// save there removes. Folders are told apart by their full long path in upper case, the system's
// own comparison of names.
class LeftoverSweep {
 public:
  void Once(const std::wstring& folder) {
    std::wstring key(folder);
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, folder.c_str(), int(folder.size()),
                  key.data(), int(key.size()), nullptr, nullptr, 0);
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!swept_.insert(key).second) return;
    }
    if (removeLeftovers(folder)) return;
    std::lock_guard<std::mutex> hold(lock_);  // not looked through: the next save tries again
    swept_.erase(key);
  }

 private:
  std::mutex lock_;
  std::set<std::wstring> swept_;  // guarded by lock_
};

LeftoverSweep& leftoverSweep() {
  static LeftoverSweep sweep;
  return sweep;
}

}  // namespace

void WholeFile::FailWritesAfter(long long bytes) { g_failAfter = bytes < 0 ? -1 : bytes; }

WholeFile::WholeFile(const char* target) : target_(target ? target : "") {
  if (target_.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    failed_ = true;
    return;
  }
  targetLong_ = longFormOf(target_);
  if (targetLong_.empty()) {
    failed_ = true;
    return;
  }
  if (refusedTarget(targetLong_)) {
    SetLastError(ERROR_ACCESS_DENIED);
    failed_ = true;
    return;
  }
  const std::wstring folder = folderOf(targetLong_);
  leftoverSweep().Once(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = temporaryName(GetCurrentProcessId(), ++g_counter);
    tempLong_ = folder + name;
    HANDLE h = CreateFileW(tempLong_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = h;
      marked_ = markForDeletion(h, true);
      std::string narrow(name.begin(), name.end());  // the pattern's characters only
      temp_ = folderOf(target_) + narrow;
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  tempLong_.clear();
  failed_ = true;
}

WholeFile::~WholeFile() {
  if (!committed_) fail();
}

void WholeFile::closeHandle() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

bool WholeFile::fail() {
  const DWORD error = GetLastError();
  failed_ = true;
  if (handle_ && !marked_) markForDeletion(static_cast<HANDLE>(handle_), true);
  closeHandle();
  if (!tempLong_.empty()) DeleteFileW(tempLong_.c_str());
  tempLong_.clear();
  temp_.clear();
  SetLastError(error);
  return false;
}

bool WholeFile::put(const char* data, std::size_t size) {
  if (!handle_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return fail();
  }
  bool full = false;
  const long long limit = g_failAfter;
  if (limit >= 0 && onDisk_ + size > static_cast<unsigned long long>(limit)) {
    size = onDisk_ < static_cast<unsigned long long>(limit)
               ? static_cast<std::size_t>(static_cast<unsigned long long>(limit) - onDisk_)
               : 0;
    full = true;
  }
  while (size > 0) {
    const DWORD step = static_cast<DWORD>(size < kLargestWrite ? size : kLargestWrite);
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle_), data, step, &written, nullptr)) return fail();
    if (written == 0) {
      SetLastError(ERROR_DISK_FULL);
      return fail();
    }
    onDisk_ += written;
    data += written;
    size -= written;
  }
  if (full) {
    SetLastError(ERROR_DISK_FULL);
    return fail();
  }
  return true;
}

bool WholeFile::flushBuffer() {
  if (used_ == 0) return true;
  const std::size_t n = used_;
  used_ = 0;
  return put(buffer_.get(), n);
}

bool WholeFile::Write(const void* data, std::size_t size) {
  if (failed_ || committed_ || handedOver_) return false;
  if (size == 0) return true;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return fail();
  }
  // Large pieces too go through the buffer: the system then reads the same few pages for every
  // chunk instead of every page of the piece, each of which costs it a fault of its own on some
  // systems (Wine in a virtual machine: 25-35 ms for 12 MB, against 3 ms for the copies).
  const char* bytes = static_cast<const char*>(data);
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  while (size > 0) {
    if (used_ == kBufferSize && !flushBuffer()) return false;
    const std::size_t n = size < kBufferSize - used_ ? size : kBufferSize - used_;
    std::memcpy(buffer_.get() + used_, bytes, n);
    used_ += n;
    bytes += n;
    size -= n;
  }
  return true;
}

const char* WholeFile::TemporaryPathForOtherWriter() {
  if (failed_ || committed_) return "";
  if (!handedOver_) {
    if (!flushBuffer()) return "";
    // The other writer opens the file by its name: it must outlive this handle. A process that
    // ends while the other writer has it leaves it to the next save in the folder.
    if (marked_ && !markForDeletion(static_cast<HANDLE>(handle_), false)) {
      fail();
      return "";
    }
    marked_ = false;
    handedOver_ = true;
    if (!CloseHandle(static_cast<HANDLE>(handle_))) {
      handle_ = nullptr;
      fail();
      return "";
    }
    handle_ = nullptr;
  }
  return temp_.c_str();
}

bool WholeFile::Commit() {
  if (committed_) return !failed_;
  committed_ = true;
  if (failed_) return fail();
  if (handedOver_) {
    // The other writer has closed the file; it still has to reach the disk.
    HANDLE h = CreateFileW(tempLong_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail();
    handle_ = h;
    marked_ = markForDeletion(h, true);
  }
  if (!flushBuffer()) return false;
  HANDLE h = static_cast<HANDLE>(handle_);
  if (!FlushFileBuffers(h)) return fail();
  // The target may have become a folder or read-only while the file was written.
  if (refusedTarget(targetLong_)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return fail();
  }
  // The mark goes just before the move, which is made through the open file: only a process
  // ending between these two calls leaves the file, and the next save in the folder removes it.
  if (marked_ && !markForDeletion(h, false)) return fail();
  marked_ = false;
  if (!renameOpenFile(h, targetLong_)) return fail();
  tempLong_.clear();
  temp_.clear();
  // The whole file, flushed, is in the target's place: a failing close no longer changes that.
  closeHandle();
  return true;
}

bool WholeFile::CopyWhole(const char* from, const char* to) {
  WholeFile out(to);
  if (!out.ok() || !from) return false;
  HANDLE in = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  std::unique_ptr<char[]> chunk(new char[kBufferSize]);
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, chunk.get(), DWORD(kBufferSize), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!out.Write(chunk.get(), got)) {
      ok = false;
      break;
    }
  }
  CloseHandle(in);
  return ok && out.Commit();
}

}  // namespace rw
