// Object streams: a streamable object is written as a header (its class name, the version of
// its record and the record's size) followed by its record; reading finds the class by its
// name, refuses a record of a newer version and skips one of an unknown class. Numbers are
// little-endian and of fixed width; a text is a 32-bit length and its characters.
#pragma once

#include <owl/defs.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class opstream;
class ipstream;

class TStreamableBase {
 public:
  virtual ~TStreamableBase() = default;
  // The name the class is registered under and the version of the record it writes.
  virtual const char* StreamableName() const = 0;
  virtual uint32_t StreamableVersion() const = 0;
  // The record alone, without the header.
  virtual void Write(opstream& out) const = 0;
  // Reads a record of the given version (at most StreamableVersion); false when it is bad.
  virtual bool Read(ipstream& in, uint32_t version) = 0;
};

// Makes a new object of a class for ReadObject to fill.
using TStreamableFactory = TStreamableBase* (*)();

// Registers a class under its name (a later registration of the name replaces it).
class TStreamableClass {
 public:
  TStreamableClass(const char* name, TStreamableFactory factory);
  static TStreamableFactory Find(const std::string& name);
};

class opstream {
 public:
  explicit opstream(std::ostream& out) : Out(out) {}
  void WriteBytes(const void* data, size_t size);
  void WriteWord16(uint16_t value);
  void WriteWord32(uint32_t value);
  void WriteFloat(float value);
  void WriteString(const std::string& text);
  // Header and record of the object.
  void WriteObject(const TStreamableBase& object);
  bool good() const;

 private:
  std::ostream& Out;
};

class ipstream {
 public:
  explicit ipstream(std::istream& in) : In(in) {}
  // Each read is false (and the stream bad) when the data ends early.
  bool ReadBytes(void* data, size_t size);
  bool ReadWord16(uint16_t& value);
  bool ReadWord32(uint32_t& value);
  bool ReadFloat(float& value);
  bool ReadString(std::string& text, uint32_t maxLength = 65535);
  // The next object, or null for an unknown class, a newer version or a bad record (the
  // stream then stands after that object's record).
  std::unique_ptr<TStreamableBase> ReadObject();
  bool good() const;

 private:
  std::istream& In;
};
