// System information of a test folder: exclusions by extension, sizes, the
// version lines of our own libraries, and the saved text with CR LF.
#include "SystemInformation.h"

#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>

#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string Backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Creates or overwrites a file of exactly n bytes; n = 0 leaves an empty file.
void WriteBytes(const std::string& path, size_t n) {
  std::ofstream(path, std::ios::binary) << std::string(n, 'x');
}

// Binary mode keeps CR LF as it is on disk; text mode would turn it into LF and hide what was
// saved.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// root\ a.txt (1536 bytes), b.TVD, c.tvp, d.Tvj, Plotra.dll copy, sub\ e.bin (0 bytes),
// sub\deep\ f.txt; only\ holding only\inner\ g.txt.
std::string MakeTree() {
  // The trailing backslash lets names be appended directly, and it is also part of the folder
  // heading the tests expect.
  std::string root = Backslashes(testing_paths::scratchFolder("sysinfo")) + "\\";
  WriteBytes(root + "a.txt", 1536);
  // The mixed case of the extensions checks that exclusion ignores case.
  for (const char* name : {"b.TVD", "c.tvp", "d.Tvj"}) WriteBytes(root + name, 10);
  // A real library, because the version part of a line needs a file with a version block.
  CopyFileA("Plotra.dll", (root + "Plotra.dll").c_str(), FALSE);
  CreateDirectoryA((root + "sub").c_str(), nullptr);
  WriteBytes(root + "sub\\e.bin", 0);
  CreateDirectoryA((root + "sub\\deep").c_str(), nullptr);
  WriteBytes(root + "sub\\deep\\f.txt", 3);
  return root;
}

// Sets folder and options before collecting, then reads lines by index until GetLine reports the
// end. A failed Collect gives an empty vector.
std::vector<std::string> Collect(const std::string& root, uint16_t options) {
  k_TVLSystemInformation info;
  info.SetProgramFolder(root);
  info.SetOptions(options);
  std::vector<std::string> lines;
  if (!info.Collect()) return lines;
  char line[600];
  for (int i = 0; info.GetLine(i, line, sizeof line); ++i) lines.push_back(line);
  return lines;
}

// rfind with position 0 can match at the start of the line and nowhere else, so this is a prefix
// test.
bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (const auto& l : lines)
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

// Returns the first matching line, or an empty string when there is none; a later find for
// expected text then fails.
std::string LineStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (const auto& l : lines)
    if (l.rfind(start, 0) == 0) return l;
  return {};
}

const std::string kIndent(6, ' ');

}  // namespace

TEST(SystemInformation, ListsTheTreeWithSizesVersionsAndOneIndent) {
  std::string root = MakeTree();
  // Option 3 sets both exclusion bits, so data files and job files are left out.
  auto lines = Collect(root, 3);
  ASSERT_GE(lines.size(), 4u);
  // The test program has no version block: the text begins with the folder heading.
  EXPECT_EQ(lines[0], "Directory :");
  EXPECT_EQ(lines[1], kIndent + root);
  EXPECT_EQ(lines[2], "Files in directory :");

  std::string a = LineStarting(lines, kIndent + "a.txt");
  // The compared length is 6 for the indent, 5 for "a.txt" and 13 for "   1536 Bytes", 24
  // characters in all; the date after it varies.
  EXPECT_EQ(a.substr(0, kIndent.size() + 5 + 13), kIndent + "a.txt   1536 Bytes");
  // Date and time follow the size, three blanks apart: "   dd.mm.yyyy   hh:mm:ss".
  EXPECT_TRUE(
      std::regex_search(a, std::regex("Bytes   \\d{2}\\.\\d{2}\\.\\d{4}   \\d{2}:\\d{2}:\\d{2}$")))
      << a;
  std::string dll = LineStarting(lines, kIndent + "Plotra.dll");
  EXPECT_NE(dll.find("      V: 1.0.0.0   "), std::string::npos) << dll;
  // A text file has no version block, so its line must lack the version part altogether.
  EXPECT_EQ(a.find("V:"), std::string::npos);
  EXPECT_NE(LineStarting(lines, kIndent + "e.bin").find("   0 Bytes"), std::string::npos);

  // Subfolders two levels down keep the one indent, with their whole path.
  EXPECT_TRUE(HasLineStarting(lines, kIndent + root + "sub\\deep"));
  EXPECT_TRUE(HasLineStarting(lines, kIndent + "f.txt   3 Bytes"));
  for (const char* excluded : {"b.TVD", "c.tvp", "d.Tvj"})
    EXPECT_FALSE(HasLineStarting(lines, kIndent + excluded)) << excluded;
}

TEST(SystemInformation, OptionsBringBackDataAndJobFiles) {
  std::string root = MakeTree();
  // The bits exclude, they do not include: 1 hides the data files .TVD and .tvp, 2 hides the job
  // file .Tvj. So 2 lists data without jobs, and 0 lists both.
  struct Case {
    uint16_t options;
    bool data, job;
  } cases[] = {{3, false, false}, {2, true, false}, {1, false, true}, {0, true, true}};
  for (const Case& c : cases) {
    auto lines = Collect(root, c.options);
    EXPECT_EQ(HasLineStarting(lines, kIndent + "b.TVD"), c.data) << c.options;
    EXPECT_EQ(HasLineStarting(lines, kIndent + "c.tvp"), c.data) << c.options;
    EXPECT_EQ(HasLineStarting(lines, kIndent + "d.Tvj"), c.job) << c.options;
  }
}

TEST(SystemInformation, FolderWithOnlySubfoldersKeepsItsFileHeading) {
  std::string root = Backslashes(testing_paths::scratchFolder("sysinfo_only")) + "\\";
  // The root holds a folder and no files, yet its "Files in directory :" heading must appear,
  // followed directly by the next folder.
  CreateDirectoryA((root + "inner").c_str(), nullptr);
  WriteBytes(root + "inner\\g.txt", 1);
  auto lines = Collect(root, 3);
  std::vector<std::string> expected = {
      "Directory :", kIndent + root,           "Files in directory :",
      "Directory :", kIndent + root + "inner", "Files in directory :"};
  // Guards the accesses below: six heading lines plus the file line at index 6.
  ASSERT_GE(lines.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), expected);
  EXPECT_EQ(lines[6].rfind(kIndent + "g.txt   1 Bytes", 0), 0u) << lines[6];
}

namespace {

// Replaces the file choice with a preset path and adds a message that runs a function on the
// dialog's own thread, so the test can change members without racing the dialog.
class TTestSystemInfoDlg : public k_SystemInfoDlg {
 public:
  using k_SystemInfoDlg::k_SystemInfoDlg;
  std::string SavePath;
  bool AskSavePath(char* path, int size) override {
    std::snprintf(path, size_t(size), "%s", SavePath.c_str());
    return true;
  }
  // l points to a std::function owned by the sender. It stays valid because SendMessage blocks
  // until this handler returns.
  LRESULT EvRun(WPARAM, LPARAM l) {
    (*reinterpret_cast<std::function<void()>*>(l))();
    return 1;
  }
  DECLARE_RESPONSE_TABLE(TTestSystemInfoDlg);
};
DEFINE_RESPONSE_TABLE1(TTestSystemInfoDlg, k_SystemInfoDlg)
EV_REGISTERED("SysInfoTestRun", EvRun), END_RESPONSE_TABLE;

}  // namespace

TEST(SystemInfoDialog, ShowsRefreshesAndSavesTheTextWithCrLf) {
  std::string root = MakeTree();
  testing_ui::MessageBoxWatcher boxes;
  TTestSystemInfoDlg dialog(nullptr);
  // Set before Execute, since the dialog already shows this folder's list when it opens.
  dialog.ListedFolder = root;
  auto result = std::async(std::launch::async, [&] { return dialog.Execute(); });
  HWND hwnd = testing_ui::findWindow("Information");
  ASSERT_NE(hwnd, nullptr);
  // Runs f on the dialog's thread and returns when it is done, so f may capture the test's locals
  // by reference. The message name must equal the one in the response table to get the same id.
  auto run = [&](std::function<void()> f) {
    SendMessageA(hwnd, RegisterWindowMessageA("SysInfoTestRun"), 0, LPARAM(&f));
  };
  EXPECT_EQ(testing_ui::controlText(hwnd, 102), "Refresh");
  std::string text = testing_ui::controlText(hwnd, 101);
  EXPECT_EQ(text.rfind("Directory :\r\n" + kIndent + root + "\r\n", 0), 0u) << text;
  EXPECT_EQ(text.find("b.TVD"), std::string::npos);

  // Ticking the box alone must not change the text; the new option takes effect with Refresh,
  // control 102.
  SendMessageA(testing_ui::control(hwnd, 103), BM_CLICK, 0, 0);                    // "Data File"
  EXPECT_EQ(testing_ui::controlText(hwnd, 101).find("b.TVD"), std::string::npos);  // not yet
  ASSERT_TRUE(testing_ui::pressButton(hwnd, 102));
  ASSERT_TRUE(testing_ui::waitUntil(
      [&] { return testing_ui::controlText(hwnd, 101).find("b.TVD") != std::string::npos; }));
  // Read again after the refresh, as this is the text the saved file is compared with. Job files
  // stay excluded because their option was not touched.
  text = testing_ui::controlText(hwnd, 101);
  EXPECT_EQ(text.find("d.Tvj"), std::string::npos);

  // Saved: the lines as shown, CR LF between them (the field's last line is the empty one
  // after the final line break).
  std::string saved = Backslashes(testing_paths::scratchFolder("sysinfo_save")) + "\\info.txt";
  run([&] { dialog.SavePath = saved; });
  ASSERT_TRUE(testing_ui::pressButton(hwnd, 105));
  // The watcher counts boxes from the start of the test, so the next save waits for 2.
  ASSERT_TRUE(boxes.waitFor(1, 10000));
  EXPECT_EQ(boxes.seen()[0].text, "\nFile save ok\n\n");
  EXPECT_EQ(ReadAll(saved), text);

  // A file that cannot be written is reported, not passed over.
  run([&] { dialog.SavePath = root + "a.txt\\cannot.txt"; });
  // a.txt is a file, so no path below it can be created and the save has to fail.
  ASSERT_TRUE(testing_ui::pressButton(hwnd, 105));
  ASSERT_TRUE(boxes.waitFor(2, 10000));
  EXPECT_NE(boxes.seen()[1].text.find("File could not be saved"), std::string::npos);
  EXPECT_EQ(boxes.seen()[1].caption, "File save");

  // A failed save leaves the dialog open, and OK still ends it normally.
  ASSERT_TRUE(testing_ui::pressButton(hwnd, IDOK));
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), IDOK);
}
