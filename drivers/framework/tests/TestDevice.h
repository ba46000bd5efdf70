// A device class for framework tests: the knobs of the link as public
// setters, a scripted device-error check and a recording ramp hook.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DevBase.h"
#include "DriverWindowsHost.h"
#include "EditSheet.h"

// The test device's page: its edit marks the page changed, and Apply keeps
// the edit's text in the device.
class TestPage : public TPropertyPage {
 public:
  TestPage(TPropertySheet* sheet, std::string& applied)
      : TPropertyPage(sheet, "TestPage", "General", TResId(), driverwindows::LibraryModule()),
        m_applied(applied) {}
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override {
    if (id == 101 && notifyCode == EN_CHANGE && GetSheet()) GetSheet()->PageChanged(*this);
    return TPropertyPage::EvCommand(id, control, notifyCode);
  }
  int Apply(TPshNotify& notify) override {
    char text[64] = {};
    ::GetDlgItemTextA(GetHandle(), 101, text, sizeof text);
    m_applied = text;
    return TPropertyPage::Apply(notify);
  }

 private:
  std::string& m_applied;
};

class TestDevice : public DevBase {
 public:
  using DevBase::DevBase;
  ~TestDevice() override { alive = 0; }

  // Slow on purpose, so a close on another thread lands inside the call; a
  // device deleted under the call ends the process.
  void GetData(DevGetDataRecord* record) override {
    if (alive != kAlive) std::abort();
    Sleep(1);
    if (alive != kAlive) std::abort();
    record->state = m_state;
  }

  bool Open() override { return StartCommunic(); }
  // The acquisition poll of DevSupervisor: one exchange, when a command is set.
  void Poll() override {
    if (pollCommand.empty()) return;
    char reply[64];
    Communicate(pollCommand.c_str(), reply, sizeof reply, "Poll", 0);
  }
  uint32_t CheckDeviceError(const char* command, char* reply, uint8_t relay) override {
    ++checks;
    return deviceError ? deviceError(reply) : 0;
  }
  bool SetRampStepValue(float value) override {
    std::lock_guard<std::mutex> lock(rampLock);
    rampValues.push_back(value);
    return !failRampAfter || rampValues.size() < failRampAfter;
  }
  bool GetTemp(float* kelvin, uint16_t channel, uint8_t flag) override {
    lastTempChannel = channel;
    lastTempFlag = flag;
    if (!tempAvailable) return false;
    *kelvin = temperature;
    return true;
  }
  uint32_t MapDeviceError(uint16_t number, uint32_t) override {
    return number == 5 ? 0x22000105 : 0;
  }

  bool InitSVInfo(HWND dialog) override {
    ++initInfo;
    return true;
  }
  void UpdateSVInfo() override { ++updates; }
  void DiagClosed() override { ++diagClosed; }
  void AddPages() override {
    if (addPage) new TestPage(m_editSheet.load(), appliedText);
  }

  void SetModes(char send, char receive) {
    m_sendMode = send;
    m_receiveMode = receive;
  }
  void SetSendLength(int16_t n) { m_sendLength = n; }
  void SetReceiveLength(int16_t n) { m_receiveLength = n; }
  void SetRetries(uint16_t n) { m_retries = n; }
  void SetStateBits(uint32_t bits) { m_state |= bits; }
  void SetWaitFlag(bool on) { m_waitFlag = on ? 1 : 0; }
  bool WaitBreakRequested() const { return m_waitBreak != 0; }
  void SetModuleText(int module, const char* text) {
    snprintf(m_moduleTexts[module], kModuleTextSize, "%s", text);
  }
  void SetModuleNumber(int module, uint32_t n) { m_moduleNumbers[module] = n; }
  HANDLE CommMutex() const { return m_commMutex; }
  // Operation name of the recorded error ("" when none); the record stays.
  std::string LastOperation() {
    ZoError* error = GetError(1);
    std::string operation = error ? error->GetOperation() : "";
    delete error;
    return operation;
  }

  std::function<uint32_t(char* reply)> deviceError;
  std::string pollCommand;
  std::atomic<int> initInfo{0}, updates{0}, diagClosed{0};
  bool addPage = true;
  std::string appliedText;  // the page's edit as its last Apply found it
  std::atomic<int> checks{0};
  std::mutex rampLock;
  std::vector<float> rampValues;
  size_t failRampAfter = 0;
  bool tempAvailable = true;
  float temperature = 293.15f;
  uint16_t lastTempChannel = 99;
  uint8_t lastTempFlag = 99;
  static constexpr uint32_t kAlive = 0xA11FE;
  volatile uint32_t alive = kAlive;
};
