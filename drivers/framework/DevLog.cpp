#include "DevLog.h"

#include <io.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "DriverLibrary.h"
#include "DriverRecords.h"

namespace devlog {
namespace {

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
class FileLock {
 public:
  explicit FileLock(HANDLE file) : m_file(file) {
    OVERLAPPED at = LockedByte();
    // Without locks (a file system that has none) the line is written as before.
    m_owned =
        file != INVALID_HANDLE_VALUE && LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
  }
  ~FileLock() {
    OVERLAPPED at = LockedByte();
    if (m_owned) UnlockFileEx(m_file, 0, 1, 0, &at);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  static OVERLAPPED LockedByte() {
    OVERLAPPED at{};
    at.OffsetHigh = 0x40000000;  // byte 2^62
    return at;
  }

  HANDLE m_file;
  bool m_owned = false;
};

void Append(const std::string& path, const char* text) {
  if (path.empty()) return;
  FILE* file = fopen(path.c_str(), "at+");
  if (!file) return;  // skipped silently for this line
  {
    // The end is found when the buffered line is flushed, so the flush is inside the lock.
    FileLock lock(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
    fputs(text, file);
    fflush(file);
  }
  fclose(file);
}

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

void AppendLog(const char* text) { Append(driverlib::LogPath(), text); }

void AppendErrorFile(const char* text) { Append(driverlib::ErrorPath(), text); }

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
    const int openError = static_cast<int>(GetLastError());
    std::string text = Format("Error %i occurred while trying to open the log file.", openError);
    MessageBoxA(nullptr, text.c_str(), descriptor.name.data(),
                MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
  } else {
    {
      // No line of another device falls between the size and the emptying.
      FileLock lock(file);
      LARGE_INTEGER size{};
      if (GetFileSizeEx(file, &size) && size.QuadPart > kLogLimit) {
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
      }
    }
    CloseHandle(file);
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
