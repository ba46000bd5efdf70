// Layout templates as a user keeps them: saved from a graph view's right-click menu and found on
// the layout sheet's Templates page, saved from that page and loaded through the menu, with the
// user's "Template" folder setting and without it.
#include "GraphShownView.h"
#include "LibrarySettings.h"

#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <rw/wholefile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace graph_shown;

constexpr uint16_t kTime = 7, kStress = 2;
constexpr UINT kLoadTemplate = 32001, kSaveTemplate = 32002, kGraphLayout = 32003;
constexpr int kTemplateList = 1602, kSaveAsTemplate = 1605;

std::string libraryFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(GetModuleHandleA("Plotra.dll"), path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

bool fileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file exists and no other handle is open on it: it opens without sharing.
bool closedByAll(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The visible top-level windows of this process of a class: dialog boxes ("#32770") or popup
// menus ("#32768"; a closed menu's window may linger hidden).
std::vector<HWND> shownWindows(const char* windowClass) {
  std::vector<HWND> found;
  for (HWND w = FindWindowA(windowClass, nullptr); w;
       w = FindWindowExA(nullptr, w, windowClass, nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w)) found.push_back(w);
  }
  return found;
}
std::vector<HWND> dialogBoxes() { return shownWindows("#32770"); }

// The layout sheet: the dialog box that holds the Templates page's list.
HWND layoutSheet() {
  for (HWND w : dialogBoxes())
    if (testing_ui::control(w, kTemplateList)) return w;
  return nullptr;
}

// A file dialog that a command opened: a visible dialog box of this process other than the sheet.
HWND fileDialog() {
  HWND found = nullptr;
  testing_ui::waitUntil(
      [&] {
        for (HWND w : dialogBoxes())
          if (!testing_ui::control(w, kTemplateList) &&
              (GetDlgItem(w, 0x47c) || GetDlgItem(w, 0x480)))
            found = w;
        return found != nullptr;
      },
      kWait);
  return found;
}

// Types `name` into a file dialog's name field and presses OK; false when the dialog stays open
// (a file to open that its folder does not hold).
bool chooseFile(HWND dialog, const std::string& name) {
  HWND field = GetDlgItem(dialog, 0x47c);
  if (!field) field = GetDlgItem(dialog, 0x480);
  if (!field) return false;
  SetWindowTextA(field, name.c_str());
  testing_ui::pressButton(dialog, IDOK);
  return testing_ui::waitForClose(dialog, kWait);
}

// Right-clicks an empty spot of the plot and picks the popup's entry `command` with the keyboard,
// as a user may: arrow keys down to it (they pass over separators), then Enter.
bool chooseFromGraphMenu(ShownGraph& graph, UINT command) {
  HWND window = graph.graphWindow();
  RECT r{};
  GetClientRect(window, &r);
  const LPARAM at = MAKELPARAM(r.right * 6 / 10, r.bottom * 4 / 10);  // above the low curve
  PostMessageA(window, WM_MOUSEMOVE, 0, at);
  PostMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageA(window, WM_RBUTTONUP, 0, at);
  HWND popup = nullptr;
  testing_ui::waitUntil(
      [&] {
        std::vector<HWND> shown = shownWindows("#32768");
        popup = shown.empty() ? nullptr : shown.front();
        return popup != nullptr;
      },
      kWait);
  if (!popup) return false;
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
  int downs = 0;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (!(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR)) ++downs;
    if (GetMenuItemID(menu, i) != command) continue;
    for (int k = 0; k < downs; ++k) PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
    return testing_ui::waitUntil([&] { return !IsWindow(popup) || !IsWindowVisible(popup); },
                                 kWait);
  }
  return false;
}

// Picks `command` from the graph's menu and returns the file dialog it opens. The pick is made
// again when the menu went without its command: another program that takes the activation while
// the menu shows cancels it.
HWND fileDialogFromGraphMenu(ShownGraph& graph, UINT command) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!chooseFromGraphMenu(graph, command)) continue;
    if (HWND dialog = fileDialog()) return dialog;
  }
  return nullptr;
}

// The layout sheet opened through the graph's menu. A menu that the command did not reach (a
// busy machine may close the popup before its Enter) is opened again.
HWND sheetFromGraphMenu(ShownGraph& graph) {
  HWND sheet = nullptr;
  for (int attempt = 0; attempt < 3 && !sheet; ++attempt) {
    if (!chooseFromGraphMenu(graph, kGraphLayout)) continue;
    testing_ui::waitUntil([&] { return (sheet = layoutSheet()) != nullptr; }, kWait);
  }
  return sheet;
}

std::vector<std::string> listedTemplates(HWND sheet) {
  std::vector<std::string> names;
  HWND list = testing_ui::control(sheet, kTemplateList);
  const int n = int(SendMessageA(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[260] = {};
    SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    names.push_back(text);
  }
  return names;
}

bool lists(HWND sheet, const std::string& name) {
  for (const std::string& n : listedTemplates(sheet))
    if (n == name) return true;
  return false;
}

std::string titleOf(ShownGraph& graph) {
  std::string title;
  graph.with([&](k_VisGraph2D& v, k_GraphWin2D&) {
    if (auto* d = dynamic_cast<k_ZoGraphBeschFlop*>(v.GetGrafStruct()))
      title = d->GetGraphTitle().data();
  });
  return title;
}

struct FolderCase {
  const char* name;
  bool registryValue;  // the user's "Template" value set (to a folder given without "\")
  bool made;           // the library's "TEMPLATES" folder exists already
};

class GraphTemplates : public ::testing::TestWithParam<FolderCase> {
 protected:
  void SetUp() override {
    ChangeUserInfo(nullptr, "templatetester", UserLevel);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, PerUserRegistryKey("Path").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (GetParam().registryValue) {
      std::string value = testing_paths::scratchFolder("graph_templates");
      std::replace(value.begin(), value.end(), '/', '\\');  // as a user writes it
      RegSetValueExA(key, "Template", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     DWORD(value.size() + 1));
      folder = value + "\\";
    } else {
      RegDeleteValueA(key, "Template");
      folder = libraryFolder() + "TEMPLATES\\";
      removeTemplates();
      if (GetParam().made) CreateDirectoryA(folder.c_str(), nullptr);
    }
    RegCloseKey(key);
  }
  void TearDown() override {
    // A failed step may leave a menu, a file dialog or the sheet open: the view cannot close
    // before.
    EndMenu();
    for (HWND box : dialogBoxes()) {
      testing_ui::pressButton(box, box == layoutSheet() ? IDOK : IDCANCEL);
      testing_ui::waitForClose(box, kWait);
    }
    graph.close();
    if (!GetParam().registryValue) removeTemplates();
    ChangeUserInfo(nullptr, "", UserLevel);
  }
  void removeTemplates() {
    for (const char* name : {"fromMenu.gds", "fromPage.gds"}) {
      DeleteFileA((folder + name).c_str());
      DeleteFileA((libraryFolder() + name).c_str());
    }
    RemoveDirectoryA(folder.c_str());
  }

  ShownGraph graph;
  std::string folder;  // where the templates belong
};

TEST_P(GraphTemplates, SavedFromTheMenuListedOnThePageAndSavedThereLoadedThroughTheMenu) {
  k_ZoGraphBeschFlop d = whiteLayout("Template source", kTime, {0, 10, false}, kStress,
                                     {0, 100, false}, RGB(255, 0, 0));
  ASSERT_TRUE(graph.open(std::string("templates ") + GetParam().name,
                         {{kTime, {1, 2, 3, 4, 5}}, {kStress, {2, 4, 3, 5, 4}}}, d));
  testing_ui::MessageBoxWatcher boxes(IDOK);  // a file the dialog cannot find says so in a box

  // Saved from the graph's menu: the file lands in the template folder.
  HWND save = fileDialogFromGraphMenu(graph, kSaveTemplate);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(chooseFile(save, "fromMenu.gds"));
  // The file shows from the moment the view starts writing it: it is read once the view has
  // closed it.
  ASSERT_TRUE(testing_ui::waitUntil([&] { return closedByAll(folder + "fromMenu.gds"); }, kWait))
      << "not saved in " << folder;
  k_ZoGraphBeschFlop saved;
  ASSERT_TRUE(saved.Load((folder + "fromMenu.gds").c_str()));
  EXPECT_EQ(std::string(saved.GetGraphTitle().data()), "Template source");

  // The Templates page, the sheet's first, lists it.
  HWND sheet = sheetFromGraphMenu(graph);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(lists(sheet, "fromMenu")) << "the page lists " << listedTemplates(sheet).size()
                                        << " templates, not the one saved from the menu";

  // Saved from the page, under the name the page then lists.
  HWND page = GetParent(testing_ui::control(sheet, kSaveAsTemplate));
  testing_ui::pressButton(page, kSaveAsTemplate);
  HWND pageSave = fileDialog();
  ASSERT_NE(pageSave, nullptr);
  ASSERT_TRUE(chooseFile(pageSave, "fromPage.gds"));
  ASSERT_TRUE(testing_ui::waitUntil([&] { return lists(sheet, "fromPage"); }, kWait));
  EXPECT_TRUE(fileExists(folder + "fromPage.gds")) << "not saved in " << folder;
  testing_ui::pressButton(sheet, IDOK);  // the sheet's Cancel leaves it open
  ASSERT_TRUE(testing_ui::waitUntil([&] { return layoutSheet() == nullptr; }, kWait));

  // The view's layout changes; the menu's Load opens where the page saved and brings it back.
  k_ZoGraphBeschFlop other =
      whiteLayout("Changed", kTime, {0, 10, false}, kStress, {0, 100, false}, RGB(0, 0, 255));
  ASSERT_TRUE(VisSetDefinition(graph.view, &other, true, true));
  ASSERT_TRUE(testing_ui::waitUntil([&] { return titleOf(graph) == "Changed"; }, kWait));
  HWND open = fileDialogFromGraphMenu(graph, kLoadTemplate);
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(chooseFile(open, "fromPage.gds")) << "the open dialog did not find it";
  EXPECT_TRUE(testing_ui::waitUntil([&] { return titleOf(graph) == "Template source"; }, kWait));
}

// A template saved over an older one, from the menu and from the page, on a disk that fills part
// way: the older template stays as it was and the user is told.
class TemplateSaveFailures : public GraphTemplates {};

TEST_P(TemplateSaveFailures, OlderTemplateStaysAndTheUserIsTold) {
  k_ZoGraphBeschFlop d = whiteLayout("Template source", kTime, {0, 10, false}, kStress,
                                     {0, 100, false}, RGB(255, 0, 0));
  ASSERT_TRUE(graph.open("template failures", {{kTime, {1, 2, 3}}, {kStress, {2, 4, 3}}}, d));
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string old(2800, 'o');
  for (const char* name : {"fromMenu.gds", "fromPage.gds"})
    std::ofstream(folder + name, std::ios::binary) << old;
  auto oldKept = [&](const char* name) {
    std::ifstream in(folder + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {}) == old;
  };
  auto toldAbout = [](const testing_ui::MessageBoxRecord& box, const std::string& path) {
    return box.caption == "Save as template" && box.text == "The file cannot be written:\n" + path;
  };
  // Yes to the dialog's question whether to replace the file.
  testing_ui::MessageBoxWatcher boxes(IDYES);
  rw::WholeFile::FailWritesAfter(100);

  HWND save = fileDialogFromGraphMenu(graph, kSaveTemplate);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(chooseFile(save, "fromMenu.gds"));
  ASSERT_TRUE(testing_ui::waitUntil(
      [&] {
        for (const auto& box : boxes.seen())
          if (toldAbout(box, folder + "fromMenu.gds")) return true;
        return false;
      },
      kWait));
  EXPECT_TRUE(oldKept("fromMenu.gds"));

  HWND sheet = sheetFromGraphMenu(graph);
  ASSERT_NE(sheet, nullptr);
  HWND page = GetParent(testing_ui::control(sheet, kSaveAsTemplate));
  testing_ui::pressButton(page, kSaveAsTemplate);
  HWND pageSave = fileDialog();
  ASSERT_NE(pageSave, nullptr);
  ASSERT_TRUE(chooseFile(pageSave, "fromPage.gds"));
  ASSERT_TRUE(testing_ui::waitUntil(
      [&] {
        for (const auto& box : boxes.seen())
          if (toldAbout(box, folder + "fromPage.gds")) return true;
        return false;
      },
      kWait));
  rw::WholeFile::FailWritesAfter(-1);
  EXPECT_TRUE(oldKept("fromPage.gds"));
  testing_ui::pressButton(sheet, IDOK);
  ASSERT_TRUE(testing_ui::waitUntil([&] { return layoutSheet() == nullptr; }, kWait));
  // Nothing partial beside them.
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "~wf*").c_str(), &found);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

INSTANTIATE_TEST_SUITE_P(Folders, TemplateSaveFailures,
                         ::testing::Values(FolderCase{"LibraryFolder", false, true}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                           return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Folders, GraphTemplates,
                         ::testing::Values(FolderCase{"LibraryFolder", false, true},
                                           FolderCase{"LibraryFolderNotMadeYet", false, false},
                                           FolderCase{"RegistryValue", true, false}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
