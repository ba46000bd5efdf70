// The directory chooser on a temporary tree: folder checks and creation, the
// chooser returning a folder, and Cancel leaving the caller's buffer alone.
#include "DirDialog.h"

#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>
#include <testing/UserInput.h>

#include <cstring>
#include <future>
#include <string>

namespace {

// Works on its own copy of the path. The tests compare message texts and buffers character by
// character, so scratch paths must already have the separators that are expected back.
std::string Backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string Tree(const char* name) { return Backslashes(testing_paths::scratchFolder(name)); }

bool IsFolder(const std::string& path) {
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path would
  // pass the bit test alone; it has to be ruled out first.
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void WriteFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
}

constexpr int kSelect = 1038;

// The edit of the name field: edt1 (1152) in the classic template, inside cmb13 (1148) in
// newer ones.
HWND NameEdit(HWND dialog) {
  if (HWND edit = testing_ui::control(dialog, 1152)) return edit;
  struct Find {
    HWND found = nullptr;
  } find;
  // EnumChildWindows also visits nested children, which is how an edit inside the combo box is
  // reached from the dialog.
  EnumChildWindows(
      dialog,
      [](HWND h, LPARAM l) -> BOOL {
        // The combo box itself can answer to id 1148, so the class name decides.
        if (GetDlgCtrlID(h) == 1148 && testing_ui::className(h) == "Edit") {
          reinterpret_cast<Find*>(l)->found = h;
          return FALSE;
        }
        return TRUE;
      },
      LPARAM(&find));
  return find.found;
}

// A chooser running on its own thread, as on a host's thread.
struct RunningChooser {
  // The chooser's thread writes here through the captured `this`, so the object must stay in
  // place, and the tests read the buffer only after `result` is ready.
  char buffer[MAX_PATH];
  // Declared after `buffer` and so destroyed before it: the destructor of a std::async future
  // blocks until the task ends, which keeps the buffer alive for the thread.
  std::future<bool> result;
  HWND hwnd = nullptr;
  RunningChooser(const std::string& start, const char* title) {
    // The marker must be in place before the thread starts; a cancelled run is recognised by
    // finding it unchanged.
    std::strcpy(buffer, "untouched");
    // `start` is captured as a string copy, but `title` only as a pointer, so the title must
    // outlive the run; the tests pass literals.
    result = std::async(std::launch::async, [this, start, title] {
      return RunDirectoryChooser(nullptr, buffer, sizeof buffer, start.c_str(), title);
    });
    // The window is found by its title, so each run uses a different one. The tests check for null
    // before using the handle.
    hwnd = testing_ui::findWindow(title);
  }
  ~RunningChooser() {
    // A failed ASSERT leaves a test with the chooser still open; the posted Cancel ends it, as
    // otherwise the future's destructor would wait for it.
    if (hwnd && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
    // After get() the future is no longer valid and must not be waited on.
    if (result.valid()) result.wait_for(std::chrono::seconds(10));
  }
  std::function<bool()> Ended() {
    // A zero wait only polls and does not consume the result, so get() still works afterwards. The
    // function must not be called after get().
    return [this] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  }
  std::string NameField() const { return testing_ui::windowText(NameEdit(hwnd)); }
};

// The rectangle of a control in its dialog's client coordinates.
RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // A RECT is mapped as two points, its top left and bottom right corners. With the client area
  // starting at screen 100,40, a corner at 110,60 becomes 10,20.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Visible controls of the dialog other than `control` that share some of its area (the hook's
// own child dialog and the name field's inner edit are not controls of their own).
std::string Overlapping(HWND dialog, HWND control) {
  // Names the culprits instead of returning a bool, so a failed comparison with "" prints them.
  std::string names;
  RECT mine = ClientRectOf(dialog, control);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c == control || !IsWindowVisible(c) || testing_ui::className(c) == "#32770") continue;
    RECT other = ClientRectOf(dialog, c), common;
    // Right and bottom edges are exclusive: controls spanning 0 to 75 and 75 to 150 touch but do
    // not intersect.
    if (IntersectRect(&common, &mine, &other))
      names += std::to_string(GetDlgCtrlID(c)) + " " + testing_ui::className(c) + "; ";
  }
  return names;
}

}  // namespace

TEST(CreateDirectoryPath, CreatesEveryMissingLevelAndReportsTheLastOne) {
  std::string root = Tree("dirpath");
  EXPECT_TRUE(CreateDirectoryPath((root + "\\a\\b\\c").c_str()));
  EXPECT_TRUE(IsFolder(root + "\\a\\b\\c"));
  // False does not mean the folder is missing, only that this call did not create the last level.
  EXPECT_FALSE(CreateDirectoryPath((root + "\\a\\b\\c").c_str()));  // existed already
  EXPECT_TRUE(CreateDirectoryPath((root + "\\d\\e\\").c_str()));    // trailing backslash
  EXPECT_TRUE(IsFolder(root + "\\d\\e"));
  // A single name of 300 characters exceeds the 255 that Windows file systems allow.
  EXPECT_FALSE(CreateDirectoryPath((root + "\\" + std::string(300, 'x')).c_str()));
  EXPECT_FALSE(CreateDirectoryPath(nullptr));
}

TEST(CheckDirectory, AcceptsFoldersRefusesFilesAndCreatesOnlyWhenAsked) {
  std::string root = Tree("checkdir");
  WriteFile(root + "\\plain.txt");
  testing_ui::MessageBoxWatcher boxes(IDNO);

  EXPECT_TRUE(CheckDirectory(root.c_str()));
  EXPECT_TRUE(CheckDirectory((root + "\\").c_str()));
  EXPECT_TRUE(boxes.seen().empty());

  EXPECT_FALSE(CheckDirectory((root + "\\plain.txt").c_str()));
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].text, root + "\\plain.txt\n\r\n\rexists!  Is not a directory!");

  EXPECT_FALSE(CheckDirectory((root + "\\new\\level").c_str()));  // answered No
  ASSERT_TRUE(boxes.waitFor(2));
  EXPECT_EQ(boxes.seen()[1].text, root + "\\new\\level\n\r\n\rdoes not exist!  Create?");
  // After No, not even the first missing level may be left behind.
  EXPECT_FALSE(IsFolder(root + "\\new"));

  boxes.setAnswer(IDYES);
  EXPECT_TRUE(CheckDirectory((root + "\\new\\level\\").c_str()));
  EXPECT_TRUE(IsFolder(root + "\\new\\level"));

  // A file in the way of a level: the creation fails and says so.
  EXPECT_FALSE(CheckDirectory((root + "\\plain.txt\\below").c_str()));
  // Boxes so far: one for the file, one answered No, one answered Yes, then the question and the
  // failure here, which is index 4.
  ASSERT_TRUE(boxes.waitFor(5));  // asked first, then told
  EXPECT_EQ(boxes.seen()[4].caption, "Could not create!");
}

TEST(DirDialog, TitleAndFieldsAreBoundedAndDefaulted) {
  K_APIDirDialog plain(nullptr, nullptr, nullptr);
  EXPECT_STREQ(plain.GetTitle(), "Select directory");
  EXPECT_STREQ(plain.GetInitialFolder(), "");
  std::string longFolder(800, 'f'), longTitle(800, 't');
  K_APIDirDialog cut(nullptr, longFolder.c_str(), longTitle.c_str());
  // strlen leaves out the terminator, so the stored strings take 520 and 500 bytes.
  EXPECT_EQ(std::strlen(cut.GetInitialFolder()), 519u);
  EXPECT_EQ(std::strlen(cut.GetTitle()), 499u);
}

TEST(DirDialog, SelectReturnsTheBrowsedFolderAndCreatesATypedOne) {
  std::string root = Tree("chooser");
  {
    testing_ui::MessageBoxWatcher boxes(IDNO);
    RunningChooser run(root, "Pick a folder");
    ASSERT_NE(run.hwnd, nullptr);
    // The name field follows the folder being browsed.
    ASSERT_TRUE(testing_ui::waitUntil([&] { return run.NameField() == root; })) << run.NameField();
    EXPECT_EQ(testing_ui::controlText(run.hwnd, kSelect), "Select");
    EXPECT_FALSE(IsWindowVisible(testing_ui::control(run.hwnd, IDOK)));
    ASSERT_TRUE(testing_ui::pressButton(run.hwnd, kSelect));
    // The bounded wait comes before get(), which would otherwise hang the test if the chooser
    // never closed.
    ASSERT_EQ(run.result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(run.result.get());
    EXPECT_EQ(std::string(run.buffer), root);
  }
  {
    testing_ui::MessageBoxWatcher boxes(IDYES);
    RunningChooser run(root, "Pick a new folder");
    ASSERT_NE(run.hwnd, nullptr);
    // Typing waits until the dialog has filled in the start folder, so that this late update
    // cannot replace the typed path.
    ASSERT_TRUE(testing_ui::waitUntil([&] { return run.NameField() == root; }));
    std::string typed = root + "\\made\\here";
    // SendMessage returns only after the dialog's thread has set the text, so the button press
    // that follows finds it there.
    SendMessageA(NameEdit(run.hwnd), WM_SETTEXT, 0, LPARAM(typed.c_str()));
    ASSERT_TRUE(testing_ui::pressButton(run.hwnd, kSelect));
    ASSERT_EQ(run.result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(run.result.get());
    EXPECT_EQ(std::string(run.buffer), typed);
    EXPECT_TRUE(IsFolder(typed));
    // Two missing levels, but a single question.
    EXPECT_EQ(boxes.seen().size(), 1u);
  }
}

TEST(DirDialog, CancelLeavesTheBufferUntouched) {
  std::string root = Tree("chooser_cancel");
  RunningChooser run(root, "Cancel me");
  ASSERT_NE(run.hwnd, nullptr);
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDCANCEL));
  ASSERT_EQ(run.result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(run.result.get());
  EXPECT_STREQ(run.buffer, "untouched");
}

TEST(DirDialog, SelectAndCancelLieInsideTheDialogAndTakeMouseClicks) {
  std::string root = Tree("chooser_mouse");
  {
    RunningChooser run(root, "Click a folder");
    ASSERT_NE(run.hwnd, nullptr);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return run.NameField() == root; }));
    RECT client{};
    GetClientRect(run.hwnd, &client);
    for (int id : {kSelect, IDCANCEL}) {
      HWND button = testing_ui::control(run.hwnd, id);
      ASSERT_NE(button, nullptr) << id;
      RECT r = ClientRectOf(run.hwnd, button), inside;
      // The intersection equals the button's rectangle only if no side is clipped; a button
      // reaching 10 pixels past the right edge would come back 10 narrower.
      EXPECT_TRUE(IntersectRect(&inside, &r, &client) && EqualRect(&inside, &r))
          << id << " at " << r.left << "," << r.top << " - " << r.right << "," << r.bottom
          << " in a client area of " << client.right << " x " << client.bottom;
      EXPECT_EQ(Overlapping(run.hwnd, button), "") << id;
    }
    ASSERT_TRUE(testing_ui::clickUntil(testing_ui::control(run.hwnd, kSelect), run.Ended(), 10000));
    EXPECT_TRUE(run.result.get());
    EXPECT_EQ(std::string(run.buffer), root);
  }
  {
    RunningChooser run(root, "Click cancel");
    ASSERT_NE(run.hwnd, nullptr);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return run.NameField() == root; }));
    ASSERT_TRUE(
        testing_ui::clickUntil(testing_ui::control(run.hwnd, IDCANCEL), run.Ended(), 10000));
    EXPECT_FALSE(run.result.get());
    EXPECT_STREQ(run.buffer, "untouched");
  }
}
