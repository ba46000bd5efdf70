// TEditGroup: a group box that owns up to 10 linked edit fields showing one
// quantity in several representations (for instance one position in
// different units). Typing in any field rewrites all the others through
// per-field conversion functions; the first field is the base representation.
#pragma once

#include <owl/controls.h>

class TEditGroup;

// direction 1: base -> field, 0: field -> base. Null means identity.
using TEditGroupConversion = float (*)(int direction, float value, unsigned char flag,
                                       void* context);

class TGroupEdit : public TEdit {
 public:
  TGroupEdit(TWindow* parent, int resourceId, TEditGroup* group);
  ~TGroupEdit() override;
  TEditGroup* GetGroup() const { return m_pGroup; }

 protected:
  friend class TEditGroup;
  void EnChange();
  // Binds at once when the dialog already exists.
  void BindNow();
  TEditGroup* m_pGroup;
  DECLARE_RESPONSE_TABLE(TGroupEdit);
};

class TEditGroup : public TGroupBox {
 public:
  static constexpr int MaxFields = 10;
  static constexpr int FormatSize = 20;  // 19 characters and the terminator

  TEditGroup(TWindow* parent, int resourceId, unsigned char conversionFlag, void* context,
             TModule* module = nullptr);
  ~TEditGroup() override;

  // The first field's conversion is always the identity. An 11th field is ignored.
  void AddEdit(int controlId, TEditGroupConversion conversion);
  void SetFormat(int controlId, const char* format);
  void SetFloatRange(float minimum, float maximum, const char* caption);
  void SetFieldFloatRange(int controlId, float minimum, float maximum, const char* caption);
  void SetIntRange(long minimum, long maximum, const char* caption);
  void ClearValidators();
  void ClearValidator(int controlId);

  // The first field, written with its format or read as a number.
  void SetFloat(float value);
  float GetFloat() const;
  void SetInt(int value);
  void SetLong(long value);
  int GetInt() const;
  long GetLong() const;

  TGroupEdit* GetEdit(int controlId) const;
  int GetCount() const { return m_nCount; }
  const char* GetFormat(int index) const { return m_Formats[index]; }
  float ToField(int index, float value) const;
  float ToBase(int index, float value) const;

  // A field's text changed: every other field follows.
  void SelectionChanged(int controlId) override;
  bool CanClose() override;
  // Focuses the first field whose text its validator rejects.
  bool FindInvalid();

 private:
  friend class TGroupEdit;
  int IndexOf(int controlId) const;
  void FieldGone(TGroupEdit* field);

  void* m_pContext;
  unsigned char m_nFlag;
  float m_fMin = 0;
  float m_fMax = 0;
  int m_Ids[MaxFields] = {};
  TGroupEdit* m_Fields[MaxFields] = {};
  char m_Formats[MaxFields][FormatSize] = {};
  TEditGroupConversion m_Conversions[MaxFields] = {};
  int m_nCount = 0;
};
