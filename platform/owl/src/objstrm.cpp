/*
 * Saves objects to a byte stream and rebuilds them from it by class name. Numbers go out byte by
 * byte, lowest byte first, so the format doesn't depend on the machine's byte order, and strings
 * carry a 32-bit length in front. An object becomes a name, a version and a length-prefixed
 * record; reading looks the name up in a registry of factories, which a TStreamableClass must have
 * filled beforehand, and lets the new object read its own record.
 */
#include <owl/objstrm.h>

#include <cstring>
#include <istream>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>

namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, TStreamableFactory>& Registry() {
  // Built on first use, so a TStreamableClass constructed during another source file's static
  // initialisation finds the map ready.
  static std::map<std::string, TStreamableFactory> classes;
  return classes;
}

}  // namespace

TStreamableClass::TStreamableClass(const char* name, TStreamableFactory factory) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  // A second registration under the same name replaces the first factory.
  Registry()[name ? name : ""] = factory;
}

TStreamableFactory TStreamableClass::Find(const std::string& name) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

// ---- writing ------------------------------------------------------------------------------

void opstream::WriteBytes(const void* data, size_t size) {
  Out.write(static_cast<const char*>(data), std::streamsize(size));
}

void opstream::WriteWord16(uint16_t value) {
  unsigned char b[2] = {uint8_t(value), uint8_t(value >> 8)};
  WriteBytes(b, 2);
}

void opstream::WriteWord32(uint32_t value) {
  unsigned char b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                        uint8_t(value >> 24)};
  WriteBytes(b, 4);
}

void opstream::WriteFloat(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  WriteWord32(bits);
}

void opstream::WriteString(const std::string& text) {
  WriteWord32(uint32_t(text.size()));
  WriteBytes(text.data(), text.size());
}

void opstream::WriteObject(const TStreamableBase& object) {
  // The object writes to memory first, because the record's length has to precede its bytes.
  std::ostringstream record;
  opstream recordOut(record);
  object.Write(recordOut);
  std::string bytes = record.str();
  WriteString(object.StreamableName());
  WriteWord32(object.StreamableVersion());
  WriteString(bytes);
}

bool opstream::good() const { return Out.good(); }

// ---- reading ------------------------------------------------------------------------------

bool ipstream::ReadBytes(void* data, size_t size) {
  In.read(static_cast<char*>(data), std::streamsize(size));
  return In.good() && size_t(In.gcount()) == size;
}

bool ipstream::ReadWord16(uint16_t& value) {
  unsigned char b[2];
  if (!ReadBytes(b, 2)) return false;
  // Undoes WriteWord16: 0x1234 is stored as 34 12, and 0x34 | 0x12 << 8 gives 0x1234 again.
  value = uint16_t(b[0] | (b[1] << 8));
  return true;
}

bool ipstream::ReadWord32(uint32_t& value) {
  unsigned char b[4];
  if (!ReadBytes(b, 4)) return false;
  value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}

bool ipstream::ReadFloat(float& value) {
  uint32_t bits = 0;
  if (!ReadWord32(bits)) return false;
  std::memcpy(&value, &bits, 4);
  return true;
}

bool ipstream::ReadString(std::string& text, uint32_t maxLength) {
  uint32_t length = 0;
  if (!ReadWord32(length)) return false;
  // Checked before the string grows, so a damaged length can't demand gigabytes. The failbit makes
  // later reads fail too, since the position in the data is no longer meaningful.
  if (length > maxLength) {
    In.setstate(std::ios::failbit);
    return false;
  }
  text.assign(length, '\0');
  return length == 0 || ReadBytes(text.data(), length);
}

std::unique_ptr<TStreamableBase> ipstream::ReadObject() {
  std::string name, record;
  uint32_t version = 0;
  if (!ReadString(name, 255) || !ReadWord32(version) || !ReadString(record, 1u << 20))
    return nullptr;
  TStreamableFactory factory = TStreamableClass::Find(name);
  // The whole record has been read by now, so an unknown class leaves the stream at the item after
  // it.
  if (!factory) return nullptr;
  std::unique_ptr<TStreamableBase> object(factory());
  // Older versions are passed to Read to be handled there; a version newer than the class knows is
  // refused.
  if (!object || version > object->StreamableVersion()) return nullptr;
  std::istringstream recordIn(record);
  ipstream in(recordIn);
  if (!object->Read(in, version)) return nullptr;
  return object;
}

bool ipstream::good() const { return In.good(); }
