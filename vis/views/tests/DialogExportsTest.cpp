// The dialog exports of Plotra.dll, found by name as a host finds them: the
// folder chooser into a caller's MAX_PATH buffer, the system information and
// the data selection with Plotra's own templates.
#include "DataDesc.h"

#include <descriptors/GraphDescriptor.h>

#include <testing/Paths.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <future>
#include <string>

namespace {

// A dialog that collects system information in its start-up can take a while on
// a loaded machine: the wait ends as soon as the dialog has.
constexpr auto kDialogEnd = std::chrono::seconds(60);

template <typename F>
F PlotraEntry(const char* name) {
  return reinterpret_cast<F>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("Plotra.dll"), name)));
}

std::string Backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

typedef bool(WINAPI* DirDlgFn)(HWND, char*, const char*, const char*);

constexpr int kSelect = 1038;

// The edit of the name field: edt1 (1152) in the classic template, inside cmb13 (1148) in
// newer ones.
HWND NameEdit(HWND dialog) {
  if (HWND edit = testing_ui::control(dialog, 1152)) return edit;
  HWND found = nullptr;
  EnumChildWindows(
      dialog,
      [](HWND h, LPARAM l) -> BOOL {
        if (GetDlgCtrlID(h) != 1148 || testing_ui::className(h) != "Edit") return TRUE;
        *reinterpret_cast<HWND*>(l) = h;
        return FALSE;
      },
      LPARAM(&found));
  return found;
}

TEST(DialogExports, DirDlgHandsOutAFolderOfFullLengthWithinMaxPath) {
  auto dirDlg = PlotraEntry<DirDlgFn>("Vis_DirDlg");
  ASSERT_NE(dirDlg, nullptr);
  EXPECT_FALSE(dirDlg(nullptr, nullptr, nullptr, "no buffer"));

  // A folder whose path is exactly MAX_PATH - 1 characters long.
  std::string root = Backslashes(testing_paths::scratchFolder("dirdlg_export"));
  ASSERT_LT(root.size(), size_t(MAX_PATH - 2));
  std::string folder = root + "\\" + std::string(MAX_PATH - 2 - root.size(), 'p');
  ASSERT_EQ(folder.size(), size_t(MAX_PATH - 1));
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));

  // The caller's buffer is MAX_PATH bytes; what follows it must stay untouched.
  struct {
    char path[MAX_PATH];
    char guard[16];
  } buffer;
  std::memset(&buffer, '#', sizeof buffer);
  // Browsing starts at the root; the long folder is typed into the name field.
  auto chosen = std::async(std::launch::async,
                           [&] { return dirDlg(nullptr, buffer.path, root.c_str(), "Long one"); });
  HWND hwnd = testing_ui::findWindow("Long one");
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(
      testing_ui::waitUntil([&] { return testing_ui::windowText(NameEdit(hwnd)) == root; }));
  SendMessageA(NameEdit(hwnd), WM_SETTEXT, 0, LPARAM(folder.c_str()));
  ASSERT_TRUE(testing_ui::pressButton(hwnd, kSelect));
  ASSERT_EQ(chosen.wait_for(kDialogEnd), std::future_status::ready);
  EXPECT_TRUE(chosen.get());
  EXPECT_EQ(std::string(buffer.path), folder);
  EXPECT_EQ(std::string(buffer.guard, sizeof buffer.guard), std::string(16, '#'));

  // Cancel leaves the buffer as it was.
  std::strcpy(buffer.path, "unchanged");
  auto cancelled = std::async(std::launch::async,
                              [&] { return dirDlg(nullptr, buffer.path, nullptr, "Not one"); });
  hwnd = testing_ui::findWindow("Not one");
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(testing_ui::pressButton(hwnd, IDCANCEL));
  ASSERT_EQ(cancelled.wait_for(kDialogEnd), std::future_status::ready);
  EXPECT_FALSE(cancelled.get());
  EXPECT_STREQ(buffer.path, "unchanged");
}

TEST(DialogExports, SystemInfoAndSelectDataRunPlotrasDialogs) {
  auto showInfo = PlotraEntry<void(WINAPI*)(HWND)>("Vis_OWLShowSystemInfo");
  ASSERT_NE(showInfo, nullptr);
  auto shown = std::async(std::launch::async, [&] { showInfo(nullptr); });
  HWND info = testing_ui::findWindow("Information");
  ASSERT_NE(info, nullptr);
  EXPECT_NE(testing_ui::control(info, 101), nullptr);
  ASSERT_TRUE(testing_ui::pressButton(info, IDOK));
  ASSERT_EQ(shown.wait_for(kDialogEnd), std::future_status::ready);

  auto select = PlotraEntry<bool(WINAPI*)(HWND, k_ZoVisDataFlop*, k_ZoDataDescPair*,
                                          const uint16_t*, int32_t)>("Vis_OWLSelectData");
  ASSERT_NE(select, nullptr);
  k_ZoGraphBeschFlop graph;
  EXPECT_FALSE(select(nullptr, &graph, nullptr, nullptr, 0));
  k_Curve curve;
  curve.SetQuantity(1, 7, 0, 4);
  curve.SetQuantity(2, 17, 0, 4);
  graph.m_Curves.insert(curve);
  k_ZoDataDescPair pair;
  auto selected =
      std::async(std::launch::async, [&] { return select(nullptr, &graph, &pair, nullptr, 0); });
  HWND dialog = testing_ui::findWindow("Select data");
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(testing_ui::control(dialog, 14019), nullptr);  // Plotra's tree control
  SendMessageA(testing_ui::control(dialog, 14009), BM_CLICK, 0, 0);
  ASSERT_TRUE(testing_ui::pressButton(dialog, IDCANCEL));
  ASSERT_EQ(selected.wait_for(kDialogEnd), std::future_status::ready);
  EXPECT_TRUE(selected.get());
  EXPECT_EQ(pair.channels[1].m_nQuantity, 0);  // cancelled: the pair is unchanged
}

}  // namespace
