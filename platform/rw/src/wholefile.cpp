#include <rw/wholefile.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace rw {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// WriteFile takes at most 4 GiB - 1 a call; large pieces go in steps of this.
constexpr std::size_t kLargestWrite = 1u << 30;

std::atomic<long long> g_failAfter{-1};
std::atomic<unsigned> g_counter{0};

// The folder part of a path, with its separator; empty for a bare name.
std::string folderOf(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// Opening a folder or a read-only file for writing is refused; so is replacing one.
bool refusedTarget(const char* target) {
  const DWORD attributes = GetFileAttributesA(target);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

}  // namespace

void WholeFile::FailWritesAfter(long long bytes) { g_failAfter = bytes < 0 ? -1 : bytes; }

WholeFile::WholeFile(const char* target) : target_(target ? target : "") {
  if (target_.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    failed_ = true;
    return;
  }
  if (refusedTarget(target_.c_str())) {
    SetLastError(ERROR_ACCESS_DENIED);
    failed_ = true;
    return;
  }
  const std::string folder = folderOf(target_);
  // A short name beside the target: a target close to the longest path still gets one, and a
  // name left behind by a process that died is plainly not the user's file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[48];
    std::snprintf(name, sizeof name, "~wf%lx-%x.tmp", GetCurrentProcessId(), ++g_counter);
    temp_ = folder + name;
    HANDLE h = CreateFileA(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = h;
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  temp_.clear();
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
  closeHandle();
  if (!temp_.empty()) DeleteFileA(temp_.c_str());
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
    handle_ = CreateFileA(temp_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
      handle_ = nullptr;
      return fail();
    }
  }
  if (!flushBuffer()) return false;
  if (!FlushFileBuffers(static_cast<HANDLE>(handle_))) return fail();
  HANDLE h = static_cast<HANDLE>(handle_);
  handle_ = nullptr;
  if (!CloseHandle(h)) return fail();
  // The target may have become a folder or read-only while the file was written.
  if (refusedTarget(target_.c_str())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return fail();
  }
  if (!MoveFileExA(temp_.c_str(), target_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail();
  temp_.clear();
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
