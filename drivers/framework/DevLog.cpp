#include "DevLog.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "CommLock.h"
#include "DriverLibrary.h"
#include "DriverRecords.h"

namespace devlog {
namespace {

// The milliseconds left of a bounded wait.
class Deadline {
 public:
  explicit Deadline(DWORD ms) : m_begin(GetTickCount()), m_ms(ms) {}
  DWORD Left() const {
    const DWORD gone = GetTickCount() - m_begin;
    return gone < m_ms ? m_ms - gone : 0;
  }

 private:
  DWORD m_begin, m_ms;
};

// Holds the lock of one log or error file, taken on the open file, while it is
// emptied or appended to.
//
// Appending finds the file's end and then writes there, two steps; a line
// whose end was found before a start emptied the log would land at the old
// end, behind a hole of NUL bytes as long as the old log, and the log would
// stay past its limit. Every device of a driver writes the same file, and so
// may other libraries and host processes that reach the driver's folder by
// another name: its short name, a link, another drive letter. A lock keyed by
// the path would be one lock per name; a byte-range lock belongs to the file
// itself, whatever name opened it, and the system drops it when its holder's
// process ends. The locked byte lies far beyond any log, so readers of the
// text are never kept out.
//
// Another program that locks the whole file covers that byte as well, so the
// lock is asked for again and again until the deadline, never waited for
// without one.
class FileLock {
 public:
  FileLock(HANDLE file, const Deadline& deadline) : m_file(file) {
    for (int tries = 0;; ++tries) {
      OVERLAPPED at = LockedByte();
      if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        m_owned = true;
        m_error = 0;
        return;
      }
      m_error = GetLastError();
      // Without locks (a file system that has none) the line is written as before.
      if (m_error != ERROR_LOCK_VIOLATION) {
        m_error = 0;
        return;
      }
      if (deadline.Left() == 0) return;
      Sleep(tries < 8 ? 0 : 1);
    }
  }
  ~FileLock() {
    OVERLAPPED at = LockedByte();
    if (m_owned) UnlockFileEx(m_file, 0, 1, 0, &at);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // The file may be written: the lock is held, or the file system has none.
  bool Taken() const { return m_error == 0; }
  DWORD Error() const { return m_error; }

 private:
  static OVERLAPPED LockedByte() {
    OVERLAPPED at{};
    at.OffsetHigh = 0x40000000;  // byte 2^62
    return at;
  }

  HANDLE m_file;
  bool m_owned = false;
  DWORD m_error = 0;
};

// One of the driver's two files as this process shares it between threads.
struct SharedFile {
  // This process's writers queue here, in turn, before they ask for the
  // file's lock, rather than asking for it all at once.
  std::timed_mutex queue;
  // Lines left out since the last line written; said in front of the next.
  std::atomic<unsigned> leftOut{0};
};
SharedFile g_log, g_errorFile;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[512];
  int length = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) return std::string();
  if (static_cast<size_t>(length) < sizeof small)
    return std::string(small, static_cast<size_t>(length));
  std::string big(static_cast<size_t>(length) + 1, '\0');
  va_start(args, format);
  vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(length));
  return big;
}

// The note in front of the first line written after some were left out, in
// the file's own line format.
std::string LeftOutNote(bool errorFile, unsigned count) {
  SYSTEMTIME t;
  driverlib::LocalTime(&t);
  const char* plural = count == 1 ? "" : "s";
  if (errorFile)
    return Format(
        "%02i.%02i.%04i / %02i:%02i:%02i.%03i --- %u line%s left out while the error "
        "file was locked\n",
        t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, count, plural);
  return Format(
      "%02i:%02i:%02i.%03i --- *****   %u line%s left out while the log file was "
      "locked   *****\n",
      t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, count, plural);
}

// The text as a file opened in text mode receives it: each LF as CR LF.
void AppendAsText(std::string& out, const char* text) {
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') out += '\r';
    out += *c;
  }
}

// Appends the text in one write, or not at all: a line that cannot be written
// within its wait is counted instead.
void Append(SharedFile& shared, const std::string& path, const char* text) {
  if (path.empty()) return;
  const DWORD waitMs = CommLock::Held() ? kWaitHoldingLineMs : kWaitMs;
  const Deadline deadline(waitMs);
  std::unique_lock<std::timed_mutex> turn(shared.queue, std::chrono::milliseconds(waitMs));
  if (!turn.owns_lock()) {
    ++shared.leftOut;
    return;
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // skipped silently for this line
  bool written = false;
  const unsigned noted = shared.leftOut.exchange(0);
  {
    FileLock lock(file, deadline);
    if (lock.Taken()) {
      std::string bytes;
      if (noted) AppendAsText(bytes, LeftOutNote(&shared == &g_errorFile, noted).c_str());
      bytes.reserve(bytes.size() + 2 * strlen(text));
      AppendAsText(bytes, text);
      LARGE_INTEGER zero{}, end{};
      DWORD done = 0;
      if (SetFilePointerEx(file, zero, &end, FILE_END)) {
        written = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                  done == bytes.size();
        // A write cut short (a full disk) is taken back: no line lands in part.
        if (!written && done > 0 && SetFilePointerEx(file, end, nullptr, FILE_BEGIN))
          SetEndOfFile(file);
      }
    }
  }
  CloseHandle(file);
  if (!written) shared.leftOut += noted + 1;
}

// Empties the log when it has grown past the limit. Returns 0, or the system
// error number of what kept it from being emptied.
DWORD EmptyIfPastLimit(HANDLE file) {
  LARGE_INTEGER size{};
  // Within the limit there is nothing to do, and the lock is not needed: the
  // log only grows until a start empties it.
  if (!GetFileSizeEx(file, &size)) return GetLastError();
  if (size.QuadPart <= kLogLimit) return 0;
  const Deadline deadline(kWaitMs);
  std::unique_lock<std::timed_mutex> turn(g_log.queue, std::chrono::milliseconds(kWaitMs));
  if (!turn.owns_lock()) return ERROR_LOCK_VIOLATION;
  // No line of another device falls between the size and the emptying.
  FileLock lock(file, deadline);
  if (!lock.Taken()) return lock.Error();
  if (!GetFileSizeEx(file, &size)) return GetLastError();
  if (size.QuadPart <= kLogLimit) return 0;
  LARGE_INTEGER zero{};
  // The file cannot be cut while another handle maps it.
  if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
    return GetLastError();
  return 0;
}

// The start's box for a log that could not be opened or emptied; the device
// starts all the same.
void ReportLogFailure(const DeviceDescriptor& descriptor, const char* what, DWORD error) {
  std::string text =
      Format("Error %i occurred while trying to %s the log file.", static_cast<int>(error), what);
  MessageBoxA(nullptr, text.c_str(), descriptor.name.data(),
              MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
}

std::string DateLine(const char* what) {
  SYSTEMTIME t;
  driverlib::LocalTime(&t);
  return Format("%s %02i-%02i-%04i  -  %02i:%02i:%02i.%03i   *****\n\n", what, t.wMonth, t.wDay,
                t.wYear, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

// Windows names of the version header.
void OsNames(const OSVERSIONINFOA& v, std::string& longName, std::string& shortName) {
  switch (v.dwPlatformId) {
    case 0:
      longName = "Win32s";
      shortName = "Win3.x";
      break;
    case 1:
      longName = "Windows 9x";
      shortName = "Win9x";
      if (v.dwMajorVersion == 4) {
        if (v.dwMinorVersion == 0) {
          longName = "Windows 95";
          if (strchr(v.szCSDVersion, 'A')) longName += " OSR1";
          if (strchr(v.szCSDVersion, 'B')) longName += " OSR2";
          if (strchr(v.szCSDVersion, 'C')) longName += " OSR2b";
        } else if (v.dwMinorVersion == 10) {
          longName = "Windows 98";
          DWORD build = v.dwBuildNumber & 0xFFFF;
          if (build == 1691)
            longName += " Beta release";
          else if (build == 1998)
            longName += " Original release";
          else if (build == 2222)
            longName += " Second Edition";
        } else if (v.dwMinorVersion == 90) {
          longName = "Windows ME";
        }
      }
      break;
    case 2:
      longName = "Windows NT";
      shortName = "WinNT";
      if (v.dwMajorVersion == 5) {
        if (v.dwMinorVersion == 0)
          longName = "Windows 2000";
        else if (v.dwMinorVersion == 1)
          longName = "Windows XP";
        else
          longName = Format("Unknown (Minor=%i)", static_cast<int>(v.dwMinorVersion));
      } else if (v.dwMajorVersion == 6) {
        longName = "Windows Vista";
      }
      break;
    default:
      longName = Format("Unknown (%i)", static_cast<int>(v.dwPlatformId));
      shortName.clear();
      break;
  }
}

unsigned RoundedMiB(float bytes) {
  return static_cast<unsigned>(std::floor(bytes / 1048576.0f + 0.5f));
}

std::string SentText(const TransactionRecord& r) {
  switch (r.sendMode) {
    case 'A':
      return r.command ? r.command : "";
    case 'B':
      if (r.toSend == 2) {
        int16_t v;
        memcpy(&v, r.command, 2);
        return Format("(2 chars / %i / 0X%02X)", v, v);
      }
      if (r.toSend == 4) {
        int32_t v;
        float f;
        memcpy(&v, r.command, 4);
        memcpy(&f, r.command, 4);
        return Format("(4 chars / %i / 0X%04X / %f)", v, v, static_cast<double>(f));
      }
      return Format("(%u chars)", static_cast<unsigned>(r.toSend));
    default:
      return "(none)";
  }
}

std::string OneByte(const char* reply) {
  signed char v = static_cast<signed char>(reply[0]);
  return Format("(1 char / %i / 0X%02X)", v, v);
}

std::string ReceivedText(const TransactionRecord& r) {
  switch (r.receiveMode) {
    case 'A':
      return std::string(r.reply, strnlen(r.reply, r.received));
    case 'B':
      if (r.received == 1) return OneByte(r.reply);
      if (r.received == 2 || r.received == 4) {
        TransactionRecord asSent = r;
        asSent.sendMode = 'B';
        asSent.command = r.reply;
        asSent.toSend = r.received;
        return SentText(asSent);
      }
      return Format("(%u chars)", static_cast<unsigned>(r.received));
    case 'M': {
      std::string text(r.reply, strnlen(r.reply, r.received));
      if (text.size() == 1 && text[0] != '$') return OneByte(r.reply);
      return text;
    }
    default:
      return "(none)";
  }
}

}  // namespace

void AppendLog(const char* text) { Append(g_log, driverlib::LogPath(), text); }

void AppendErrorFile(const char* text) { Append(g_errorFile, driverlib::ErrorPath(), text); }

void WriteStamped(const SYSTEMTIME& t, const char* text) {
  AppendLog(
      Format("%02i:%02i:%02i.%03i --- %s\n", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, text)
          .c_str());
}

void WriteStamped(const char* text) {
  SYSTEMTIME t;
  driverlib::LocalTime(&t);
  WriteStamped(t, text);
}

void PrepareLog(const DeviceDescriptor& descriptor) {
  const std::string path = driverlib::LogPath();
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ReportLogFailure(descriptor, "open", GetLastError());
  } else {
    const DWORD emptyError = EmptyIfPastLimit(file);
    CloseHandle(file);
    if (emptyError) ReportLogFailure(descriptor, "empty", emptyError);
  }

  std::string header = "\n\n" + DateLine("*****   Log opened at");

  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  uint32_t mhz = 0;
  RemoteFunctionTable remote = driverlib::Remote();
  if (remote.hostValue) remote.hostValue(0, kHostValueProcessorMHz, &mhz, 4);
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatusEx(&memory);
  float physical = static_cast<float>(memory.ullTotalPhys + 536576ull);
  float pageFile = static_cast<float>(memory.ullTotalPageFile);
  header += Format(
      "Machine: %i Processor%s @ %uMHz - Physical Memory: %uMB - Size of Pagefile: %uMB\n",
      static_cast<int>(system.dwNumberOfProcessors), system.dwNumberOfProcessors == 1 ? "" : "s",
      mhz, RoundedMiB(physical), RoundedMiB(pageFile));

  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (GetVersionExA(&version)) {
#pragma GCC diagnostic pop
    std::string longName, shortName;
    OsNames(version, longName, shortName);
    header += Format("Operating System: %s  -  %s V%u.%u  -  %u  -  %s\n", longName.c_str(),
                     shortName.c_str(), static_cast<unsigned>(version.dwMajorVersion),
                     static_cast<unsigned>(version.dwMinorVersion),
                     static_cast<unsigned>(version.dwBuildNumber & 0xFFFF), version.szCSDVersion);
  }
  const DriverIdentity& id = DriverBuild();
  header += Format("Driver: %s V%s (%s)\n", id.fullName, id.version, __DATE__);
  char link[kDescriptorLinkTextSize + 1] = {};
  if (descriptor.GetLinkText(link, kDescriptorLinkTextSize)) {
    link[kDescriptorLinkTextSize] = '\0';
    header += Format("Communication: %s\n", link);
  }
  header += Format("Flags: %08X\n\n", descriptor.optionFlags);
  AppendLog(header.c_str());
}

void WritePortFailure(DWORD systemError) {
  std::string line;
  if (static_cast<int>(systemError) >= 0 && static_cast<int>(systemError) < _sys_nerr)
    line = Format("*** Unable to initialize communication port (%s)\n\n",
                  strerror(static_cast<int>(systemError)));
  else
    line = Format("*** Unable to initialize communication port (%i)\n\n",
                  static_cast<int>(systemError));
  AppendLog(line.c_str());
}

void WriteLogClosed() { AppendLog(("\n" + DateLine("*****   Log closed at")).c_str()); }

void WriteEvent(const char* text) {
  WriteStamped(Format("*****   Event: %s   *****", text).c_str());
}

void WriteOverrun() { AppendLog("*** Character overrun error in next line ***\n"); }

void WriteTransaction(const TransactionRecord& r) {
  std::string sendMark =
      r.written == r.toSend ? "" : Format("* %u *", static_cast<unsigned>(r.written));
  std::string receiveMark = r.success ? "" : Format("* %u *", static_cast<unsigned>(r.received));
  std::string text =
      Format("%-35s\tSend: %-25s%-10s\tReceive: %-25s%-10s\t%.3f\t%.3f\t%.3f", r.operation,
             SentText(r).c_str(), sendMark.c_str(), ReceivedText(r).c_str(), receiveMark.c_str(),
             r.sendTime, r.waitTime, r.receiveTime);
  WriteStamped(r.start, text.c_str());
}

}  // namespace devlog
