// The rheometer's property pages as a user meets them: a real property sheet
// on its own thread, driven through its windows; the descriptor read back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DataPage.h"
#include "ExtendedPage.h"
#include "GeneralPage.h"
#include "OffsetPage.h"
#include "testing/MessageBoxWatcher.h"
#include "testing/UiDriver.h"
#include "testing/devices/DescriptorBuilder.h"
#include <units/Units.h>

using testing_devices::DescriptorBuilder;
using testing_devices::TestDescriptor;

namespace {

const char* const kCaption = "Properties of 'Rheo 1'";

// Stands in for the device: the pages edit a real descriptor in memory, and the tests change the
// public members between two sheets to present another device state.
class FakeHost : public PageHost {
 public:
  // The builder counts ports from 1 and the descriptor from 0: comPort(3) is listed as "COM3 " and
  // read back as port 2.
  std::unique_ptr<TestDescriptor> desc =
      DescriptorBuilder().name("Rheo 1").comPort(3).baud(9600).build();
  int16_t refs = 1;
  std::string driver = "Mv61";
  int lineFills = 0;
  // Holds the device's own name as well, so that the General page has an entry to leave out: three
  // names here, two in its combo box.
  std::vector<std::string> masters = {"Master A", "Rheo 1", "Master B"};

  DeviceDescriptor* Descriptor() override { return desc.get(); }
  int16_t RefCount() const override { return refs; }
  const char* FullName() const override { return "Strakon Mv60 1Ncm"; }
  const char* DriverName() const override { return driver.c_str(); }
  std::vector<std::string> PortList() override {
    std::vector<std::string> ports;
    // The trailing space belongs to the entry; the tests compare the combo box text with "COM3 ",
    // space included.
    for (int i = 1; i <= 16; ++i) ports.push_back("COM" + std::to_string(i) + " ");
    ports.push_back("REMOTE");
    return ports;
  }
  std::vector<std::string> BaudList() override { return {"4800", "9600", "19200"}; }
  void FillLineParams(DeviceDescriptor* d) override {
    // Counted so that a test can tell whether OK took the serial path, which asks for the line
    // parameters, or the remote one, which does not.
    ++lineFills;
    d->byteSize = 8;
    d->stopBits = 1;
    d->parity = 'N';
    d->flow = 0x10;
  }
  bool MasterDevices(std::vector<std::string>* names) override {
    *names = masters;
    return true;
  }
};

// Runs a sheet with the pages `make` adds, on a thread of its own, until the test ends it.
class SheetRun {
 public:
  // `make` runs on the sheet's thread and in these tests captures the fixture's host by reference,
  // so the host has to outlive the run.
  SheetRun(
      std::function<void(TPropertySheet*, std::vector<std::unique_ptr<TPropertyPage>>&)> make) {
    // The sheet and its pages are built and run on the new thread, since Execute does not return
    // before the sheet closes and the test has to drive it meanwhile. The pages are declared after
    // the sheet and are therefore destroyed before it.
    m_result = std::async(std::launch::async, [make] {
      TPropertySheet sheet(nullptr, kCaption, 0, false, PSH_DEFAULT | PSH_NOAPPLYNOW);
      std::vector<std::unique_ptr<TPropertyPage>> pages;
      make(&sheet, pages);
      return sheet.Execute();
    });
    sheet = testing_ui::findWindow(kCaption);
  }
  // Cancels a sheet that a test left open. The message is posted, so this thread does not wait
  // inside the sheet's handler. A future from std::async also blocks in its own destructor until
  // the thread has returned, which keeps the pages from outliving the host they refer to.
  ~SheetRun() {
    if (sheet && IsWindow(sheet)) PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    if (m_result.valid()) m_result.wait_for(std::chrono::seconds(5));
  }
  // Selects the page before asking for its window, because a property sheet creates a page's
  // window when the page is first shown.
  HWND Page(int index) {
    SendMessageA(sheet, PSM_SETCURSEL, index, 0);
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  // Presses OK; the result of the sheet, or -2 when it is still open.
  int Ok(DWORD waitMs = 3000) {
    Sleep(300);  // windows that close at once can upset the X server under Wine
    testing_ui::pressButton(sheet, IDOK);
    // On a timeout the future stays valid and Ok can be called again, as the offset test does
    // after a refused OK. Once get() has run the future is empty, and the destructor skips its
    // wait.
    if (m_result.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready)
      return -2;
    return m_result.get();
  }
  HWND sheet = nullptr;

 private:
  std::future<int> m_result;
};

// BM_SETCHECK changes the box without telling its parent, so the click notification is sent by
// hand; without it the page's EvCommand would not react to the new state.
void Click(HWND page, int id, bool check) {
  SendMessageA(testing_ui::control(page, id), BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(testing_ui::control(page, id)));
}

// As with Click, CB_SETCURSEL sends no notification of its own. An entry that is not in the list
// gives CB_ERR, which clears the selection instead of choosing something.
void Choose(HWND page, int id, const char* entry) {
  HWND combo = testing_ui::control(page, id);
  LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(entry));
  SendMessageA(combo, CB_SETCURSEL, i, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Waits until a message box with `text` was answered.
bool BoxSeen(const testing_ui::MessageBoxWatcher& boxes, const std::string& text,
             const std::string& caption) {
  // Polls because the box belongs to the sheet's thread and may be answered later than the call
  // that raised it. The unsigned difference of tick counts stays right when the counter wraps.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(20))
    for (const auto& box : boxes.seen())
      if (box.text == text && box.caption == caption) return true;
  return false;
}

bool Visible(HWND page, int id) { return IsWindowVisible(testing_ui::control(page, id)) != 0; }
bool Enabled(HWND page, int id) { return IsWindowEnabled(testing_ui::control(page, id)) != 0; }

template <class T>
T Field(const DeviceDescriptor& d, size_t offset32) {
  return DescriptorValue<T>(&d, offset32);
}

class PagesTest : public ::testing::Test {
 protected:
  // The current units are shared beyond a single test: two tests switch quantity 4 to degrees F,
  // so each test starts by setting both again.
  void SetUp() override {
    UnitSetCurrentUnit(4, 1);   // degrees C
    UnitSetCurrentUnit(14, 1);  // mNm
  }
  FakeHost host;
};

}  // namespace

TEST_F(PagesTest, GeneralPageSelectsTheInterfaceAndStoresTheChosenOne) {
  {
    // The block matters: it ends the sheet's thread before the descriptor is checked and, further
    // down, replaced by a new one.
    SheetRun run([&](TPropertySheet* s, auto& pages) {
      pages.push_back(std::make_unique<TDevGeneralDlg>(host, s));
    });
    ASSERT_TRUE(run.sheet);
    HWND page = run.Page(0);
    EXPECT_EQ(testing_ui::controlText(page, 102), "Strakon Mv60 1Ncm");
    EXPECT_EQ(testing_ui::controlText(page, 202), "COM3 ");
    EXPECT_EQ(testing_ui::controlText(page, 204), "9600");
    EXPECT_TRUE(Visible(page, 204));
    EXPECT_FALSE(Visible(page, 206));
    EXPECT_EQ(SendMessageA(testing_ui::control(page, 206), CB_GETCOUNT, 0, 0),
              2);  // not its own name

    Choose(page, 202, "REMOTE");
    EXPECT_TRUE(Visible(page, 206));
    EXPECT_FALSE(Visible(page, 204));
    EXPECT_FALSE(Visible(page, 103));
    testing_ui::setControlText(page, 206, "Master B");
    EXPECT_GT(run.Ok(), 0);
  }
  EXPECT_EQ(host.desc->remote, 1);
  EXPECT_STREQ(host.desc->masterName.data(), "Master B");
  // Going remote leaves the serial settings as they were, so that switching back finds COM3 and
  // 9600 again.
  EXPECT_EQ(host.desc->port, 2);
  EXPECT_EQ(host.desc->baud, 9600u);
  EXPECT_EQ(host.lineFills, 0);

  // Back to a serial port whose baud rate the list lacks: the first entry.
  host.desc = DescriptorBuilder().name("Rheo 1").comPort(12).baud(1200).build();
  {
    SheetRun run([&](TPropertySheet* s, auto& pages) {
      pages.push_back(std::make_unique<TDevGeneralDlg>(host, s));
    });
    HWND page = run.Page(0);
    EXPECT_EQ(testing_ui::controlText(page, 202), "COM12 ");
    // 1200 is not among 4800, 9600 and 19200, so the first entry is selected, and OK stores what
    // is selected, not the old rate.
    EXPECT_EQ(testing_ui::controlText(page, 204), "4800");
    EXPECT_GT(run.Ok(), 0);
  }
  EXPECT_EQ(host.desc->port, 11);
  EXPECT_EQ(host.desc->baud, 4800u);
  // Still 0 after the remote run, so this one call comes from the serial OK; the flow value below
  // is the one FillLineParams wrote.
  EXPECT_EQ(host.lineFills, 1);
  EXPECT_EQ(host.desc->flow, 0x10);

  // A device shared by two host clients keeps its interface.
  host.refs = 2;
  SheetRun run([&](TPropertySheet* s, auto& pages) {
    pages.push_back(std::make_unique<TDevGeneralDlg>(host, s));
  });
  HWND page = run.Page(0);
  for (int id : {202, 204, 206, 103}) EXPECT_FALSE(Enabled(page, id)) << id;
}

TEST_F(PagesTest, ExtendedPageWritesBackOnlyWhatTheUserChanged) {
  // Both have more digits than the edits show, so a value parsed back from its display would
  // differ: 1.235 would give 1.235e-6 instead of 1.23456789e-6.
  const float expansion = 1.23456789e-6f, torque = 1.23456789e-4f;
  SetDescriptorValue(host.desc.get(), descfield::kExpansion, expansion);
  SetDescriptorValue(host.desc.get(), descfield::kTorqueOffset, torque);
  host.desc->optionFlags = 0x400000 | 0x08000000;
  {
    SheetRun run([&](TPropertySheet* s, auto& pages) {
      pages.push_back(std::make_unique<TDevExtDlg>(host, s));
    });
    HWND page = run.Page(0);
    EXPECT_EQ(testing_ui::controlText(page, 113), "1.235");
    EXPECT_EQ(testing_ui::controlText(page, 114),
              "\xB5m/\xB0"
              "C");
    // The descriptor holds the base unit: 1.23456789e-4 times 1000 is 0.123456789 mNm, shown with
    // three decimals.
    EXPECT_EQ(testing_ui::controlText(page, 116), "0.123");  // mNm
    EXPECT_EQ(testing_ui::controlText(page, 117), "mNm");
    EXPECT_EQ(SendMessageA(testing_ui::control(page, 122), BM_GETCHECK, 0, 0), BST_CHECKED);
    Click(page, 121, true);
    EXPECT_GT(run.Ok(), 0);
  }
  // Unchanged numbers keep every digit; the options follow the boxes.
  EXPECT_EQ(Field<float>(*host.desc, descfield::kExpansion), expansion);
  EXPECT_EQ(Field<float>(*host.desc, descfield::kTorqueOffset), torque);
  // The two bits set at the start survive, and 0x10000 and 0x80000 are new after box 121 was
  // ticked.
  EXPECT_EQ(host.desc->optionFlags, 0x400000u | 0x08000000u | 0x10000u | 0x80000u);

  {
    SheetRun run([&](TPropertySheet* s, auto& pages) {
      pages.push_back(std::make_unique<TDevExtDlg>(host, s));
    });
    HWND page = run.Page(0);
    testing_ui::setControlText(page, 113, "2.5");
    testing_ui::setControlText(page, 116, "0.5");
    Click(page, 141, false);
    EXPECT_GT(run.Ok(), 0);
  }
  // Changed edits are converted back to the stored units: 2.5 micrometres per degree C is 2.5e-6
  // m/K, and 0.5 mNm is 0.5e-3.
  EXPECT_FLOAT_EQ(Field<float>(*host.desc, descfield::kExpansion), 2.5e-6f);
  EXPECT_FLOAT_EQ(Field<float>(*host.desc, descfield::kTorqueOffset), 0.5e-3f);
  EXPECT_EQ(host.desc->optionFlags & 0x08000000u, 0u);

  // The other builds hide the torque offset correction and keep it as stored.
  host.driver = "Mv65";
  // Puts back the value with many digits, so that a hidden edit written back from rounded text
  // would show up in the check below.
  SetDescriptorValue(host.desc.get(), descfield::kTorqueOffset, torque);
  UnitSetCurrentUnit(4, 2);  // degrees F: the coefficient per degree F
  {
    SheetRun run([&](TPropertySheet* s, auto& pages) {
      pages.push_back(std::make_unique<TDevExtDlg>(host, s));
    });
    HWND page = run.Page(0);
    EXPECT_FALSE(Visible(page, 116));
    // A degree F is the smaller step, so the coefficient is divided by 1.8: 2.5 / 1.8 = 1.3889.
    EXPECT_EQ(testing_ui::controlText(page, 113), "1.389");
    EXPECT_GT(run.Ok(), 0);
  }
  EXPECT_EQ(Field<float>(*host.desc, descfield::kTorqueOffset), torque);
  // The edit was not touched, so the stored number stays; 1.389 times 1.8 would have given
  // 2.5002e-6, outside the float comparison's tolerance.
  EXPECT_FLOAT_EQ(Field<float>(*host.desc, descfield::kExpansion), 2.5e-6f);
}

TEST_F(PagesTest, AdditionalDataPage) {
  SetDescriptorValue(host.desc.get(), descfield::kForceOffset, 1.2345678f);
  SetDescriptorValue(host.desc.get(), descfield::kForceFactor, 2.0f);
  // The type is spelled out because a plain 42 would be deduced as int: four bytes written at 564
  // would run into the external offset, which starts at 566.
  SetDescriptorValue<uint16_t>(host.desc.get(), descfield::kExternalQuantity, 42);
  host.desc->deviceFlags = 0x2 | 0x8 | 0x40;  // normal force from outside, voltage
  {
    SheetRun run([&](TPropertySheet* s, auto& pages) {
      pages.push_back(std::make_unique<TDevDataDlg>(host, s));
    });
    HWND page = run.Page(0);
    EXPECT_EQ(testing_ui::controlText(page, 105), "1.235");
    EXPECT_EQ(testing_ui::controlText(page, 104), "External");
    EXPECT_EQ(testing_ui::controlText(page, 112), UnitGetQuantityName(42));
    // The quantity is already selected while its combo box is hidden; ticking box 111 below brings
    // it into view.
    EXPECT_FALSE(Visible(page, 112));
    // Taking the external input for external data forces the force inside.
    Click(page, 111, true);
    EXPECT_EQ(testing_ui::controlText(page, 104), "Internal");
    EXPECT_FALSE(Enabled(page, 104));
    EXPECT_TRUE(Visible(page, 112));
    Choose(page, 112, UnitGetQuantityName(57));
    // Choosing another quantity has to refresh the label in front of the factor, which names the
    // unit of the quantity now selected.
    EXPECT_EQ(testing_ui::controlText(page, 114), std::string("1") + UnitGetUnitText(57) + " =");
    testing_ui::setControlText(page, 113, "3.5");
    EXPECT_GT(run.Ok(), 0);
  }
  // Of the starting flags 0x2 stays, 0x8 and 0x40 are gone and 0x200 is new, after the external
  // input was taken for external data.
  EXPECT_EQ(host.desc->deviceFlags, 0x2u | 0x200u);
  EXPECT_EQ(Field<uint8_t>(*host.desc, descfield::kExternalOn), 1);
  EXPECT_EQ(Field<uint16_t>(*host.desc, descfield::kExternalQuantity), 57);
  EXPECT_EQ(Field<float>(*host.desc, descfield::kForceOffset), 1.2345678f);
  EXPECT_FLOAT_EQ(Field<float>(*host.desc, descfield::kExternalFactor), 3.5f);
}

TEST_F(PagesTest, OffsetPageKeepsTwoToTwentySortedLines) {
  // Created before the sheet so that it sees each box the page raises and answers it; an open box
  // would hold up the sheet's thread.
  testing_ui::MessageBoxWatcher boxes;
  // Switches the table on from the start, since the minimum of two lines is demanded while it is
  // on.
  host.desc->optionFlags = kOptionLowerOffsetTable;
  {
    SheetRun run([&](TPropertySheet* s, auto& pages) {
      pages.push_back(std::make_unique<TOffsetDlg>(host, s));
    });
    HWND page = run.Page(0);
    EXPECT_EQ(testing_ui::controlText(page, 204),
              "\xB0"
              "C");
    // Types a temperature and an offset, then presses button 209. SendMessage returns after the
    // page has handled the click, so the list can be checked right away.
    auto add = [&](const char* t, const char* o) {
      testing_ui::setControlText(page, 203, t);
      testing_ui::setControlText(page, 206, o);
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(209, BN_CLICKED), 0);
    };
    add("25", "0.5");
    EXPECT_EQ(run.Ok(1000), -2);  // one line is refused while the table is on
    EXPECT_TRUE(BoxSeen(boxes, "At least two entries required!", "Offset Table Editor"));
    add("30", "1");
    add("20", "-0.25");
    add("25", "0.75");  // replaces the 25 degree line in place
    HWND list = testing_ui::control(page, 208);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    char line[64];
    // The lines were added as 25, 30, 20 and then 25 again; sorted they are 20, 25, 30, so index 1
    // is the replaced line. The list may write into this buffer because both threads share one
    // process.
    SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(line));
    EXPECT_STREQ(line, " 25.00\t  0.75");
    // Three lines are there already, and 40 to 56 degrees add 17 more, which makes exactly the 20
    // allowed.
    for (int i = 0; i < 17; ++i) add(std::to_string(40 + i).c_str(), "0");
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 20);
    add("99", "1");  // a 21st line is refused and said so, not dropped silently
    EXPECT_TRUE(BoxSeen(boxes, "No more than 20 entries allowed!", "Offset Table Editor"));
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 20);
    EXPECT_GT(run.Ok(), 0);
  }
  ASSERT_EQ(host.desc->lowerCount, 20);
  // Temperatures are stored in kelvin and in sorted order: 20 degrees C, though added third, comes
  // first as 293.15.
  EXPECT_FLOAT_EQ(host.desc->lowerTemps[0], 293.15f);
  EXPECT_FLOAT_EQ(host.desc->lowerOffsets[0], -0.25f);
  EXPECT_FLOAT_EQ(host.desc->lowerOffsets[1], 0.75f);
  EXPECT_FLOAT_EQ(host.desc->lowerTemps[19], 56.0f + 273.15f);
  EXPECT_TRUE(host.desc->optionFlags & kOptionLowerOffsetTable);
}

// Apply stores what the list shows: typed numbers are listed with two
// decimals, a typed 0 as 0.00, and the table keeps the listed numbers.
TEST_F(PagesTest, OffsetPageStoresWhatItLists) {
  {
    SheetRun run([&](TPropertySheet* s, auto& pages) {
      pages.push_back(std::make_unique<TOffsetDlg>(host, s));
    });
    HWND page = run.Page(0);
    // Here the option bit is not set beforehand; ticking box 201 is what puts it into the
    // descriptor on OK.
    Click(page, 201, true);
    // The higher temperature goes in first, so the list has to sort, and the pair of zeros checks
    // that 0 is taken as a number and not as an empty edit.
    for (const auto& typed : {std::pair{"60.004", "0.333"}, std::pair{"0", "0"}}) {
      testing_ui::setControlText(page, 203, typed.first);
      testing_ui::setControlText(page, 206, typed.second);
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(209, BN_CLICKED), 0);
    }
    HWND list = testing_ui::control(page, 208);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    char line[64];
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_STREQ(line, "  0.00\t  0.00");
    SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(line));
    EXPECT_STREQ(line, " 60.00\t  0.33");
    EXPECT_GT(run.Ok(), 0);
  }
  ASSERT_EQ(host.desc->lowerCount, 2);
  EXPECT_FLOAT_EQ(host.desc->lowerTemps[0], 273.15f);
  EXPECT_EQ(host.desc->lowerOffsets[0], 0.0f);
  // 60.004 was listed as 60.00, so 333.15 is stored and not 333.154; likewise the offset 0.333
  // becomes 0.33.
  EXPECT_FLOAT_EQ(host.desc->lowerTemps[1], 333.15f);
  EXPECT_EQ(host.desc->lowerOffsets[1], 0.33f);
  EXPECT_TRUE(host.desc->optionFlags & kOptionLowerOffsetTable);
}

// A stored table is listed in the user's unit and stored again as listed;
// the correction at maximum torque, not touched, stays exact.
TEST_F(PagesTest, OffsetPageStoresTheTableAsListedAndKeepsTheCorrection) {
  // The descriptor keeps a pointer to this array, so it is declared ahead of both sheet runs and
  // outlives them. Element 2 is the correction that edit 102 shows.
  float block[4] = {0, 0, 0.123456f, 0};
  host.desc->hostBlock = block;
  host.desc->optionFlags = kOptionLowerOffsetTable | kOptionTorqueTempCorrection;
  host.desc->lowerCount = 2;
  // More digits than the list shows. 300.123456 K is 26.973456 degrees C and 80.552 degrees F,
  // listed as 80.55; 350.987654 K becomes 172.11 in the same way.
  host.desc->lowerTemps[0] = 300.123456f;
  host.desc->lowerOffsets[0] = 1.0f;
  host.desc->lowerTemps[1] = 350.987654f;
  host.desc->lowerOffsets[1] = 0.0123456f;
  UnitSetCurrentUnit(4, 2);  // degrees F
  {
    SheetRun run([&](TPropertySheet* s, auto& pages) {
      pages.push_back(std::make_unique<TOffsetDlg>(host, s));
    });
    HWND page = run.Page(0);
    HWND list = testing_ui::control(page, 208);
    char line[64];
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_STREQ(line, " 80.55\t  1.80");  // 1 K as a difference is 1.8 degrees F
    SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(line));
    EXPECT_STREQ(line, "172.11\t  0.02");
    // The correction is converted as a difference, without the 32 degrees: 0.123456 times 1.8 is
    // 0.2222.
    EXPECT_EQ(testing_ui::controlText(page, 102), "0.22");
    EXPECT_TRUE(Visible(page, 102));
    Click(page, 201, false);  // the table is switched off, its lines stay
    EXPECT_GT(run.Ok(), 0);
  }
  EXPECT_EQ(host.desc->lowerCount, 2);
  // 80.55 degrees F is 300.1222 K, about 0.0012 away from the value set above, so the tolerance of
  // 1e-4 tells the listed number from the original one.
  EXPECT_NEAR(host.desc->lowerTemps[0], (80.55 - 32) / 1.8 + 273.15, 1e-4);
  EXPECT_NEAR(host.desc->lowerOffsets[0], 1.0, 1e-6);
  EXPECT_NEAR(host.desc->lowerTemps[1], (172.11 - 32) / 1.8 + 273.15, 1e-4);
  // 0.0123456 K was listed as 0.02 degrees F, which goes back as 0.0111 K: small offsets change
  // visibly when the table is stored as listed.
  EXPECT_NEAR(host.desc->lowerOffsets[1], 0.02 / 1.8, 1e-6);
  EXPECT_EQ(block[2], 0.123456f);
  // Unticking box 201 clears the table's bit alone; the count and the lines checked above remain,
  // and so does the correction's bit.
  EXPECT_EQ(host.desc->optionFlags, kOptionTorqueTempCorrection);

  host.refs = 2;
  SheetRun run([&](TPropertySheet* s, auto& pages) {
    pages.push_back(std::make_unique<TOffsetDlg>(host, s));
  });
  HWND page = run.Page(0);
  // With two host clients the buttons that edit the table are disabled, 209 being the one that
  // adds a line.
  EXPECT_FALSE(Enabled(page, 209));
  EXPECT_FALSE(Enabled(page, 210));
}

TEST_F(PagesTest, TheFourPagesOpenTogether) {
  SheetRun run([&](TPropertySheet* s, auto& pages) {
    pages.push_back(std::make_unique<TDevGeneralDlg>(host, s));
    pages.push_back(std::make_unique<TDevExtDlg>(host, s));
    pages.push_back(std::make_unique<TDevDataDlg>(host, s));
    pages.push_back(std::make_unique<TOffsetDlg>(host, s));
  });
  ASSERT_TRUE(run.sheet);
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(run.sheet, PSM_GETTABCONTROL, 0, 0));
  // Stops here on a wrong count, since the loop below reads four tabs by index.
  ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 4);
  const char* titles[] = {"General", "Extended", "Additional data", "Offset"};
  for (int i = 0; i < 4; ++i) {
    char text[64] = {};
    TCITEMA item{};
    // The tab control copies the title into the buffer given here, so both the pointer and its
    // size must be set before each request.
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, titles[i]);
  }
  // OK has to succeed although the test selected none of the pages itself, so the pages must cope
  // with being closed unvisited.
  EXPECT_GT(run.Ok(), 0);
}
