// Instrument simulators on the partner end of a virtual serial port pair.
//
// A simulator opens its COM port, reads commands ended by CR, asks Answer()
// for the reply and writes it with the instrument's line end. Faults can be
// injected for the next commands: no answer, an error reply, garbage, bytes
// arriving slowly, or a reply cut short. Every exchange is recorded with the
// system time of its first command byte and of its last reply byte, so tests
// can check what reached the wire and in which order.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sim {

enum class Fault {
  None,
  Silence,     // no answer at all
  ErrorReply,  // the error reply text instead of the answer
  Garbage,     // bytes that are no reply, without line end
  SlowBytes,   // the right reply, one byte every byteDelay ms
  CutReply,    // the first half of the reply, without line end
  // The error reply text, and the command is not carried out (an instrument
  // that refuses a command leaves its state as it was).
  Refused,
  // A reply of the right length with the line end, but not the reply: by
  // turns its letters changed, its digits turned into letters, or every
  // byte made unprintable.
  FramedGarbage,
};

struct Exchange {
  std::string command;   // without the CR
  int64_t commandStart;  // system time (100 ns) of the first command byte
  // System time when the reply was handed to the port in one write, or
  // after its last byte with a byte delay (0: no reply).
  int64_t replyEnd;
  std::string reply;  // bytes written
};

// System time in 100 ns units, comparable across processes.
int64_t Now100ns();

class SerialSimulator {
 public:
  // `device` as CreateFileA takes it ("\\\\.\\COM42"); `lineEnd` ends replies.
  explicit SerialSimulator(std::string device, std::string lineEnd = "\r");
  virtual ~SerialSimulator();
  SerialSimulator(const SerialSimulator&) = delete;
  SerialSimulator& operator=(const SerialSimulator&) = delete;

  // Opens the port and starts answering; false when the port cannot be opened.
  bool Start();
  void Stop();

  // The next `count` commands get `fault` (count -1: every command).
  void InjectFault(Fault fault, int count = 1);
  // Every `n`-th command from now on gets `fault`, the others their normal
  // answer; n 0 ends it.
  void InjectFaultEvery(Fault fault, int n);
  // No answer to any command for the next `ms` milliseconds; then the
  // instrument answers again.
  void SilenceFor(DWORD ms);
  // Replies the injected faults have replaced so far.
  int FaultedReplies() const;
  void SetErrorReply(std::string text) {
    Locked([&] { m_errorReply = std::move(text); });
  }
  void SetByteDelay(DWORD ms) { m_byteDelay = ms; }
  // Delay between the command's CR and the first reply byte.
  void SetReplyDelay(DWORD ms) { m_replyDelay = ms; }
  // The reply is complete no earlier than `microseconds` after the command's
  // first byte arrived (a line's transfer time for command and reply); 0: no
  // such wait. Set from Answer() it applies to that command's reply.
  void SetLineTime(int64_t microseconds) { m_lineTimeUs = microseconds; }

  std::vector<Exchange> Exchanges() const;
  std::vector<std::string> Commands() const;
  // Waits until `count` commands have arrived; false on time-out.
  bool WaitForCommands(size_t count, DWORD timeoutMs) const;
  void ClearLog();
  // The command whose reply is under way now ("" when none): a test can act
  // while the driver waits for it.
  std::string Answering() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answering;
  }

 protected:
  // The reply (without line end) for one command; nullopt: no answer.
  virtual std::optional<std::string> Answer(const std::string& command) = 0;

 private:
  template <class F>
  void Locked(F f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    f();
  }
  // The longest a read waits for a byte before the stop flag is looked at.
  static constexpr DWORD kWaitMs = 20;
  // How long after the last byte the port is watched without waiting in it.
  static constexpr DWORD kBusyMs = 100;
  void Run();
  void Respond(const std::string& command, int64_t start);
  void Write(const std::string& bytes, DWORD byteDelay);

  std::string m_device;
  std::string m_lineEnd;
  HANDLE m_port = INVALID_HANDLE_VALUE;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<DWORD> m_byteDelay{20};
  std::atomic<DWORD> m_replyDelay{0};
  std::atomic<int64_t> m_lineTimeUs{0};

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  Fault m_fault = Fault::None;
  int m_faultCount = 0;
  std::string m_errorReply = "E99";
  Fault m_periodicFault = Fault::None;
  int m_period = 0;
  int m_periodCount = 0;
  int64_t m_silentUntil = 0;  // Now100ns() value
  int m_garbageStyle = 0;
  int m_faulted = 0;
  std::vector<Exchange> m_exchanges;
  std::string m_answering;
};

// A simulator answering from a table of command -> reply.
class ScriptedInstrument : public SerialSimulator {
 public:
  using SerialSimulator::SerialSimulator;
  ~ScriptedInstrument() override { Stop(); }

  void On(const std::string& command, const std::string& reply);
  // Reply for commands not in the table; nullopt: stay silent.
  void SetDefaultReply(std::optional<std::string> reply);
  // Answers every command with the command itself.
  void SetEcho(bool echo) { m_echo = echo; }

 protected:
  std::optional<std::string> Answer(const std::string& command) override;

 private:
  std::mutex m_tableLock;
  std::map<std::string, std::string> m_table;
  std::optional<std::string> m_default;
  std::atomic<bool> m_echo{false};
};

}  // namespace sim
