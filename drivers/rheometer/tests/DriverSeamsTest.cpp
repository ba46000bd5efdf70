// The job, inertia and property-page seams of the driver libraries, reached
// through the exports as a host reaches them.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <future>
#include <string>

#include "JobLayer.h"
#include "RheometerHost.h"
#include "testing/MessageBoxWatcher.h"
#include "testing/UiDriver.h"
#include "testing/UserInput.h"

using namespace rheotest;
using sim::RheometerModel;

// Runs the job exports on an initialised device, first with an empty job, which is accepted, then
// with a single element, which is refused. The order matters: the upload that sends nothing has to
// come before the element is set.
TEST_F(SimulatedRheometer, JobExportsOnAModelWithoutJobs) {
  Start("Mv65.dll", sim::DefaultConfig(RheometerModel::Mv65));
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  auto setElement = lib->Get<BOOL(WINAPI*)(DevHandle, const char*)>("DevSetJobElement");
  auto getElement = lib->Get<BOOL(WINAPI*)(DevHandle, char**)>("DevGetJobElement");
  auto resetJob = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevResetJob");
  auto checkJob = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevCheckJob");
  auto sendJob = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevSendJob");
  auto jobNames = lib->Get<BOOL(WINAPI*)(DevHandle, char*)>("DevGetJobNames");
  auto startJob = lib->Get<BOOL(WINAPI*)(DevHandle, int32_t)>("DevStartJob");
  auto breakJob = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevBreakJob");
  auto extractName = lib->Get<BOOL(WINAPI*)(DevHandle, char*)>("DevGetExtractFileName");
  // Each export is looked up by name, so a missing one ends the test here instead of being called
  // through a null pointer.
  ASSERT_TRUE(setElement && getElement && resetJob && checkJob && sendJob && jobNames && startJob &&
              breakJob && extractName);

  // No stored jobs: a single zero byte, nothing written behind it.
  std::string names(JobLayer::kJobNamesCapacity, 'x');
  EXPECT_TRUE(jobNames(device, names.data()));
  EXPECT_EQ(names[0], '\0');
  EXPECT_EQ(names[1], 'x');
  EXPECT_FALSE(startJob(device, -1));
  EXPECT_FALSE(startJob(device, 0));
  EXPECT_FALSE(breakJob(device));
  EXPECT_FALSE(extractName(device, nullptr));
  // An empty job passes the check; the model selects no job to upload into,
  // so the upload is done without anything sent.
  EXPECT_TRUE(resetJob(device));
  EXPECT_TRUE(checkJob(device));
  // Drops what DevInit and the calls before it sent, so the empty list below speaks for the upload
  // alone.
  sim->ClearLog();
  EXPECT_TRUE(sendJob(device));
  EXPECT_TRUE(sim->Commands().empty());

  // One element exceeds the model's limit of 0 elements per job.
  ASSERT_TRUE(setElement(device, "SEPARATOR:|TYPE:100|"));
  char* text = nullptr;
  // The library hands out the text through the pointer; it goes back through DelArray, and only
  // after the comparison has read it.
  ASSERT_TRUE(getElement(device, &text));
  EXPECT_STREQ(text, "SEPARATOR:|TYPE:100|");
  EXPECT_TRUE(lib->DelArray(device, text));
  // The watcher has to exist before the two calls: they run on this thread, and their message
  // boxes are looked at only after both have returned. Two boxes are expected in total, and the
  // first one's wording is checked.
  testing_ui::MessageBoxWatcher boxes;
  EXPECT_FALSE(checkJob(device));
  EXPECT_FALSE(sendJob(device));
  ASSERT_TRUE(boxes.waitFor(2));
  EXPECT_EQ(boxes.seen()[0].caption, "Upload");
  EXPECT_EQ(boxes.seen()[0].text, "No more than 0 elements allowed");
}

// The device is initialised first, so the two refusals can't be put down to a device that is not
// ready.
TEST_F(SimulatedRheometer, InertiaProgressAndResultAreRefusedWhenNoRunHappened) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  uint8_t point[9] = {};
  EXPECT_FALSE(lib->GetValue(device, 9, point, sizeof point));
  auto result = lib->Get<BOOL(WINAPI*)(DevHandle, void*, void*)>("DevGetInertiaResult");
  ASSERT_NE(result, nullptr);
  float inertia = -1.0f, chisq = -1.0f;
  EXPECT_FALSE(result(device, &inertia, &chisq));
}

TEST_F(SimulatedRheometer, EditShowsTheFourPagesAndCancelChangesNothing) {
  Start("Mv30.dll", sim::DefaultConfig(RheometerModel::Mv30));
  ASSERT_TRUE(OpenDevice());
  auto edit = lib->Get<BOOL(WINAPI*)(DevHandle, HWND)>("DevEdit");
  auto cancel = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevCancelEdit");
  ASSERT_TRUE(edit && cancel);
  const uint32_t baud = descriptor->baud;
  // DevEdit returns only when the sheet is closed, so it runs on its own thread while this one
  // finds the sheet and cancels it.
  auto run = std::async(std::launch::async, [&] { return edit(device, nullptr); });
  HWND sheet = testing_ui::findWindow("Properties of 'Rheometer'", {}, 10000);
  ASSERT_NE(sheet, nullptr);
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  ASSERT_NE(tabs, nullptr);
  // The sheet has one tab per page, so the tab count is the page count.
  EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 4);
  cancel(device);
  // That the cancel worked is seen from DevEdit returning within 10 seconds; its result, false,
  // tells the host that nothing was applied.
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(run.get());
  EXPECT_EQ(descriptor->baud, baud);
}

// A change applied with Apply stays when the sheet is then cancelled, and
// DevEdit tells the host that changes were applied.
TEST_F(SimulatedRheometer, EditApplyThenCancelKeepsTheChange) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  auto edit = lib->Get<BOOL(WINAPI*)(DevHandle, HWND)>("DevEdit");
  ASSERT_TRUE(edit);
  // The click further down toggles the check box, so the test needs the flag clear at the start;
  // otherwise the click would switch it off.
  ASSERT_EQ(descriptor->deviceFlags & 0x2, 0u) << "normal force off";
  auto run = std::async(std::launch::async, [&] { return edit(device, nullptr); });
  HWND sheet = testing_ui::findWindow("Properties of 'Rheometer'", {}, 10000);
  ASSERT_NE(sheet, nullptr);
  // The index counts from zero, so 2 is the third page.
  SendMessageA(sheet, PSM_SETCURSEL, 2, 0);  // the Data page
  HWND force = nullptr;
  // A page's window may not exist until the page is first shown, so each try asks the sheet for
  // its current page again and looks the control up in it.
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    force = testing_ui::control(
        reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), 102);
    return force && IsWindowVisible(force);
  }));
  // Both buttons belong to the sheet, not to a page, and are therefore looked up in the sheet's
  // window.
  HWND apply = testing_ui::control(sheet, 12321);
  HWND cancelButton = testing_ui::control(sheet, IDCANCEL);
  ASSERT_TRUE(apply && cancelButton);
  ASSERT_TRUE(testing_ui::clickUntil(
      force, [&] { return SendMessageA(force, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  // Apply is enabled only once the page has reported a change to the sheet; a click on it before
  // that would do nothing.
  ASSERT_TRUE(testing_ui::waitUntil([&] { return IsWindowEnabled(apply) != FALSE; }));
  // Apply greys out again when the change has been taken over. The descriptor is read only after
  // that, as it is the sheet's thread that stores the flag.
  ASSERT_TRUE(testing_ui::clickUntil(
      apply, [&] { return !IsWindowEnabled(apply); }, 10000));
  EXPECT_TRUE(descriptor->deviceFlags & 0x2) << "stored by Apply";
  // A wait of zero seconds only asks whether DevEdit has returned, so the condition can be tried
  // repeatedly without blocking.
  ASSERT_TRUE(testing_ui::clickUntil(
      cancelButton,
      [&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
  // True although the sheet was left through Cancel: the earlier Apply decides the result, unlike
  // in the test above, where nothing was applied.
  EXPECT_TRUE(run.get());
  EXPECT_TRUE(descriptor->deviceFlags & 0x2) << "Cancel does not take it back";
}
