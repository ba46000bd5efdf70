#include "TraceLog.h"

#include "LibrarySettings.h"

#include <windows.h>

#include <cstdio>

namespace {

// The first line of a record is built in a buffer of this size; a longer
// name is cut to fit.
constexpr size_t kFirstLineSize = 504;

std::string cut(std::string s) {
  if (s.size() > kFirstLineSize - 1) s.resize(kFirstLineSize - 1);
  return s;
}

}  // namespace

std::string LogClockText() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[32];
  snprintf(buf, sizeof buf, "%02i:%02i:%02i.%03i", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return buf;
}

bool AppendToLog(const std::string& bytes) {
  // Text mode as the log has always been written: each "\n" lands as CR LF.
  FILE* f = fopen(LogPath.c_str(), "at+");
  if (!f) return false;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return true;
}

bool WriteLog(int kind, const char* name, const char* text, unsigned viewHandle) {
  if (!TraceFunctions) return true;

  std::string record;
  if (kind == LOG_BEGIN || kind == LOG_END) {
    // Text and names are copied verbatim, never used as a format.
    std::string line = "\n***** " + LogClockText() + (kind == LOG_BEGIN ? ": BEGIN " : ": END ");
    line += name ? name : "(null)";
    record += cut(line);
  } else if (name) {
    record += cut(std::string("\n ") + name);
  }
  if (viewHandle != 0) {
    char buf[32];
    snprintf(buf, sizeof buf, "\nVisHandle: %i", static_cast<int>(viewHandle));
    record += buf;
  }
  if (text) {
    record += "\n";
    record += text;
  }
  return AppendToLog(record);
}
