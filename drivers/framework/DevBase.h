// DevBase: base class of every device object of every driver library. Its
// virtual operations, in this order, are the driver interface: the exports
// reach the device classes only through them.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "DriverRecords.h"
#include "SerialPort.h"
#include <deredi/ZoErrorHandler.h>

class TDevDiagDlg;
class TEditSheet;

// Device state word bits used by the framework.
namespace state {
constexpr uint32_t kLinkOpen = 0x00000100;
constexpr uint32_t kInitialised = 0x00000200;
constexpr uint32_t kCommFailed = 0x01000000;
constexpr uint32_t kBreak = 0x08000000;
constexpr uint32_t kRampRunning = 0x20000000;
constexpr uint32_t kShutDown = 0x80000000;
}  // namespace state

// Condition record of the measuring layer: 16 bytes.
#pragma pack(push, 1)
struct ConditionRecord {
  uint32_t kind;
  float value;
  uint32_t word2;
  uint32_t word3;
};
#pragma pack(pop)
static_assert(sizeof(ConditionRecord) == 16);

constexpr int kRampSegments = 20;
constexpr int kModules = 6;
constexpr int kModuleTextSize = 50;
constexpr int kSerialNumberSize = 84;
constexpr int kInternalReplySize = 2048;
constexpr size_t kErrorQueueStep = 64;
// The error-code queue keeps at most this many codes; the oldest go first.
constexpr size_t kErrorQueueLimit = 1024;
// A DevGetSymbolicName buffer must hold this many bytes; longer names are cut.
constexpr size_t kSymbolicNameMax = 256;

class DevBase : public ZoErrorHandler {
 public:
  explicit DevBase(DeviceDescriptor* descriptor);
  DevBase(DeviceDescriptor* descriptor, uint16_t remoteChannel);

  // --- virtual operations, in interface order (IsErrorSet, GetError come first from the base) ---
  ~DevBase() override;
  virtual uint32_t Reset();
  virtual void Supervise() {}
  virtual bool InitSVInfo(HWND dialog) { return true; }
  virtual void UpdateSVInfo() {}
  virtual void DiagClosed() {}
  virtual void OnDiagCommand200() {}
  virtual void OnDiagCommand201(HWND dialog) {}
  virtual void OnDiagCommand202(HWND dialog) {}
  virtual void OnDiagCommand203() {}
  virtual bool Edit(HWND parent);
  virtual void AddPages() {}
  virtual uint32_t ReservedQuery() { return 100; }
  virtual uint32_t GetFlags(uint16_t type);
  virtual uint32_t GetSerNum(void* argument);
  virtual bool SetValue(int32_t id, void* data, int32_t size);
  virtual bool GetValue(int32_t id, void* buffer, int32_t size);
  virtual void Supervise2() {}
  virtual void Supervise3() {}
  virtual void Poll() {}
  virtual void ReservedHook() {}
  virtual bool Close();
  virtual bool StartCommunic();
  virtual bool Open() = 0;
  virtual bool Init(uint8_t flag);
  virtual bool Exit();
  virtual void StopCommunic();
  virtual bool Shutdown();
  virtual bool IsCommOpen() { return (m_state & state::kLinkOpen) != 0; }
  virtual bool IsInitialised() { return (m_state & state::kInitialised) != 0; }
  virtual bool GetVersionString(uint16_t module, char* buffer);
  virtual bool GetVersion(uint16_t module, void* result);
  virtual uint32_t TransactLocal(const char* command, char* reply, uint16_t length,
                                 const char* operation, uint8_t relay);
  virtual uint32_t TransactRemote(const char* command, char* reply, uint16_t length,
                                  const char* operation);
  virtual uint32_t SendToRemote(uint16_t channel, const char* command, char* reply, uint16_t length,
                                const char* operation);
  virtual bool Communicate(const char* command, char* reply, uint16_t length, const char* operation,
                           uint8_t relay);
  virtual bool SendRemote(const char* command, char* reply, uint16_t length);
  virtual uint32_t CheckDeviceError(const char* command, char* reply, uint8_t relay) = 0;
  virtual bool MakeRelayCommand(char* buffer);
  virtual bool ResetTime();
  virtual bool GetTime(float* seconds);
  virtual bool GetTemp(float* kelvin, uint16_t channel, uint8_t flag);
  virtual bool SetRampParms(const RampSegment* segment, uint16_t number);
  virtual bool GetRampParms(RampSegment* segment, uint16_t number);
  virtual bool InitRamp(uint16_t number);
  virtual bool ExecuteRamp();
  virtual bool ExecuteInertia();
  virtual bool GetInertiaResult(void* a, void* b);
  virtual bool GetInertiaCurve(int32_t n, void* x, void* y);
  virtual bool SetVLVParms(void* parms);
  virtual bool ExecuteVLV();
  virtual bool GetVLVResult(void* a, void* b, void* c, void* d, void* e, void* f);
  virtual bool SetVLVFactors(void* factors);
  virtual bool SetMFCFactors(void* factors);
  virtual bool ExecuteQRN();
  virtual bool BreakExecute();
  virtual bool BreakWait();
  virtual bool SetMultiStepTable(void* table);
  virtual bool StartMultiStep();
  virtual bool BreakMultiStep();
  virtual void GetData(DevGetDataRecord* record) {}
  virtual bool GetLimit(int32_t id, float* lower, float* upper);
  virtual bool GetAuxChannels(void* a, void* b, uint16_t count);
  virtual uint32_t GetFlags1() { return m_flags1; }
  virtual uint32_t GetFlags2() { return m_flags2; }
  virtual uint32_t GetDeviceFlags() { return m_descriptor->deviceFlags; }
  virtual uint32_t GetFlags4() { return m_flags4; }
  virtual uint32_t GetDescriptorFlags() { return m_descriptor->optionFlags; }
  virtual uint32_t GetFlags9() { return m_flags9; }
  virtual float InterpolateOffset(float kelvin, char table);
  virtual bool SetRampStepValue(float value) { return false; }
  // The device's own lock of its set calls, which a ramp step takes before
  // TvlCommunic (none: the step takes only TvlCommunic).
  virtual HANDLE StepMutex() const { return nullptr; }
  virtual uint32_t MapDeviceError(uint16_t number, uint32_t flags) { return 0; }
  virtual bool GetInfoLine(char* buffer, int32_t capacity, int32_t type);

  // --- non-virtual operations of the export layer ---
  void Supervisor();
  bool SetSVInfoWindow(HWND window, int16_t id);
  bool Diagnose();
  void CancelDiagnose() { m_diagCancel = true; }
  void CancelEdit();
  bool GetComState(ComStateRecord* record);
  // Oldest queued result code, 0 when none.
  uint32_t PopError();

  int16_t RefCount() const { return m_refCount; }
  int16_t IncrRefCount() { return ++m_refCount; }
  int16_t DecrRefCount() { return --m_refCount; }

  uint32_t State() const { return m_state; }
  // Sets the state bits that guard one running operation in one step: false
  // (nothing changed) when any of them is set already, so of two starts at
  // once only one goes on.
  bool TakeStateBits(uint32_t bits) {
    uint32_t old = m_state.load();
    while (!(old & bits))
      if (m_state.compare_exchange_weak(old, old | bits)) return true;
    return false;
  }
  DeviceDescriptor* Descriptor() const { return m_descriptor; }
  uint16_t RemoteChannel() const { return m_remoteChannel; }
  char ReceiveMode() const { return m_receiveMode; }
  void SetReceiveMode(char mode) { m_receiveMode = mode; }

  // Error report: queue, error entry, log, error file and message box.
  void ReportError(uint32_t code, const char* command, const char* reply, const char* operation);

  // Port time-outs (write, read; -1 keeps a value). SetComTimeouts applies
  // for the moment only; SetTimeouts stores and applies.
  bool SetComTimeouts(int32_t writeTimeout, int32_t readTimeout);
  bool SetTimeouts(int32_t writeTimeout, int32_t readTimeout);
  bool ApplyTimeouts();
  DWORD ReadDeadline() const { return m_timeouts.ReadTotalTimeoutConstant; }

  static float InterpolateTable(const float* x, const float* y, int n, float v);
  static bool AppendInfoText(char* buffer, int32_t capacity, const char* text);

  // Longest time the break calls wait for the operation they stop.
  void SetBreakTimeout(DWORD ms) { m_breakTimeout = ms; }

 protected:
  void ReadSettings(DeviceDescriptor* descriptor);
  // Sets the break bit only while one of `running` is set, in one step: a
  // break that comes as the run ends leaves no break behind for the next run.
  bool BreakWhileRunning(uint32_t running) {
    uint32_t old = m_state.load();
    while (old & running)
      if (m_state.compare_exchange_weak(old, old | state::kBreak)) return true;
    return false;
  }
  // Attempts of the transaction under way (or of the last one) that went out
  // and got no whole reply: the instrument may have carried the command out.
  unsigned UncertainAttempts() const { return m_uncertainAttempts; }
  // A ramp run owns the running bit and its segment from BeginRamp, which
  // takes both in one step (false: none selected, or a ramp or another run
  // holds the bit), to EndRamp, which deselects the segment and lets go.
  bool BeginRamp(RampSegment* segment);
  // Runs the segment taken by BeginRamp, then ends the run.
  bool RunRamp(const RampSegment& segment);
  void EndRamp();
  bool SendStep(const char* command, DWORD* written);
  uint32_t ReceiveStep(char* reply, uint16_t capacity, DWORD* received, DWORD* firstByte);
  // Refuses the request (SetError name/1/0) and returns false.
  bool NotImplemented(const char* operation);
  // The name of a lock of this device object alone: `lock`, the process and
  // the object ("TvlDataAccess:<process id>:<address in hex>").
  std::string OwnLockName(const char* lock) const;
  void WriteLogLine(const char* text);

  DeviceDescriptor* m_descriptor = nullptr;
  char m_sendMode = 'A';
  char m_sendTerminator[5] = "\r";
  int16_t m_sendLength = 0;
  DWORD m_writeTimeout = 250;
  char m_receiveMode = 'A';
  char m_receiveTerminator[5] = "\r";
  int16_t m_receiveLength = 0;
  DWORD m_readTimeout = 250;
  uint16_t m_retries = 2;
  unsigned m_uncertainAttempts = 0;
  SerialPort m_port;
  uint16_t m_remoteChannel = 0;
  uint16_t m_secondChannel = 0;
  uint32_t m_flags1 = 1;
  uint32_t m_flags2 = 0x5C3;
  uint32_t m_flags4 = 0xFB;
  uint32_t m_flags9 = 2;
  std::atomic<uint8_t> m_acquisition{1};
  uint8_t m_logFlag = 0;
  std::atomic<int16_t> m_refCount{0};
  std::atomic<DWORD> m_timeBase{0};
  uint32_t m_moduleNumbers[kModules] = {};
  char m_moduleTexts[kModules][kModuleTextSize] = {};
  std::atomic<uint32_t> m_state{0};
  std::atomic<uint32_t> m_alarm{0};
  std::atomic<int16_t> m_activity{0};
  std::atomic<int16_t> m_messageFlag{1};
  uint16_t m_hostChannels[2] = {};
  std::atomic<uint8_t> m_waitFlag{0};
  std::atomic<uint8_t> m_waitBreak{0};
  uint8_t m_editApplied = 0;
  std::atomic<TDevDiagDlg*> m_diagDialog{nullptr};
  std::atomic<TEditSheet*> m_editSheet{nullptr};
  HWND m_svInfoWindow = nullptr;
  int16_t m_svInfoId = 0;
  // "TvlCommunic", shared by every device; the device's own multi-step
  // hold, data-set hold and line hold (see OwnLockName). Lock order:
  // local, data, (the rheometer's step lock), line, TvlCommunic.
  HANDLE m_commMutex = nullptr;
  HANDLE m_localMutex = nullptr;
  HANDLE m_dataMutex = nullptr;
  HANDLE m_lineMutex = nullptr;
  RampSegment m_ramps[kRampSegments] = {};
  std::atomic<uint16_t> m_selectedSegment{0};
  // The segment table and the selection change whole: under this lock.
  std::mutex m_rampLock;
  ConditionRecord m_conditions[10] = {};
  std::deque<uint32_t> m_errorQueue;
  CRITICAL_SECTION m_errorLock;
  char m_serialNumber[kSerialNumberSize] = {};
  std::atomic<uint8_t> m_diagCancel{0};
  COMMTIMEOUTS m_timeouts{};
  DWORD m_portError = 0;
  DWORD m_breakTimeout = 30000;
};
