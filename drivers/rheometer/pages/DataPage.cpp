/*
 * Fills a property page from the device descriptor, keeps dependent controls in step while the
 * user works, and writes the result back into the same descriptor on Apply. SetupPage loads check
 * boxes, lists and numbers, then runs the three Update methods, which derive visibility and
 * enabling from the state of the controls. EvCommand calls them again after a click or a new
 * quantity; until Apply the edits live in the controls alone. Ticking the external data takes the
 * external input away from the normal force, so both parts of the page have to be updated
 * together.
 */
#include "DataPage.h"

#include <cstdio>

#include <language/Language.h>
#include <units/Units.h>

namespace {
enum : int {
  kMotorTemp = 604,
  kForce = 102,
  kForceSource = 104,
  kForceOffset = 105,
  kForceFactor = 106,
  kFnLabel = 107,
  kPlusU = 108,
  kTimes = 109,
  kCurrentGap = 110,
  kExternal = 111,
  kQuantityList = 112,
  kQuantityUnit = 114,
  kExtOffset = 103,
  kExtPlusU = 115,
  kExtTimes = 116,
  kExtFactor = 113
};
// The quantity mask is the union of the six bits in kQuantities, 0x10 to 0x200, which add up to
// 0x3F0. A quantity with a new bit needs that bit in the mask too, or Apply would leave it set
// after another choice.
constexpr uint32_t kDevMotorTemp = 0x1, kDevForce = 0x2, kDevForceExternal = 0x8,
                   kDevQuantityMask = 0x3F0, kDevCurrentGap = 0x20000;
}  // namespace

TDevDataDlg::TDevDataDlg(PageHost& host, TPropertySheet* sheet, TModule* module)
    : RheometerPage(host, sheet, 2009, "Additional data", module) {}

void TDevDataDlg::SetupPage() {
  SetText(kMotorTemp, LangGetText("Motor temperature", 1));
  SetText(kCurrentGap, LangGetText("Current gap", 1));
  SetText(kForce, LangGetText("Normal force", 1));
  SetText(kExternal, LangGetText("External data", 1));
  DeviceDescriptor* d = Desc();
  SetChecked(kMotorTemp, d->deviceFlags & kDevMotorTemp);
  SetChecked(kCurrentGap, false);
  // The source is identified by list index here and in Apply: 0 stands for Internal, 1 for
  // External.
  HWND source = GetDlgItem(kForceSource);
  ::SendMessageA(source, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LangGetText("Internal", 1)));
  ::SendMessageA(source, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LangGetText("External", 1)));
  ::SendMessageA(source, CB_SETCURSEL, (d->deviceFlags & kDevForceExternal) ? 1 : 0, 0);
  SetChecked(kForce, d->deviceFlags & kDevForce);
  // The # flag keeps trailing zeros, so 1 reads 1.000, and four significant digits turn 1.23456
  // into 1.235.
  ShowNumber(kForceOffset, "%#.4g", DescriptorValue<float>(d, descfield::kForceOffset));
  ShowNumber(kForceFactor, "%#.4g", DescriptorValue<float>(d, descfield::kForceFactor));
  HWND list = GetDlgItem(kQuantityList);
  uint16_t stored = DescriptorValue<uint16_t>(d, descfield::kExternalQuantity);
  for (const Quantity& q : kQuantities) {
    // The quantity id travels as item data, so a selection can be resolved without relying on its
    // list position or on the wording of its name.
    LRESULT i =
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(UnitGetQuantityName(q.id)));
    ::SendMessageA(list, CB_SETITEMDATA, i, q.id);
    if (q.id == stored) ::SendMessageA(list, CB_SETCURSEL, i, 0);
  }
  SetChecked(kExternal, DescriptorValue<uint8_t>(d, descfield::kExternalOn) != 0);
  ShowNumber(kExtOffset, "%#.4g", DescriptorValue<float>(d, descfield::kExternalOffset));
  ShowNumber(kExtFactor, "%#.4g", DescriptorValue<float>(d, descfield::kExternalFactor));
  // These calls read the check boxes and the list selection, so they have to follow the lines that
  // set them.
  UpdateNormalForce();
  UpdateQuantity();
  UpdateExternal();
}

int TDevDataDlg::SelectedQuantity() const {
  HWND list = GetDlgItem(kQuantityList);
  LRESULT i = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
  return i == CB_ERR ? -1 : static_cast<int>(::SendMessageA(list, CB_GETITEMDATA, i, 0));
}

// With the force off its fields are hidden and disabled. With both boxes ticked the source stays
// visible but is locked at Internal.
void TDevDataDlg::UpdateNormalForce() {
  bool on = Checked(kForce);
  for (int id : {kForceOffset, kForceFactor}) EnableControl(id, on);
  for (int id : {kForceOffset, kForceFactor, kFnLabel, kPlusU, kTimes}) ShowControl(id, on);
  EnableControl(kForceSource, on);
  ShowControl(kForceSource, on);
  if (Checked(kExternal)) {
    // The external input carries the external data: the force comes from inside.
    ::SendDlgItemMessageA(GetHandle(), kForceSource, CB_SETCURSEL, 0, 0);
    EnableControl(kForceSource, false);
  }
}

void TDevDataDlg::UpdateExternal() {
  bool on = Checked(kExternal);
  EnableControl(kQuantityList, on);
  ShowControl(kQuantityList, on);
  for (int id : {kExtOffset, kExtFactor}) EnableControl(id, on);
  for (int id : {kExtOffset, kExtFactor, kQuantityUnit, kExtPlusU, kExtTimes}) ShowControl(id, on);
  // With the force off the source has to stay disabled, so its state is left as UpdateNormalForce
  // set it.
  if (Checked(kForce)) {
    EnableControl(kForceSource, !on);
    if (on) ::SendDlgItemMessageA(GetHandle(), kForceSource, CB_SETCURSEL, 0, 0);
  }
}

void TDevDataDlg::UpdateQuantity() {
  int q = SelectedQuantity();
  // The label stays empty when no quantity is selected. A unit text of V gives "1V =".
  char text[64] = "";
  if (q >= 0) snprintf(text, sizeof text, "1%s =", UnitGetUnitText(static_cast<unsigned short>(q)));
  SetText(kQuantityUnit, text);
}

LRESULT TDevDataDlg::EvCommand(uint id, HWND control, uint notifyCode) {
  if ((id == kForce || id == kExternal) && notifyCode == BN_CLICKED) {
    UpdateNormalForce();
    UpdateExternal();
    Changed();
    return 0;
  }
  if (id == kQuantityList && notifyCode == CBN_SELCHANGE) {
    UpdateQuantity();
    Changed();
    return 0;
  }
  return RheometerPage::EvCommand(id, control, notifyCode);
}

int TDevDataDlg::Apply(TPshNotify& notify) {
  DeviceDescriptor* d = Desc();
  SetBit(d->deviceFlags, kDevMotorTemp, Checked(kMotorTemp));
  SetBit(d->deviceFlags, kDevCurrentGap, false);  // the box is hidden
  SetBit(d->deviceFlags, kDevForce, Checked(kForce));
  // Without a selection CB_GETCURSEL returns CB_ERR, which clears the bit just as Internal does.
  SetBit(d->deviceFlags, kDevForceExternal,
         ::SendDlgItemMessageA(GetHandle(), kForceSource, CB_GETCURSEL, 0, 0) == 1);
  SetDescriptorValue(d, descfield::kForceOffset,
                     static_cast<float>(NumberOrStored(
                         kForceOffset, DescriptorValue<float>(d, descfield::kForceOffset))));
  SetDescriptorValue(d, descfield::kForceFactor,
                     static_cast<float>(NumberOrStored(
                         kForceFactor, DescriptorValue<float>(d, descfield::kForceFactor))));
  SetDescriptorValue<uint8_t>(d, descfield::kExternalOn, Checked(kExternal) ? 1 : 0);
  int q = SelectedQuantity();
  // The quantity is stored twice, as an id and as a flag bit. Clearing the mask first drops the
  // previous bit: a change from id 55 to 48 removes 0x10 and sets 0x20. Without a selection both
  // stay as they were.
  if (q >= 0) {
    d->deviceFlags &= ~kDevQuantityMask;
    SetDescriptorValue<uint16_t>(d, descfield::kExternalQuantity, static_cast<uint16_t>(q));
    for (const Quantity& entry : kQuantities)
      if (entry.id == q) d->deviceFlags |= entry.bit;
  }
  SetDescriptorValue(d, descfield::kExternalOffset,
                     static_cast<float>(NumberOrStored(
                         kExtOffset, DescriptorValue<float>(d, descfield::kExternalOffset))));
  SetDescriptorValue(d, descfield::kExternalFactor,
                     static_cast<float>(NumberOrStored(
                         kExtFactor, DescriptorValue<float>(d, descfield::kExternalFactor))));
  return TPropertyPage::Apply(notify);
}
