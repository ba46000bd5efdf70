// The graph frame's page as files and printouts: the "Save" submenu (WMF, EMF, DIB) with its save
// dialog and temporary files, and "Print graph only".
#include "../core/LibrarySettings.h"
#include "../core/CannotWriteBox.h"
#include "GraphWin2D.h"

#include <PumpMessages.h>
#include <language/Language.h>
#include <owl/commdlg.h>
#include <rw/wholefile.h>

#include <cstring>
#include <string>

namespace {
constexpr DWORD kSaveWait = 500;
// The bitmap is captured after a further wait, so that the page has finished painting.
constexpr DWORD kBitmapWait = 1000;
// Flags of the save dialog: explorer style, prompt before creating, no read-only box, prompt
// before overwriting.
constexpr DWORD kSaveFlags =
    OFN_EXPLORER | OFN_CREATEPROMPT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
static_assert(kSaveFlags == 0x82006, "save dialog flags");

void waitPumping(DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpMessages();
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
  }
}

// A new, empty file of a unique name in the temporary folder; empty when none can be made.
std::string uniqueTempFile() {
  char folder[MAX_PATH] = {};
  char path[MAX_PATH] = {};
  DWORD n = GetTempPathA(sizeof folder, folder);
  if (n == 0 || n >= sizeof folder) return {};
  if (!GetTempFileNameA(folder, "tvl", 0, path)) return {};
  return path;
}

// The temporary file goes on every path out of the save.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) DeleteFileA(path.c_str());
  }
};

std::string extensionOf(const char* path) {
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '\\');
  if (!dot || (slash && dot < slash)) return {};
  return dot;
}

void notSaved() {
  MessageBoxA(nullptr,
              LangGetText("The graph was not saved: the file name's extension does not match the "
                          "chosen file type.",
                          1),
              LangGetText("Save", 1), MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
}

bool runSaveDialog(TOpenSaveDialog::TData& data) {
  TFileSaveDialog dialog(nullptr, data);
  return dialog.Execute() == IDOK;
}
}  // namespace

k_GraphWin2D::SaveDialogFn k_GraphWin2D::SaveDialogRunner = runSaveDialog;

void k_GraphWin2D::CmSaveAsMetaFile() { SavePageAs(1); }
void k_GraphWin2D::CmSaveAsEnhMetaFile() { SavePageAs(2); }
void k_GraphWin2D::CmSaveAsDib() { SavePageAs(3); }

void k_GraphWin2D::SavePageAs(int32_t format) {
  waitPumping(kSaveWait);
  if (!Page || !Page->GetPageHandle()) return;
  WGPageDesc* page = Page->GetPageHandle();
  const char* filter;
  const char* defExt;
  switch (format) {
    case 1:
      filter = "Windows Meta File (*.wmf)|*.wmf";
      defExt = "wmf";
      break;
    case 2:
      filter = "Windows Enhanced Meta File (*.emf)|*.emf";
      defExt = "emf";
      break;
    case 3:
      filter = "Device Independent Bitmap (*.dib)|*.dib";
      defExt = "dib";
      break;
    default:
      filter =
          "Windows Meta File (*.wmf)|*.wmf|Windows Enhanced Meta File (*.emf)|*.emf|Device "
          "Independent Bitmap (*.dib)|*.dib";
      defExt = "wmf";
      break;
  }
  TempFile bitmap;
  if (format == 3) {
    waitPumping(kBitmapWait);
    bitmap.path = uniqueTempFile();
    if (!bitmap.path.empty() && !WGSavePageDIB(page, 2, bitmap.path.c_str())) {
      DeleteFileA(bitmap.path.c_str());
      bitmap.path.clear();
    }
  }
  TOpenSaveDialog::TData data(kSaveFlags, filter, nullptr, nullptr, defExt, MAX_PATH, 1);
  data.SetFileName("");
  // The folder the user last chose for data, when the host keeps one.
  HKEY key = nullptr;
  std::string keyName = PerUserRegistryKey("Path");
  if (RegOpenKeyExA(RegistryRoot, keyName.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char folder[260] = {};
    DWORD size = sizeof folder - 1, type = 0;
    if (RegQueryValueExA(key, "Data", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
      data.InitialDir = folder;
    RegCloseKey(key);
  }
  if (!SaveDialogRunner || !SaveDialogRunner(data)) return;
  const char* chosen = data.GetFileName();
  std::string ext = extensionOf(chosen);
  // Each file goes beside the chosen one and replaces it whole: a save that fails keeps the file
  // that was there, and the user is told.
  bool saved;
  if (lstrcmpiA(ext.c_str(), ".wmf") == 0) {
    saved = SavePageMetaFile(chosen);
  } else if (lstrcmpiA(ext.c_str(), ".emf") == 0) {
    saved = SavePageEnhMetaFile(chosen);
  } else if (lstrcmpiA(ext.c_str(), ".dib") == 0 && format == 3) {
    // A page that could not be captured cannot be written either.
    saved = !bitmap.path.empty() && rw::WholeFile::CopyWhole(bitmap.path.c_str(), chosen);
  } else {
    // A bitmap asked for outside the bitmap dialog, or an unknown type: nothing fits.
    notSaved();
    return;
  }
  if (!saved) ShowCannotWriteBox(chosen, "Save");
}

void k_GraphWin2D::PrintGraph(bool setup, bool options, bool direct) {
  Delay(kSaveWait);
  if (!Page || !Page->GetPageHandle()) return;
  WGPageDesc* page = Page->GetPageHandle();
  bool ok = true;
  if (setup) ok = WGPrinterSetup(HWindow) != 0;
  if (ok && options) {
    if (WGGetPrintOrient() == 1) WGSetPrintOptions(0, 0, 0, 1, 1, 0, 0, 0, 0);
    if (WGGetPrintOrient() == 2) WGSetPrintOptions(0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (WGPrintOptionsDlg()) WGPrintPage(page);
    return;
  }
  if (ok && direct) {
    WGSetPrintOptions(0, 0, 0, 1, 0, 0, 0, 0, 0);
    WGPrintPage(page);
  }
}
