// The temperature drivers' property pages as a user meets them: a real
// property sheet on its own thread, driven through its windows; the
// descriptor and the oven's shared record read back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "ExtendedPage.h"
#include "GeneralPages.h"
#include "HardwarePage.h"
#include "TempDescriptor.h"
#include "TemperaturePage.h"
#include "testing/MessageBoxWatcher.h"
#include "testing/UiDriver.h"
#include "testing/devices/DescriptorBuilder.h"
#include <units/Units.h>

using testing_devices::DescriptorBuilder;
using testing_devices::TestDescriptor;

namespace {

// Given to the sheet as its title and then used to find its window, so both sides must use this
// one text.
const char* const kCaption = "Properties of 'Oven 1'";

// A host held entirely in memory. The pages edit `desc` and `record` through the pointers handed
// out here, and a test reads the same objects once the sheet has ended. The members are public so
// that a test can change them before it opens a sheet.
class FakeHost : public TempPageHost {
 public:
  std::unique_ptr<TestDescriptor> desc =
      DescriptorBuilder().name("Oven 1").comPort(3).baud(9600).build();
  // The tests place an int32 at offset 4 and doubles at offsets 8 and 16; the alignment suits the
  // doubles.
  alignas(8) uint8_t record[60] = {};
  int16_t refs = 1;
  // Contains the device's own name, which tells the two General pages apart: TDevGeneralDlg leaves
  // it out (2 entries), TDevEditDlg lists all 3.
  std::vector<std::string> masters = {"Master A", "Oven 1", "Master B"};

  DeviceDescriptor* Descriptor() override { return desc.get(); }
  int16_t RefCount() const override { return refs; }
  std::vector<std::string> PortList() override {
    std::vector<std::string> ports;
    // The port names end in a blank, "REMOTE" does not. Tests must compare and choose them with
    // it, as in "COM3 ".
    for (int i = 1; i <= 16; ++i) ports.push_back("COM" + std::to_string(i) + " ");
    ports.push_back("REMOTE");
    return ports;
  }
  std::vector<std::string> BaudList() override { return {"4800", "9600", "19200"}; }
  // CB_SELECTSTRING with -1 searches from the first entry. 4800 differs from the descriptor's
  // default of 9600, so a test can tell this fallback from a stored rate.
  void DefaultBaud(HWND combo) override {
    SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("4800"));
  }
  // These values differ from the 7, 2, 'E', 0x10 that a test stores first, so finding 8 and 'N'
  // after OK shows that the page took them from here.
  void FillLineParams(DeviceDescriptor* d) override {
    d->byteSize = 8;
    d->stopBits = 1;
    d->parity = 'N';
    d->flow = 0;
  }
  bool MasterDevices(std::vector<std::string>* names) override {
    *names = masters;
    return true;
  }
  void* SharedRecord() override { return record; }
};

// Runs a sheet with the pages `make` adds, on a thread of its own, until the test ends it.
class SheetRun {
 public:
  // `make` returns the page it adds; the run owns it.
  explicit SheetRun(std::function<TPropertyPage*(TPropertySheet*)> make) {
    // The sheet and its page are created and run on this one thread, because a window's messages
    // are handled by the thread that created it. `make` is copied, but the tests' lambdas refer to
    // the fixture's host, so a run has to end before the host does.
    m_result = std::async(std::launch::async, [make] {
      TPropertySheet sheet(nullptr, kCaption, 0, false, PSH_DEFAULT | PSH_NOAPPLYNOW);
      // Declared after the sheet, so the page is deleted before the sheet it was made for.
      std::unique_ptr<TPropertyPage> page(make(&sheet));
      return sheet.Execute();
    });
    sheet = testing_ui::findWindow(kCaption);
  }
  ~SheetRun() {
    // The future is no longer valid once Ok() has taken the result; the sheet has ended then and
    // there is nothing to cancel.
    if (!m_result.valid()) return;
    // Posted rather than sent, so the test thread does not block in the sheet's handling of
    // Cancel. Should the wait below run out, the destructor of `m_result` still waits for the
    // thread, as futures of std::async do.
    if (sheet && IsWindow(sheet)) PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    Wait(5000);
  }
  HWND Page(int index) {
    // A property sheet creates a page's window when the page is first selected, so the selection
    // has to come before the handle is asked for.
    SendMessageA(sheet, PSM_SETCURSEL, index, 0);
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  // Presses OK; the sheet's result, or -2 while it stays open.
  int Ok(DWORD waitMs = 3000) {
    Sleep(200);  // windows that close at once can upset the X server under Wine
    testing_ui::pressButton(sheet, IDOK);
    // get() leaves `m_result` without a state, so Ok() may be called again after -2 but not after
    // a real result.
    return Wait(waitMs) ? m_result.get() : -2;
  }
  HWND sheet = nullptr;

 private:
  // The sheet's modal loop sees that it ended only with its next message.
  bool Wait(DWORD waitMs) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    for (DWORD start = GetTickCount(); GetTickCount() - start < waitMs;) {
      if (m_result.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready)
        return true;
      if (IsWindow(sheet)) PostMessageA(sheet, WM_NULL, 0, 0);
    }
    return false;
  }
  std::future<int> m_result;
};

// BM_SETCHECK changes the mark but sends no notification, so BN_CLICKED follows by hand. It goes
// to the button's parent, which may be a tab's inner page rather than `page`.
void Click(HWND page, int id, bool check) {
  HWND button = testing_ui::control(page, id);
  SendMessageA(button, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

// Returns only when the page has handled the click. A message box opened by the handler holds this
// call up until the box is gone, so tests that provoke one create a MessageBoxWatcher first.
void Press(HWND page, int id) {
  HWND button = testing_ui::control(page, id);
  SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

// CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand, or the page would not
// react to the choice. The whole entry must match, trailing blank included; with no match the
// index is -1, which clears the selection.
void Choose(HWND page, int id, const char* entry) {
  HWND combo = testing_ui::control(page, id);
  LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(entry));
  SendMessageA(combo, CB_SETCURSEL, i, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Polls for up to 5 s, since the watcher may record a box a little after the action that opened
// it. Text and caption must both be equal.
bool BoxSeen(const testing_ui::MessageBoxWatcher& boxes, const std::string& text,
             const std::string& caption) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(20))
    for (const auto& box : boxes.seen())
      if (box.text == text && box.caption == caption) return true;
  return false;
}

// IsWindowVisible is also false when a parent window is hidden, so the page must be the selected
// one for the answer to say something about the control.
bool Visible(HWND page, int id) { return IsWindowVisible(testing_ui::control(page, id)) != 0; }
bool Enabled(HWND page, int id) { return IsWindowEnabled(testing_ui::control(page, id)) != 0; }

std::vector<std::string> Lines(HWND page) {
  HWND list = testing_ui::control(page, 208);
  std::vector<std::string> lines;
  int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // LB_GETTEXT is given no buffer size, so the buffer must be large enough beforehand. A line
    // such as "100.00\t  1.20" takes 13 characters and the terminator.
    char text[64] = {};
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    lines.push_back(text);
  }
  return lines;
}

// Types into the temperature (203) and offset (206) fields and presses Add (209). The numbers are
// in the current unit, and the list can be read as soon as this returns.
void AddEntry(HWND page, const char* temperature, const char* offset) {
  testing_ui::setControlText(page, 203, temperature);
  testing_ui::setControlText(page, 206, offset);
  Press(page, 209);
}

class PagesTest : public ::testing::Test {
 protected:
  // The typed numbers and expected kelvin values rest on this unit: 25 typed has to be stored as
  // 298.15 K.
  void SetUp() override { UnitSetCurrentUnit(4, 1); }  // degrees C
  FakeHost host;
};

}  // namespace

// Each sheet runs in a block of its own, so its thread has ended before the descriptor is read or
// replaced.
TEST_F(PagesTest, GeneralPageShowsAndKeepsTheStoredInterface) {
  // A TCP/IP link is not in the list: shown and kept as it is.
  host.desc->SetLinkKind(kLinkTcpIp);
  host.desc->masterName = "192.168.1.20";
  {
    SheetRun run([&](TPropertySheet* s) { return new TDevGeneralDlg(host, s); });
    ASSERT_TRUE(run.sheet);
    HWND page = run.Page(0);
    EXPECT_EQ(testing_ui::controlText(page, 102), "VEK");
    EXPECT_EQ(testing_ui::controlText(page, 202), "TCP/IP");
    EXPECT_TRUE(Visible(page, 103));
    EXPECT_FALSE(Visible(page, 204));
    EXPECT_EQ(SendMessageA(testing_ui::control(page, 206), CB_GETCOUNT, 0, 0),
              2);  // not its own name
    EXPECT_GT(run.Ok(), 0);
  }
  EXPECT_EQ(host.desc->LinkKind(), kLinkTcpIp);
  EXPECT_STREQ(host.desc->masterName.data(), "192.168.1.20");

  // The master device, chosen by the user; a name longer than the descriptor keeps is cut.
  {
    SheetRun run([&](TPropertySheet* s) { return new TDevGeneralDlg(host, s); });
    HWND page = run.Page(0);
    Choose(page, 202, "REMOTE");
    EXPECT_TRUE(Visible(page, 206));
    EXPECT_FALSE(Visible(page, 204));
    // The combo box accepts typed text too; 300 characters exceed the limit, and exactly
    // kRemoteTextMax of them remain.
    testing_ui::setControlText(page, 206, std::string(300, 'M'));
    EXPECT_GT(run.Ok(), 0);
  }
  EXPECT_EQ(host.desc->remote, 1);
  EXPECT_EQ(strlen(host.desc->masterName.data()), kRemoteTextMax);

  // A serial port: its number and the line parameters.
  host.desc =
      DescriptorBuilder().name("Oven 1").comPort(3).baud(1200).line(7, 2, 'E', 0x10).build();
  {
    SheetRun run([&](TPropertySheet* s) { return new TDevGeneralDlg(host, s); });
    HWND page = run.Page(0);
    EXPECT_EQ(testing_ui::controlText(page, 202), "COM3 ");
    EXPECT_EQ(testing_ui::controlText(page, 204), "4800");  // 1200 is not offered
    EXPECT_GT(run.Ok(), 0);
  }
  // The descriptor counts ports from zero, so COM3 is stored as 2.
  EXPECT_EQ(host.desc->port, 2);
  EXPECT_EQ(host.desc->baud, 4800u);
  // The stored 7 data bits and parity 'E' have given way to what FillLineParams sets.
  EXPECT_EQ(host.desc->byteSize, 8);
  EXPECT_EQ(host.desc->parity, 'N');

  // With a second reference to the device the interface controls are locked. This sheet is never
  // confirmed; the destructor of `run` cancels it at the end of the test.
  host.refs = 2;
  SheetRun run([&](TPropertySheet* s) { return new TDevGeneralDlg(host, s); });
  HWND page = run.Page(0);
  for (int id : {202, 204, 206, 103}) EXPECT_FALSE(Enabled(page, id)) << id;
}

// The descriptor starts as a serial one (COM3), yet the page shows "REMOTE", and OK stores it as
// remote with port 99.
TEST_F(PagesTest, AnalogGeneralPageListsEveryMaster) {
  host.desc->masterName = "Master B";
  {
    SheetRun run([&](TPropertySheet* s) { return new TDevEditDlg(host, s); });
    HWND page = run.Page(0);
    EXPECT_EQ(testing_ui::controlText(page, 102), "Analog");
    EXPECT_EQ(testing_ui::controlText(page, 202), "REMOTE");
    EXPECT_EQ(SendMessageA(testing_ui::control(page, 206), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(testing_ui::controlText(page, 206), "Master B");
    EXPECT_FALSE(Visible(page, 204));
    EXPECT_GT(run.Ok(), 0);
  }
  EXPECT_EQ(host.desc->port, 99);
  EXPECT_EQ(host.desc->remote, 1);
  EXPECT_STREQ(host.desc->masterName.data(), "Master B");
}

TEST_F(PagesTest, HardwarePageValidatesSwitchTemperaturesAndKeepsUntouchedValues) {
  const int32_t none = -1;
  // So many decimals that a value read back from rounded text would fail the exact comparisons
  // after the first run.
  const double heating = 300.123456789, cooling = 310.987654321;
  memcpy(host.record + 4, &none, 4);
  memcpy(host.record + 8, &heating, 8);
  memcpy(host.record + 16, &cooling, 8);
  {
    // Nothing changed: "none" stays none, the temperatures stay exact.
    SheetRun run([&](TPropertySheet* s) { return new TDevHardDlg(host, s); });
    HWND page = run.Page(0);
    EXPECT_EQ(testing_ui::controlText(page, 102), "Air");
    EXPECT_FALSE(Visible(page, 202));
    EXPECT_GT(run.Ok(), 0);
  }
  EXPECT_EQ(ovenrecord::Get<int32_t>(host.record, 4), -1);
  EXPECT_EQ(ovenrecord::Get<double>(host.record, 8), heating);
  EXPECT_EQ(ovenrecord::Get<double>(host.record, 16), cooling);

  testing_ui::MessageBoxWatcher boxes;
  {
    SheetRun run([&](TPropertySheet* s) { return new TDevHardDlg(host, s); });
    HWND page = run.Page(0);
    Choose(page, 102, "Mixture");
    EXPECT_TRUE(Visible(page, 202));
    testing_ui::setControlText(page, 202, "19");
    // A refusal shows only in the sheet staying open, so the full wait always passes here; 800 ms
    // keeps it short.
    EXPECT_EQ(run.Ok(800), -2);  // refused: the page stays
    const std::string unit = UnitGetUnitText(4);
    EXPECT_TRUE(BoxSeen(boxes, "When heating : 20.000" + unit + " ... 300.000" + unit, ""));
    // The lower limit itself is accepted: 19 was refused, 20 is stored as 293.15 K.
    testing_ui::setControlText(page, 202, "20");
    testing_ui::setControlText(page, 205, "30");
    EXPECT_GT(run.Ok(), 0);
  }
  EXPECT_EQ(ovenrecord::Get<int32_t>(host.record, 4), 2);
  EXPECT_NEAR(ovenrecord::Get<double>(host.record, 8), 293.15, 1e-9);
  EXPECT_NEAR(ovenrecord::Get<double>(host.record, 16), 303.15, 1e-9);
}

TEST_F(PagesTest, ExtendedPageSwitchesTheCommunicationLog) {
  {
    // The check box's id is passed in because the forms number it differently: the oven's edit
    // sheet has it at 102, the analog one at 141.
    SheetRun run([&](TPropertySheet* s) { return new TDevExtDlg(host, s, 101, 102); });
    HWND page = run.Page(0);
    EXPECT_FALSE(SendMessageA(testing_ui::control(page, 102), BM_GETCHECK, 0, 0));
    Click(page, 102, true);
    EXPECT_GT(run.Ok(), 0);
  }
  EXPECT_TRUE(host.desc->optionFlags & kOptionCommunicationLog);
}

TEST_F(PagesTest, WriteOffsetEditorKeepsTheTableSortedAndBounded) {
  testing_ui::MessageBoxWatcher boxes;
  {
    // `false` selects the oven's form, where button 101 stands for the built-in table and 102 for
    // the user's.
    SheetRun run([&](TPropertySheet* s) { return new TDevTempDlg(host, s, false); });
    HWND page = run.Page(0);
    ASSERT_TRUE(testing_ui::control(page, 208));
    EXPECT_FALSE(Enabled(page, 209));  // built-in table: nothing to edit
    Click(page, 102, true);
    EXPECT_TRUE(Enabled(page, 209));
    AddEntry(page, "25", "0.5");
    AddEntry(page, "100", "1.2");
    AddEntry(page, "50", "0.8");
    // Entered as 25, 100, 50 but listed in ascending order; "%6.2f" pads each number to six
    // characters.
    EXPECT_EQ(Lines(page),
              (std::vector<std::string>{" 25.00\t  0.50", " 50.00\t  0.80", "100.00\t  1.20"}));
    AddEntry(page, "25", "0.7");  // the same temperature: replaced
    EXPECT_EQ(Lines(page).front(), " 25.00\t  0.70");
    AddEntry(page, "abc", "1");
    EXPECT_TRUE(BoxSeen(boxes, "Please enter a number!", "Oven 1"));
    EXPECT_EQ(Lines(page).size(), 3u);
    // Three lines are present, so 110 to 126 bring the list to 20. Each pass uses a new
    // temperature; a repeated one would replace a line and the count would not grow.
    for (int t = 110; Lines(page).size() < 20; ++t) AddEntry(page, std::to_string(t).c_str(), "1");
    AddEntry(page, "300", "1");
    EXPECT_TRUE(BoxSeen(boxes, "Maximum number of entries reached!", "Oven 1"));
    EXPECT_EQ(Lines(page).size(), 20u);
    // Remove all but 25 and 50.
    HWND list = testing_ui::control(page, 208);
    SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(2, 19));
    Press(page, 210);
    EXPECT_EQ(Lines(page).size(), 2u);
    EXPECT_GT(run.Ok(), 0);
  }
  tempdesc::WriteTable t = tempdesc::ReadWriteTable(host.desc.get(), 'L');
  ASSERT_EQ(t.count, 2);
  // Temperatures are shifted to kelvin (25 + 273.15), while offsets are differences and keep their
  // number in this unit.
  EXPECT_NEAR(t.temps[0], 298.15f, 1e-4f);
  EXPECT_NEAR(t.offsets[0], 0.7f, 1e-6f);
  EXPECT_NEAR(t.temps[1], 323.15f, 1e-4f);
  EXPECT_TRUE(host.desc->optionFlags & tempdesc::kWriteTableL);

  // A user table of one entry cannot be left.
  {
    SheetRun run([&](TPropertySheet* s) { return new TDevTempDlg(host, s, false); });
    HWND page = run.Page(0);
    ASSERT_TRUE(testing_ui::control(page, 208));
    // The sheet opens with the two entries stored by the first run; removing one leaves a single
    // entry, which the user table does not allow.
    SendMessageA(testing_ui::control(page, 208), LB_SETSEL, TRUE, 0);
    Press(page, 210);
    EXPECT_EQ(run.Ok(800), -2);
    EXPECT_TRUE(BoxSeen(boxes, "At least two entries required!", "Offset Table Editor"));
    Click(page, 101, true);  // built-in: the table is kept, its bit cleared
    EXPECT_GT(run.Ok(), 0);
  }
  // The lone entry was stored all the same: the minimum of two applies only while the user's table
  // is chosen.
  EXPECT_EQ(tempdesc::ReadWriteTable(host.desc.get(), 'L').count, 1);
  EXPECT_FALSE(host.desc->optionFlags & tempdesc::kWriteTableL);
}

// The list is what Apply stores: typed numbers are listed with two decimals
// and stored as listed (a typed 0 shows as 0.00), and stored entries come
// back as the lines that showed them. Untouched alarm limits stay exact.
TEST_F(PagesTest, WriteOffsetsAreStoredAsListed) {
  {
    SheetRun run([&](TPropertySheet* s) { return new TDevTempDlg(host, s, false); });
    HWND page = run.Page(0);
    ASSERT_TRUE(testing_ui::control(page, 208));
    Click(page, 102, true);
    AddEntry(page, "60.004", "0.333");
    AddEntry(page, "0", "0");
    // Rounded to two decimals this offset would print as "-0.00"; the list has to show it without
    // the sign.
    AddEntry(page, "-20.5", "-0.004");
    EXPECT_EQ(Lines(page),
              (std::vector<std::string>{"-20.50\t  0.00", "  0.00\t  0.00", " 60.00\t  0.33"}));
    EXPECT_GT(run.Ok(), 0);
  }
  tempdesc::WriteTable t = tempdesc::ReadWriteTable(host.desc.get(), 'L');
  ASSERT_EQ(t.count, 3);
  EXPECT_FLOAT_EQ(t.temps[0], 252.65f);
  EXPECT_EQ(t.offsets[0], 0.0f);
  EXPECT_FLOAT_EQ(t.temps[1], 273.15f);
  EXPECT_FLOAT_EQ(t.temps[2], 333.15f);
  // Compared exactly: the stored offset is the float of the listed 0.33, not of the typed 0.333.
  EXPECT_EQ(t.offsets[2], 0.33f);

  const float temps[] = {273.15f, 300.123f, 350.456f}, offsets[] = {0, 0.123456f, -0.98765f};
  // Only the first three entries are overwritten; `t.count` is still 3 from the table read above.
  memcpy(t.temps, temps, sizeof temps);
  memcpy(t.offsets, offsets, sizeof offsets);
  tempdesc::WriteWriteTable(host.desc.get(), 'L', t);
  // More decimals than two, so a limit stored from rounded text would not pass the exact
  // comparison at the end.
  tempdesc::Set<float>(host.desc.get(), tempdesc::kAlarmLower, 250.12345f);
  tempdesc::Set<float>(host.desc.get(), tempdesc::kAlarmUpper, 450.98765f);
  host.desc->optionFlags = tempdesc::kWriteTableL | tempdesc::kAlarmInUse;
  {
    SheetRun run([&](TPropertySheet* s) { return new TDevTempDlg(host, s, true); });
    HWND page = run.Page(0);
    ASSERT_TRUE(testing_ui::control(page, 208));
    EXPECT_TRUE(SendMessageA(testing_ui::control(page, 201), BM_GETCHECK, 0, 0));  // analog form
    // Stored in float kelvin, 0 degC comes back a hair below zero: still 0.00.
    EXPECT_EQ(Lines(page),
              (std::vector<std::string>{"  0.00\t  0.00", " 26.97\t  0.12", " 77.31\t -0.99"}));
    HWND tabs = testing_ui::control(page, 146);
    // TabCtrl_SetCurSel moves the selection without sending TCN_SELCHANGE, so the notification
    // that makes the page switch to the alarm tab is sent by hand. `change` may live on the stack
    // because SendMessage returns only after it was handled.
    TabCtrl_SetCurSel(tabs, 1);
    NMHDR change{tabs, 146, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(page, WM_NOTIFY, 146, reinterpret_cast<LPARAM>(&change));
    ASSERT_TRUE(testing_ui::control(page, 406));
    EXPECT_TRUE(Enabled(page, 406));
    EXPECT_GT(run.Ok(), 0);
  }
  tempdesc::WriteTable after = tempdesc::ReadWriteTable(host.desc.get(), 'L');
  ASSERT_EQ(after.count, 3);
  EXPECT_FLOAT_EQ(after.temps[0], 273.15f);
  // The table was rewritten from its lines: 26.97 + 273.15 gives 300.12 instead of the earlier
  // 300.123. The alarm limits, whose text nobody changed, keep every digit.
  EXPECT_FLOAT_EQ(after.temps[1], 300.12f);
  EXPECT_FLOAT_EQ(after.offsets[1], 0.12f);
  EXPECT_FLOAT_EQ(after.temps[2], 350.46f);
  EXPECT_FLOAT_EQ(after.offsets[2], -0.99f);
  EXPECT_EQ(tempdesc::Get<float>(host.desc.get(), tempdesc::kAlarmLower), 250.12345f);
  EXPECT_EQ(tempdesc::Get<float>(host.desc.get(), tempdesc::kAlarmUpper), 450.98765f);
}

TEST_F(PagesTest, AlarmPageRefusesTextThatIsNoNumber) {
  testing_ui::MessageBoxWatcher boxes;
  {
    SheetRun run([&](TPropertySheet* s) { return new TDevTempDlg(host, s, false); });
    HWND page = run.Page(0);
    HWND tabs = testing_ui::control(page, 146);
    ASSERT_TRUE(tabs);
    TabCtrl_SetCurSel(tabs, 1);
    NMHDR change{tabs, 146, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(page, WM_NOTIFY, 146, reinterpret_cast<LPARAM>(&change));
    ASSERT_TRUE(testing_ui::control(page, 406));
    EXPECT_FALSE(Enabled(page, 406));  // alarm not in use
    Click(page, 401, true);
    EXPECT_TRUE(Enabled(page, 406));
    testing_ui::setControlText(page, 406, "cold");
    // The refusal leaves the sheet and its page alive, so the same run goes on with valid numbers.
    EXPECT_EQ(run.Ok(800), -2);
    EXPECT_TRUE(BoxSeen(boxes, "Please enter a number!", "Oven 1"));
    testing_ui::setControlText(page, 406, "-20");
    testing_ui::setControlText(page, 403, "150");
    EXPECT_GT(run.Ok(), 0);
  }
  // Field 406 is the lower limit and 403 the upper: -20 becomes 253.15 K and 150 becomes 423.15 K.
  EXPECT_NEAR(tempdesc::Get<float>(host.desc.get(), tempdesc::kAlarmLower), 253.15f, 1e-3f);
  EXPECT_NEAR(tempdesc::Get<float>(host.desc.get(), tempdesc::kAlarmUpper), 423.15f, 1e-3f);
  EXPECT_TRUE(host.desc->optionFlags & tempdesc::kAlarmInUse);
}

// Each name ends with a zero byte and an empty name closes the list, so "A", "B" take five bytes.
// The lengths are given explicitly because a string built from the bare literal would stop at the
// first zero.
TEST(MasterListTest, AListMustEndWithItsEmptyName) {
  const struct {
    std::string bytes;
    bool accepted;
    size_t names;
  } cases[] = {
      {std::string("A\0B\0\0", 5), true, 2},
      {std::string("\0\0", 2), true, 0},
      {std::string("A\0B", 3), false, 0},    // cut: no terminator inside the buffer
      {std::string("A\0B\0", 4), false, 0},  // no empty name
  };
  for (const auto& c : cases) {
    // The old entry must be gone after a rejected list as well, where zero names are expected.
    std::vector<std::string> names{"stale"};
    // std::string keeps a further zero just behind its data, so a parser that read one byte past
    // the given size would wrongly accept the four-byte case.
    EXPECT_EQ(ParseMasterList(c.bytes.data(), c.bytes.size(), &names), c.accepted);
    EXPECT_EQ(names.size(), c.names);
  }
}
