// Builds the host's DeviceDescriptor for driver tests.
#pragma once

#include <memory>
#include <string>

#include "DriverRecords.h"

namespace testing_devices {

class TestDescriptor : public DeviceDescriptor {
 public:
  uint16_t classId = 1;
  std::string linkText;  // empty: the link-text query answers 0

  uint16_t isA() const override { return classId; }
  int GetLinkText(char* buffer, int capacity) const override;
};

class DescriptorBuilder {
 public:
  DescriptorBuilder();

  DescriptorBuilder& name(const std::string& symbolicName);
  // A serial device on "COM<number>" (port index number - 1), link kind 1.
  DescriptorBuilder& comPort(int number);
  DescriptorBuilder& baud(uint32_t rate);
  DescriptorBuilder& line(uint8_t byteSize, uint16_t stopBits, char parity, uint8_t flow);
  // A device reached through the host's master device `master`.
  DescriptorBuilder& remote(const std::string& master, int8_t port = 0);
  DescriptorBuilder& linkKind(uint8_t kind);
  DescriptorBuilder& options(uint32_t flags);
  DescriptorBuilder& log(bool on = true);
  DescriptorBuilder& classId(uint16_t id);
  DescriptorBuilder& linkText(const std::string& text);
  DescriptorBuilder& deviceClass(int16_t cls);
  DescriptorBuilder& deviceFlags(uint32_t flags);

  std::unique_ptr<TestDescriptor> build() const;

 private:
  std::string m_name = "TestDevice";
  int8_t m_port = 0;
  uint32_t m_baud = 9600;
  uint8_t m_byteSize = 8;
  uint16_t m_stopBits = 1;
  char m_parity = 'N';
  uint8_t m_flow = 0;
  bool m_remote = false;
  std::string m_master;
  uint8_t m_linkKind = kLinkSerial;
  uint32_t m_options = 0;
  uint16_t m_classId = 1;
  std::string m_linkText;
  int16_t m_deviceClass = 1;
  uint32_t m_deviceFlags = 0;
};

}  // namespace testing_devices
