/*
 * Drives one Win32 serial port with synchronous calls: Open sizes the queues and saves the port's
 * settings, SetLineParameters and ApplyTimeouts prepare the line, and Close puts the saved
 * settings back. Received bytes go from the driver's queue into m_ahead and from there to the
 * caller, so a count of waiting input is the sum of the two. ClearCommError clears the errors it
 * reports, so those met by Read are kept in m_heldErrors until PendingErrors takes them. Reads,
 * writes and status queries give 0 on a closed port.
 */
#include "SerialPort.h"

#include <cstdio>
#include <cstring>

#include "DriverRecords.h"

bool SerialPort::Open(int index) {
  Close();
  char name[32];
  // "\\.\" reaches every port number, also those above 9.
  snprintf(name, sizeof name, "\\\\.\\COM%i", index + 1);
  // Share mode 0 makes this open fail while another handle has the port.
  HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_WRITE_THROUGH, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  m_handle = handle;

  COMMPROP props{};
  // Sizes used when the driver names no maximum (0) or cannot be asked; a smaller maximum wins, so
  // a driver limit of 1024 gives an input queue of 1024.
  DWORD input = 4096, output = 1250;
  if (GetCommProperties(m_handle, &props)) {
    if (props.dwMaxRxQueue) input = props.dwMaxRxQueue < 4096 ? props.dwMaxRxQueue : 4096;
    if (props.dwMaxTxQueue) output = props.dwMaxTxQueue < 1250 ? props.dwMaxTxQueue : 1250;
  }
  SetupComm(m_handle, input, output);
  m_inputQueue = input;

  // Saved before anything changes the line, as Close writes this block back; if the read fails,
  // Close leaves the settings as they are.
  m_saved.DCBlength = sizeof m_saved;
  m_haveSaved = GetCommState(m_handle, &m_saved) != FALSE;

  Purge(kReceive);
  Purge(kTransmit);
  // The results are dropped: the query clears errors left from before the open.
  LineStatus();
  ModemStatus();
  return true;
}

void SerialPort::Close() {
  if (!IsOpen()) return;
  Purge(kReceive);
  Purge(kTransmit);
  if (m_haveSaved) SetCommState(m_handle, &m_saved);
  CloseHandle(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
  m_haveSaved = false;
  m_heldErrors = 0;
}

bool SerialPort::SetLineParameters(uint32_t baud, uint8_t byteSize, uint16_t stopBits, char parity,
                                   uint8_t flow, const char* fullName) {
  if (!IsOpen()) return false;
  COMMPROP props{};
  DWORD q = m_inputQueue;
  // The driver may have made a queue of another size than SetupComm asked for; a size of 0 means
  // it does not tell, and the requested size stands in.
  if (GetCommProperties(m_handle, &props) && props.dwCurrentRxQueue) q = props.dwCurrentRxQueue;

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Starting from the port's current block keeps the fields not set below.
  GetCommState(m_handle, &dcb);
  dcb.BaudRate = baud;
  dcb.ByteSize = byteSize;
  dcb.fBinary = TRUE;
  dcb.fParity = TRUE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = FALSE;
  dcb.XonLim = static_cast<WORD>(XonLimit(q));
  dcb.XoffLim = static_cast<WORD>(XoffLimit(q));
  dcb.XonChar = 17;
  dcb.XoffChar = 19;
  switch (parity) {
    case 'E':
      dcb.Parity = EVENPARITY;
      break;
    case 'M':
      dcb.Parity = MARKPARITY;
      break;
    case 'O':
      dcb.Parity = ODDPARITY;
      break;
    case 'S':
      dcb.Parity = SPACEPARITY;
      break;
    default:
      dcb.Parity = NOPARITY;
      break;
  }
  // Only the low byte counts. A value of 1 means one stop bit, or one and a half with 5 data bits;
  // anything else means two.
  if ((stopBits & 0xFF) == 1)
    dcb.StopBits = byteSize == 5 ? ONE5STOPBITS : ONESTOPBIT;
  else
    dcb.StopBits = TWOSTOPBITS;
  SetCommState(m_handle, &dcb);

  // Must follow SetCommState: it reads the block back from the port and changes only the flow
  // fields, so baud rate and framing survive.
  SetHandshake(flow, fullName);
  // Under DTR handshake the driver moves the line itself and Win32 does not allow setting it by
  // hand.
  if (!(m_handshake & kFlowDtrDsr)) EscapeCommFunction(m_handle, SETDTR);
  EscapeCommFunction(m_handle, SETRTS);

  LineStatus();
  ModemStatus();
  if (QueueCount(1) > 0) EscapeCommFunction(m_handle, CLRBREAK);
  return true;
}

// The three kinds of flow control are independent and may be combined. m_handshake keeps just the
// known bits of `flow`, and becomes 0 when the settings cannot be read.
void SerialPort::SetHandshake(uint8_t flow, const char* fullName) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(m_handle, &dcb)) {
    m_handshake = 0;
    char text[64];
    snprintf(text, sizeof text, "GetCommState error %i", static_cast<int>(GetLastError()));
    MessageBoxA(nullptr, text, fullName, MB_OK | MB_TOPMOST);
    return;
  }
  uint8_t applied = 0;
  if (flow & kFlowRtsCts) {
    dcb.fOutxCtsFlow = TRUE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    applied |= kFlowRtsCts;
  } else {
    dcb.fOutxCtsFlow = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
  }
  if (flow & kFlowDtrDsr) {
    dcb.fOutxDsrFlow = TRUE;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    applied |= kFlowDtrDsr;
  } else {
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
  }
  if (flow & kFlowXonXoff) {
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    applied |= kFlowXonXoff;
  } else {
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
  }
  m_handshake = applied;
  SetCommState(m_handle, &dcb);
}

bool SerialPort::ApplyTimeouts(DWORD writeTimeout) {
  if (!IsOpen()) return false;
  COMMTIMEOUTS t{};
  // MAXDWORD here with both read totals at 0 is the Win32 setting for a read that returns at once
  // with what is queued. The write multiplier stays 0, so the limit does not grow with the byte
  // count.
  t.ReadIntervalTimeout = MAXDWORD;
  t.WriteTotalTimeoutConstant = writeTimeout;
  return SetCommTimeouts(m_handle, &t) != FALSE;
}

bool SerialPort::Purge(Direction direction) {
  if (!IsOpen()) return false;
  if (direction == kTransmit) return PurgeComm(m_handle, PURGE_TXCLEAR | PURGE_TXABORT) != FALSE;
  // The bytes read ahead belong to the input too; left here, the next Read would return data from
  // before the purge.
  DropAhead();
  bool result = PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_RXABORT) != FALSE;
  if (m_handshake & kFlowRtsCts) EscapeCommFunction(m_handle, SETRTS);
  if (QueueCount(1) > 0) EscapeCommFunction(m_handle, CLRBREAK);
  return result;
}

// Blocks until the bytes are taken or the write time-out ends, so the result can be less than
// `count`.
DWORD SerialPort::Write(const void* data, DWORD count) {
  if (!IsOpen() || count == 0) return 0;
  DWORD written = 0;
  if (!WriteFile(m_handle, data, count, &written, nullptr)) return written;
  return written;
}

// Refills m_ahead only when it is used up. With 12 bytes waiting, a Read of 1 fetches all 12 and
// returns 1; a following Read of 20 returns the remaining 11 without asking the driver.
DWORD SerialPort::Read(void* data, DWORD count) {
  if (!IsOpen() || count == 0) return 0;
  if (AheadCount() == 0) {
    DropAhead();
    DWORD errors = 0;
    COMSTAT status{};
    DWORD waiting = count;  // when the queue cannot be asked, read as asked
    if (ClearCommError(m_handle, &errors, &status)) {
      // This query has just cleared the errors in the driver, so PendingErrors would miss them if
      // they were not kept.
      m_heldErrors |= errors;
      if (status.cbInQue == 0) return 0;
      // Exactly what waits: under Wine a read that gets less than it asked
      // for asks the server for the port's time-outs.
      waiting = status.cbInQue;
    }
    constexpr DWORD kMostAtOnce = 4096;
    m_ahead.resize(waiting < kMostAtOnce ? waiting : kMostAtOnce);
    DWORD read = 0;
    if (!ReadFile(m_handle, m_ahead.data(), static_cast<DWORD>(m_ahead.size()), &read, nullptr))
      read = 0;
    m_ahead.resize(read);
  }
  const DWORD given = count < AheadCount() ? count : AheadCount();
  memcpy(data, m_ahead.data() + m_aheadNext, given);
  // The bytes handed out stay in the buffer until the next refill, which is what lets Unread step
  // back over them.
  m_aheadNext += given;
  return given;
}

void SerialPort::DrainOutput(DWORD limitMs) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. A failed query (0) or an overrun (-1) ends the wait as well.
  DWORD start = GetTickCount();
  while (IsOpen() && QueueCount(1) > 0 && GetTickCount() - start < limitMs) Sleep(0);
}

DWORD SerialPort::PendingErrors(bool* overrun, COMSTAT* status) {
  DWORD errors = 0;
  COMSTAT local{};
  if (overrun) *overrun = false;
  if (!IsOpen() || !ClearCommError(m_handle, &errors, status ? status : &local)) return 0;
  // Held errors are merged and then forgotten, so each is reported once; if the query above fails
  // they stay for the next call.
  errors |= m_heldErrors;
  m_heldErrors = 0;
  if (status) status->cbInQue += AheadCount();
  if (overrun) *overrun = (errors & (CE_OVERRUN | CE_RXOVER)) != 0;
  return errors;
}

int SerialPort::QueueCount(int direction) {
  if (!IsOpen()) return 0;
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(m_handle, &errors, &status)) return 0;
  // A held overrun gives -1 for either direction until PendingErrors takes it, so callers test for
  // > 0 rather than for non-zero.
  if ((errors | m_heldErrors) & (CE_OVERRUN | CE_RXOVER)) return -1;
  return static_cast<int>(direction == 0 ? status.cbInQue + AheadCount() : status.cbOutQue);
}

uint8_t SerialPort::LineStatus() {
  if (!IsOpen()) return 0;
  DWORD errors = 0;
  COMSTAT status{};
  ClearCommError(m_handle, &errors, &status);
  // Held errors are shown but not taken; PendingErrors still reports them.
  errors |= m_heldErrors;
  uint8_t line = 0;
  if (errors & CE_BREAK) line |= 0x10;
  if (errors & CE_FRAME) line |= 0x08;
  if (errors & CE_RXPARITY) line |= 0x04;
  if (errors & (CE_OVERRUN | CE_RXOVER)) line |= 0x02;
  DWORD mask = 0;
  if (GetCommMask(m_handle, &mask)) {
    if (mask & EV_BREAK) line |= 0x10;
    if (mask & EV_RXCHAR) line |= 0x01;
    if (mask & EV_TXEMPTY) line |= 0x20;
  }
  return line;
}

uint8_t SerialPort::ModemStatus() {
  if (!IsOpen()) return 0;
  DWORD modem = 0;
  GetCommModemStatus(m_handle, &modem);
  // The high four bits are the line levels: 0x10 CTS, 0x20 DSR, 0x40 ring, 0x80 carrier detect.
  uint8_t result = static_cast<uint8_t>(modem & 0xFF);
  DWORD mask = 0;
  if (GetCommMask(m_handle, &mask)) {
    if (mask & EV_CTS) result |= 0x01;
    if (mask & EV_DSR) result |= 0x02;
    if (mask & EV_RLSD) result |= 0x08;
    if (mask & EV_RING) result |= 0x04;
  }
  return result;
}

void SerialPort::Fill(ComStateRecord& record) {
  record.outputCount = static_cast<int16_t>(QueueCount(1));
  record.inputCount = static_cast<int16_t>(QueueCount(0));
  record.lineStatus = LineStatus();
  record.modemStatus = ModemStatus();
}
