// The driver's communication log and error file: one text line per record,
// each written by opening the file for appending and closing it again.
#pragma once

#include <windows.h>

#include <cstdint>

class DeviceDescriptor;

namespace devlog {

// A device's start of communication empties a log that has grown past this
// size (25 MiB - 1 byte is kept). Between two starts the log only grows: what
// it recorded since the start is kept whole for finding a fault.
constexpr int64_t kLogLimit = 26214399;

// Waits for the lock of the log or the error file. Another program may lock
// the file too (a viewer that locks what it reads) for as long as it likes, so
// no wait is without a bound: a line written while the calling thread holds
// "TvlCommunic", which every driver shares, waits at most kWaitHoldingLineMs;
// any other line, and a start that empties an oversized log, kWaitMs. A line
// whose wait runs out is left out whole, and the next line written says how
// many were; a start that cannot empty the log says so.
constexpr DWORD kWaitHoldingLineMs = 5;
constexpr DWORD kWaitMs = 250;

void AppendLog(const char* text);
void AppendErrorFile(const char* text);

// "%02i:%02i:%02i.%03i --- <text>\n" with the given or the current time.
void WriteStamped(const SYSTEMTIME& time, const char* text);
void WriteStamped(const char* text);

// Empties an oversized log and writes the header of a communication start.
void PrepareLog(const DeviceDescriptor& descriptor);
void WritePortFailure(DWORD systemError);
void WriteLogClosed();
void WriteEvent(const char* text);
void WriteOverrun();

struct TransactionRecord {
  SYSTEMTIME start;
  const char* operation;
  char sendMode;
  const char* command;  // bytes sent (mode 'B': sendLength bytes)
  DWORD toSend;         // bytes that had to be written
  DWORD written;
  char receiveMode;
  const char* reply;
  DWORD received;
  bool success;
  double sendTime, waitTime, receiveTime;  // seconds
};
void WriteTransaction(const TransactionRecord& record);

}  // namespace devlog
