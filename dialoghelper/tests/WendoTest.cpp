// Wendo.dll loaded by name as a host loads it: the eight exports by name, by
// decorated name and by ordinal; the desktop shortcut; metafiles handed out and
// released; and the dialogs behind the exports, with Wendo's own templates.
#include "DataDesc.h"
#include "WendoExports.h"

#include <descriptors/GraphDescriptor.h>

#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>
#include <testing/UserInput.h>

#include <cstring>
#include <atomic>
#include <future>
#include <thread>
#include <string>

namespace {

// Holds one reference to the library for the length of a test. Function pointers obtained through
// Get must not be used after this object is gone.
struct Wendo {
  HMODULE module = LoadLibraryA("Wendo.dll");
  ~Wendo() {
    if (module) FreeLibrary(module);
  }
  template <typename F>
  F Get(const char* name) const {
    // The cast checks nothing: F has to match the export's parameters and its WINAPI convention
    // exactly. A missing name gives null, which is why the tests assert the pointer before calling
    // it.
    return reinterpret_cast<F>(GetProcAddress(module, name));
  }
};

std::string Backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The decorated names spell out the parameter types, so changing a signature breaks the lookup. In
// "_Z11WendoDirDlgPvPcS0_S0_" 11 is the length of the name, Pv is void*, Pc is char* and each S0_
// repeats char*. The return type is not part of it.
const struct Export {
  int ordinal;
  const char* name;
  const char* decorated;
} kExports[] = {
    {1, "WendoDirDlg", "_Z11WendoDirDlgPvPcS0_S0_"},
    {2, "WendoCreateDirectory", "_Z20WendoCreateDirectoryPc"},
    {3, "WendoSelectData", "_Z15WendoSelectDataPvP15k_ZoVisDataFlopR16k_ZoDataDescPairPti"},
    {4, "WendoShowSystemInfo", "_Z19WendoShowSystemInfoPv"},
    {5, "WendoTimeMessageBox", "_Z19WendoTimeMessageBoxPvPKcS1_mjh"},
    {6, "WendoShortcutOnDesktop", "_Z22WendoShortcutOnDesktopPcS_"},
    {7, "WendoGetMetaHandle", "_Z18WendoGetMetaHandlePc"},
    {8, "WendoDeleteMetaPtr", "_Z18WendoDeleteMetaPtrv"},
};

std::string DesktopFolder() {
  char folder[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, CSIDL_DESKTOP, nullptr, 0, folder);
  return folder;
}

// Reads a saved link back through the shell, independently of the library's own code. The result
// is empty when any step fails.
std::string LinkTarget(const std::string& linkPath) {
  CoInitialize(nullptr);
  std::string target;
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[MAX_PATH];
    // IPersistFile takes wide paths only, so the ANSI path is converted first.
    MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
    char path[MAX_PATH] = {};
    if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
        SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0)))
      target = path;
  }
  // Both interfaces must be released before CoUninitialize; either may still be null if creation
  // failed.
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  return target;
}

std::string MakeMetafile(const char* name) {
  std::string path = Backslashes(testing_paths::scratchFolder(name)) + "\\picture.wmf";
  HDC dc = CreateMetaFileA(path.c_str());
  Rectangle(dc, 0, 0, 100, 50);
  // Closing the device context finishes the file and returns a handle. Deleting that handle frees
  // memory only, and the file stays on disk for the test.
  DeleteMetaFile(CloseMetaFile(dc));
  return path;
}

// Ends a dialog still open when a test leaves, before the test waits for the thread showing it.
struct CancelOnExit {
  HWND hwnd;
  ~CancelOnExit() {
    // Posted, not sent, so that leaving a test never blocks on the dialog's thread.
    if (hwnd && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
  }
};

// Without a buffer the call only returns the size of the metafile's data, which is 0 for a handle
// that is no longer valid.
bool MetafileAlive(HMETAFILE h) { return h && GetMetaFileBitsEx(h, 0, nullptr) > 0; }

}  // namespace

TEST(Wendo, EveryExportByNameDecoratedNameAndOrdinal) {
  Wendo wendo;
  ASSERT_TRUE(wendo.module);
  for (const Export& e : kExports) {
    FARPROC byName = GetProcAddress(wendo.module, e.name);
    EXPECT_NE(byName, nullptr) << e.name;
    // All three ways must lead to the same address, not merely to some function.
    EXPECT_EQ(GetProcAddress(wendo.module, e.decorated), byName) << e.decorated;
    EXPECT_EQ(GetProcAddress(wendo.module, MAKEINTRESOURCEA(e.ordinal)), byName) << e.ordinal;
  }
}

TEST(Wendo, CreateDirectoryMakesEveryLevelOnceOnly) {
  Wendo wendo;
  auto create = wendo.Get<bool(WINAPI*)(char*)>("WendoCreateDirectory");
  ASSERT_TRUE(create);
  std::string path = Backslashes(testing_paths::scratchFolder("wendo_dirs")) + "\\a\\b\\c";
  EXPECT_TRUE(create(path.data()));
  EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  // The same path again gives false, because the last level already exists and this call created
  // nothing.
  EXPECT_FALSE(create(path.data()));
  std::string tooLong = path + "\\" + std::string(300, 'x');
  EXPECT_FALSE(create(tooLong.data()));
}

TEST(Wendo, ShortcutOnTheDesktopPointsAtTheTarget) {
  Wendo wendo;
  auto shortcut = wendo.Get<bool(WINAPI*)(char*, char*)>("WendoShortcutOnDesktop");
  ASSERT_TRUE(shortcut);
  std::string target = Backslashes(testing_paths::scratchFolder("wendo_link")) + "\\tool.exe";
  // Gives the link a real file to point at; any existing file would do.
  CopyFileA("Wendo.dll", target.c_str(), FALSE);
  char name[] = "Kandor Wendo Test";
  std::string link = DesktopFolder() + "\\Kandor Wendo Test.lnk";
  // Removes a link left by an earlier run, so that finding one afterwards proves that this call
  // made it.
  DeleteFileA(link.c_str());
  ASSERT_TRUE(shortcut(name, target.data()));
  EXPECT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES) << link;
  EXPECT_EQ(_stricmp(LinkTarget(link).c_str(), target.c_str()), 0) << LinkTarget(link);
  DeleteFileA(link.c_str());

  EXPECT_FALSE(shortcut(name, nullptr));
  EXPECT_FALSE(shortcut(nullptr, target.data()));
  // The export itself checks only for null, an empty name and the target's length, so this refusal
  // comes from SaveDesktopShortcut.
  std::string longName(300, 'n');
  EXPECT_FALSE(shortcut(longName.data(), target.data()));
}

TEST(Wendo, MetafilesStayValidUntilDeleteReleasesThemAll) {
  Wendo wendo;
  auto get = wendo.Get<HMETAFILE(WINAPI*)(char*)>("WendoGetMetaHandle");
  auto release = wendo.Get<void(WINAPI*)()>("WendoDeleteMetaPtr");
  ASSERT_TRUE(get && release);
  std::string path = MakeMetafile("wendo_wmf");
  HMETAFILE first = get(path.data());
  HMETAFILE second = get(path.data());
  ASSERT_TRUE(first && second);
  // The same file asked for twice is loaded twice; the first handle has to survive the second
  // call.
  EXPECT_NE(first, second);
  EXPECT_TRUE(MetafileAlive(first));
  EXPECT_TRUE(MetafileAlive(second));
  release();
  EXPECT_FALSE(MetafileAlive(first));
  EXPECT_FALSE(MetafileAlive(second));
  release();  // nothing held: nothing happens
  std::string missing = path + ".missing";
  EXPECT_EQ(get(missing.data()), nullptr);
}

TEST(Wendo, TimedBoxTakesTheGivenStyleAndClosesItself) {
  Wendo wendo;
  auto box = wendo.Get<void(WINAPI*)(void*, const char*, const char*, unsigned long, unsigned int,
                                     unsigned char)>("WendoTimeMessageBox");
  ASSERT_TRUE(box);
  std::atomic<bool> done{false};
  // The export returns only when the box has closed, so it runs on its own thread while the test
  // looks for the window.
  std::thread shower([&] {
    box(nullptr, "Closing", "Wendo timed box", 500, MB_OKCANCEL, 1);
    done = true;
  });
  HWND hwnd = testing_ui::findWindow("Wendo timed box", "#32770");
  ASSERT_NE(hwnd, nullptr);
  EXPECT_NE(GetDlgItem(hwnd, IDCANCEL), nullptr);  // the style replaced the default
  EXPECT_TRUE(testing_ui::waitUntil([&] { return done.load(); }, 10000));
  shower.join();
}

// The chooser is confirmed and cancelled with the mouse on its real buttons.
TEST(Wendo, DirectoryChooserTakesMouseClicks) {
  Wendo wendo;
  auto chooser = wendo.Get<bool(WINAPI*)(void*, char*, char*, char*)>("WendoDirDlg");
  ASSERT_TRUE(chooser);
  std::string folder = Backslashes(testing_paths::scratchFolder("wendo_chooser"));
  for (int button : {1038, IDCANCEL}) {  // Select, Cancel
    // The marker text shows whether the buffer was written: Select must replace it, Cancel must
    // leave it alone.
    char buffer[MAX_PATH] = "unchanged";
    char title[] = "Wendo folder";
    auto result = std::async(std::launch::async,
                             [&] { return chooser(nullptr, buffer, folder.data(), title); });
    HWND hwnd = testing_ui::findWindow(title);
    // Declared after result on purpose. Locals are destroyed in reverse order, so the cancel is
    // posted before the future's destructor waits for the thread; the other way round, a failed
    // check would hang.
    CancelOnExit open{hwnd};  // a failed check does not leave the program waiting on it
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(testing_ui::clickUntil(
        testing_ui::control(hwnd, button),
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000))
        << button;
    EXPECT_EQ(result.get(), button == 1038);
    // Nothing else is clicked in the dialog, so Select returns the initial folder, spelled exactly
    // as it was passed in.
    EXPECT_EQ(std::string(buffer), button == 1038 ? folder : "unchanged");
  }
}

TEST(Wendo, SelectDataRunsWendosTemplateAndCancelReturnsTrueWithThePairUnchanged) {
  Wendo wendo;
  auto select =
      wendo.Get<bool(WINAPI*)(void*, k_ZoVisDataFlop*, k_ZoDataDescPair&, unsigned short*, int)>(
          "WendoSelectData");
  ASSERT_TRUE(select);
  k_ZoGraphBeschFlop graph;
  k_Curve curve;
  curve.SetQuantity(1, 7, 0, 4);
  curve.SetQuantity(2, 17, 0, 4);
  graph.m_Curves.insert(curve);
  k_ZoDataDescPair pair;
  // The thread works on graph and pair by reference. They are declared before the future, so they
  // outlive the wait in its destructor.
  auto result =
      std::async(std::launch::async, [&] { return select(nullptr, &graph, pair, nullptr, 0); });
  HWND hwnd = testing_ui::findWindow("Select data");
  CancelOnExit open{hwnd};
  ASSERT_NE(hwnd, nullptr);
  EXPECT_NE(testing_ui::control(hwnd, 3119), nullptr);  // Wendo's tree control
  EXPECT_EQ(testing_ui::control(hwnd, 14019), nullptr);
  // SendMessage returns after the dialog has handled the click, so the button has taken effect
  // before Cancel is pressed and the pair must still come back untouched.
  SendMessageA(testing_ui::control(hwnd, 3109), BM_CLICK, 0, 0);
  ASSERT_TRUE(testing_ui::pressButton(hwnd, IDCANCEL));
  // A bounded wait comes first because get alone would block for as long as the dialog stayed
  // open.
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // True means that the dialog ran, not that something was chosen; the pair has to be checked
  // separately.
  EXPECT_TRUE(result.get());
  EXPECT_TRUE(pair.allValues[0]);
  EXPECT_EQ(pair.channels[1].m_nQuantity, 0);
}

TEST(Wendo, SystemInformationOpensAndCloses) {
  Wendo wendo;
  auto show = wendo.Get<void(WINAPI*)(void*)>("WendoShowSystemInfo");
  ASSERT_TRUE(show);
  auto done = std::async(std::launch::async, [&] { show(nullptr); });
  HWND hwnd = testing_ui::findWindow("Information");
  CancelOnExit open{hwnd};
  ASSERT_NE(hwnd, nullptr);
  // The listing of the program's folder shows our libraries with their versions.
  std::string text;
  // The field is read again until the expected line appears, since the listing need not be
  // complete when the window is found.
  EXPECT_TRUE(testing_ui::waitUntil(
      [&] {
        HWND field = testing_ui::control(hwnd, 101);
        text.assign(size_t(GetWindowTextLengthA(field)) + 1, '\0');  // longer than the driver reads
        // Shrinks the string to the characters really copied, which drops the place reserved for
        // the terminator and allows for a text that changed between the two calls.
        text.resize(size_t(GetWindowTextA(field, text.data(), int(text.size()))));
        return text.find("Wendo.dll      V: 1.0.0.0") != std::string::npos;
      },
      15000))
      << text.substr(0, 2000);
  ASSERT_TRUE(testing_ui::pressButton(hwnd, IDOK));
  EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}
