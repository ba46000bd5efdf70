// Validators for edit controls: a validator decides whether a text is
// acceptable, tells the user why not (Error), filters typed characters
// (IsValidInput) and, with the transfer option, moves a typed value between
// the text and a transfer buffer.
#pragma once

#include <owl/defs.h>
#include <owl/objstrm.h>

#include <bitset>

class TWindow;

// Option bits of a validator.
enum TValidatorOptions : uint {
  voFill = 0x0001,      // reserved for picture validators
  voTransfer = 0x0002,  // Transfer moves a typed value instead of the text
  voOnAppend = 0x0004,
  voReserved = 0x00f8,
};

// Validators are streamable: TValidator's record is its options (16-bit word), a filter
// validator's adds its character set (32 bytes, bit c of byte c / 8 for character c), a range
// validator's adds its minimum and maximum (32-bit each). Each record has version 1.
class TValidator : public TStreamableBase {
 public:
  TValidator() = default;
  ~TValidator() override = default;

  const char* StreamableName() const override { return "TValidator"; }
  uint32_t StreamableVersion() const override { return 1; }
  void Write(opstream& out) const override;
  bool Read(ipstream& in, uint32_t version) override;

  // Shows why a text was refused; `owner` owns the message box (may be null).
  virtual void Error(TWindow* owner);
  // Whether the whole text is acceptable.
  virtual bool IsValid(const char* text);
  // Whether the text may stand while the user is typing it.
  virtual bool IsValidInput(char* text, bool suppressFill);
  // With voTransfer: moves the value between text and buffer and returns its
  // size; otherwise returns 0 (the control transfers the text itself).
  virtual uint Transfer(char* text, void* buffer, TTransferDirection direction);
  // IsValid, and Error when the text is refused.
  bool Valid(const char* text, TWindow* owner = nullptr);

  bool HasOption(uint option) const { return (Options & option) != 0; }
  void SetOption(uint option) { Options |= option; }
  void UnsetOption(uint option) { Options &= ~option; }

 protected:
  uint Options = 0;
};

// A set of characters written as in "0-9.Ee+-" (a dash between two
// characters spans the range; a leading or trailing dash is itself).
class TCharSet {
 public:
  TCharSet() = default;
  TCharSet(const char* pattern);
  bool Has(unsigned char c) const { return Bits.test(c); }
  void Add(unsigned char c) { Bits.set(c); }
  void ToBytes(unsigned char bytes[32]) const;
  void FromBytes(const unsigned char bytes[32]);

 private:
  std::bitset<256> Bits;
};

// Accepts texts whose characters all belong to a set.
class TFilterValidator : public TValidator {
 public:
  explicit TFilterValidator(const TCharSet& validChars);
  const char* StreamableName() const override { return "TFilterValidator"; }
  void Write(opstream& out) const override;
  bool Read(ipstream& in, uint32_t version) override;
  void Error(TWindow* owner) override;
  bool IsValid(const char* text) override;
  bool IsValidInput(char* text, bool suppressFill) override;

 protected:
  TCharSet ValidChars;
};

// Accepts a text of digits and signs whose leading whole number lies within [Min, Max]; a text
// without a leading number counts as 0, so an empty field is valid when 0 is in the range.
class TRangeValidator : public TFilterValidator {
 public:
  TRangeValidator(long min, long max);
  const char* StreamableName() const override { return "TRangeValidator"; }
  void Write(opstream& out) const override;
  bool Read(ipstream& in, uint32_t version) override;
  void Error(TWindow* owner) override;
  bool IsValid(const char* text) override;
  // With voTransfer: a long in the buffer.
  uint Transfer(char* text, void* buffer, TTransferDirection direction) override;

  long GetMin() const { return Min; }
  long GetMax() const { return Max; }
  void SetMin(long min) { Min = min; }
  void SetMax(long max) { Max = max; }

 protected:
  long Min;
  long Max;
};
