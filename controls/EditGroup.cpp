/*
 * Keeps several edit fields in step as views of one quantity, with the first field as the base. A
 * change in a field reaches SelectionChanged, which parses its text, converts it to the base value
 * and writes that value, converted and formatted, into the other fields. The quantity itself is
 * held only as text in the controls, so setters write text and getters parse it. Group and fields
 * point at each other, and whichever is destroyed first clears the other's pointer. AddEdit must
 * come before formats and ranges, which act on slots already filled.
 */
#include "EditGroup.h"

#include "FloatValidator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The # flag keeps trailing zeros, so 2 is shown as 2.000.
constexpr const char* kDefaultFormat = "%#.4g";

// Propagation runs on the dialog's thread; several layout dialogs run at once
// on threads of their own, so each thread has its own busy flag.
thread_local bool t_propagating = false;

}  // namespace

// ---- TGroupEdit --------------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(TGroupEdit, TEdit)
EV_NOTIFY_AT_CHILD(EN_CHANGE, EnChange), END_RESPONSE_TABLE;

TGroupEdit::TGroupEdit(TWindow* parent, int resourceId, TEditGroup* group)
    : TEdit(parent, resourceId, 0, nullptr), m_pGroup(group) {}

TGroupEdit::~TGroupEdit() {
  // Empties this field's slot, so a field deleted before its group is neither used nor deleted
  // again.
  if (m_pGroup) m_pGroup->FieldGone(this);
}

void TGroupEdit::EnChange() {
  if (m_pGroup) m_pGroup->SelectionChanged(Attr.Id);
  DefaultProcessing();
}

void TGroupEdit::BindNow() {
  // A field that already has a handle must not be attached twice, and without a parent window
  // there is no control to look up yet.
  if (HWindow || !Parent || !Parent->HWindow) return;
  HWND h = ::GetDlgItem(Parent->HWindow, Attr.Id);
  if (!h) return;
  AttachHandle(h);
  SetupWindow();
}

// ---- TEditGroup --------------------------------------------------------------------------------

TEditGroup::TEditGroup(TWindow* parent, int resourceId, unsigned char conversionFlag, void* context,
                       TModule* module)
    : TGroupBox(parent, resourceId, module), m_pContext(context), m_nFlag(conversionFlag) {}

TEditGroup::~TEditGroup() {
  for (int i = 0; i < m_nCount; ++i) {
    TGroupEdit* field = m_Fields[i];
    m_Fields[i] = nullptr;
    if (field) {
      // Unlinked before the delete, so that the field's destructor does not call back into
      // FieldGone.
      field->m_pGroup = nullptr;
      delete field;
    }
  }
}

void TEditGroup::FieldGone(TGroupEdit* field) {
  for (int i = 0; i < m_nCount; ++i)
    if (m_Fields[i] == field) m_Fields[i] = nullptr;
}

// The slot is filled before BindNow, because a change notice raised while binding looks the field
// up by id. The count never goes down: a field that goes away leaves a null slot, and the indices
// of the others stay valid.
void TEditGroup::AddEdit(int controlId, TEditGroupConversion conversion) {
  if (m_nCount >= MaxFields) return;
  int i = m_nCount++;
  m_Ids[i] = controlId;
  m_Conversions[i] = i == 0 ? nullptr : conversion;
  std::snprintf(m_Formats[i], FormatSize, "%s", kDefaultFormat);
  m_Fields[i] = new TGroupEdit(Parent, controlId, this);
  m_Fields[i]->BindNow();
}

int TEditGroup::IndexOf(int controlId) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_Ids[i] == controlId) return i;
  return -1;
}

TGroupEdit* TEditGroup::GetEdit(int controlId) const {
  int i = IndexOf(controlId);
  return i < 0 ? nullptr : m_Fields[i];
}

void TEditGroup::SetFormat(int controlId, const char* format) {
  int i = IndexOf(controlId);
  if (i < 0) return;
  std::snprintf(m_Formats[i], FormatSize, "%s", format ? format : kDefaultFormat);
  TGroupEdit* field = m_Fields[i];
  if (!field) return;
  // Accepted bounds depend on the format, so a float validator is rebuilt with the same range and
  // caption. Other validators stay as they are, and the text on show keeps its old format until it
  // is next written.
  if (auto* old = dynamic_cast<TFloatValidator*>(field->GetValidator())) {
    auto* validator = new TFloatValidator(old->GetMin(), old->GetMax(), m_Formats[i]);
    validator->SetCaption(old->GetCaption());
    field->SetValidator(validator);
  }
}

float TEditGroup::ToField(int index, float value) const {
  // An index out of range gets the identity, just as a null conversion does.
  if (index < 0 || index >= m_nCount || !m_Conversions[index]) return value;
  return m_Conversions[index](1, value, m_nFlag, m_pContext);
}

float TEditGroup::ToBase(int index, float value) const {
  if (index < 0 || index >= m_nCount || !m_Conversions[index]) return value;
  return m_Conversions[index](0, value, m_nFlag, m_pContext);
}

void TEditGroup::SetFloatRange(float minimum, float maximum, const char* caption) {
  m_fMin = minimum;
  m_fMax = maximum;
  for (int i = 0; i < m_nCount; ++i) {
    if (!m_Fields[i]) continue;
    // The range is given in base units and converted for each field. A conversion that reverses
    // order is fine, since the validator sorts its bounds: 1 to 4 through a reciprocal becomes
    // 0.25 to 1.
    auto* validator = new TFloatValidator(ToField(i, minimum), ToField(i, maximum), m_Formats[i]);
    validator->SetCaption(caption);
    m_Fields[i]->SetValidator(validator);
  }
}

void TEditGroup::SetFieldFloatRange(int controlId, float minimum, float maximum,
                                    const char* caption) {
  TGroupEdit* field = GetEdit(controlId);
  if (!field) return;
  // These bounds are in the field's own units and are not converted. IndexOf cannot fail here,
  // because GetEdit has just found the same id.
  auto* validator = new TFloatValidator(minimum, maximum, m_Formats[IndexOf(controlId)]);
  validator->SetCaption(caption);
  field->SetValidator(validator);
}

// The fields need a format for a long before this call, because the bounds are printed through it.
// With a conversion that halves, a bound of 3 becomes 1.5, is truncated to 1 and is printed and
// read back as 1.
void TEditGroup::SetIntRange(long minimum, long maximum, const char* caption) {
  m_fMin = float(minimum);
  m_fMax = float(maximum);
  for (int i = 0; i < m_nCount; ++i) {
    if (!m_Fields[i]) continue;
    // Bounds as the field shows them: converted, truncated, printed with its integer format.
    auto shown = [&](long bound) {
      long truncated = long(ToField(i, float(bound)));
      char text[64];
      std::snprintf(text, sizeof text, m_Formats[i], truncated);
      return std::strtol(text, nullptr, 10);
    };
    auto* validator = new TEditGroupRangeValidator(shown(minimum), shown(maximum));
    validator->SetCaption(caption);
    m_Fields[i]->SetValidator(validator);
  }
}

void TEditGroup::ClearValidators() {
  for (int i = 0; i < m_nCount; ++i)
    if (m_Fields[i]) m_Fields[i]->SetValidator(nullptr);
}

void TEditGroup::ClearValidator(int controlId) {
  if (TGroupEdit* field = GetEdit(controlId)) field->SetValidator(nullptr);
}

void TEditGroup::SetFloat(float value) {
  if (m_nCount == 0 || !m_Fields[0]) return;
  char text[200];
  std::snprintf(text, sizeof text, m_Formats[0], double(value));
  // The change notice from this write is what updates the other fields. The value is rounded by
  // the format: 1.23456 under the default format reads back from GetFloat as 1.235.
  m_Fields[0]->SetText(text);
}

float TEditGroup::GetFloat() const {
  if (m_nCount == 0 || !m_Fields[0]) return 0;
  char text[201] = {};
  m_Fields[0]->GetText(text, sizeof text);
  return std::strtof(text, nullptr);
}

void TEditGroup::SetLong(long value) {
  if (m_nCount == 0 || !m_Fields[0]) return;
  char text[64];
  std::snprintf(text, sizeof text, "%ld", value);
  m_Fields[0]->SetText(text);
}

void TEditGroup::SetInt(int value) { SetLong(value); }

long TEditGroup::GetLong() const {
  if (m_nCount == 0 || !m_Fields[0]) return 0;
  char text[201] = {};
  m_Fields[0]->GetText(text, sizeof text);
  // Parsing stops at the first character that is not part of a whole number: "3.7" gives 3, and
  // empty text gives 0.
  return std::strtol(text, nullptr, 10);
}

int TEditGroup::GetInt() const { return int(GetLong()); }

void TEditGroup::SelectionChanged(int controlId) {
  // Each SetText below raises a change notice that leads back here. Without this return the fields
  // would rewrite one another, including the one being typed in.
  if (t_propagating) return;
  t_propagating = true;
  int i = IndexOf(controlId);
  if (i >= 0 && m_Fields[i]) {
    char text[201] = {};
    m_Fields[i]->GetText(text, sizeof text);
    // With millimetres as base and an inch field, typing 2 gives a base of 50.8, and the
    // millimetre field shows 50.80 in the default format. Text that is not a number counts as 0.
    float base = ToBase(i, std::strtof(text, nullptr));
    for (int j = 0; j < m_nCount; ++j) {
      if (j == i || !m_Fields[j]) continue;
      char shown[200];
      std::snprintf(shown, sizeof shown, m_Formats[j], double(ToField(j, base)));
      m_Fields[j]->SetText(shown);
    }
  }
  t_propagating = false;
}

bool TEditGroup::CanClose() {
  for (int i = 0; i < m_nCount; ++i)
    if (m_Fields[i] && m_Fields[i]->HWindow && !m_Fields[i]->IsValid(true)) return false;
  return true;
}

bool TEditGroup::FindInvalid() {
  for (int i = 0; i < m_nCount; ++i) {
    TGroupEdit* field = m_Fields[i];
    if (!field || !field->HWindow || !field->GetValidator()) continue;
    std::string text = field->GetText();
    if (!field->GetValidator()->IsValid(text.c_str())) {
      field->SetFocus();
      return true;
    }
  }
  return false;
}
