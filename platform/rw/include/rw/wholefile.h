// rw::WholeFile: writes a user's file whole or not at all.
//
// The bytes go to a new temporary file in the target's own folder ("~wf<process>-<n>.tmp"), so
// the target is not touched while they are written. Commit() writes out what is buffered, flushes
// the file to the disk and moves it into the target's place in one step, replacing an existing
// file. Every write, the flush and the move are checked; on any failure, and when the object goes
// without a Commit(), the temporary file is removed and the target stays byte for byte as it was.
// A Commit() that returns true has put the whole file in place.
//
// The temporary file is reached by its long path form, so every target that the plain calls can
// write in place (a full path of up to MAX_PATH - 1 characters) gets one; a longer target is
// refused with ERROR_FILENAME_EXCED_RANGE. A narrow target is read in the code page of the
// process's file calls (the ANSI one, or the OEM one after SetFileApisToOEM), so a save reaches the
// file that CreateFileA of the same name reaches. Until the move the system is told to remove the
// file when it is closed, so a process that ends part way through a save leaves nothing; what a
// process that ended left otherwise (a file handed to another writer) a process removes at its
// first save in that folder (the folder is looked through once a process, not at every save).
//
// A target that is a folder or a read-only file is refused at once (ok() false), as opening it
// for writing would be. After a failure GetLastError() tells the system's reason.
//
// RWFile writes into one through RWFile(WholeFile&). A system library that writes a file by name
// itself (the video file library) writes into TemporaryPathForOtherWriter() and leaves the file
// closed; Commit() then flushes and moves that file.
#pragma once

#include <rw/defs.h>

#include <cstddef>
#include <memory>
#include <string>

namespace rw {

class RW_API WholeFile {
 public:
  explicit WholeFile(const char* target);
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // True while every step so far has worked.
  bool ok() const noexcept { return !failed_; }
  const char* Target() const noexcept { return target_.c_str(); }

  // Buffered; false (and every later call false) once a write failed.
  bool Write(const void* data, std::size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }

  // Puts the file in the target's place; false when any step failed, and then the temporary file
  // is gone and the target unchanged. A second call returns the first one's result.
  bool Commit();

  // Closes the temporary file and hands its path to a writer of its own; Write() is no longer
  // used. Empty when the temporary file could not be made. The path is the plain form the
  // other writer's calls take, so beside a target close to the longest path it may be too long
  // for them.
  const char* TemporaryPathForOtherWriter();

  // Copies the file `from` whole into `to`; false when `from` cannot be read whole or `to`
  // cannot be written (and then `to` is unchanged).
  static bool CopyWhole(const char* from, const char* to);

  // For tests: from now on every WholeFile in the process fails, as on a disk that is full,
  // once its file would hold more than `bytes` bytes; a negative value ends this.
  static void FailWritesAfter(long long bytes);

 private:
  bool put(const char* data, std::size_t size);
  bool flushBuffer();
  bool fail();  // removes the temporary file; keeps the system's error code
  void closeHandle();

  std::string target_;
  std::wstring targetLong_;  // the target's full path in the long form
  std::string temp_;         // the temporary file as the plain calls name it
  std::wstring tempLong_;
  void* handle_ = nullptr;  // the temporary file, while this object writes it
  bool marked_ = false;     // the system removes it when the handle closes
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  unsigned long long onDisk_ = 0;
  bool failed_ = false;
  bool committed_ = false;
  bool handedOver_ = false;
};

}  // namespace rw
