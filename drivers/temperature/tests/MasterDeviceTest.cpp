// Analog and Calvex reaching their device through the test host's master
// device: set points with the write correction, readings with the read
// correction, the oven's '~' commands relayed to the simulated controller,
// and write offsets typed into the property sheet reaching both devices.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TemperatureHost.h"
#include "sim/OvenSimulator.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/MasterDevice.h"
#include "testing/UiDriver.h"
#include "testing/UserInput.h"
#include "testing/devices/RecordingRemoteTable.h"
#include <units/Units.h>

using temptest::Field;
using temptest::SetField;
using temptest::TemperatureDriver;
using testing_devices::DescriptorBuilder;

namespace {

constexpr uint32_t kWriteTableL = 0x00020000, kAlarmInUse = 0x00100000, kReadTableL = 0x02000000;

const TemperatureDriver& Analog() {
  static TemperatureDriver driver("Analog.dll");
  return driver;
}
const TemperatureDriver& Oven() {
  static TemperatureDriver driver("Calvex.dll");
  return driver;
}

// Polls until the driver has read once more (its poll runs every 500 ms at most).
void PollUntil(const TemperatureDriver& lib, DevHandle device, float expected) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 3000; Sleep(20)) {
    lib.Supervisor(device);
    float t = 0;
    lib.GetTemp(device, &t, 0);
    if (std::fabs(t - expected) < 1e-3f) return;
  }
}

class MasterDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Analog().module && Oven().module);
    master = std::make_unique<testing_devices::MasterDevice>(host, "Rheo 1", 7);
    ASSERT_TRUE(Analog().SetRemoteFunctions(&host.table()));
    ASSERT_TRUE(Oven().SetRemoteFunctions(&host.table()));
  }
  void TearDown() override {
    if (device) lib->Close(device);
  }
  DevHandle OpenThroughMaster(const TemperatureDriver& driver) {
    lib = &driver;
    descriptor = DescriptorBuilder().name("Oven 1").remote("Rheo 1").build();
    device = driver.OpenQuiet(descriptor.get());
    return device;
  }

  testing_devices::RecordingRemoteTable host;
  std::unique_ptr<testing_devices::MasterDevice> master;
  std::unique_ptr<testing_devices::TestDescriptor> descriptor;
  const TemperatureDriver* lib = nullptr;
  DevHandle device = nullptr;
};

}  // namespace

TEST_F(MasterDeviceTest, BothDriversAreTemperatureDevicesUnderTheirSectionNames) {
  EXPECT_EQ(Analog().GetClass(), 2);
  EXPECT_EQ(Oven().GetClass(), 2);
  EXPECT_STREQ(Analog().GetName(), "ANALOG");
  EXPECT_STREQ(Oven().GetName(), "Calvex");
  ASSERT_NE(Analog().SetDefaultTemp, nullptr);
  ASSERT_NE(Oven().SetDefaultTemp, nullptr);
}

TEST_F(MasterDeviceTest, AnalogSetsAndReadsThroughTheMaster) {
  master->SetTemperature(std::nullopt);
  ASSERT_TRUE(OpenThroughMaster(Analog()));
  ASSERT_GE(host.calls().size(), 1u);
  EXPECT_EQ(host.calls()[0].entry, 1);
  EXPECT_EQ(host.calls()[0].text, "Rheo 1");
  float t = 0;
  ASSERT_TRUE(lib->GetTemp(device, &t, 0));
  EXPECT_EQ(t, -500.0f);  // nothing polled yet

  // Not initialised: refused, nothing sent.
  EXPECT_FALSE(lib->SetTemp(device, 350.0f));
  EXPECT_TRUE(master->Commands().empty());
  ASSERT_TRUE(lib->Init(device, 0));
  EXPECT_FALSE(lib->Init(device, 0));  // a second DevInit without DevExit

  ASSERT_TRUE(lib->SetTemp(device, 373.15f));
  ASSERT_FALSE(master->Commands().empty());
  EXPECT_EQ(master->Commands().back(), "@SetTemp373.150000");
  float last = 0;
  ASSERT_TRUE(lib->GetLastSetTemp(device, &last));
  EXPECT_FLOAT_EQ(last, 373.15f);

  // A failed transaction keeps the last set temperature.
  master->FailNext(1);
  EXPECT_FALSE(lib->SetTemp(device, 380.0f));
  lib->GetLastSetTemp(device, &last);
  EXPECT_FLOAT_EQ(last, 373.15f);
  ASSERT_TRUE(lib->Exit(device));
  ASSERT_TRUE(lib->Init(device, 0));  // DevInit clears the failed-communication bit

  master->SetTemperature(299.87);
  PollUntil(*lib, device, 299.87f);
  lib->GetTemp(device, &t, 0);
  EXPECT_NEAR(t, 299.87f, 1e-3f);

  DevGetDataRecord record{};
  record.request[0] = 0x18;
  ASSERT_TRUE(lib->GetData(device, &record));
  EXPECT_EQ(record.answer[0], 0x18u);
  EXPECT_NEAR(record.temperature0, 299.87f, 1e-3f);

  master->SetTemperature(std::nullopt);  // "-500.0": the master has none
  PollUntil(*lib, device, -500.0f);
  lib->GetTemp(device, &t, 0);
  EXPECT_EQ(t, -500.0f);

  float low = 0, high = 0;
  ASSERT_TRUE(lib->GetLimit(device, 15, &low, &high));
  EXPECT_FLOAT_EQ(low, 123.15f);
  EXPECT_FLOAT_EQ(high, 623.15f);
  EXPECT_EQ(lib->GetFlags(device, 9), 0x400000u);

  // The set point survives a close in the descriptor.
  lib->Close(device);
  device = nullptr;
  EXPECT_FLOAT_EQ(Field<float>(*descriptor, 537), 373.15f);
}

TEST_F(MasterDeviceTest, WriteOffsetTableCorrectsTheSetPoint) {
  ASSERT_TRUE(OpenThroughMaster(Analog()));
  ASSERT_TRUE(lib->Init(device, 0));
  const struct {
    const char* what;
    std::vector<float> temps, offsets;
    int storedCount;
    bool inUse;
    float set, sent;
  } cases[] = {
      {"single entry below", {300}, {2}, 1, true, 250, 252},
      {"single entry above", {300}, {2}, 1, true, 400, 402},
      {"inside", {300, 400}, {1, 3}, 2, true, 350, 352},
      {"below the table", {300, 400}, {1, 3}, 2, true, 280, 281},
      {"above the table", {300, 400}, {1, 3}, 2, true, 450, 453},
      {"on the last entry", {300, 400}, {1, 3}, 2, true, 400, 403},
      {"equal temperatures", {300, 300}, {1, 5}, 2, true, 300, 301},
      {"table not in use", {300, 400}, {1, 3}, 2, false, 350, 350},
      {"no entries", {}, {}, 0, true, 350, 350},
      // A count beyond the 20 entries the record holds reads the 20 only.
      {"count of 25", std::vector<float>(20, 300), std::vector<float>(20, 1), 25, true, 350, 351},
  };
  for (const auto& c : cases) {
    temptest::SetWriteTable(*descriptor, 'L', c.temps.data(), c.offsets.data(),
                            static_cast<int>(c.temps.size()), c.storedCount);
    descriptor->optionFlags = c.inUse ? kWriteTableL : 0;
    ASSERT_TRUE(lib->SetTemp(device, c.set)) << c.what;
    ASSERT_TRUE(master->SetPoint()) << c.what;
    EXPECT_NEAR(*master->SetPoint(), c.sent, 1e-4) << c.what;
    float last = 0;
    lib->GetLastSetTemp(device, &last);
    EXPECT_FLOAT_EQ(last, c.set) << c.what;  // the uncorrected value
  }
}

TEST_F(MasterDeviceTest, ReadOffsetTableCorrectsTheReading) {
  ASSERT_TRUE(OpenThroughMaster(Analog()));
  master->SetTemperature(300.0);
  PollUntil(*lib, device, 300.0f);
  const struct {
    const char* what;
    std::vector<float> temps, offsets;
    float expected;
  } cases[] = {
      {"single entry at the reading", {300}, {0.5f}, 300.5f},
      {"single entry 10 K away", {310}, {0.5f}, 300.0f},
      {"between two entries", {290, 310}, {1, 3}, 302.0f},
      {"outside the table", {310, 320}, {1, 3}, 300.0f},
  };
  for (const auto& c : cases) {
    for (size_t i = 0; i < c.temps.size(); ++i) {
      descriptor->lowerTemps[i] = c.temps[i];
      descriptor->lowerOffsets[i] = c.offsets[i];
    }
    descriptor->lowerCount = static_cast<int32_t>(c.temps.size());
    descriptor->optionFlags = kReadTableL;
    float t = 0;
    ASSERT_TRUE(lib->GetTemp(device, &t, 0));
    EXPECT_NEAR(t, c.expected, 1e-3f) << c.what;
  }
}

TEST_F(MasterDeviceTest, ValuesOfTheTemperatureLayer) {
  descriptor = DescriptorBuilder().name("Oven 1").remote("Rheo 1").build();
  SetField<float>(*descriptor, 537, 310.5f);
  SetField<uint32_t>(*descriptor, 541, 0xA5A5A5A5u);
  SetField<float>(*descriptor, 545, 280.0f);
  SetField<float>(*descriptor, 549, 350.0f);
  descriptor->optionFlags = kAlarmInUse | 0x00010000;
  lib = &Analog();
  device = lib->OpenQuiet(descriptor.get());
  ASSERT_TRUE(device);
  float last = 0;
  lib->GetLastSetTemp(device, &last);
  EXPECT_FLOAT_EQ(last, 310.5f);
  EXPECT_FALSE(lib->SetDefaultTemp(device, 300.0f));

  uint8_t record[9] = {};
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetTemp(device, 320.0f));
  ASSERT_TRUE(lib->GetValue(device, 7, record, 9));
  float value;
  uint32_t after;
  memcpy(&value, record + 1, 4);
  memcpy(&after, record + 5, 4);
  EXPECT_EQ(record[0], 1);
  EXPECT_FLOAT_EQ(value, 320.0f);  // the set point in use, not the one of the last session
  EXPECT_EQ(after, 0xA5A5A5A5u);

  ASSERT_TRUE(lib->GetValue(device, 8, record, 9));
  EXPECT_EQ(record[0], 1);
  memcpy(&value, record + 1, 4);
  EXPECT_FLOAT_EQ(value, 280.0f);
  float low = 0, high = 0;
  ASSERT_TRUE(lib->GetLimit(device, 12, &low, &high));
  EXPECT_FLOAT_EQ(high, 350.0f);
  EXPECT_FALSE(lib->GetLimit(device, 3, &low, &high));

  uint8_t regulation = 7;
  EXPECT_FALSE(lib->GetValue(device, 39, record, 4));
  EXPECT_FALSE(lib->GetValue(device, 7, nullptr, 9));
  ASSERT_TRUE(lib->GetValue(device, 39, &regulation, 1));
  EXPECT_EQ(regulation, 0);  // the analog device has no regulation command
}

// Two host threads set two set points at the same instant, round after
// round: once both calls are back, the set point the driver records is the
// one the master holds, whichever call reached it last.
TEST_F(MasterDeviceTest, AnalogRecordsTheSetPointTheMasterHoldsAfterTwoSetCallsAtOnce) {
  ASSERT_TRUE(OpenThroughMaster(Analog()));
  ASSERT_TRUE(lib->Init(device, 0));
  constexpr int kRounds = 500;
  int wrong = 0;
  std::ostringstream firstWrong;
  for (int round = 0; round < kRounds; ++round) {
    const float setPoints[2] = {297.15f + static_cast<float>(round % 7),
                                311.15f + static_cast<float>(round % 5)};
    EXPECT_TRUE(temptest::SetTempAtOnce(*lib, device, setPoints));
    float last = 0;
    ASSERT_TRUE(lib->GetLastSetTemp(device, &last));
    const double held = master->SetPoint().value_or(0.0);
    if (std::fabs(last - held) > 0.01 && wrong++ == 0)
      firstWrong << "round " << round << ": the master holds " << held << " K, the driver says "
                 << last << " K";
  }
  EXPECT_EQ(wrong, 0) << "rounds with a wrong record, of " << kRounds
                      << "; first: " << firstWrong.str();
}

TEST_F(MasterDeviceTest, AnUnconfiguredAnalogDescriptorOpensLocallyAndIsMarkedRemote) {
  descriptor = DescriptorBuilder().name("Analog 1").build();
  descriptor->port = -1;
  lib = &Analog();
  device = lib->OpenQuiet(descriptor.get());
  ASSERT_TRUE(device);
  EXPECT_EQ(host.count(1), 0u);  // no channel asked for
  EXPECT_EQ(descriptor->remote, 1);
  EXPECT_FLOAT_EQ(Field<float>(*descriptor, 545), 123.15f);
  EXPECT_FLOAT_EQ(Field<float>(*descriptor, 549), 623.15f);
}

TEST_F(MasterDeviceTest, OvenInMasterModeRelaysPrefixedCommands) {
  sim::OvenConfig config;
  config.timeConstant = 0.3;
  sim::OvenSimulator oven("", config);
  master->relay = [&](const std::string& command) { return oven.Process(command); };
  alignas(8) uint8_t record[60] = {};
  host.sharedArray = record;
  ASSERT_TRUE(OpenThroughMaster(Oven()));
  const int32_t nitrogen = 1;
  memcpy(record + 4, &nitrogen, 4);  // configured once the device made its record
  EXPECT_EQ(lib->GetFlags(device, 9), 0x400000u);
  ASSERT_GE(master->Commands().size(), 2u);
  EXPECT_EQ(master->Commands()[0], "~R TT");
  EXPECT_EQ(master->Commands()[1], "~R VE");
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetTemp(device, 373.15f));
  bool sent = false;
  for (const std::string& c : master->Commands()) sent |= c == "~C WS 1.000000e+02";
  EXPECT_TRUE(sent);
  EXPECT_TRUE(oven.Regulating());

  // The four sensors come with "~C AT"; the tank holds liquid nitrogen.
  float t = 0;
  for (DWORD start = GetTickCount();
       GetTickCount() - start < 10000 && std::fabs(t - 373.15f) > 0.5f; Sleep(20)) {
    lib->Supervisor(device);
    lib->GetTemp(device, &t, 0);
  }
  EXPECT_NEAR(t, 373.15f, 0.5f);
  float tank = 0;
  ASSERT_TRUE(lib->GetValue(device, 10200, &tank, 4));
  EXPECT_NEAR(tank, 77.15f, 0.01f);
}

// The master carries out a start but the host reports the transaction as
// failed: the controller may run what was started, so the driver stops it,
// the ramp before it reports the failure, the regulation on the host's stop.
TEST_F(MasterDeviceTest, OvenStartWhoseTransactionFailsAtTheHostIsStopped) {
  sim::OvenSimulator oven("", sim::OvenConfig{});
  std::string lose;
  master->relay = [&](const std::string& command) -> std::optional<std::string> {
    std::string reply = oven.Process(command);
    if (command != lose) return reply;
    lose.clear();
    return std::nullopt;
  };
  ASSERT_TRUE(OpenThroughMaster(Oven()));
  ASSERT_TRUE(lib->Init(device, 0));
  RampSegment longRamp{};
  longRamp.start = 300.15f;
  longRamp.end = 330.15f;
  longRamp.duration = 60.0f;
  longRamp.flags = 0x10000000 | 0x40000;  // linear, temperature
  ASSERT_TRUE(lib->SetRampParms(device, &longRamp, 1));
  int32_t none = 0;
  const struct {
    const char* command;
    std::function<bool()> start, stop, runs;
    bool stoppedAtOnce;
  } cases[] = {
      {"C SR", [&] { return lib->SetTemp(device, 310.15f) != 0; },
       [&] { return lib->SetValue(device, 27, &none, 4) != 0; }, [&] { return oven.Regulating(); },
       false},
      {"C RS", [&] { return lib->InitRamp(device, 1) && lib->ExecuteRamp(device); },
       [&] { return lib->BreakExecute(device) != 0; }, [&] { return oven.RampRunning(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_FALSE(c.runs());
    lose = c.command;
    EXPECT_FALSE(c.start());
    EXPECT_TRUE(lose.empty());  // the master carried it out
    EXPECT_EQ(c.runs(), !c.stoppedAtOnce);
    EXPECT_TRUE(c.stop());
    EXPECT_FALSE(c.runs());
  }
}

// The master carries out the regulation's stop but the host reports the
// transaction as failed: the driver no longer takes the regulation as on, so
// value 39 says what the controller does, and the next set point switches
// the regulation on again.
TEST_F(MasterDeviceTest, OvenStopWhoseTransactionFailsAtTheHostLeavesNoRegulationBelievedOn) {
  sim::OvenSimulator oven("", sim::OvenConfig{});
  bool loseStop = false;
  master->relay = [&](const std::string& command) -> std::optional<std::string> {
    std::string reply = oven.Process(command);
    if (command != "C ER" || !loseStop) return reply;
    loseStop = false;
    return std::nullopt;
  };
  ASSERT_TRUE(OpenThroughMaster(Oven()));
  ASSERT_TRUE(lib->Init(device, 0));
  auto regulation = [&] {
    uint8_t on = 2;
    EXPECT_TRUE(lib->GetValue(device, 39, &on, 1));
    return on;
  };
  ASSERT_TRUE(lib->SetTemp(device, 303.15f));
  EXPECT_EQ(regulation(), 1);
  loseStop = true;
  int32_t none = 0;
  EXPECT_FALSE(lib->SetValue(device, 27, &none, 4));
  EXPECT_FALSE(loseStop);  // the master carried it out
  EXPECT_FALSE(oven.Regulating());
  EXPECT_EQ(regulation(), 0);
  EXPECT_TRUE(lib->SetTemp(device, 310.15f));
  EXPECT_TRUE(oven.Regulating());
  EXPECT_NEAR(oven.SetPointCelsius(), 37.0, 1e-3);
  EXPECT_EQ(regulation(), 1);
}

TEST_F(MasterDeviceTest, OvenOnAPlainHostChannelReadsOneTemperature) {
  host.channelFlags = 0;  // a channel to another driver, not a master
  sim::OvenConfig config;
  config.ambientCelsius = 40.0;  // regulation off: the sample stays there
  sim::OvenSimulator oven("", config);
  host.transact = [&](uint16_t, const std::string& command, std::string& reply) {
    reply = oven.Process(command);
    return true;
  };
  ASSERT_TRUE(OpenThroughMaster(Oven()));
  EXPECT_EQ(lib->GetFlags(device, 9), 0x200000u);
  float t = 0, tank = 0;
  // No temperature until the oven's poll (every 250 ms at most) has read one.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 2000; Sleep(20)) {
    lib->Supervisor(device);
    if (lib->GetTemp(device, &t, 0)) break;
  }
  EXPECT_NEAR(t, 313.15f, 0.2f);
  ASSERT_TRUE(lib->GetValue(device, 10200, &tank, 4));
  EXPECT_EQ(tank, -500.0f);  // not read on this path: missing, not -226.85 K

  // Channel identities of the three further sensors, and the configuration.
  const struct {
    int32_t id, size;
    bool answered;
  } values[] = {{10100, 20, true}, {10102, 20, true}, {10103, 20, false}, {10100, 4, false},
                {10202, 4, true},  {10203, 4, false}, {16, 4, true}};
  for (const auto& v : values) {
    uint8_t buffer[20] = {};
    EXPECT_EQ(lib->GetValue(device, v.id, buffer, v.size) != 0, v.answered) << v.id;
    if (v.answered && v.size == 20) {
      uint16_t quantity = 0;
      memcpy(&quantity, buffer, 2);
      EXPECT_EQ(quantity, 100);
      EXPECT_EQ(buffer[4], 80);
      EXPECT_EQ(buffer[5], v.id - 10100 + 1);
      EXPECT_EQ(buffer[18] & 0x20, 0x20);
    }
    if (v.answered && v.id == 16) {
      int32_t configuration = 0;
      memcpy(&configuration, buffer, 4);
      EXPECT_EQ(configuration, -1);  // a new shared record: none
    }
  }
}

namespace {
// Presses OK in the property sheet that `edit` runs and waits (up to 5 s) until
// the edit returns; its answer, false when it did not return.
bool ConfirmSheet(HWND sheet, std::future<BOOL>& edit) {
  Sleep(200);
  testing_ui::pressButton(sheet, IDOK);
  for (DWORD s = GetTickCount();
       edit.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
       GetTickCount() - s < 5000;)
    if (IsWindow(sheet)) PostMessageA(sheet, WM_NULL, 0, 0);
  if (edit.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  return edit.get() != FALSE;
}

std::vector<std::string> TabLabels(HWND sheet) {
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  std::vector<std::string> labels;
  int n = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    labels.push_back(text);
  }
  return labels;
}
}  // namespace

TEST_F(MasterDeviceTest, EditSheetsOfBothDriversCarryTheirPages) {
  const struct {
    const TemperatureDriver* driver;
    std::vector<std::string> pages;
    int logCheck;
  } cases[] = {
      {&Oven(), {"General", "Hardware", "Extended", "Temperature"}, 102},
      {&Analog(), {"General", "Extended", "Temperature"}, 141},
  };
  for (const auto& c : cases) {
    lib = c.driver;
    descriptor = DescriptorBuilder().name("Oven 1").linkKind(kLinkTcpIp).build();
    descriptor->masterName = "10.1.2.3";
    device = lib->Open(descriptor.get(), 1);  // for editing: no communication
    ASSERT_TRUE(device);
    auto edit = std::async(std::launch::async, [&] { return lib->Edit(device, nullptr); });
    HWND sheet = testing_ui::findWindow("Properties of 'Oven 1'");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(TabLabels(sheet), c.pages);
    SendMessageA(sheet, PSM_SETCURSEL, c.pages.size() - 2, 0);  // Extended
    HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_TRUE(testing_ui::control(page, c.logCheck));
    SendMessageA(sheet, PSM_SETCURSEL, c.pages.size() - 1, 0);  // Temperature
    page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_TRUE(testing_ui::control(page, 208));  // the offset list of the first tab
    ASSERT_TRUE(ConfirmSheet(sheet, edit));
    // The oven's General page kept the stored TCP/IP link; the analog one made it remote.
    EXPECT_EQ(descriptor->LinkKind(), kLinkTcpIp);
    EXPECT_STREQ(descriptor->masterName.data(), "10.1.2.3");
    lib->Close(device);
    device = nullptr;
  }
}

namespace {
std::vector<std::string> ListLines(HWND list) {
  std::vector<std::string> lines;
  int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[128] = {};
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    lines.push_back(text);
  }
  return lines;
}

// A click on `button` through its own click handling (the tab control above
// the tab's page lets mouse clicks through, a hit test by position would
// not); false when `done` never holds.
bool ClickButton(HWND button, const std::function<bool()>& done) {
  PostMessageA(button, BM_CLICK, 0, 0);
  return testing_ui::waitUntil(done);
}

struct Typed {
  const char* temperature;
  const char* offset;
};

// Runs the device's property sheet as a user does: on the "Temperature" page
// (tab `pageIndex`) chooses the user-defined table (button `use`), types each
// entry and adds it, then confirms. The lines the Write Offset list showed.
std::vector<std::string> TypeWriteOffsets(const TemperatureDriver& lib, DevHandle device,
                                          int pageIndex, int use,
                                          const std::vector<Typed>& entries) {
  std::vector<std::string> lines;
  auto edit = std::async(std::launch::async, [&] { return lib.Edit(device, nullptr); });
  HWND sheet = testing_ui::findWindow("Properties of 'Oven 1'");
  EXPECT_TRUE(sheet);
  if (!sheet) return lines;
  SendMessageA(sheet, PSM_SETCURSEL, pageIndex, 0);
  HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  HWND useButton = testing_ui::control(page, use), list = testing_ui::control(page, 208);
  EXPECT_TRUE(ClickButton(
      useButton, [&] { return SendMessageA(useButton, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_TRUE(testing_ui::typeInto(testing_ui::control(page, 203), entries[i].temperature,
                                     entries[i].temperature));
    EXPECT_TRUE(
        testing_ui::typeInto(testing_ui::control(page, 206), entries[i].offset, entries[i].offset));
    EXPECT_TRUE(ClickButton(testing_ui::control(page, 209), [&] {
      return SendMessageA(list, LB_GETCOUNT, 0, 0) == static_cast<LRESULT>(i + 1);
    }));
  }
  lines = ListLines(list);
  EXPECT_TRUE(ConfirmSheet(sheet, edit));
  return lines;
}
}  // namespace

// What the Write Offset list shows is what is stored and what the device
// gets: typed 60.004 / 0.333 is listed as 60.00 / 0.33, which the oven
// downloads at DevInit and the analog device adds to its set point; a typed
// 0 is listed as 0.00.
TEST_F(MasterDeviceTest, TypedWriteOffsetsReachTheDeviceAsListed) {
  UnitSetCurrentUnit(4, 1);  // degrees C
  host.masterDevices = {"Rheo 1"};
  sim::OvenSimulator oven("", sim::OvenConfig{});
  master->relay = [&](const std::string& command) { return oven.Process(command); };
  const std::vector<Typed> typed = {{"60.004", "0.333"}, {"0", "0"}};
  const std::vector<std::string> listed = {"  0.00\t  0.00", " 60.00\t  0.33"};
  auto sent = [&](const std::string& command) {
    const std::vector<std::string> c = master->Commands();
    return std::find(c.begin(), c.end(), command) != c.end();
  };
  const struct {
    const TemperatureDriver* driver;
    int pageIndex, use;
    std::function<void()> check;
  } cases[] = {{&Oven(), 3, 102,
                [&] {
                  EXPECT_TRUE(sent("~C TO1 0 0.000000e+00 0.000000e+00"));
                  EXPECT_TRUE(sent("~C TO1 1 6.000000e+01 3.300000e-01"));
                  EXPECT_TRUE(sent("~C TO1 2 -500.0 -500.0"));
                }},
               {&Analog(), 2, 201, [&] {
                  ASSERT_TRUE(lib->SetTemp(device, 333.15f));
                  ASSERT_TRUE(master->SetPoint());
                  EXPECT_NEAR(*master->SetPoint(), 333.48, 1e-4);
                }}};
  for (const auto& c : cases) {
    lib = c.driver;
    descriptor = DescriptorBuilder().name("Oven 1").remote("Rheo 1").build();
    device = lib->Open(descriptor.get(), 1);  // for editing: no communication
    ASSERT_TRUE(device);
    EXPECT_EQ(TypeWriteOffsets(*lib, device, c.pageIndex, c.use, typed), listed);
    lib->Close(device);
    EXPECT_TRUE(descriptor->optionFlags & kWriteTableL);
    ASSERT_EQ(Field<int32_t>(*descriptor, 877), 2);
    EXPECT_FLOAT_EQ(Field<float>(*descriptor, 713), 273.15f);
    EXPECT_FLOAT_EQ(Field<float>(*descriptor, 717), 333.15f);
    EXPECT_EQ(Field<float>(*descriptor, 793), 0.0f);
    EXPECT_EQ(Field<float>(*descriptor, 797), 0.33f);

    // The device as the host opens it next.
    device = lib->OpenQuiet(descriptor.get());
    ASSERT_TRUE(device);
    ASSERT_TRUE(lib->Init(device, 0));
    c.check();
    lib->Close(device);
    device = nullptr;
  }
}

// Analog closed while a worker thread sets its temperature through a slow
// master, or sets it back to back: the close waits for the call in flight.
TEST_F(MasterDeviceTest, CloseWaitsForASetTemperatureOnAnotherThread) {
  for (bool backToBack : {false, false, false, true, true, true, true}) {
    SCOPED_TRACE(backToBack ? "back to back" : "slow master");
    ASSERT_TRUE(OpenThroughMaster(Analog()));
    ASSERT_TRUE(lib->Init(device, 0));
    master->SetReplyDelay(backToBack ? 0 : 2000);
    const size_t before = master->Commands().size();
    auto arrived = [&] {
      std::vector<std::string> commands = master->Commands();
      for (size_t i = before; i < commands.size(); ++i)
        if (commands[i].rfind("@SetTemp", 0) == 0) return true;
      return false;
    };
    const temptest::CloseBesideSet r =
        temptest::CloseDuringSetTemp(Analog(), device, arrived, backToBack);
    device = nullptr;
    master->SetReplyDelay(0);
    EXPECT_TRUE(r.arrived);
    EXPECT_TRUE(r.closed);
    if (!backToBack) EXPECT_TRUE(r.setEnded);
  }
  ASSERT_TRUE(OpenThroughMaster(Analog()));
  ASSERT_TRUE(lib->Init(device, 0));
  EXPECT_TRUE(lib->SetTemp(device, 350.0f));
}
