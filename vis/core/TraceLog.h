// The function trace "plotra.log": WriteLog and the low-level record writer
// shared by the queue and worker traces. Every record opens the file for
// appending, writes and closes it again, so records of different threads
// interleave only record by record.
#pragma once

#include <string>

// Kinds of WriteLog records.
enum : int { LOG_PLAIN = 0, LOG_BEGIN = 1, LOG_END = 2 };

// Appends one function-trace record (only while TraceFunctions is on).
// Returns false only when the log cannot be opened.
bool WriteLog(int kind, const char* name, const char* text, unsigned viewHandle);

// Appends text to the log in one open-append-close (mode "at+"). Used by the
// banner and the STACK traces; false when the log cannot be opened.
bool AppendToLog(const std::string& bytes);

// "%02i:%02i:%02i.%03i" of the current local time.
std::string LogClockText();
