// The graph frame's "Save" submenu on a real page under Wine: which file type each choice of
// name gives, what lands in the file, and that no temporary file stays behind. The save dialog
// is replaced by a stand-in that answers as a user typing a name would.
#include "core/LibrarySettings.h"
#include "graph/ChartingHost.h"
#include "graph/GrafikDaten.h"
#include "graph/GraphWin2D.h"
#include "GraphTestWindows.h"

#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/PdfPrinter.h>
#include <testing/UiDriver.h>
#include <rw/wholefile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

void pump(int rounds = 4) { graph_test::pumpMessages(rounds, 10); }

// This program's own temporary folder: other test programs running at the same
// time make temporary files of the same kind in the shared one.
const bool kPrivateTemp = [] {
  const std::string folder = testing_paths::scratchFolder("graph_export_temp");
  SetEnvironmentVariableA("TMP", folder.c_str());
  SetEnvironmentVariableA("TEMP", folder.c_str());
  return true;
}();

std::string tempFolder() {
  char folder[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  return folder;
}

std::vector<std::string> temporaryFiles() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((tempFolder() + "tvl*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What the save dialog was given, and the name the "user" types.
struct DialogAnswer {
  std::string typed;  // empty: the user cancels
  DWORD flags = 0;
  std::string filter, defExt, initialDir;
  int filterIndex = 0;
  int runs = 0;
} g_dialog;

bool answerDialog(TOpenSaveDialog::TData& data) {
  ++g_dialog.runs;
  g_dialog.flags = data.Flags;
  g_dialog.filter = data.Filter;
  g_dialog.defExt = data.DefExt;
  g_dialog.initialDir = data.InitialDir;
  g_dialog.filterIndex = data.FilterIndex;
  if (g_dialog.typed.empty()) return false;
  std::string name = g_dialog.typed;
  // The common dialog appends the default extension to a name typed without one.
  if (name.find('.', name.find_last_of('\\') + 1) == std::string::npos) name += "." + data.DefExt;
  data.SetFileName(name.c_str());
  return true;
}

int CALLBACK countWmfPolylines(HDC, HANDLETABLE*, METARECORD* r, int, LPARAM count) {
  if (r->rdFunction == META_POLYLINE) ++*reinterpret_cast<int*>(count);
  return 1;
}

int CALLBACK countEmfPolylines(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM count) {
  if (r->iType == EMR_POLYLINE || r->iType == EMR_POLYLINE16) ++*reinterpret_cast<int*>(count);
  return 1;
}

// Polylines in a file read back as a standard or enhanced metafile; -1 when it is none.
int wmfPolylines(const std::string& path) {
  HMETAFILE mf = GetMetaFileA(path.c_str());
  if (!mf) return -1;
  int count = 0;
  EnumMetaFile(nullptr, mf, countWmfPolylines, reinterpret_cast<LPARAM>(&count));
  DeleteMetaFile(mf);
  return count;
}

int emfPolylines(const std::string& path) {
  HENHMETAFILE mf = GetEnhMetaFileA(path.c_str());
  if (!mf) return -1;
  int count = 0;
  EnumEnhMetaFile(nullptr, mf, countEmfPolylines, &count, nullptr);
  DeleteEnhMetaFile(mf);
  return count;
}

std::string firstBytes(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), std::streamsize(n));
  s.resize(size_t(in.gcount()));
  return s;
}

class ExportFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WGInit(GetModuleHandleA(nullptr), 0);
    // Frames live in a host window, as in a multi-view window.
    hostWindow = graph_test::createHostWindow("ExportFrameHost");
    host = new TWindow(hostWindow);
    k_GraphWin2D::SaveDialogRunner = answerDialog;
  }

  static void TearDownTestSuite() {
    delete host;
    DestroyWindow(hostWindow);
  }

  void SetUp() override {
    frame = std::make_unique<k_GraphWin2D>(host, &willBeClosed, "Export", 4, nullptr);
    std::vector<double> xs, ys;
    for (int i = 0; i <= 20; ++i) xs.push_back(i), ys.push_back(i * i);
    for (auto* v : {&xs, &ys}) {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, v->size() * sizeof(double));
      std::memcpy(GlobalLock(h), v->data(), v->size() * sizeof(double));
      GlobalUnlock(h);
      blocks.push_back(h);
    }
    ASSERT_TRUE(frame->CreateAxisPair(1, 0, 0, 20, 0, 0, 1, 0, 400, 0));
    ASSERT_TRUE(frame->AddCurve(blocks[0], blocks[1], 21, nullptr, 0, 0, 1, 0, 0));
    ASSERT_EQ(frame->Open(), 1);
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      pump(1);
      return frame->m_pGraph && frame->m_pGraph->GetGraphHandle();
    }));
    pump();
    folder = tempFolder() + "graph_export_test\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    g_dialog = DialogAnswer{};
  }

  void TearDown() override {
    frame.reset();
    for (HGLOBAL h : blocks) GlobalFree(h);
    pump(2);
  }

  static HWND hostWindow;
  static TWindow* host;
  bool willBeClosed = false;
  std::unique_ptr<k_GraphWin2D> frame;
  std::vector<HGLOBAL> blocks;
  std::string folder;
};

HWND ExportFrame::hostWindow = nullptr;
TWindow* ExportFrame::host = nullptr;

TEST_F(ExportFrame, FileTypeFollowsTheExtensionTyped) {
  testing_ui::MessageBoxWatcher boxes;
  const std::vector<std::string> before = temporaryFiles();
  enum Want { Wmf, Emf, Dib, Nothing };
  struct {
    const char* what;
    UINT command;
    const char* typed;
    const char* saved;
    Want want;
  } cases[] = {
      {"DIB dialog, no extension", CM_SAVE_DIB, "a", "a.dib", Dib},
      {"DIB dialog, .wmf typed", CM_SAVE_DIB, "b.wmf", "b.wmf", Wmf},
      {"WMF dialog, capitals", CM_SAVE_WMF, "C.WMF", "C.WMF", Wmf},
      {"EMF dialog", CM_SAVE_EMF, "d", "d.emf", Emf},
      {"WMF dialog, .dib typed", CM_SAVE_WMF, "e.dib", "e.dib", Nothing},
      {"EMF dialog, unknown type", CM_SAVE_EMF, "f.txt", "f.txt", Nothing},
  };
  size_t messages = 0;
  for (auto& c : cases) {
    std::string target = folder + c.saved;
    DeleteFileA(target.c_str());
    g_dialog.typed = folder + c.typed;
    frame->EvCommand(c.command, nullptr, 0);
    switch (c.want) {
      case Wmf:
        EXPECT_GT(wmfPolylines(target), 0) << c.what;
        break;
      case Emf:
        EXPECT_GT(emfPolylines(target), 0) << c.what;
        break;
      case Dib:
        EXPECT_EQ(firstBytes(target, 2), "BM") << c.what;
        break;
      case Nothing:
        EXPECT_FALSE(exists(target)) << c.what;
        // Nothing written is said, not kept silent.
        ++messages;
        EXPECT_TRUE(boxes.waitFor(messages)) << c.what;
        break;
    }
    EXPECT_EQ(temporaryFiles(), before) << c.what << ": a temporary file stayed behind";
  }
  EXPECT_EQ(boxes.seen().size(), messages);
}

// A file the disk cannot take, or a folder that is not there: the file the user chose stays as it
// was, nothing partial is left beside it or in the temporary folder, and the user is told.
TEST_F(ExportFrame, FailedSaveKeepsTheChosenFileAndSaysSo) {
  testing_ui::MessageBoxWatcher boxes;
  const std::vector<std::string> before = temporaryFiles();
  const std::string old(2800, 'o');
  struct {
    const char* what;
    UINT command;
    const char* typed;
    long long diskTakes;  // bytes; -1: room enough
  } cases[] = {
      {"WMF, disk fills", CM_SAVE_WMF, "old.wmf", 100},
      {"EMF, disk fills", CM_SAVE_EMF, "old.emf", 100},
      {"DIB, disk fills", CM_SAVE_DIB, "old.dib", 100},
      {"EMF, disk full", CM_SAVE_EMF, "old.emf", 0},
      {"WMF, no such folder", CM_SAVE_WMF, "none\\a.wmf", -1},
      {"EMF, no such folder", CM_SAVE_EMF, "none\\a.emf", -1},
      {"DIB, no such folder", CM_SAVE_DIB, "none\\a.dib", -1},
  };
  size_t messages = 0;
  for (auto& c : cases) {
    const std::string target = folder + c.typed;
    if (c.diskTakes >= 0) std::ofstream(target, std::ios::binary) << old;
    g_dialog.typed = target;
    rw::WholeFile::FailWritesAfter(c.diskTakes);
    frame->EvCommand(c.command, nullptr, 0);
    rw::WholeFile::FailWritesAfter(-1);
    ASSERT_TRUE(boxes.waitFor(++messages)) << c.what << ": no message";
    const testing_ui::MessageBoxRecord said = boxes.seen().back();
    EXPECT_EQ("Save", said.caption) << c.what;
    EXPECT_EQ("The file cannot be written:\n" + target, said.text) << c.what;
    if (c.diskTakes >= 0)
      EXPECT_EQ(old, firstBytes(target, 100000)) << c.what;
    else
      EXPECT_FALSE(exists(target)) << c.what;
    EXPECT_EQ(temporaryFiles(), before) << c.what << ": a temporary file stayed behind";
  }
  // Beside the files nothing but the user's own.
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "~wf*").c_str(), &found);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h) << found.cFileName;
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

TEST_F(ExportFrame, DialogSettingsByFormat) {
  struct {
    UINT command;
    const char* filter;
    const char* defExt;
  } cases[] = {
      {CM_SAVE_WMF, "Windows Meta File (*.wmf)|*.wmf", "wmf"},
      {CM_SAVE_EMF, "Windows Enhanced Meta File (*.emf)|*.emf", "emf"},
      {CM_SAVE_DIB, "Device Independent Bitmap (*.dib)|*.dib", "dib"},
  };
  const std::vector<std::string> before = temporaryFiles();
  for (auto& c : cases) {
    frame->EvCommand(c.command, nullptr, 0);  // cancelled
    EXPECT_EQ(temporaryFiles(), before) << "cancelled " << c.defExt;
    std::string filter = c.filter;
    for (char& ch : filter)
      if (ch == '|') ch = '\0';
    EXPECT_EQ(g_dialog.filter.substr(0, filter.size()), filter) << c.defExt;
    EXPECT_EQ(g_dialog.defExt, c.defExt);
    EXPECT_EQ(g_dialog.flags & 0x82006u, 0x82006u);
    EXPECT_EQ(g_dialog.filterIndex, 1);
  }
  EXPECT_EQ(g_dialog.runs, 3);
}

TEST_F(ExportFrame, DialogOpensInTheUsersDataFolder) {
  std::string key = PerUserRegistryKey("Path");
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  const char* dataFolder = "C:\\measurements\\";
  RegSetValueExA(h, "Data", 0, REG_SZ, reinterpret_cast<const BYTE*>(dataFolder),
                 DWORD(std::strlen(dataFolder) + 1));
  RegCloseKey(h);
  frame->EvCommand(CM_SAVE_EMF, nullptr, 0);
  EXPECT_EQ(g_dialog.initialDir, dataFolder);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
  frame->EvCommand(CM_SAVE_EMF, nullptr, 0);
  EXPECT_EQ(g_dialog.initialDir, "");
}

// "Print graph only" without the set-up and options dialogs: one page at the PDF printer.
TEST_F(ExportFrame, PrintGraphDirectSendsOnePage) {
  const char* pdfDir = std::getenv("KANDOR_PDF_DIR");
  KANDOR_NEED_PDF_PRINTER(pdfDir && *pdfDir);
  WGPageDesc* page = frame->Page->GetPageHandle();
  char title[64];
  std::snprintf(title, sizeof title, "graphonly%lu", GetTickCount());
  lstrcpynA(page->title, title, sizeof page->title);
  frame->PrintGraph(false, false, true);
  const std::string found = testing_pdf::WaitForPdf(title, 30000);
  ASSERT_FALSE(found.empty()) << "no PDF named after " << title;
  EXPECT_EQ(testing_pdf::PageCount(testing_pdf::ReadPdf(found)), 1u);
  DeleteFileA(found.c_str());
}

}  // namespace
