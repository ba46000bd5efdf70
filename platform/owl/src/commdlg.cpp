/*
 * Runs the standard Windows dialogs for opening and saving files and for choosing colors and
 * fonts. Each Execute fills the system structure from Data, blocks until the dialog closes, then
 * writes the outcome back. IDCANCEL covers both a user's cancel and a failure; Data.Error tells
 * them apart, being 0 for a cancel.
 */
#include <owl/commdlg.h>

#include <cstring>

TCommonDialog::TCommonDialog(TWindow* parent, const char* title, TModule* module)
    : Parent(parent), Title(title ? title : ""), Module(module ? module : &TModule::Default()) {}

HWND TCommonDialog::OwnerHandle() const {
  HWND h = Parent ? Parent->GetHandle() : nullptr;
  // A modal dialog disables its owner while it runs, which must not happen to the desktop, so it
  // counts as no owner.
  return h == ::GetDesktopWindow() ? nullptr : h;
}

TOpenSaveDialog::TData::TData(DWORD flags, const char* filter, char*, const char* initialDir,
                              const char* defExt, int maxPath, int filterIndex)
    : Flags(flags),
      InitialDir(initialDir ? initialDir : ""),
      DefExt(defExt ? defExt : ""),
      FilterIndex(filterIndex),
      MaxPath(maxPath > 0 ? maxPath : MAX_PATH) {
  FileName.assign(size_t(MaxPath), '\0');
  SetFilter(filter);
}

// Turns a filter with bars into the list of zero-ended strings that Windows expects: "Text|*.txt"
// becomes "Text", zero, "*.txt", zero, and the string's own terminator supplies the second closing
// zero. An empty filter ends up with size 1, which Fill takes as none.
void TOpenSaveDialog::TData::SetFilter(const char* filter) {
  Filter = filter ? filter : "";
  for (char& c : Filter)
    if (c == '|') c = '\0';
  Filter.push_back('\0');  // the list ends with two zeros
}

void TOpenSaveDialog::TData::SetFileName(const char* name) {
  std::fill(FileName.begin(), FileName.end(), '\0');
  // Copying one byte less than the size keeps the final zero: a buffer of 260 holds 259
  // characters, and longer names are cut.
  if (name) std::strncpy(FileName.data(), name, FileName.size() - 1);
}

TOpenSaveDialog::TOpenSaveDialog(TWindow* parent, TData& data, const char* title, TModule* module)
    : TCommonDialog(parent, title, module), Data(data) {}

// The structure points into the strings of Data and Title, so these must not change until the
// dialog returns. The chosen path is written straight into Data.FileName, whose size must
// therefore stay at the full buffer length.
void TOpenSaveDialog::Fill(OPENFILENAMEA& ofn) {
  ofn = OPENFILENAMEA();
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = OwnerHandle();
  ofn.hInstance = Module->GetHandle();
  ofn.lpstrFilter = Data.Filter.size() > 1 ? Data.Filter.c_str() : nullptr;
  ofn.nFilterIndex = DWORD(Data.FilterIndex);
  ofn.lpstrFile = Data.FileName.data();
  ofn.nMaxFile = DWORD(Data.FileName.size());
  ofn.lpstrInitialDir = Data.InitialDir.empty() ? nullptr : Data.InitialDir.c_str();
  ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  ofn.Flags = Data.Flags;
  ofn.lpstrDefExt = Data.DefExt.empty() ? nullptr : Data.DefExt.c_str();
}

void TOpenSaveDialog::Take(const OPENFILENAMEA& ofn, BOOL ok) {
  Data.Error = ok ? 0 : ::CommDlgExtendedError();
  // Flags and filter index are taken over even after a cancel.
  Data.Flags = ofn.Flags;
  Data.FilterIndex = int(ofn.nFilterIndex);
}

int TFileOpenDialog::Execute() {
  OPENFILENAMEA ofn;
  Fill(ofn);
  BOOL ok = ::GetOpenFileNameA(&ofn);
  Take(ofn, ok);
  return ok ? IDOK : IDCANCEL;
}

int TFileSaveDialog::Execute() {
  OPENFILENAMEA ofn;
  Fill(ofn);
  BOOL ok = ::GetSaveFileNameA(&ofn);
  Take(ofn, ok);
  return ok ? IDOK : IDCANCEL;
}

TChooseColorDialog::TData::TData(DWORD flags, TColor color) : Flags(flags), Color(color) {}

TChooseColorDialog::TChooseColorDialog(TWindow* parent, TData& data, const char* title,
                                       TModule* module)
    : TCommonDialog(parent, title, module), Data(data) {}

int TChooseColorDialog::Execute() {
  // Windows requires an array of 16 custom colors. This static one serves callers without their
  // own, so their custom colors are shared and last until the program ends.
  static COLORREF fallback[16] = {};
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = OwnerHandle();
  cc.rgbResult = Data.Color;
  cc.lpCustColors = Data.CustColors ? Data.CustColors : fallback;
  cc.Flags = Data.Flags;
  BOOL ok = ::ChooseColorA(&cc);
  Data.Error = ok ? 0 : ::CommDlgExtendedError();
  if (ok) Data.Color = cc.rgbResult;
  return ok ? IDOK : IDCANCEL;
}

TChooseFontDialog::TData::TData(DWORD flags) : Flags(flags) {}

TChooseFontDialog::TChooseFontDialog(TWindow* parent, TData& data, const char* title,
                                     TModule* module)
    : TCommonDialog(parent, title, module), Data(data) {}

int TChooseFontDialog::Execute() {
  CHOOSEFONTA cf = {};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = OwnerHandle();
  cf.hDC = Data.DC;
  cf.lpLogFont = &Data.LogFont;
  // The dialog starts from LogFont only if it names a face; otherwise its contents are not used as
  // the initial choice.
  cf.Flags = Data.Flags | (Data.LogFont.lfFaceName[0] ? CF_INITTOLOGFONTSTRUCT : 0);
  cf.rgbColors = Data.Color;
  BOOL ok = ::ChooseFontA(&cf);
  Data.Error = ok ? 0 : ::CommDlgExtendedError();
  if (ok) {
    // The size is in tenths of a point: 120 means 12 points.
    Data.PointSize = cf.iPointSize;
    Data.Color = cf.rgbColors;
  }
  return ok ? IDOK : IDCANCEL;
}
