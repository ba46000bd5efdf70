/*
 * Edits a table of temperatures and offsets, with the list box as the working copy. SetupPage
 * converts the descriptor's arrays from base to current units and fills the list, Add and Remove
 * change the list text, and ApplyTable parses that text and rewrites the arrays. KillActive holds
 * the user on the page while the table is switched on with fewer than two lines. TOffsetDlg
 * extends this with a torque-temperature correction kept in the host block, handles its own
 * controls first and passes the rest to the base class.
 */
#include "OffsetPage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <language/Language.h>
#include <units/Units.h>

#include "OffsetListLine.h"

namespace {
enum : int {
  kUse = 201,
  kTempLabel = 202,
  kTemp = 203,
  kTempUnit = 204,
  kOffsetLabel = 205,
  kOffset = 206,
  kOffsetUnit = 207,
  kList = 208,
  kAdd = 209,
  kRemove = 210,
  kHelp = 9,
  kGroup = 200,
  kCorrection = 101,
  kCorrectionValue = 102,
  kCorrectionUnit = 103
};
constexpr unsigned short kTemperature = 4;

std::string ListLine(HWND list, int i) {
  int n = static_cast<int>(::SendMessageA(list, LB_GETTEXTLEN, i, 0));
  // LB_GETTEXTLEN returns LB_ERR, which is -1, for an invalid index; the line then counts as
  // empty.
  if (n < 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  ::SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
  text.resize(strlen(text.c_str()));
  return text;
}

void Message(HWND owner, const char* text) {
  MessageBoxA(owner, LangGetText(text, 1), LangGetText("Offset Table Editor", 1),
              MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
}
}  // namespace

TDevOffsetTempDlg::TDevOffsetTempDlg(PageHost& host, TPropertySheet* sheet, int resourceId,
                                     TModule* module)
    : RheometerPage(host, sheet, resourceId, "Offset", module) {}

void TDevOffsetTempDlg::SetupPage() {
  SetText(kGroup, LangGetText("        Use", 1));
  SetText(kAdd, LangGetText("Add", 1));
  SetText(kRemove, LangGetText("Remove", 1));
  SetText(kHelp, LangGetText("Help", 1));
  SetText(kTempLabel, LangGetText("Temperature", 1));
  SetText(kOffsetLabel, LangGetText("Offset", 1));
  SetText(kTempUnit, UnitGetUnitText(kTemperature));
  SetText(kOffsetUnit, UnitGetUnitText(kTemperature));
  DeviceDescriptor* d = Desc();
  // m_mask picks the bit of optionFlags that switches this table on; ApplyTable writes the same
  // bit.
  SetChecked(kUse, (d->optionFlags & m_mask) != 0);
  EnableTable();
  int stops[1] = {40};
  ::SendDlgItemMessageA(GetHandle(), kList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
  // The count is clamped before it is used to index the arrays: -1 gives no lines, and a count
  // above kMaxLines gives kMaxLines.
  int count = d->lowerCount < 0 ? 0 : (d->lowerCount > kMaxLines ? kMaxLines : d->lowerCount);
  for (int i = 0; i < count; ++i) {
    double t = d->lowerTemps[i], o = d->lowerOffsets[i];
    UnitGetCurrent(kTemperature, t, &t);
    // An offset is a difference and needs the relative conversion. Half a kelvin stays 0.5 in
    // Celsius, while the absolute conversion used for the temperature would shift it by 273.15.
    UnitGetCurrentRel(kTemperature, o, &o);
    ::SendDlgItemMessageA(GetHandle(), kList, LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(OffsetListLine(t, o).c_str()));
  }
  if (m_host.RefCount() > 1) {
    EnableControl(kAdd, false);
    EnableControl(kRemove, false);
  }
}

// Repeats the reference count test of SetupPage, because ticking the box runs this again and would
// otherwise enable Add and Remove on a shared device.
void TDevOffsetTempDlg::EnableTable() {
  bool on = Checked(kUse);
  for (int id : {kTemp, kOffset, kAdd, kRemove, kList})
    EnableControl(id, on && !((id == kAdd || id == kRemove) && m_host.RefCount() > 1));
}

// A temperature already in the list gets its line replaced, otherwise the new line is inserted in
// ascending order. The replacement comes before the limit check, so a full table can still be
// edited.
void TDevOffsetTempDlg::Add() {
  double t = ParseNumber(Text(kTemp)), o = ParseNumber(Text(kOffset));
  // Temperatures are compared as formatted text, so two values that format alike share one line.
  const std::string key = OffsetListNumber(t);
  std::string line = OffsetListLine(t, o);
  HWND list = GetDlgItem(kList);
  int n = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (_strnicmp(ListLine(list, i).c_str(), key.c_str(), key.size()) == 0) {
      ::SendMessageA(list, LB_DELETESTRING, i, 0);
      ::SendMessageA(list, LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(line.c_str()));
      Changed();
      return;
    }
  if (n >= kMaxLines) {
    // The table holds 20 lines; a line more would be lost on Apply.
    Message(GetHandle(), "No more than 20 entries allowed!");
    return;
  }
  // Finds the first line with a higher temperature. With 10, 20 and 30 in the list, 25 goes to
  // index 2, before 30; if no line is higher, the new one goes to the end. atof reads the number
  // at the start of the line and stops there.
  int at = n;
  for (int i = 0; i < n; ++i)
    if (atof(ListLine(list, i).c_str()) > t) {
      at = i;
      break;
    }
  ::SendMessageA(list, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(line.c_str()));
  Changed();
}

void TDevOffsetTempDlg::Remove() {
  HWND list = GetDlgItem(kList);
  int n = static_cast<int>(::SendMessageA(list, LB_GETSELCOUNT, 0, 0));
  // Covers an empty selection as well as LB_ERR.
  if (n <= 0) return;
  std::vector<int> selected(static_cast<size_t>(n));
  n = static_cast<int>(
      ::SendMessageA(list, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(selected.data())));
  // Deletes from the highest index down, since each deletion moves the later lines up. With 1 and
  // 3 selected, deleting 1 first would leave the wanted line at 2.
  for (int i = n - 1; i >= 0; --i) ::SendMessageA(list, LB_DELETESTRING, selected[i], 0);
  Changed();
}

bool TDevOffsetTempDlg::KillActive(TPshNotify& notify) {
  int lines = static_cast<int>(::SendDlgItemMessageA(GetHandle(), kList, LB_GETCOUNT, 0, 0));
  // A short table is accepted while the box is clear.
  if (Checked(kUse) && lines < 2) {
    Message(GetHandle(), "At least two entries required!");
    return true;  // keep the page
  }
  return TPropertyPage::KillActive(notify);
}

void TDevOffsetTempDlg::ApplyTable() {
  DeviceDescriptor* d = Desc();
  // The table holds what the list shows.
  HWND list = GetDlgItem(kList);
  int n = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  // The count restarts at zero and grows with each stored pair, so it covers exactly the entries
  // written here. Older values beyond it stay in the arrays but no longer count.
  d->lowerCount = 0;
  for (int i = 0; i < n && i < kMaxLines; ++i) {
    float t = 0, o = 0;
    // The blank in the format matches any run of white space, tabs included. A number that cannot
    // be parsed stays 0.
    sscanf(ListLine(list, i).c_str(), "%f %f", &t, &o);
    // Undoes the conversions of SetupPage: absolute for the temperature, relative for the offset.
    UnitGetBase(kTemperature, t, &t);
    UnitGetBaseRel(kTemperature, o, &o);
    d->lowerTemps[d->lowerCount] = t;
    d->lowerOffsets[d->lowerCount] = o;
    ++d->lowerCount;
  }
  SetBit(d->optionFlags, m_mask, Checked(kUse));
}

int TDevOffsetTempDlg::Apply(TPshNotify& notify) {
  ApplyTable();
  return TPropertyPage::Apply(notify);
}

LRESULT TDevOffsetTempDlg::EvCommand(uint id, HWND control, uint notifyCode) {
  if (notifyCode == BN_CLICKED) {
    switch (id) {
      case kUse:
        EnableTable();
        Changed();
        return 0;
      case kAdd:
        Add();
        return 0;
      case kRemove:
        Remove();
        return 0;
      default:
        break;
    }
  }
  return RheometerPage::EvCommand(id, control, notifyCode);
}

// ---- the rheometer's page ------------------------------------------------------------------

TOffsetDlg::TOffsetDlg(PageHost& host, TPropertySheet* sheet, TModule* module)
    : TDevOffsetTempDlg(host, sheet, 2010, module) {}

// Points at the float 8 bytes into the host block, or is null when the descriptor has no block.
// The pointer refers to the block itself, so writing through it changes the host's data directly.
float* TOffsetDlg::CorrectionField() {
  auto* block = static_cast<uint8_t*>(Desc()->hostBlock);
  return block ? reinterpret_cast<float*>(block + 8) : nullptr;
}

void TOffsetDlg::SetupPage() {
  TDevOffsetTempDlg::SetupPage();
  SetText(kCorrection, LangGetText("Torque-Temp Correction", 1));
  SetChecked(kCorrection, Desc()->optionFlags & kOptionTorqueTempCorrection);
  // Without a host block the field shows 0.
  double correction = CorrectionField() ? *CorrectionField() : 0.0;
  UnitGetCurrentRel(kTemperature, correction, &correction);
  ShowNumber(kCorrectionValue, "%.2f", correction);
  char unit[128];
  snprintf(unit, sizeof unit, "%s %s", UnitGetUnitText(kTemperature),
           LangGetText("at max torque", 1));
  SetText(kCorrectionUnit, LangGetText(unit, 1));
  // Follows the check box set above, so it has to come after it.
  ShowCorrection();
}

void TOffsetDlg::ShowCorrection() {
  bool on = Checked(kCorrection);
  for (int id : {kCorrectionValue, kCorrectionUnit}) {
    ShowControl(id, on);
    EnableControl(id, on);
  }
}

LRESULT TOffsetDlg::EvCommand(uint id, HWND control, uint notifyCode) {
  if (id == kCorrection && notifyCode == BN_CLICKED) {
    ShowCorrection();
    Changed();
    return 0;
  }
  return TDevOffsetTempDlg::EvCommand(id, control, notifyCode);
}

int TOffsetDlg::Apply(TPshNotify& notify) {
  DeviceDescriptor* d = Desc();
  SetBit(d->optionFlags, kOptionTorqueTempCorrection, Checked(kCorrection));
  // The number is stored when there is a block and the user edited the field. The two decimals on
  // display would otherwise turn an untouched 0.126 into 0.13. The flag bit above is written in
  // either case.
  if (float* field = CorrectionField(); field && UserChanged(kCorrectionValue)) {
    double kelvin = ParseNumber(Text(kCorrectionValue));
    UnitGetBaseRel(kTemperature, kelvin, &kelvin);
    *field = static_cast<float>(kelvin);
  }
  // The base class stores the table and then completes the Apply.
  return TDevOffsetTempDlg::Apply(notify);
}
