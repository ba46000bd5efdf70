// Error report: the one path by which a failed device operation is recorded.
#include <cstdio>
#include <string>

#include "CommLock.h"
#include "DevBase.h"
#include "DevLog.h"
#include "DriverLibrary.h"
#include "ResultCodes.h"

// Only the top four bits count, and they are compared as one number: 0x20000015 >> 28 is 2,
// "Error", while 0x3 matches no case and gives "Unknown".
const char* ResultClassName(uint32_t code) {
  switch (code >> 28) {
    case 0x1:
      return "Warning";
    case 0x2:
      return "Error";
    case 0x4:
      return "Fatal";
    default:
      return "Unknown";
  }
}

// Uses the same four bits as ResultClassName. The 0 for an unknown class adds nothing when
// ReportError ORs it into the box flags, so that box has no icon.
unsigned ResultClassIcon(uint32_t code) {
  switch (code >> 28) {
    case 0x1:
      return MB_ICONINFORMATION;
    case 0x2:
      return MB_ICONEXCLAMATION;
    case 0x4:
      return MB_ICONSTOP;
    default:
      return 0;
  }
}

void DevBase::ReportError(uint32_t code, const char* command, const char* reply,
                          const char* operation) {
  // Read once, so the log line and the error file line of one error carry the same time.
  SYSTEMTIME t;
  driverlib::LocalTime(&t);
  const char* className = ResultClassName(code);

  char source[kRemoteErrorTextSize + 1] = {};
  char text[kRemoteErrorTextSize + 1] = {};
  RemoteFunctionTable remote = driverlib::Remote();
  if (remote.errorText) {
    remote.errorText(code, source, text);
    // The host's texts are used as they come, but never past their buffers.
    source[kRemoteErrorTextSize - 1] = '\0';
    text[kRemoteErrorTextSize - 1] = '\0';
  }

  // The oldest code makes room for the new one, so the queue keeps the latest errors.
  EnterCriticalSection(&m_errorLock);
  if (m_errorQueue.size() >= kErrorQueueLimit) m_errorQueue.pop_front();
  m_errorQueue.push_back(code);
  LeaveCriticalSection(&m_errorLock);

  SetError(operation ? operation : "Communicate", static_cast<uint16_t>(code & code::kNumberMask),
           0);

  char line[512];
  if (m_logFlag) {
    snprintf(line, sizeof line,
             "%02i:%02i:%02i.%03i --- *****   Zolan Error Code is '%08X'   %s / %s / %s   *****\n",
             t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, code, className, source, text);
    devlog::AppendLog(line);
  }
  // The error file depends on the open link alone; it is written even when m_logFlag is off.
  if (m_state & state::kLinkOpen) {
    snprintf(line, sizeof line,
             "%02i.%02i.%04i / %02i:%02i:%02i.%03i --- V1:%.49s \tError %08X: %s / %s / %s\n",
             t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
             m_moduleTexts[1], code, className, source, text);
    devlog::AppendErrorFile(line);
  }
  // The box comes last, when the queue and files have been dealt with. A code can suppress it with
  // kNoMessageBox, and shutdown suppresses it for all codes.
  if ((m_messageFlag & 1) && !(code & code::kNoMessageBox) && !(m_state & state::kShutDown)) {
    std::string caption =
        std::string(m_descriptor->name.data()) + "  *** " + source + " Message ***";
    char body[1024];
    // The command is cut to 600 characters so that a long one cannot crowd the code and class out
    // of the body.
    snprintf(body, sizeof body, "Cmd:\t%.600s\nCode:\t%08X\nClass:\t%s\nSource:\t%s\nText:\t%s",
             command ? command : "", code, className, source, text);
    ShowMessageBoxOutsideLock(body, caption, MB_OK | MB_TOPMOST | ResultClassIcon(code));
  }
}
