/*
 * Opens a message box on a second thread, which blocks inside MessageBoxA until the watcher made
 * beforehand answers it. The test thread waits for one box to be seen, joins the worker and
 * compares the button it returned.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "testing/MessageBoxWatcher.h"

TEST(MessageBoxWatcher, AnswersBoxOfAnotherThreadAndRecordsIt) {
  testing_ui::MessageBoxWatcher watcher(IDNO);
  int result = 0;
  std::thread worker([&] {
    result =
        MessageBoxA(nullptr, "Beschreiberklasse nicht korrekt!", "VisSmoke", MB_YESNO | MB_TOPMOST);
  });
  ASSERT_TRUE(watcher.waitFor(1, 10000));
  worker.join();
  // The join above makes the worker's write to the plain int visible here.
  EXPECT_EQ(result, IDNO);
  auto seen = watcher.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "VisSmoke");
  EXPECT_EQ(seen[0].text, "Beschreiberklasse nicht korrekt!");
}

TEST(MessageBoxWatcher, FallsBackToOkWhenAnswerIsMissing) {
  testing_ui::MessageBoxWatcher watcher(IDYES);
  int result = 0;
  std::thread worker([&] { result = MessageBoxA(nullptr, "plain", "Info", MB_OK); });
  ASSERT_TRUE(watcher.waitFor(1, 10000));
  worker.join();
  // An MB_OK box has no Yes button, so IDYES cannot be its result.
  EXPECT_EQ(result, IDOK);
}
