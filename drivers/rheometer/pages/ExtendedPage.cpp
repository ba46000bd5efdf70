/*
 * Shows and stores a thermal expansion coefficient, a torque offset and a set of flag bits of the
 * device descriptor. SetupPage converts the numbers from base units to the user's current units,
 * and Apply converts them back with the inverse steps. The flags are spread over two descriptor
 * words, so each check box must be read from and written to the same one.
 */
#include "ExtendedPage.h"

#include <cstdio>
#include <cstring>

#include <language/Language.h>
#include <units/Units.h>

namespace {
constexpr unsigned short kTemperature = 4;
constexpr unsigned short kTorque = 14;

constexpr uint32_t kOptLowRpm = 0x10000, kOptCheckG = 0x400000, kOptTorqueOsc = 0x100000,
                   kOptTorqueRamp = 0x800000, kOptLog = 0x08000000, kOptApplied = 0x80000;
// A bit of deviceFlags, while the constants above belong to optionFlags.
constexpr uint32_t kDevRawData = 0x4;

// Kelvin per current temperature unit (the relative value of 1).
double KelvinPerUnit() {
  // Apply divides by this factor, so a result of 0 is replaced by 1.
  double k = 1.0;
  UnitGetBaseRel(kTemperature, 1.0, &k);
  return k != 0.0 ? k : 1.0;
}
}  // namespace

TDevExtDlg::TDevExtDlg(PageHost& host, TPropertySheet* sheet, TModule* module)
    : RheometerPage(host, sheet, 2007, "Extended", module) {}

void TDevExtDlg::SetupPage() {
  SetText(110, "");
  SetText(112, LangGetText("Thermal expansion coefficient", 1));
  SetText(115, LangGetText("Torque offset correction", 1));
  SetText(120, LangGetText("Options", 1));
  SetText(121, LangGetText("Data calculation at low rpm", 1));
  SetText(122, LangGetText("Check G'", 0));
  SetText(139, LangGetText("Oscillation raw data", 1));
  SetText(123, LangGetText("Torque correction Osc", 1));
  SetText(124, LangGetText("Torque correction Ramp", 1));
  SetText(140, LangGetText("Miscellaneous", 1));
  SetText(141, LangGetText("Communication log", 1));

  DeviceDescriptor* d = Desc();
  // The coefficient is stored per kelvin and shown in millionths per current unit. In Fahrenheit,
  // with 5/9 kelvin per unit, a stored 1.8e-6 reads 1.000, and Apply turns 1.000 back into 1.8e-6.
  ShowNumber(113, "%.3f", DescriptorValue<float>(d, descfield::kExpansion) * 1e6 * KelvinPerUnit());
  char unit[64];
  // The hex escape ends before the m because m is no hex digit; a letter from a to f would be
  // taken into it.
  snprintf(unit, sizeof unit, "\xB5m/%s", UnitGetUnitText(kTemperature));
  SetText(114, unit);
  double torque = DescriptorValue<float>(d, descfield::kTorqueOffset);
  UnitGetCurrent(kTorque, torque, &torque);
  ShowNumber(116, "%.3f", torque);
  SetText(117, UnitGetUnitText(kTorque));
  if (strcmp(m_host.DriverName(), "Mv61") != 0)
    for (int id : {115, 116, 117}) {
      // The hidden field still holds the offset set above, and an unedited field leaves the
      // descriptor value alone in Apply.
      EnableControl(id, false);
      ShowControl(id, false);
    }
  SetChecked(121, d->optionFlags & kOptLowRpm);
  SetChecked(122, d->optionFlags & kOptCheckG);
  SetChecked(139, d->deviceFlags & kDevRawData);
  SetChecked(123, d->optionFlags & kOptTorqueOsc);
  SetChecked(124, d->optionFlags & kOptTorqueRamp);
  SetChecked(141, d->optionFlags & kOptLog);
}

int TDevExtDlg::Apply(TPshNotify& notify) {
  DeviceDescriptor* d = Desc();
  d->optionFlags |= kOptApplied;
  // Numbers the user did not touch keep their stored value exactly.
  if (UserChanged(113))
    SetDescriptorValue(d, descfield::kExpansion,
                       static_cast<float>(1e-6 * ParseNumber(Text(113)) / KelvinPerUnit()));
  // The field shows three decimals, so parsing an untouched 1.23456 back would store 1.235.
  if (UserChanged(116)) {
    double base = ParseNumber(Text(116));
    UnitGetBase(kTorque, base, &base);
    SetDescriptorValue(d, descfield::kTorqueOffset, static_cast<float>(base));
  }
  SetBit(d->optionFlags, kOptLowRpm, Checked(121));
  SetBit(d->optionFlags, kOptCheckG, Checked(122));
  SetBit(d->deviceFlags, kDevRawData, Checked(139));
  SetBit(d->optionFlags, kOptTorqueOsc, Checked(123));
  SetBit(d->optionFlags, kOptTorqueRamp, Checked(124));
  SetBit(d->optionFlags, kOptLog, Checked(141));
  return TPropertyPage::Apply(notify);
}
