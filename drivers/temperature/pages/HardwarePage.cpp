/*
 * Edits the configuration number and the two switch temperatures in the host's shared oven record.
 * SetupWindow shows the temperatures in the user's unit, KillActive checks their range before the
 * page is left, and Apply writes them back in kelvin. KillActive and Apply both read the edits
 * through SwitchKelvin, so the value checked is found the same way as the value stored. The record
 * pointer may be null; Apply then stores nothing.
 */
#include "HardwarePage.h"

#include <algorithm>
#include <cstdio>

#include <language/Language.h>

#include "TempDescriptor.h"

namespace {
enum : int {
  kConfigurationLabel = 1042,
  kConfiguration = 102,
  kGroup = 200,
  kHeatingLabel = 201,
  kHeating = 202,
  kHeatingUnit = 203,
  kCoolingLabel = 204,
  kCooling = 205,
  kCoolingUnit = 206
};
constexpr int kMixture = 2;
// In kelvin: 20 °C for heating and 30 °C for cooling as lower limits, 300 °C as the upper limit of
// both.
constexpr double kHeatingMin = 293.15, kCoolingMin = 303.15, kSwitchMax = 573.15;
}  // namespace

TDevHardDlg::TDevHardDlg(TempPageHost& host, TPropertySheet* sheet, TModule* module)
    : TPropertyPage(sheet, TResId(2001), LangGetText("Hardware", 1), TResId(), module),
      m_host(host) {}

void TDevHardDlg::SetupWindow() {
  TPropertyPage::SetupWindow();
  m_host.ApplyDialogFont(GetHandle());
  const struct {
    int id;
    const char* text;
  } labels[] = {{kConfigurationLabel, "Configuration"},
                {kGroup, "Switch temperature"},
                {kHeatingLabel, "When heating"},
                {kCoolingLabel, "When cooling"}};
  for (const auto& l : labels) m_controls.SetLangText(l.id, l.text);
  HWND list = m_controls.Item(kConfiguration);
  // The list position is stored as the configuration number, so this order must follow the
  // record's numbering, and Mixture must stay at kMixture.
  for (const char* c : {"Air", "Nitrogene", "Mixture"})
    ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LangGetText(c, 1)));

  const void* record = m_host.SharedRecord();
  // With no record, or with -1 stored, the clamp gives 0 and the list shows Air. A number above 2
  // is shown as Mixture.
  int32_t configuration =
      record ? ovenrecord::Get<int32_t>(record, ovenrecord::kConfiguration) : -1;
  ::SendMessageA(list, CB_SETCURSEL, std::clamp(configuration, 0, 2), 0);
  // ShowNumber remembers the text it puts into each edit. SwitchKelvin needs that to tell an
  // untouched edit from a changed one.
  if (record) {
    m_controls.ShowNumber(
        kHeating, "%.3f",
        ToUserTemperature(ovenrecord::Get<double>(record, ovenrecord::kSwitchHeating)));
    m_controls.ShowNumber(
        kCooling, "%.3f",
        ToUserTemperature(ovenrecord::Get<double>(record, ovenrecord::kSwitchCooling)));
  }
  m_controls.SetText(kHeatingUnit, TemperatureUnitText());
  m_controls.SetText(kCoolingUnit, TemperatureUnitText());
  UpdateMixture();
  if (m_host.RefCount() >= 2) m_controls.Enable(kConfiguration, false);
}

void TDevHardDlg::UpdateMixture() {
  bool mixture = ::SendMessageA(m_controls.Item(kConfiguration), CB_GETCURSEL, 0, 0) == kMixture;
  for (int id :
       {kGroup, kHeatingLabel, kHeating, kHeatingUnit, kCoolingLabel, kCooling, kCoolingUnit}) {
    m_controls.Show(id, mixture);
    m_controls.Enable(id, mixture);
  }
}

LRESULT TDevHardDlg::EvCommand(uint id, HWND control, uint notifyCode) {
  if (id == kConfiguration && notifyCode == CBN_SELCHANGE) {
    // Set only by a selection the user makes: CB_SETCURSEL in SetupWindow sends no CBN_SELCHANGE.
    // Apply needs it to tell a chosen Air from the Air that merely stands for a stored -1.
    m_configurationChosen = true;
    UpdateMixture();
    if (GetSheet()) GetSheet()->PageChanged(*this);
    return 0;
  }
  return TPropertyPage::EvCommand(id, control, notifyCode);
}

// An untouched edit gives the record's full double instead of the three decimals on display: with
// kelvin as the unit, 350.12345 stays so and does not become 350.123. Changed text that is no
// number gives nullopt. Without a record the text is parsed in either case.
std::optional<double> TDevHardDlg::SwitchKelvin(int id, size_t offset) const {
  const void* record = m_host.SharedRecord();
  if (record && !m_controls.UserChanged(id)) return ovenrecord::Get<double>(record, offset);
  std::optional<double> user = PageControls::ParseNumber(m_controls.Text(id));
  if (!user) return std::nullopt;
  return ToKelvin(*user);
}

bool TDevHardDlg::KillActive(TPshNotify& notify) {
  const struct {
    int id, label;
    size_t offset;
    double min;
  } checks[] = {{kHeating, kHeatingLabel, ovenrecord::kSwitchHeating, kHeatingMin},
                {kCooling, kCoolingLabel, ovenrecord::kSwitchCooling, kCoolingMin}};
  for (const auto& c : checks) {
    // For heating the lowest value accepted is 293.1495 K: 293.1496 passes and 293.149 does not.
    // Text that is no number ends in the same message, and the first edit that fails stops the
    // check.
    std::optional<double> k = SwitchKelvin(c.id, c.offset);
    // The bounds are checked on the value as shown, to the display's precision.
    if (k && *k >= c.min - 5e-4 && *k <= kSwitchMax + 5e-4) continue;
    char text[256];
    snprintf(text, sizeof text, "%s : %.3f%s ... %.3f%s", m_controls.Text(c.label).c_str(),
             ToUserTemperature(c.min), TemperatureUnitText(), ToUserTemperature(kSwitchMax),
             TemperatureUnitText());
    ::MessageBoxA(GetHandle(), text, "", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
    return true;
  }
  return TPropertyPage::KillActive(notify);
}

int TDevHardDlg::Apply(TPshNotify& notify) {
  void* record = m_host.SharedRecord();
  if (record) {
    int32_t stored = ovenrecord::Get<int32_t>(record, ovenrecord::kConfiguration);
    int selected =
        static_cast<int>(::SendMessageA(m_controls.Item(kConfiguration), CB_GETCURSEL, 0, 0));
    // "None" is shown as Air: it stays none unless the user chose.
    if (selected >= 0 && (stored != -1 || m_configurationChosen))
      ovenrecord::Set<int32_t>(record, ovenrecord::kConfiguration, selected);
    std::optional<double> heating = SwitchKelvin(kHeating, ovenrecord::kSwitchHeating);
    std::optional<double> cooling = SwitchKelvin(kCooling, ovenrecord::kSwitchCooling);
    // An empty optional leaves the stored temperature unchanged.
    if (heating) ovenrecord::Set<double>(record, ovenrecord::kSwitchHeating, *heating);
    if (cooling) ovenrecord::Set<double>(record, ovenrecord::kSwitchCooling, *cooling);
  }
  return TPropertyPage::Apply(notify);
}
