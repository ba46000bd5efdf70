// DevTemp: the layer of the driver framework for temperature devices, the
// base of the oven controller (Calvex) and of the analog channel (ANALOG).
// Temperatures are kelvin everywhere; -500 marks a missing value.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "DevBase.h"

namespace state {
constexpr uint32_t kRegulation = 0x00010000;
}

constexpr float kNoTemperature = -500.0f;
constexpr float kCelsiusZero = 273.15f;
// Error number of a call in the wrong initialisation state.
constexpr unsigned short kErrorWrongInitState = 37;
// Quantity bit of a ramp segment that drives the temperature.
constexpr uint32_t kRampTemperature = 0x40000;

class TempPageHost;

class DevTemp : public DevBase {
 public:
  DevTemp(DeviceDescriptor* descriptor, uint32_t capability9);
  DevTemp(DeviceDescriptor* descriptor, uint16_t channel, uint32_t capability9);
  ~DevTemp() override;

  // --- operations appended to DevBase's, in this order ---
  // "COM1 " .. "COM16 " (the blank keeps COM1 from matching COM10), "REMOTE".
  virtual bool GetPortList(std::vector<std::string>* list);
  virtual bool GetBaudList(std::vector<std::string>* list);
  // Selects "4800" in a combo box.
  virtual bool GetDefaultBaud(HWND comboBox);
  // 8 data bits, 1 stop bit, no parity, no handshake.
  virtual bool GetLineParams(DeviceDescriptor* descriptor);
  virtual bool SetTemp(float kelvin) = 0;
  virtual bool GetLastSetTemp(float* kelvin);
  virtual bool StartRegulation() { return true; }
  virtual bool StopRegulation() { return true; }

  // --- DevBase operations ---
  bool SetValue(int32_t id, void* data, int32_t size) override;
  bool GetValue(int32_t id, void* buffer, int32_t size) override;
  bool Exit() override;
  bool InitRamp(uint16_t number) override;
  void GetData(DevGetDataRecord* record) override;
  bool SetRampStepValue(float value) override;

  // Set point to send for `kelvin` after the write table `table` ('L' or 'U').
  float InterpolateWriteOffset(float kelvin, char table);
  float LastWriteOffset() const { return m_lastWriteOffset; }

  TEditSheet* EditSheet() const { return m_editSheet; }

 protected:
  // Records error 37 for `operation` and returns false.
  bool WrongInitState(const char* operation);
  const RampSegment* SelectedSegment() const;

  // The last set temperature. Written in the same hold of the line as the
  // exchange it records (the set point sent, or read back), so that of two
  // calls at once the one whose command went out last writes last; read by
  // any thread.
  std::atomic<float> m_lastSetTemp{0.0f};
  float m_lastWriteOffset = 0.0f;
  // What the property pages see of the device (made by AddPages).
  std::unique_ptr<TempPageHost> m_pageHost;

 private:
  void SetCapabilities(uint32_t capability9);
};
