/*
 * Runs print jobs: picks a printer, optionally through the common print dialog, and drives a
 * TPrintout through its callbacks. Print first asks the print-out for its page range, then gets a
 * device context, opens a spooler document and calls PrintPage for one page after another. The
 * printer's settings live in two global memory blocks that the dialog and CreatePrinterDC share,
 * so a choice made in Setup holds for later jobs. Failures are thrown as TXPrinter, while a
 * cancelled dialog returns false.
 */
#include <owl/printer.h>
#include <owl/window.h>

#include <commdlg.h>
#include <winspool.h>

#include <climits>
#include <cstdio>

// ---- print-out ------------------------------------------------------------------------------

TPrintout::TPrintout(const char* title) : Title(title ? title : "") {}

TPrintout::~TPrintout() = default;

// The print-out just borrows dc; Print sets it back to null before the device context goes away.
void TPrintout::SetPrintParams(TPrintDC* dc, TSize pageSize) {
  DC = dc;
  PageSize = pageSize;
}

void TPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  // Zeros mean the page range is unknown: Print then starts at page 1 and relies on HasPage to
  // stop.
  minPage = maxPage = selFromPage = selToPage = 0;
}

void TPrintout::BeginPrinting() {}
void TPrintout::BeginDocument(int, int, uint) {}
bool TPrintout::HasPage(int page) { return page == 1; }
void TPrintout::PrintPage(int, TRect&, uint) {}
void TPrintout::EndDocument() {}
void TPrintout::EndPrinting() {}

// ---- printer --------------------------------------------------------------------------------

namespace {
std::string DefaultPrinterName() {
  char name[512] = {};
  DWORD size = sizeof name;
  if (!::GetDefaultPrinterA(name, &size)) return {};
  return name;
}

std::string ErrorText(const char* what) {
  char text[256];
  std::snprintf(text, sizeof text, "%s (error %lu)", what, ::GetLastError());
  return text;
}

// Ends an open document on every way out of the page loop.
struct TDocumentGuard {
  TPrintDC& DC;
  bool Open = false;
  // Runs during unwinding too, so an exception from PrintPage discards the half-made job.
  ~TDocumentGuard() {
    if (Open) DC.AbortDoc();
  }
};
}  // namespace

TPrinter::TPrinter() : Device(DefaultPrinterName()) {}

TPrinter::~TPrinter() {
  if (DevMode) ::GlobalFree(DevMode);
  if (DevNames) ::GlobalFree(DevNames);
}

// Takes over both blocks. An old block is freed only if the dialog returned a different handle, as
// the same handle is still in use.
void TPrinter::TakeDialogResult(HGLOBAL devMode, HGLOBAL devNames) {
  if (devMode != DevMode && DevMode) ::GlobalFree(DevMode);
  if (devNames != DevNames && DevNames) ::GlobalFree(DevNames);
  DevMode = devMode;
  DevNames = devNames;
  if (DevNames) {
    auto* names = static_cast<DEVNAMES*>(::GlobalLock(DevNames));
    if (names) {
      // The offset counts characters from the start of the DEVNAMES block, which are bytes in the
      // ANSI version.
      Device = reinterpret_cast<const char*>(names) + names->wDeviceOffset;
      ::GlobalUnlock(DevNames);
    }
  }
}

bool TPrinter::RunDialog(TWindow* parent, DWORD flags, int minPage, int maxPage, int& fromPage,
                         int& toPage, HDC* dc) {
  PRINTDLGA pd = {};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = parent ? parent->GetHandle() : nullptr;
  pd.hDevMode = DevMode;
  pd.hDevNames = DevNames;
  pd.Flags = flags;
  pd.nMinPage = WORD(minPage > 0 ? minPage : 1);
  pd.nMaxPage = WORD(maxPage > 0 ? maxPage : 1);
  pd.nFromPage = pd.nMinPage;
  pd.nToPage = pd.nMaxPage;
  pd.nCopies = 1;
  BOOL ok = ::PrintDlgA(&pd);
  // Done before ok is tested, so the members match what the dialog left in pd after a cancel or an
  // error as well.
  TakeDialogResult(pd.hDevMode, pd.hDevNames);
  if (!ok) {
    DWORD error = ::CommDlgExtendedError();
    if (error == 0) return false;  // cancelled by the user
    char text[128];
    std::snprintf(text, sizeof text, "The print dialog failed (error 0x%lx).", error);
    throw TXPrinter(text);
  }
  // Set only if the user chose a page range; otherwise the caller's fromPage and toPage stay as
  // they were.
  if (pd.Flags & PD_PAGENUMS) {
    fromPage = pd.nFromPage;
    toPage = pd.nToPage;
  }
  // A caller that passes dc receives the device context and must delete it.
  if (dc)
    *dc = pd.hDC;
  else if (pd.hDC)
    ::DeleteDC(pd.hDC);
  return true;
}

HDC TPrinter::CreatePrinterDC() const {
  if (Device.empty()) throw TXPrinter("No printer is installed.");
  // A null mode makes CreateDCA use the printer's default settings.
  const DEVMODEA* mode = DevMode ? static_cast<const DEVMODEA*>(::GlobalLock(DevMode)) : nullptr;
  HDC dc = ::CreateDCA("WINSPOOL", Device.c_str(), nullptr, mode);
  if (DevMode) ::GlobalUnlock(DevMode);
  if (!dc) throw TXPrinter(ErrorText(("The printer \"" + Device + "\" cannot be opened.").c_str()));
  return dc;
}

HDC TPrinter::CreatePrinterDCOrNull() const {
  try {
    return CreatePrinterDC();
  } catch (const TXPrinter&) {
    return nullptr;
  }
}

bool TPrinter::Setup(TWindow* parent) {
  int from = 0, to = 0;
  return RunDialog(parent, PD_PRINTSETUP, 0, 0, from, to, nullptr);
}

bool TPrinter::Print(TWindow* parent, TPrintout& printout, bool prompt) {
  PagesPrinted = 0;
  // The print-out says which pages exist before anything is shown.
  int minPage = 0, maxPage = 0, selFrom = 0, selTo = 0;
  {
    // May be null when no printer can be opened; GetDialogInfo then runs with a null DC and an
    // empty page size, so a print-out must allow for that.
    HDC info = CreatePrinterDCOrNull();
    TPrintDC infoDC(info, AutoDelete);
    TSize size =
        info ? TSize(infoDC.GetDeviceCaps(HORZRES), infoDC.GetDeviceCaps(VERTRES)) : TSize();
    printout.SetPrintParams(info ? &infoDC : nullptr, size);
    printout.GetDialogInfo(minPage, maxPage, selFrom, selTo);
    printout.SetPrintParams(nullptr, TSize());
  }
  int fromPage = minPage > 0 ? minPage : 1;
  int toPage = maxPage > 0 ? maxPage : INT_MAX;

  HDC hdc = nullptr;
  if (prompt) {
    // Copies and collation are left to the driver through the DEVMODE, so the page loop sends each
    // page once.
    DWORD flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION;
    // With no known last page the dialog can't offer a range, so its page fields are disabled.
    if (maxPage <= 0) flags |= PD_NOPAGENUMS;
    if (!RunDialog(parent, flags, minPage, maxPage, fromPage, toPage, &hdc)) return false;
    if (!hdc) throw TXPrinter("The print dialog gave no printer.");
  } else {
    hdc = CreatePrinterDC();
  }

  TPrintDC dc(hdc, AutoDelete);
  TSize pageSize(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
  printout.SetPrintParams(&dc, pageSize);
  // Locals are destroyed in reverse order: guard aborts an open document, reset clears the
  // print-out's pointer, and dc goes last.
  struct TParamsReset {
    TPrintout& P;
    ~TParamsReset() { P.SetPrintParams(nullptr, TSize()); }
  } reset{printout};

  printout.BeginPrinting();
  DOCINFOA doc = {};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = printout.GetTitle();
  TDocumentGuard guard{dc};
  if (dc.StartDoc(doc) <= 0) {
    printout.EndPrinting();
    throw TXPrinter(ErrorText("The spooler refused the print job."));
  }
  guard.Open = true;
  printout.BeginDocument(fromPage, toPage, 0);
  // With the default print-out the range is 1 to INT_MAX; HasPage(1) is true and HasPage(2) false,
  // so one page is printed. A print-out that reports no last page must make HasPage return false
  // at some point.
  for (int page = fromPage; page <= toPage && printout.HasPage(page); ++page) {
    if (dc.StartPage() <= 0) throw TXPrinter(ErrorText("A page could not be started."));
    TRect rect(0, 0, pageSize.cx, pageSize.cy);
    printout.PrintPage(page, rect, 0);
    if (dc.EndPage() <= 0) throw TXPrinter(ErrorText("A page could not be finished."));
    ++PagesPrinted;
  }
  printout.EndDocument();
  // Cleared before EndDoc, so the guard doesn't abort a document that has already been ended.
  guard.Open = false;
  if (dc.EndDoc() <= 0) throw TXPrinter(ErrorText("The print job could not be finished."));
  printout.EndPrinting();
  return true;
}
