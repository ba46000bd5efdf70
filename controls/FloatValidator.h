// Validators of the numeric fields: TFloatValidator accepts a floating-point
// text within a range, TEditGroupRangeValidator a whole number within a range.
// Both show their own range messages, titled with a caption of their own.
#pragma once

#include <owl/validate.h>

class TFloatValidator : public TFilterValidator {
 public:
  static constexpr int CaptionSize = 200;

  // The smaller bound becomes the minimum. format is a printf format for one float.
  TFloatValidator(float bound1, float bound2, const char* format = "%#.4g");

  // Streamable, class version 1: the filter validator's record, then minimum and maximum
  // (32-bit floats), then the format text.
  const char* StreamableName() const override { return "TFloatValidator"; }
  uint32_t StreamableVersion() const override { return 1; }
  void Write(opstream& out) const override;
  bool Read(ipstream& in, uint32_t version) override;

  void SetFormat(const char* format);
  const char* GetFormat() const { return m_Format; }
  // A non-empty text shorter than CaptionSize; anything else is refused.
  bool SetCaption(const char* caption);
  const char* GetCaption() const { return m_Caption; }
  // An empty text is refused as illegal input unless the field allows it; a
  // field that allows it reads the empty text as 0.
  void AllowEmpty(bool allow) { m_bAllowEmpty = allow; }

  bool IsValid(const char* text) override;
  void Error(TWindow* owner) override;
  // With voTransfer: a float in the buffer; returns 4.
  uint Transfer(char* text, void* buffer, TTransferDirection direction) override;
  // Adds step to the text's value, limited to the range; returns the change applied.
  float Adjust(char* text, int textSize, float step);

  float GetMin() const { return m_fMin; }
  float GetMax() const { return m_fMax; }
  float GetAcceptedMin() const { return m_fAcceptedMin; }
  float GetAcceptedMax() const { return m_fAcceptedMax; }
  bool WasIllegalInput() const { return m_bIllegalInput; }
  // The message Error shows after the last failed check.
  void ErrorText(char* buffer, int size) const;

 private:
  void ComputeAcceptedBounds();
  float m_fMin;
  float m_fMax;
  char m_Format[20] = {};
  float m_fAcceptedMin = 0;
  float m_fAcceptedMax = 0;
  char m_Caption[CaptionSize] = {};
  bool m_bIllegalInput = false;
  bool m_bAllowEmpty = false;
};

class TEditGroupRangeValidator : public TRangeValidator {
 public:
  TEditGroupRangeValidator(long min, long max);
  bool SetCaption(const char* caption);
  const char* GetCaption() const { return m_Caption; }
  void Error(TWindow* owner) override;
  void ErrorText(char* buffer, int size) const;

 private:
  char m_Caption[TFloatValidator::CaptionSize] = {};
};
