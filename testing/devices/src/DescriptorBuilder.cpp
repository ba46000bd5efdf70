/*
 * Collects device settings through chained setters and carries them into a new TestDescriptor on
 * each build(). The setters change only the builder, so it can be adjusted and built again for
 * another descriptor. Where two setters write the same field (port, link kind or option flags),
 * the later call wins.
 */
#include "testing/devices/DescriptorBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace testing_devices {

int TestDescriptor::GetLinkText(char* buffer, int capacity) const {
  if (linkText.empty() || !buffer || capacity <= 0) return 0;
  // One byte is kept for the terminator, so a long text is cut: "COM12" with capacity 4 gives
  // "COM", and the answer is still 1.
  size_t n = std::min(linkText.size(), static_cast<size_t>(capacity - 1));
  memcpy(buffer, linkText.data(), n);
  buffer[n] = '\0';
  return 1;
}

DescriptorBuilder::DescriptorBuilder() = default;

DescriptorBuilder& DescriptorBuilder::name(const std::string& symbolicName) {
  m_name = symbolicName;
  return *this;
}
DescriptorBuilder& DescriptorBuilder::comPort(int number) {
  // COM3 becomes index 2; numbers 1 to 128 fit the signed byte.
  m_port = static_cast<int8_t>(number - 1);
  m_linkKind = kLinkSerial;
  return *this;
}
DescriptorBuilder& DescriptorBuilder::baud(uint32_t rate) {
  m_baud = rate;
  return *this;
}
DescriptorBuilder& DescriptorBuilder::line(uint8_t byteSize, uint16_t stopBits, char parity,
                                           uint8_t flow) {
  m_byteSize = byteSize;
  m_stopBits = stopBits;
  m_parity = parity;
  m_flow = flow;
  return *this;
}
DescriptorBuilder& DescriptorBuilder::remote(const std::string& master, int8_t port) {
  m_remote = true;
  m_master = master;
  // Replaces an index set by comPort(), with 0 when none is given; the link kind stays as it was.
  m_port = port;
  return *this;
}
DescriptorBuilder& DescriptorBuilder::linkKind(uint8_t kind) {
  m_linkKind = kind;
  return *this;
}
DescriptorBuilder& DescriptorBuilder::options(uint32_t flags) {
  // Replaces the whole word, so an earlier log() choice lasts only if `flags` carries it.
  m_options = flags;
  return *this;
}
DescriptorBuilder& DescriptorBuilder::log(bool on) {
  // Changes just the log bit and keeps the other flags.
  m_options = on ? (m_options | kOptionCommunicationLog) : (m_options & ~kOptionCommunicationLog);
  return *this;
}
DescriptorBuilder& DescriptorBuilder::classId(uint16_t id) {
  m_classId = id;
  return *this;
}
DescriptorBuilder& DescriptorBuilder::linkText(const std::string& text) {
  m_linkText = text;
  return *this;
}
DescriptorBuilder& DescriptorBuilder::deviceClass(int16_t cls) {
  m_deviceClass = cls;
  return *this;
}
DescriptorBuilder& DescriptorBuilder::deviceFlags(uint32_t flags) {
  m_deviceFlags = flags;
  return *this;
}

std::unique_ptr<TestDescriptor> DescriptorBuilder::build() const {
  auto d = std::make_unique<TestDescriptor>();
  d->classId = m_classId;
  d->linkText = m_linkText;
  d->name = m_name.c_str();
  d->deviceClass = m_deviceClass;
  d->port = m_port;
  d->baud = m_baud;
  d->byteSize = m_byteSize;
  d->stopBits = m_stopBits;
  d->parity = m_parity;
  d->flow = m_flow;
  d->remote = m_remote ? 1 : 0;
  d->masterName = m_master.c_str();
  d->optionFlags = m_options;
  d->deviceFlags = m_deviceFlags;
  d->SetLinkKind(m_linkKind);
  return d;
}

}  // namespace testing_devices
