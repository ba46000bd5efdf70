// Command transaction engine.
//
// One call of Communicate is one logical exchange: the command goes out, the
// reply comes back, the device class checks it for a device error, failures
// are retried as bits 17 and 18 of the result code say, and what still fails
// is reported once. "TvlCommunic" serialises all traffic of all drivers in
// all processes, including the ComWait pause after each exchange.
//
// Example exchanges (send and receive mode 'A', CR terminators):
//   --> "R ZC\r"            <-- "ZC 1234\r"       success, reply "ZC 1234"
//   --> "R ZC\r"            <-- (nothing)         0x48010021 after three sends
//   --> "E=R TE\r" (relay)  <-- "F051\r"          relayed device silent: "E=" is
//                                                 sent and its answer read
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommLock.h"
#include "DevBase.h"
#include "DevLog.h"
#include "DriverLibrary.h"
#include "ResultCodes.h"

namespace {

// Upper bound on the wait for the output to drain, which happens only while logging and only to
// time the end of the send.
constexpr DWORD kDrainLimitMs = 2000;
// Once an overrun has been seen the reply is lost anyway, so this gap replaces the normal read
// deadline and just lets the rest of the bytes run out.
constexpr DWORD kOverrunGapMs = 100;
// Holds command and terminator together. The sum must stay below this size: with a one-byte
// terminator 2048 characters still go out, 2049 are refused.
constexpr size_t kSendBufferSize = 2050;

// ETX, EOT, NAK, ACK and ESC: the control bytes that end a reply in receive mode 'M'.
bool IsEndByte(unsigned char b) { return b == 3 || b == 4 || b == 21 || b == 6 || b == 27; }

// The unsigned subtraction stays right when the tick counter wraps once between the two readings:
// from 0xFFFFFFFF to 9 gives 10 ticks, 0.01 s.
double Seconds(DWORD from, DWORD to) { return static_cast<double>(to - from) * 0.001; }

}  // namespace

// Runs attempts through TransactLocal or TransactRemote until one succeeds or its result code
// allows no further try. Two retry loops are nested: TransactLocal repeats failed sends and reads
// by itself, while this one repeats the whole transaction according to the code's bits. Once
// kCommFailed is set in m_state, calls return false at once, without traffic and without a new
// error report.
bool DevBase::Communicate(const char* command, char* reply, uint16_t length, const char* operation,
                          uint8_t relay) {
  if (m_state & state::kCommFailed) return false;

  uint32_t result = 0;
  {
    CommLock lock(m_commMutex, m_lineMutex);

    char internal[kInternalReplySize];
    // A caller that wants no reply still gets one read, into a local buffer, so that
    // CheckDeviceError has a text to examine.
    if (!reply || !length) {
      reply = internal;
      length = kInternalReplySize;
      internal[0] = '\0';
    }

    // Counts, for this call, the attempts that failed although the command may have reached the
    // device, which may therefore have acted on it.
    m_uncertainAttempts = 0;
    uint32_t previous = 0;
    unsigned attempts = 0;
    for (;;) {
      uint32_t c = m_descriptor->remote ? TransactRemote(command, reply, length, operation)
                                        : TransactLocal(command, reply, length, operation, relay);
      ++attempts;
      if (c == 0) {
        if (m_receiveMode == 'B' || static_cast<unsigned char>(reply[0]) == 0xA7) break;
        c = CheckDeviceError(command, reply, relay);
      }
      result = c;
      if (c == 0) break;

      bool retry = false;
      // attempts already includes the try just made, so m_retries = 2 gives three tries: counts 1
      // and 2 repeat, 3 does not.
      if ((c & code::kRetry) && attempts <= m_retries) retry = true;
      // This bit overrides the decision above. The first failure always differs from the initial 0
      // and is repeated; the same code twice in a row ends the loop.
      if (c & code::kRetryIfChanged) retry = c != previous;
      // Must come after both retry rules, because a failed line cancels whatever they decided. The
      // state bit also blocks later calls.
      if (c & code::kCommFailed) {
        m_state |= state::kCommFailed;
        retry = false;
      }
      previous = c;
      if (!retry) break;
      if ((c & code::kNumberMask) == code::kNumberOverrun) Sleep(250);
    }

    if (result != 0) ReportError(result, command, reply, operation);

    int32_t wait = driverlib::ComWait();
    if (wait > 0) Sleep(static_cast<DWORD>(wait));
  }
  return result == 0;
}

// Returns true only if the full message was written. Mode 'A' sends text plus m_sendTerminator;
// mode 'B' sends m_sendLength raw bytes, since binary data may contain zeros and cannot be
// measured as a string. In other modes nothing is written and the step still succeeds, so the
// caller goes straight on to reading.
bool DevBase::SendStep(const char* command, DWORD* written) {
  *written = 0;
  if (!IsCommOpen()) return false;
  switch (m_sendMode) {
    case 'A': {
      char work[kSendBufferSize];
      size_t commandLength = command ? strnlen(command, kSendBufferSize - 1) : 0;
      size_t terminatorLength = strlen(m_sendTerminator);
      if (commandLength + terminatorLength >= kSendBufferSize)
        return false;  // would not fit the work buffer: nothing is sent
      memcpy(work, command, commandLength);
      memcpy(work + commandLength, m_sendTerminator, terminatorLength);
      DWORD toWrite = static_cast<DWORD>(commandLength + terminatorLength);
      *written = m_port.Write(work, toWrite);
      return *written == toWrite;
    }
    case 'B': {
      DWORD toWrite = m_sendLength > 0 ? static_cast<DWORD>(m_sendLength) : 0;
      *written = m_port.Write(command, toWrite);
      return *written == toWrite;
    }
    default:
      return true;
  }
}

// Collects one reply in the way m_receiveMode asks: 'A' up to the terminator, 'B' up to
// m_receiveLength bytes, 'M' up to an end byte, others a single byte, 'N' nothing at all. Returns
// 0 for a complete reply. If the deadline passes or the buffer fills first, the initial kTimeout
// stands. In mode 'A' the buffer must also have room for the terminator: "ZC 1234\r" needs a
// capacity of 9, eight bytes plus the closing zero.
uint32_t DevBase::ReceiveStep(char* reply, uint16_t capacity, DWORD* received, DWORD* firstByte) {
  if (!IsCommOpen()) return code::kLinkNotOpen;
  *received = 0;
  if (m_receiveMode == 'N') return 0;

  // Zeroing the whole buffer keeps a partial text reply terminated wherever reading stops.
  memset(reply, 0, capacity);
  uint32_t result = code::kTimeout;
  DWORD deadline = GetTickCount() + ReadDeadline();
  *firstByte = driverlib::LogTicks();
  bool overrun = false;
  // Text modes keep one byte for the terminating zero.
  DWORD room = m_receiveMode == 'B' ? capacity : (capacity > 0 ? capacity - 1u : 0u);
  size_t terminatorLength = strlen(m_receiveTerminator);

  while (*received < room && result != 0) {
    bool overrunNow = false;
    m_port.PendingErrors(&overrunNow);
    if (overrunNow) {
      if (m_logFlag) devlog::WriteOverrun();
      overrun = true;
    }
    // A text reply is taken as far as it has come; what follows its
    // terminator goes back to the port.
    DWORD want = m_receiveMode == 'A' ? room - *received : 1;
    if (m_receiveMode == 'B') {
      DWORD target = m_receiveLength > 0 ? static_cast<DWORD>(m_receiveLength) : 0;
      // Asks only for what is missing, so bytes of a following message stay in the port: with a
      // length of 10 and 4 received, 6 are requested.
      want = target > *received ? target - *received : 0;
      if (want > room - *received) want = room - *received;
      if (want == 0) want = 1;
    }
    DWORD got = m_port.Read(reply + *received, want);
    if (got == 0) {
      Sleep(0);
      // The signed difference survives a wrap of the tick counter: now 0xFFFFFFF0 against deadline
      // 0x10 gives -32, not yet expired.
      if (static_cast<LONG>(GetTickCount() - deadline) > 0) break;
      continue;
    }
    DWORD now = GetTickCount();
    if (*received == 0) *firstByte = driverlib::LogTicks();
    // Each arrival restarts the deadline, so it limits the silence between bytes and not the
    // duration of the whole reply.
    deadline = now + (overrun ? kOverrunGapMs : ReadDeadline());
    *received += got;

    switch (m_receiveMode) {
      case 'A': {
        if (!terminatorLength) break;
        const DWORD before = *received - got;
        // Steps back far enough to find a terminator split over two reads. With "\r\n" and 5 bytes
        // already present, the search starts at index 4, where the '\r' may be waiting for its
        // '\n'.
        DWORD from = before >= terminatorLength ? before - terminatorLength + 1 : 0;
        for (; from + terminatorLength <= *received; ++from) {
          if (memcmp(reply + from, m_receiveTerminator, terminatorLength) != 0) continue;
          const DWORD end = from + static_cast<DWORD>(terminatorLength);
          // Must run before *received is cut to end, as the surplus is computed from the old
          // count. The terminator is then wiped from the text but stays counted: "ZC 1234\r"
          // leaves seven characters and a count of 8.
          m_port.Unread(*received - end);
          memset(reply + from, 0, *received - from);
          *received = end;
          result = 0;
          break;
        }
        break;
      }
      case 'B':
        if (static_cast<int32_t>(*received) == m_receiveLength) result = 0;
        break;
      case 'M': {
        unsigned char last = static_cast<unsigned char>(reply[*received - 1]);
        if (!IsEndByte(last)) break;
        // An ACK replaces everything received by "$", and an ESC leaves just itself, so callers
        // can test the first character.
        if (last == 6) {
          strcpy(reply, "$");
        } else if (last == 27) {
          reply[0] = 27;
          reply[1] = '\0';
        } else {
          // Drop STX and ETX, keep EOT and NAK.
          std::string text;
          for (DWORD i = 0; i < *received; ++i) {
            unsigned char b = static_cast<unsigned char>(reply[i]);
            if (b != 2 && b != 3) text += static_cast<char>(b);
          }
          // The filtered text is never longer than what was received, and room kept one byte free,
          // so the closing zero fits. Bytes 02 31 32 03 become "12".
          memcpy(reply, text.c_str(), text.size() + 1);
        }
        result = 0;
        break;
      }
      default:
        result = 0;
        break;
    }
  }
  if (m_receiveMode != 'B' && capacity > 0 && reply[capacity - 1] != '\0')
    reply[capacity - 1] = '\0';
  // An overrun outranks a reply that looks complete, since bytes may be missing from its middle.
  return overrun ? code::kOverrun : result;
}

// Sends and reads on the device's own port, up to m_retries + 1 times, and writes one log record
// per attempt. A failed send leaves result as it was: kNotSent at first, or the code of an earlier
// attempt that did go out.
uint32_t DevBase::TransactLocal(const char* command, char* reply, uint16_t length,
                                const char* operation, uint8_t relay) {
  if (!IsCommOpen()) {
    SetError(operation, 1, 0);
    return code::kLinkNotOpen;
  }
  if (m_remoteChannel) {
    SetError(operation, 14, 0);
    return code::kLinkNotOpen;
  }
  uint32_t result = code::kNotSent;
  if (length) reply[0] = '\0';

  for (unsigned attempt = 0; attempt <= m_retries && result != 0; ++attempt) {
    // Leftovers go before every attempt; otherwise a late answer to the previous send would be
    // taken as the answer to this one.
    m_port.Purge(SerialPort::kTransmit);
    m_port.Purge(SerialPort::kReceive);

    SYSTEMTIME startTime{};
    DWORD start = 0, sent = 0, first = 0, end = 0;
    if (m_logFlag) {
      driverlib::LocalTime(&startTime);
      start = driverlib::LogTicks();
    }
    DWORD written = 0;
    bool wasSent = SendStep(command, &written);
    if (m_logFlag && wasSent) {
      // Writing only queues the bytes. Waiting for them to leave gives the log a true send time;
      // without logging the wait is skipped.
      m_port.DrainOutput(kDrainLimitMs);
      sent = driverlib::LogTicks();
    }
    DWORD received = 0;
    if (wasSent) {
      DWORD firstTick = 0;
      result = ReceiveStep(reply, length, &received, &firstTick);
      first = firstTick;
      // The command went out but no good reply came back, so the device may have carried it out.
      if (result != 0) ++m_uncertainAttempts;
    } else {
      first = m_logFlag ? driverlib::LogTicks() : 0;
    }
    if (m_logFlag) end = driverlib::LogTicks();

    if (relay) {
      // "F051" arrives as a well-formed reply, so it has to be turned into a failure here to reach
      // the "E=" step below. Clearing it keeps it out of the joined text.
      if (m_receiveMode != 'B' && strcmp(reply, "F051") == 0) {
        result = code::kNotSent;
        reply[0] = '\0';
        received = 0;
      }
      if (result != 0) {
        char saved = m_sendMode;
        // "E=" is text and needs the terminator whatever mode the command used. The mode is put
        // back before logging, so the record shows the command's own.
        m_sendMode = 'A';
        DWORD relayWritten = 0;
        if (SendStep("E=", &relayWritten)) {
          size_t used = m_receiveMode == 'B' ? received : strnlen(reply, length);
          if (used < length) {
            DWORD more = 0, moreFirst = 0;
            std::vector<char> second(length, '\0');
            // The second answer is appended to what the first read left: "12" followed by "34"
            // becomes "1234". Its capacity is only the rest of the caller's buffer.
            uint16_t capacity = static_cast<uint16_t>(length - used);
            result = ReceiveStep(second.data(), capacity, &more, &moreFirst);
            if (m_receiveMode == 'B') {
              memcpy(reply + used, second.data(), more);
            } else {
              size_t add = strnlen(second.data(), capacity);
              if (used + add >= length) add = length - used - 1;
              memcpy(reply + used, second.data(), add);
              reply[used + add] = '\0';
            }
            received += more;
          }
        }
        m_sendMode = saved;
      }
    }

    if (m_logFlag) {
      devlog::TransactionRecord record{};
      record.start = startTime;
      record.operation = operation ? operation : "";
      record.sendMode = m_sendMode;
      record.command = command ? command : "";
      record.toSend = m_sendMode == 'A'
                          ? static_cast<DWORD>(strlen(record.command) + strlen(m_sendTerminator))
                      : m_sendMode == 'B' ? static_cast<DWORD>(m_sendLength > 0 ? m_sendLength : 0)
                                          : 0;
      record.written = m_sendMode == 'A' || m_sendMode == 'B' ? written : 0;
      record.receiveMode = m_receiveMode;
      record.reply = reply;
      record.received = received < length ? received : length;
      record.success = result == 0;
      record.sendTime = wasSent ? Seconds(start, sent) : 0.0;
      record.waitTime = Seconds(wasSent ? sent : start, first);
      record.receiveTime = Seconds(first, end);
      devlog::WriteTransaction(record);
    }
  }
  return result;
}

uint32_t DevBase::TransactRemote(const char* command, char* reply, uint16_t length,
                                 const char* operation) {
  SYSTEMTIME startTime;
  driverlib::LocalTime(&startTime);
  DWORD start = driverlib::LogTicks();
  uint32_t result = SendToRemote(m_remoteChannel, command, reply, length, operation);
  if (result == code::kRemoteFailed) ++m_uncertainAttempts;  // the host may have delivered it
  if (m_logFlag) {
    devlog::TransactionRecord record{};
    record.start = startTime;
    record.operation = operation ? operation : "";
    record.sendMode = 'A';
    record.command = command ? command : "";
    record.toSend = record.written = static_cast<DWORD>(strlen(record.command));
    record.receiveMode = 'A';
    record.reply = reply;
    record.received = static_cast<DWORD>(strnlen(reply, length));
    record.success = true;
    record.waitTime = Seconds(start, driverlib::LogTicks());
    devlog::WriteTransaction(record);
  }
  return result;
}

// Hands the command to the host's transact function and turns its answer into a result code.
// Without a channel the host is not called.
uint32_t DevBase::SendToRemote(uint16_t channel, const char* command, char* reply, uint16_t length,
                               const char* operation) {
  if (channel == 0) {
    SetError(operation, 14, 0);
    return code::kNoRemoteChannel;
  }
  RemoteFunctionTable remote = driverlib::Remote();
  if (!remote.transact) {
    SetError(operation, 14, 0);
    return code::kRemoteFailed;
  }
  if (length) reply[0] = '\0';
  int32_t answer = remote.transact(channel, command, reply, length);
  // Whatever the host wrote, the reply stays terminated inside its buffer.
  if (length) reply[length - 1] = '\0';
  // Only the low byte of the answer counts: 0x0101 is success, 0x0100 is failure.
  return (answer & 0xFF) ? 0 : code::kRemoteFailed;
}

// Puts "E=" in front in place, "R TE" becoming "E=R TE". The buffer needs two spare bytes; memmove
// is required because source and target overlap, and length + 1 carries the closing zero along.
bool DevBase::MakeRelayCommand(char* buffer) {
  size_t length = strlen(buffer);
  memmove(buffer + 2, buffer, length + 1);
  buffer[0] = 'E';
  buffer[1] = '=';
  return true;
}

// Commands starting with '~' or '@' are answered here through GetTemp; all others are relayed with
// "E=". "~GetTemp EXTRA" reads channel 2 with a last argument of 1, '@' passes 0. A failed reading
// still returns true, and the text "-500.0" is the only sign of it.
bool DevBase::SendRemote(const char* command, char* reply, uint16_t length) {
  if (!command) return false;
  if (command[0] == '~' || command[0] == '@') {
    if (strncasecmp(command + 1, "GetTemp", 7) != 0) return false;
    uint16_t channel = strstr(command, "EXTRA") ? 2 : 0;
    float value = 0.0f;
    bool ok = GetTemp(&value, channel, command[0] == '~' ? 1 : 0);
    if (reply && length) {
      if (ok)
        snprintf(reply, length, "%f", static_cast<double>(value));
      else
        snprintf(reply, length, "%s", "-500.0");
    }
    return true;
  }

  // Relay to the instrument behind "E=".
  std::vector<char> relayed(strlen(command) + 80, '\0');
  strcpy(relayed.data(), command);
  MakeRelayCommand(relayed.data());

  bool result;
  {
    // Held while modes and timeouts are changed, because they belong to the whole device.
    // Communicate takes the same locks again on this thread, so they must allow nesting.
    CommLock lock(m_commMutex, m_lineMutex);
    COMMTIMEOUTS savedTimeouts = m_timeouts;
    DWORD savedWrite = m_writeTimeout;
    SetComTimeouts(7500, 7500);
    char savedSend = m_sendMode, savedReceive = m_receiveMode;
    m_sendMode = 'A';
    m_receiveMode = 'A';
    bool wasFailed = (m_state & state::kCommFailed) != 0;
    result = Communicate(relayed.data(), reply, length, "Remote", 1);
    // A silent relayed instrument must not block this device: the failure bit is removed again
    // unless it was set before the call.
    if (!wasFailed) m_state &= ~state::kCommFailed;
    m_sendMode = savedSend;
    m_receiveMode = savedReceive;
    m_writeTimeout = savedWrite;
    SetComTimeouts(static_cast<int32_t>(savedTimeouts.WriteTotalTimeoutConstant),
                   static_cast<int32_t>(savedTimeouts.ReadTotalTimeoutConstant));
  }
  return result;
}
