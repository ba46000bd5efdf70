/*
 * Builds a property page with two inner tabs, one for a table of temperature offsets and one for
 * the alarm limits, both kept in the device descriptor. EvInitDialog loads a tab, QueryLeave can
 * refuse to leave it, and the outer page's Apply has both tabs write back. The offset tab holds
 * its rows twice, as text in OffsetTableModel and as entries of the list box. The two must agree
 * index by index, so a change to one has to be made to the other.
 */
#include "TemperaturePage.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <language/Language.h>

#include "OffsetListLine.h"
#include "TempDescriptor.h"

namespace {
enum : int {
  kBuiltIn = 101,
  kUserDefined = 102,
  kUseGroup = 200,
  kUseCheck = 201,
  kTemperatureLabel = 202,
  kTemperature = 203,
  kTemperatureUnit = 204,
  kOffsetLabel = 205,
  kOffset = 206,
  kOffsetUnit = 207,
  kList = 208,
  kAdd = 209,
  kRemove = 210,
  kHelp = 9
};
enum : int {
  kAlarmGroup = 400,
  kAlarmCheck = 401,
  kUpperLabel = 402,
  kUpper = 403,
  kUpperUnit = 404,
  kLowerLabel = 405,
  kLower = 406,
  kLowerUnit = 407
};
constexpr int kTabControl = 146;

void InvalidNumber(HWND owner, const char* caption) {
  ::MessageBoxA(owner, LangGetText("Please enter a number!", 1), caption,
                MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

// ---- model -------------------------------------------------------------------------------

OffsetTableModel::AddResult OffsetTableModel::Add(double temperature, double offset, int* index) {
  // Rows are matched by text, not by number: a row is replaced when it begins with the new
  // temperature as OffsetListNumber formats it. Two inputs that format alike therefore share one
  // row.
  const std::string key = OffsetListNumber(temperature);
  const std::string line = OffsetListLine(temperature, offset);
  for (size_t i = 0; i < m_lines.size(); ++i)
    if (m_lines[i].compare(0, key.size(), key) == 0) {
      m_lines[i] = line;
      *index = static_cast<int>(i);
      return AddResult::Replaced;
    }
  // Tested after the search for a row to replace, so a full table still accepts a new offset for a
  // temperature it already holds.
  if (m_lines.size() >= kMaxEntries) return AddResult::Full;
  // Finds the first row with a higher temperature and inserts before it, which keeps an ascending
  // table ascending: 25 added to 10, 20, 30 goes to index 2.
  size_t at = 0;
  while (at < m_lines.size() && !(atof(m_lines[at].c_str()) > temperature)) ++at;
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), line);
  *index = static_cast<int>(at);
  return AddResult::Inserted;
}

void OffsetTableModel::Remove(int index) {
  if (index >= 0 && index < static_cast<int>(m_lines.size()))
    m_lines.erase(m_lines.begin() + index);
}

void OffsetTableModel::Load(const DeviceDescriptor* d) {
  // The count is already limited to 0..20 here. The descriptor holds kelvin and the rows hold the
  // user's unit; a temperature is converted as a point on the scale, an offset as a difference.
  const tempdesc::WriteTable t = tempdesc::ReadWriteTable(d, 'L');
  m_lines.clear();
  for (int i = 0; i < t.count; ++i)
    m_lines.push_back(
        OffsetListLine(ToUserTemperature(t.temps[i]), ToUserDifference(t.offsets[i])));
}

void OffsetTableModel::Store(DeviceDescriptor* d) const {
  // The old table is read first so that entries beyond the new count keep their contents when the
  // whole arrays are written back.
  tempdesc::WriteTable t = tempdesc::ReadWriteTable(d, 'L');
  t.count = 0;
  for (const std::string& line : m_lines) {
    if (t.count >= kMaxEntries) break;
    float temperature = 0.0f, offset = 0.0f;
    // The numbers come from the row's text, so the stored table has the precision of the list as
    // shown.
    sscanf(line.c_str(), "%f %f", &temperature, &offset);
    t.temps[t.count] = static_cast<float>(ToKelvin(temperature));
    t.offsets[t.count] = static_cast<float>(ToKelvinDifference(offset));
    ++t.count;
  }
  tempdesc::WriteWriteTable(d, 'L', t);
}

// ---- offset table editor -----------------------------------------------------------------

TOffsetSetTempDlg::TOffsetSetTempDlg(TWindow* parent, TempPageHost& host, bool analog,
                                     TModule* module)
    : TTabCtrlPage(parent, TResId(analog ? 1005 : 1006), 1, module),
      m_host(host),
      m_analog(analog) {
  SetTitle(LangGetText("Write Offset", 1));
}

bool TOffsetSetTempDlg::EvInitDialog(HWND focus) {
  bool result = TTabCtrlPage::EvInitDialog(focus);
  m_host.ApplyDialogFont(GetHandle());
  if (m_analog)
    m_controls.SetLangText(kUseGroup, "        Use");
  else {
    m_controls.SetLangText(kBuiltIn, "Built-in table");
    m_controls.SetLangText(kUserDefined, "User defined table");
  }
  const struct {
    int id;
    const char* text;
  } labels[] = {{kAdd, "Add"},
                {kRemove, "Remove"},
                {kHelp, "Help"},
                {kTemperatureLabel, "Temperature"},
                {kOffsetLabel, "Offset"}};
  for (const auto& l : labels) m_controls.SetLangText(l.id, l.text);
  m_controls.SetText(kTemperatureUnit, TemperatureUnitText());
  m_controls.SetText(kOffsetUnit, TemperatureUnitText());
  m_controls.Show(kHelp, false);
  int stops[1] = {40};
  ::SendMessageA(m_controls.Item(kList), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));

  // One flag drives both dialog forms: the analog one has a single check box, the other a pair of
  // buttons of which the second is set to the opposite.
  const bool user = m_host.Descriptor()->optionFlags & tempdesc::kWriteTableL;
  if (m_analog)
    m_controls.SetChecked(kUseCheck, user);
  else {
    m_controls.SetChecked(kUserDefined, user);
    m_controls.SetChecked(kBuiltIn, !user);
  }
  m_model.Load(m_host.Descriptor());
  FillList();
  UpdateEnabled();
  if (m_host.RefCount() >= 2) {
    m_controls.Enable(kAdd, false);
    m_controls.Enable(kRemove, false);
  }
  return result;
}

void TOffsetSetTempDlg::FillList() {
  HWND list = m_controls.Item(kList);
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : m_model.Lines())
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

bool TOffsetSetTempDlg::UserTable() const {
  return m_controls.Checked(m_analog ? kUseCheck : kUserDefined);
}

// The fields and the list follow the choice of table alone. Add and Remove also need fewer than
// two clients, so on a shared device the table can be looked at but not changed.
void TOffsetSetTempDlg::UpdateEnabled() {
  bool on = UserTable() && m_host.RefCount() < 2;
  for (int id : {kTemperature, kOffset, kList}) m_controls.Enable(id, UserTable());
  for (int id : {kAdd, kRemove}) m_controls.Enable(id, on);
}

LRESULT TOffsetSetTempDlg::EvCommand(uint id, HWND control, uint notifyCode) {
  switch (id) {
    case kBuiltIn:
    case kUserDefined:
    case kUseCheck:
      if (notifyCode == BN_CLICKED) {
        // Exactly one button of the pair ends up checked. This has to happen before UpdateEnabled,
        // which reads the choice back from the buttons.
        if (!m_analog) {
          m_controls.SetChecked(kBuiltIn, id == kBuiltIn);
          m_controls.SetChecked(kUserDefined, id == kUserDefined);
        }
        UpdateEnabled();
      }
      return 0;
    case kAdd:
      if (notifyCode == BN_CLICKED) OnAdd();
      return 0;
    case kRemove:
      if (notifyCode == BN_CLICKED) OnRemove();
      return 0;
    default:
      return TTabCtrlPage::EvCommand(id, control, notifyCode);
  }
}

void TOffsetSetTempDlg::OnAdd() {
  std::optional<double> temperature = PageControls::ParseNumber(m_controls.Text(kTemperature));
  std::optional<double> offset = PageControls::ParseNumber(m_controls.Text(kOffset));
  // The table keeps floats: a number beyond them could not be stored as listed.
  if (!temperature || !offset || std::fabs(*temperature) > FLT_MAX ||
      std::fabs(*offset) > FLT_MAX) {
    InvalidNumber(GetHandle(), m_host.Descriptor()->name.data());
    return;
  }
  int index = -1;
  // Repeats in the list box what the model has just done, at the index it returned. Replaced
  // deletes the old entry and falls through to the insertion, because a list box has no message to
  // change an entry's text. Full leaves model and list as they were.
  switch (m_model.Add(*temperature, *offset, &index)) {
    case OffsetTableModel::AddResult::Full:
      ::MessageBoxA(GetHandle(), LangGetText("Maximum number of entries reached!", 1),
                    m_host.Descriptor()->name.data(), MB_OK | MB_ICONINFORMATION);
      return;
    case OffsetTableModel::AddResult::Replaced:
      ::SendMessageA(m_controls.Item(kList), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
      [[fallthrough]];
    case OffsetTableModel::AddResult::Inserted:
      ::SendMessageA(m_controls.Item(kList), LB_INSERTSTRING, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(m_model.Lines()[index].c_str()));
      break;
  }
}

void TOffsetSetTempDlg::OnRemove() {
  HWND list = m_controls.Item(kList);
  int n = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  // Runs from the last row to the first because a deletion moves the rows behind it: with rows 1
  // and 3 selected, 3 goes first and index 1 still means the same row. Model and list box lose the
  // same index in the same step.
  for (int i = n - 1; i >= 0; --i)
    if (::SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) {
      ::SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
      m_model.Remove(i);
    }
}

// The minimum of two entries applies only while the user's table is switched on; with the built-in
// table chosen, an empty or one-row list passes. True, returned after the message, refuses to
// leave.
bool TOffsetSetTempDlg::QueryLeave(TPshNotify*) {
  if (!GetHandle() || !UserTable() || m_model.Lines().size() >= 2) return false;
  ::MessageBoxA(GetHandle(), LangGetText("At least two entries required!", 1),
                LangGetText("Offset Table Editor", 1), MB_OK | MB_ICONEXCLAMATION);
  return true;
}

void TOffsetSetTempDlg::Apply() {
  // The model is loaded in EvInitDialog. Without a window it is still empty, and storing it would
  // set the table's count to 0.
  if (!GetHandle()) return;
  DeviceDescriptor* d = m_host.Descriptor();
  // Rows are stored even when the user's table is switched off, so they are there when it is
  // switched on again. The flag alone tells which table is chosen.
  m_model.Store(d);
  tempdesc::SetBit(d->optionFlags, tempdesc::kWriteTableL, UserTable());
}

// ---- alarm -------------------------------------------------------------------------------

TAlarmTempDlg::TAlarmTempDlg(TWindow* parent, TempPageHost& host, TModule* module)
    : TTabCtrlPage(parent, TResId(2007), 2, module), m_host(host) {
  SetTitle(LangGetText("Alarm", 1));
}

bool TAlarmTempDlg::EvInitDialog(HWND focus) {
  bool result = TTabCtrlPage::EvInitDialog(focus);
  m_host.ApplyDialogFont(GetHandle());
  const DeviceDescriptor* d = m_host.Descriptor();
  m_controls.SetLangText(kAlarmGroup, "        Use");
  m_controls.SetLangText(kLowerLabel, "Lower");
  m_controls.SetLangText(kUpperLabel, "Upper");
  m_controls.ShowNumber(kLower, "%.3f",
                        ToUserTemperature(tempdesc::Get<float>(d, tempdesc::kAlarmLower)));
  m_controls.ShowNumber(kUpper, "%.3f",
                        ToUserTemperature(tempdesc::Get<float>(d, tempdesc::kAlarmUpper)));
  m_controls.SetText(kLowerUnit, TemperatureUnitText());
  m_controls.SetText(kUpperUnit, TemperatureUnitText());
  m_controls.SetChecked(kAlarmCheck, d->optionFlags & tempdesc::kAlarmInUse);
  // The edits follow the check box, here and on each click, and keep their text while disabled.
  m_controls.Enable(kLower, m_controls.Checked(kAlarmCheck));
  m_controls.Enable(kUpper, m_controls.Checked(kAlarmCheck));
  return result;
}

LRESULT TAlarmTempDlg::EvCommand(uint id, HWND control, uint notifyCode) {
  if (id == kAlarmCheck && notifyCode == BN_CLICKED) {
    m_controls.Enable(kLower, m_controls.Checked(kAlarmCheck));
    m_controls.Enable(kUpper, m_controls.Checked(kAlarmCheck));
    return 0;
  }
  return TTabCtrlPage::EvCommand(id, control, notifyCode);
}

// An untouched edit gives the stored float itself, spared the rounding to three decimals and the
// trip through the user's unit. Changed text is parsed and converted to kelvin, or gives nullopt
// when it is no number.
std::optional<float> TAlarmTempDlg::Limit(int id, size_t offset) const {
  if (!m_controls.UserChanged(id)) return tempdesc::Get<float>(m_host.Descriptor(), offset);
  std::optional<double> user = PageControls::ParseNumber(m_controls.Text(id));
  if (!user) return std::nullopt;
  return static_cast<float>(ToKelvin(*user));
}

bool TAlarmTempDlg::QueryLeave(TPshNotify*) {
  if (!GetHandle()) return false;
  // Tests whether each limit could be read, not its value, so a limit of 0 passes. Both must be
  // readable even with the alarm switched off, since Apply stores them in either case.
  if (Limit(kLower, tempdesc::kAlarmLower) && Limit(kUpper, tempdesc::kAlarmUpper)) return false;
  InvalidNumber(GetHandle(), m_host.Descriptor()->name.data());
  return true;
}

void TAlarmTempDlg::Apply() {
  // Without a window the check box would read as off and the alarm flag would be cleared, so a tab
  // that was not opened must leave the descriptor alone.
  if (!GetHandle()) return;
  DeviceDescriptor* d = m_host.Descriptor();
  std::optional<float> lower = Limit(kLower, tempdesc::kAlarmLower);
  std::optional<float> upper = Limit(kUpper, tempdesc::kAlarmUpper);
  if (lower) tempdesc::Set<float>(d, tempdesc::kAlarmLower, *lower);
  if (upper) tempdesc::Set<float>(d, tempdesc::kAlarmUpper, *upper);
  tempdesc::SetBit(d->optionFlags, tempdesc::kAlarmInUse, m_controls.Checked(kAlarmCheck));
}

// ---- the tab page ------------------------------------------------------------------------

TDevTempDlg::TDevTempDlg(TempPageHost& host, TPropertySheet* sheet, bool analog, TModule* module)
    : TTabCtrlSheet(sheet, TResId(analog ? 2003 : 2002), kTabControl, true, module), m_host(host) {
  SetTitle(LangGetText("Temperature", 1));
  // Both tabs are kept as members besides being added as pages, because Apply calls them directly.
  m_editor = new TOffsetSetTempDlg(this, host, analog, module);
  m_alarm = new TAlarmTempDlg(this, host, module);
  AddPage(m_editor);
  AddPage(m_alarm);
}

void TDevTempDlg::SetupWindow() {
  TTabCtrlSheet::SetupWindow();
  m_host.ApplyDialogFont(GetHandle());
}

// The tabs write to the descriptor before the base class handles the notification. A tab without a
// window returns at once, so its part of the descriptor stays as it was.
int TDevTempDlg::Apply(TPshNotify& notify) {
  m_editor->Apply();
  m_alarm->Apply();
  return TTabCtrlSheet::Apply(notify);
}
