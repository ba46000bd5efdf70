// One RS-232 port of the operating system ("COMn"), opened for exclusive use,
// read without blocking (the transaction engine measures its own per-byte
// deadline) and restored to its previous settings when closed.
//
// Reads take whatever the input queue holds in one system call and hand it
// out as asked; bytes beyond the request stay buffered here, count as
// waiting input and go with a receive purge, just as in the system's queue.
// An empty queue is found by asking for its length: under Wine a read of an
// empty port is a round trip to the server, the length query is not.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct ComStateRecord;

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort() { Close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens "COM<index+1>"; false (and GetLastError kept) when it cannot.
  bool Open(int index);
  void Close();
  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Handle() const { return m_handle; }

  // Line parameters as the descriptor holds them; false without a port.
  // `fullName` captions the box shown when the settings cannot be read.
  bool SetLineParameters(uint32_t baud, uint8_t byteSize, uint16_t stopBits, char parity,
                         uint8_t flow, const char* fullName);
  void SetHandshake(uint8_t flow, const char* fullName);
  uint8_t HandshakeFlags() const { return m_handshake; }

  // Applies the time-outs: reads return at once, writes give up after
  // `writeTimeout` ms.
  bool ApplyTimeouts(DWORD writeTimeout);

  enum Direction { kReceive = 0, kTransmit = 1 };
  bool Purge(Direction direction);

  // Writes `count` bytes; returns how many were written.
  DWORD Write(const void* data, DWORD count);
  // Non-blocking read of up to `count` bytes; returns how many were read.
  DWORD Read(void* data, DWORD count);
  // Gives the last `count` bytes of the latest read back: the next read
  // returns them first.
  void Unread(DWORD count) { m_aheadNext -= count < m_aheadNext ? count : m_aheadNext; }
  // Waits until the output queue is empty (bounded by `limitMs`).
  void DrainOutput(DWORD limitMs);

  // Pending errors; `overrun` is set on an overrun or input overflow.
  DWORD PendingErrors(bool* overrun = nullptr, COMSTAT* status = nullptr);
  // -1 on a pending overrun, 0 when the query fails.
  int QueueCount(int direction);
  uint8_t LineStatus();
  uint8_t ModemStatus();
  void Fill(ComStateRecord& record);

  static DWORD XonLimit(DWORD queue) { return queue / 10 + (queue / 100) * (queue / 1000); }
  static DWORD XoffLimit(DWORD queue) { return queue - 9 * queue / 10; }

 private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
  DCB m_saved{};
  bool m_haveSaved = false;
  uint8_t m_handshake = 0;
  DWORD m_inputQueue = 4096;
  // Input read ahead of the caller, from m_aheadNext on; and the errors
  // that the queue query behind a read cleared, for PendingErrors.
  std::vector<char> m_ahead;
  size_t m_aheadNext = 0;
  DWORD m_heldErrors = 0;

  DWORD AheadCount() const { return static_cast<DWORD>(m_ahead.size() - m_aheadNext); }
  void DropAhead() {
    m_ahead.clear();
    m_aheadNext = 0;
  }
};
