#include "sim/SerialSimulator.h"

namespace sim {

int64_t Now100ns() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  return (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

SerialSimulator::SerialSimulator(std::string device, std::string lineEnd)
    : m_device(std::move(device)), m_lineEnd(std::move(lineEnd)) {}

SerialSimulator::~SerialSimulator() { Stop(); }

bool SerialSimulator::Start() {
  if (m_port != INVALID_HANDLE_VALUE) return true;
  m_port = CreateFileA(m_device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  if (m_port == INVALID_HANDLE_VALUE) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (GetCommState(m_port, &dcb)) {
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    SetCommState(m_port, &dcb);
  }
  // A read returns once it has what it asked for, or after kWaitMs without
  // it: Run() asks for exactly what waits, or for one byte to wait on the
  // line.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadTotalTimeoutConstant = kWaitMs;
  timeouts.WriteTotalTimeoutConstant = 2000;
  SetCommTimeouts(m_port, &timeouts);
  PurgeComm(m_port, PURGE_RXCLEAR | PURGE_TXCLEAR);
  m_stop = false;
  m_thread = std::thread([this] { Run(); });
  return true;
}

void SerialSimulator::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_port != INVALID_HANDLE_VALUE) {
    CloseHandle(m_port);
    m_port = INVALID_HANDLE_VALUE;
  }
}

void SerialSimulator::InjectFault(Fault fault, int count) {
  Locked([&] {
    m_fault = fault;
    m_faultCount = count;
  });
}

void SerialSimulator::InjectFaultEvery(Fault fault, int n) {
  Locked([&] {
    m_periodicFault = n > 0 ? fault : Fault::None;
    m_period = n > 0 ? n : 0;
    m_periodCount = 0;
  });
}

void SerialSimulator::SilenceFor(DWORD ms) {
  Locked([&] { m_silentUntil = Now100ns() + static_cast<int64_t>(ms) * 10000; });
}

int SerialSimulator::FaultedReplies() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_faulted;
}

namespace {

// The reply turned into garbage of the same length (see Fault::FramedGarbage).
std::string Garble(const std::string& reply, int style) {
  std::string out = reply;
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (style == 0 && u >= 'A' && u <= 'Z')
      c = static_cast<char>('A' + (u - 'A' + 7) % 26);
    else if (style == 0 && u >= 'a' && u <= 'z')
      c = static_cast<char>('a' + (u - 'a' + 7) % 26);
    else if (style == 1 && u >= '0' && u <= '9')
      c = static_cast<char>('G' + (u - '0'));
    else if (style == 2 && u >= 0x20)  // line ends inside a block stay
      c = static_cast<char>(u | 0x80);
  }
  return out;
}

}  // namespace

std::vector<Exchange> SerialSimulator::Exchanges() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_exchanges;
}

std::vector<std::string> SerialSimulator::Commands() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> commands;
  for (const Exchange& e : m_exchanges) commands.push_back(e.command);
  return commands;
}

bool SerialSimulator::WaitForCommands(size_t count, DWORD timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_exchanges.size() >= count; });
}

void SerialSimulator::ClearLog() {
  Locked([&] { m_exchanges.clear(); });
}

void SerialSimulator::Run() {
  // While commands follow each other the port's queue is watched without
  // sleeping: under Wine a thread woken from a wait on the port starts some
  // 0.1 ms later than one that keeps looking, and a driver that pauses
  // between its exchanges would pay that on every command. After kBusyMs
  // without a byte the simulator waits in the port instead: idle it costs
  // nothing and still sees the next command the moment it comes.
  std::string pending;
  int64_t start = 0;
  DWORD lastByte = GetTickCount() - kBusyMs;
  while (!m_stop) {
    char buffer[256];
    DWORD read = 0;
    int64_t seen = 0;  // when the first byte of the buffer was there
    if (GetTickCount() - lastByte < kBusyMs) {
      DWORD errors = 0;
      COMSTAT status{};
      if (!ClearCommError(m_port, &errors, &status) || status.cbInQue == 0) {
        Sleep(0);
        continue;
      }
      seen = Now100ns();
      // Exactly what waits, at most a buffer: under Wine a read that gets
      // less than it asked for waits on the port.
      const DWORD ask = status.cbInQue < sizeof buffer ? status.cbInQue : sizeof buffer;
      if (!ReadFile(m_port, buffer, ask, &read, nullptr) || read == 0) continue;
    } else {
      // Blocks in the port until the first byte comes (at most kWaitMs, so
      // a Stop is seen).
      const int64_t waitFrom = Now100ns();
      if (!ReadFile(m_port, buffer, 1, &read, nullptr) || read == 0) {
        // A port that fails or ends at once (its other side gone) is not
        // waited on in a tight loop.
        if (Now100ns() - waitFrom < kWaitMs * 5000) Sleep(1);
        continue;
      }
      seen = Now100ns();
      DWORD errors = 0;
      COMSTAT status{};
      if (ClearCommError(m_port, &errors, &status) && status.cbInQue > 0) {
        const DWORD room = sizeof buffer - 1;
        DWORD more = 0;
        if (ReadFile(m_port, buffer + 1, status.cbInQue < room ? status.cbInQue : room, &more,
                     nullptr))
          read += more;
      }
    }
    lastByte = GetTickCount();
    for (DWORD i = 0; i < read; ++i) {
      if (pending.empty() && start == 0) start = i == 0 ? seen : Now100ns();
      if (buffer[i] == '\r') {
        Respond(pending, start);
        pending.clear();
        start = 0;
      } else {
        pending += buffer[i];
      }
    }
  }
}

void SerialSimulator::Respond(const std::string& command, int64_t start) {
  Fault fault;
  std::string errorReply;
  int garbageStyle = 0;
  bool silentPhase = false;  // the instrument is off: it neither answers nor acts
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answering = command;
    fault = m_faultCount != 0 ? m_fault : Fault::None;
    if (m_faultCount > 0 && --m_faultCount == 0) m_fault = Fault::None;
    if (fault == Fault::None && m_period > 0 && ++m_periodCount % m_period == 0)
      fault = m_periodicFault;
    if (m_silentUntil != 0) {
      if (start < m_silentUntil)
        silentPhase = true;
      else
        m_silentUntil = 0;
    }
    if (silentPhase) fault = Fault::Silence;
    if (fault == Fault::FramedGarbage) garbageStyle = m_garbageStyle++ % 3;
    if (fault != Fault::None) ++m_faulted;
    errorReply = m_errorReply;
  }
  std::optional<std::string> answer;
  if (fault != Fault::Refused && !silentPhase) answer = Answer(command);
  std::string bytes;
  DWORD byteDelay = 0;
  switch (fault) {
    case Fault::None:
      if (answer) bytes = *answer + m_lineEnd;
      break;
    case Fault::Silence:
      break;
    case Fault::ErrorReply:
    case Fault::Refused:
      bytes = errorReply + m_lineEnd;
      break;
    case Fault::FramedGarbage:
      if (answer) bytes = Garble(*answer, garbageStyle) + m_lineEnd;
      break;
    case Fault::Garbage:
      bytes = std::string("\x01\xFE#?garbage", 11);
      break;
    case Fault::SlowBytes:
      if (answer) bytes = *answer + m_lineEnd;
      byteDelay = m_byteDelay;
      break;
    case Fault::CutReply:
      if (answer) bytes = answer->substr(0, (answer->size() + 1) / 2);
      break;
  }
  if (!bytes.empty()) {
    if (m_replyDelay) Sleep(m_replyDelay);
    // The line time is measured from the command's first byte: sleep for the
    // bulk of it, then yield until it is over, so the reply ends on time.
    const int64_t due = start + m_lineTimeUs * 10;
    for (int64_t left = due - Now100ns(); left > 0; left = due - Now100ns())
      Sleep(left > 30000 ? static_cast<DWORD>(left / 10000) - 2 : 0);
  }
  // A reply written at once is logged as it is handed to the port: the
  // driver may act on it at once, and a test that looks at the log right
  // after the driver's call must find the exchange there.
  // Waiters are woken only after the write, which is what they wait for.
  const bool atOnce = bytes.empty() || byteDelay == 0;
  auto log = [&] {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exchanges.push_back({command, start, bytes.empty() ? 0 : Now100ns(), bytes});
    m_answering.clear();
  };
  if (atOnce) log();
  if (!bytes.empty()) Write(bytes, byteDelay);
  if (!atOnce) log();
  m_changed.notify_all();
}

void SerialSimulator::Write(const std::string& bytes, DWORD byteDelay) {
  if (byteDelay == 0) {
    DWORD written = 0;
    WriteFile(m_port, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return;
  }
  for (char c : bytes) {
    DWORD written = 0;
    WriteFile(m_port, &c, 1, &written, nullptr);
    Sleep(byteDelay);
  }
}

void ScriptedInstrument::On(const std::string& command, const std::string& reply) {
  std::lock_guard<std::mutex> lock(m_tableLock);
  m_table[command] = reply;
}

void ScriptedInstrument::SetDefaultReply(std::optional<std::string> reply) {
  std::lock_guard<std::mutex> lock(m_tableLock);
  m_default = std::move(reply);
}

std::optional<std::string> ScriptedInstrument::Answer(const std::string& command) {
  if (m_echo) return command;
  std::lock_guard<std::mutex> lock(m_tableLock);
  auto it = m_table.find(command);
  if (it != m_table.end()) return it->second;
  return m_default;
}

}  // namespace sim
