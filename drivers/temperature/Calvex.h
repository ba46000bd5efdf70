// Calvex: the oven temperature controller of model VEK, over a serial port,
// a host channel, or through a master device that relays its commands.
#pragma once

#include <atomic>
#include <cstdint>

#include "DevTemp.h"
#include "TempDescriptor.h"

class Calvex : public DevTemp {
 public:
  // The set-point and alarm range of the controller (degC). Its sensors read
  // beyond it: a nitrogen tank, an overshoot, an oven just switched on.
  static constexpr float kLowestCelsius = -150.0f;
  static constexpr float kHighestCelsius = 600.0f;

  explicit Calvex(DeviceDescriptor* descriptor);
  Calvex(DeviceDescriptor* descriptor, uint16_t channel);
  ~Calvex() override;

  // --- appended operation ---
  // Type query into `text` (at least 40 bytes).
  virtual bool GetType(char* text);

  // --- overrides ---
  bool InitSVInfo(HWND dialog) override;
  void UpdateSVInfo() override;
  void AddPages() override;
  bool GetValue(int32_t id, void* buffer, int32_t size) override;
  void Poll() override;
  bool Open() override;
  bool Init(uint8_t flag) override;
  bool GetVersionString(uint16_t module, char* buffer) override;
  bool GetVersion(uint16_t module, void* result) override;
  bool Communicate(const char* command, char* reply, uint16_t length, const char* operation,
                   uint8_t relay) override;
  uint32_t CheckDeviceError(const char* command, char* reply, uint8_t suppress) override;
  bool GetTemp(float* kelvin, uint16_t index, uint8_t flag) override;
  bool SetRampParms(const RampSegment* segment, uint16_t number) override;
  bool InitRamp(uint16_t number) override;
  bool ExecuteRamp() override;
  bool BreakExecute() override;
  bool GetLimit(int32_t type, float* lower, float* upper) override;
  uint32_t MapDeviceError(uint16_t number, uint32_t suppress) override;
  bool GetBaudList(std::vector<std::string>* list) override;
  bool SetTemp(float kelvin) override;
  bool StartRegulation() override;
  bool StopRegulation() override;

  // Reads the four sensors (kelvin; -500 for those not read).
  bool ReadAllTemps(float* current, float* tank, float* radiation, float* convection);
  bool CheckType(const char* pattern, const char* reply);

  bool MasterMode() const { return m_master != 0; }
  const char* TypeText() const { return m_type; }
  // The host's shared oven record (ovenrecord layout).
  void* SharedRecord() const { return m_shared; }

 private:
  void InitArray();
  // One command built with printf arguments; its reply (if wanted) in `reply`.
  bool Send(const char* operation, char* reply, uint16_t length, const char* format, ...);
  int32_t Configuration() const;
  // Sends "C SR" (on) or "C ER" and records what the controller now does.
  bool SwitchRegulation(bool on);

  void* m_shared = nullptr;
  uint8_t m_ownRecord[ovenrecord::kSize] = {};
  uint8_t m_master = 0;
  // What the last successful poll read; missing until the first.
  float m_current = kNoTemperature;
  float m_tank = kNoTemperature;
  float m_radiation = kNoTemperature;
  float m_convection = kNoTemperature;
  char m_type[40] = {};
  // A controller ramp that a start of this driver may have begun although it
  // did not come back as done (its reply lost): its stop is sent until it
  // went through.
  std::atomic<bool> m_rampMayRun{false};
  // A start or stop of the regulation that may have been carried out without
  // coming back as done: the regulation bit is clear (value 39 does not say
  // "on"), and both the next start and the next stop are sent. So is a new
  // device: the controller has no query of its regulation, and another host,
  // or this one before a restart, may have left it regulating.
  std::atomic<bool> m_regulationUnknown{true};
  // The stop that SwitchRegulation has under way, and whether it was sent
  // without knowing that the controller regulates (guarded by TvlCommunic).
  bool m_stopUnderWay = false;
  bool m_stopUnknowing = false;
};
