/*
 * Lists the running program's version and the files below a folder, with their versions, sizes and
 * times, then shows the text in a dialog and saves it on request. The collector fills a table of
 * fixed length from the front, and a refused AddLine is what stops the folder walk. Each Refresh
 * makes a new collector, sets its folder and options before Collect, and copies the lines into the
 * edit control. Saving reads the lines back from that control, not from the collector.
 */
#include "SystemInformation.h"

#include "TimeMessageBox.h"

#include <language/Language.h>
#include <rw/wholefile.h>

#include <commdlg.h>

#include <cstdio>
#include <cstring>

namespace {

// A string of the version block, or null.
const char* VersionString(const std::vector<char>& block, const char* key) {
  if (block.empty()) return nullptr;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), key, reinterpret_cast<void**>(&value), &length) || !value ||
      length == 0)
    return nullptr;
  // The string lies inside block, so the block must outlive each use of it.
  return value;
}

std::vector<char> VersionBlock(const char* path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  std::vector<char> block;
  if (size == 0) return block;
  block.resize(size);
  // A failed read gives the same empty block as a file without version data, which VersionString
  // answers with null.
  if (!GetFileVersionInfoA(path, 0, size, block.data())) block.clear();
  return block;
}

std::string Format(const char* format, const char* a, const char* b = "", const char* c = "") {
  char text[1200];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

// ---- k_TVLSystemInformation --------------------------------------------------------------------

k_TVLSystemInformation::k_TVLSystemInformation() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {};
  _splitpath(path, drive, dir, nullptr, nullptr);
  m_ProgramFolder = std::string(drive) + dir;
}

k_TVLSystemInformation::~k_TVLSystemInformation() { ClearLines(); }

void k_TVLSystemInformation::ClearLines() {
  m_Lines.clear();
  // With capacity 0, GetLine and AddLine refuse every index until Collect sets up the table again.
  m_nCapacity = 0;
  m_nLastLine = -1;
}

// An empty string marks a free line; -1 means that the table is full or not set up.
int k_TVLSystemInformation::FirstFreeLine() const {
  for (int i = 0; i < m_nCapacity; ++i)
    if (m_Lines[size_t(i)].empty()) return i;
  return -1;
}

bool k_TVLSystemInformation::GetLine(int index, char* buffer, int size) const {
  if (index < 0 || index >= m_nCapacity || m_Lines[size_t(index)].empty()) return false;
  if (buffer && size > 0) std::snprintf(buffer, size_t(size), "%s", m_Lines[size_t(index)].c_str());
  return true;
}

bool k_TVLSystemInformation::AddLine(const std::string& text) {
  // Lines fill the table from the front, so the next free one follows the last added.
  int next = m_nLastLine + 1;
  if (next >= m_nCapacity) return false;
  m_Lines[size_t(next)] = text.substr(0, MaxLineChars);
  // An empty text would look like a free line and end the listing there, so a blank takes its
  // place.
  if (m_Lines[size_t(next)].empty()) m_Lines[size_t(next)] = " ";
  m_nLastLine = next;
  return true;
}

void k_TVLSystemInformation::AppendToLine(const std::string& text, size_t limit) {
  if (m_nLastLine < 0) return;
  std::string& line = m_Lines[size_t(m_nLastLine)];
  // The limit holds for the whole line, not for the added part.
  line = (line + text).substr(0, limit);
}

bool k_TVLSystemInformation::Collect() {
  ClearLines();
  m_Lines.assign(MaxLines, std::string());
  m_nCapacity = MaxLines;
  AddProgramVersion();
  ListFiles(true, m_ProgramFolder, "*.*", 0);
  return FirstFreeLine() > 0;
}

void k_TVLSystemInformation::AddProgramVersion() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::vector<char> block = VersionBlock(path);
  if (block.empty()) return;
  std::string line;
  // The key names a language and code page in hex: 0409 is US English, 0407 German, 04E4 code page
  // 1252.
  const char* product = VersionString(block, "\\StringFileInfo\\040904E4\\ProductName");
  if (!product) product = VersionString(block, "\\StringFileInfo\\040704E4\\Produktname");
  if (product) {
    char name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
    _splitpath(path, nullptr, nullptr, name, ext);
    line = Format("%s", product) + Format(" (%s%s)", name, ext);
  }
  // The first key found wins, so a product version appears only when the file version is missing
  // under both languages.
  for (const char* key :
       {"\\StringFileInfo\\040904E4\\FileVersion", "\\StringFileInfo\\040704E4\\Dateiversion",
        "\\StringFileInfo\\040904E4\\ProductVersion",
        "\\StringFileInfo\\040704E4\\Produktversion"}) {
    if (const char* version = VersionString(block, key)) {
      line += Format(": %s", version);
      break;
    }
  }
  // Appending nothing just cuts the line to MaxVersionChars.
  if (AddLine(line)) AppendToLine("", MaxVersionChars);
}

bool k_TVLSystemInformation::Excluded(const char* fileName) const {
  // Only the last extension counts, in either case: a.txt.TVJ is a job file. A name without a dot
  // is never excluded.
  const char* dot = std::strrchr(fileName, '.');
  if (!dot) return false;
  bool dataFile = _stricmp(dot, ".tvd") == 0 || _stricmp(dot, ".tvp") == 0;
  bool jobFile = _stricmp(dot, ".tvj") == 0;
  return (dataFile && (m_nOptions & WithoutDataFiles)) ||
         (jobFile && (m_nOptions & WithoutJobFiles));
}

// Walks the folder twice, files first and subfolders second, so that a folder's own files stand
// together before those of its subfolders. The folder must end with a backslash because names are
// appended directly. Only the outermost call asks for the header; for subfolders the calling level
// writes it.
void k_TVLSystemInformation::ListFiles(bool header, const std::string& folder, const char* pattern,
                                       int depth) {
  std::string indent(size_t(depth + 1) * 6, ' ');
  if (FirstFreeLine() < 0) return;
  std::string search = folder + pattern;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(search.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  if (header) {
    AddLine(Format("%s :", LangGetText("Directory", 1)));
    AddLine(indent + folder);
  }
  AddLine(Format("%s :", LangGetText("Files in directory", 1)));
  auto isDots = [](const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
  };
  do {
    if (isDots(found.cFileName) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (Excluded(found.cFileName)) continue;
    if (!AddLine(indent + found.cFileName)) break;
    std::vector<char> block = VersionBlock((folder + found.cFileName).c_str());
    if (const char* version = VersionString(block, "\\StringFileInfo\\040904E4\\FileVersion"))
      AppendToLine(std::string("      V: ") + version);
    char text[160];
    // The size comes in two 32-bit halves: high 1 and low 0 give 4294967296 bytes.
    double size = double(found.nFileSizeHigh) * 4294967296.0 + double(found.nFileSizeLow);
    std::snprintf(text, sizeof text, "   %.0lf Bytes", size);
    AppendToLine(text);
    SYSTEMTIME t{};
    // The file time is UTC and is shown without conversion to local time.
    FileTimeToSystemTime(&found.ftLastWriteTime, &t);
    std::snprintf(text, sizeof text, "   %02u.%02u.%04u   %02u:%02u:%02u", t.wDay, t.wMonth,
                  t.wYear, t.wHour, t.wMinute, t.wSecond);
    AppendToLine(text);
  } while (FindNextFileA(find, &found));
  FindClose(find);

  find = FindFirstFileA(search.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // Following the dot entries would list the same folder again or climb to its parent, without
    // end.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || isDots(found.cFileName)) continue;
    if (!AddLine(Format("%s :", LangGetText("Directory", 1)))) break;
    AddLine(indent + folder + found.cFileName);
    // The nested call has its own search handle and find data, so this level's enumeration goes on
    // undisturbed.
    ListFiles(false, folder + found.cFileName + "\\", pattern, depth);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

// ---- k_SystemInfoDlg ---------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(k_SystemInfoDlg, TDialog)
EV_COMMAND(k_SystemInfoDlg::IdRefresh, Refresh),
    EV_COMMAND(k_SystemInfoDlg::IdSave, CmSave), END_RESPONSE_TABLE;

k_SystemInfoDlg::k_SystemInfoDlg(TWindow* parent, TModule* module)
    : TDialog(parent, TemplateId, module), K_ZoSSFont(14) {
  m_pText = new TEdit(this, IdText, 64000);
  m_pDataFiles = new TCheckBox(this, IdDataFiles);
  m_pJobs = new TCheckBox(this, IdJobs);
}

k_SystemInfoDlg::~k_SystemInfoDlg() = default;

bool k_SystemInfoDlg::EvInitDialog(HWND focus) {
  // The base class connects the control objects to their windows, so this must come before they
  // are used, above all by Refresh.
  bool result = TDialog::EvInitDialog(focus);
  SetChildFonts(HWindow);
  SetCaption(LangGetText("Information", 1));
  SetWindowText(LangGetText("Information", 1));
  SetDlgItemText(IdRefresh, LangGetText("Refresh", 1));
  SetDlgItemText(IdDataFiles, LangGetText("Data File", 1));
  SetDlgItemText(IdJobs, LangGetText("Jobs", 1));
  SetDlgItemText(IdSave, LangGetText("Save", 1));
  SetDlgItemText(IDOK, LangGetText("Close", 1));
  Refresh();
  return result;
}

void k_SystemInfoDlg::Refresh() {
  m_pText->SetText("");
  k_TVLSystemInformation info;
  if (!ListedFolder.empty()) info.SetProgramFolder(ListedFolder);
  // Both kinds start hidden, and a ticked box clears its bit to show them.
  uint16_t options =
      k_TVLSystemInformation::WithoutDataFiles | k_TVLSystemInformation::WithoutJobFiles;
  if (m_pDataFiles->IsChecked()) options &= ~k_TVLSystemInformation::WithoutDataFiles;
  if (m_pJobs->IsChecked()) options &= ~k_TVLSystemInformation::WithoutJobFiles;
  info.SetOptions(options);
  if (info.Collect()) {
    std::string text;
    int end = info.FirstFreeLine();
    char line[k_TVLSystemInformation::MaxLineChars + 1];
    for (int i = 0; i < end && info.GetLine(i, line, sizeof line); ++i) {
      text += line;
      text += "\r\n";
    }
    // Selecting everything makes the insert replace the whole content.
    m_pText->SendMessage(EM_SETSEL, 0, -1);
    m_pText->Insert(text.c_str());
  }
  // Inserting leaves the view at the end; scrolling back by the full line count shows the top
  // again.
  m_pText->SendMessage(EM_LINESCROLL, 0, -m_pText->GetNumLines());
}

bool k_SystemInfoDlg::SaveText(const char* path) {
  if (!path) return false;
  // Beside the file and then in its place, whole: a failed save keeps the file as it was.
  rw::WholeFile out(path);
  int lines = m_pText->GetNumLines();
  for (int i = 0; i < lines; ++i) {
    // EM_GETLINE takes the buffer size from the first word of the buffer and writes no terminator,
    // so the size goes in before the call and the null after it.
    char line[1024] = {};
    *reinterpret_cast<WORD*>(line) = WORD(sizeof line - 1);
    LRESULT n = m_pText->SendMessage(EM_GETLINE, WPARAM(i), LPARAM(line));
    // An empty line copies nothing and leaves the size word in the buffer; the null at 0 keeps it
    // out of the file.
    line[n >= 0 && n < LRESULT(sizeof line) ? n : 0] = '\0';
    // The line ends of a text file: a line break in a line is written as CR LF as well.
    std::string text;
    for (const char* p = line; *p; ++p) {
      if (*p == '\n') text += '\r';
      text += *p;
    }
    // Refresh ends its lines with a break, so the control counts an empty last line, and the saved
    // listing still ends with CR LF.
    if (i + 1 < lines) text += "\r\n";
    out.Write(text);
  }
  return out.Commit();
}

bool k_SystemInfoDlg::AskSavePath(char* path, int size) {
  // Pairs of label and pattern, each ended by a null; the literal's own terminator supplies the
  // second null that ends the list.
  const char filter[] = "Textfile (*.txt)\0*.txt\0AllFiles (*.*)\0*.*\0";
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = HWindow;
  request.lpstrFilter = filter;
  // Both input and output: the text already in path is offered as the file name, so it must be
  // terminated.
  request.lpstrFile = path;
  request.nMaxFile = DWORD(size);
  request.lpstrDefExt = "txt";
  request.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  return GetSaveFileNameA(&request) != FALSE;
}

void k_SystemInfoDlg::CmSave() {
  char path[MAX_PATH] = {};
  // A cancelled dialog and a failed one both end here without a message.
  if (!AskSavePath(path, sizeof path)) return;
  if (!SaveText(path)) {
    // Say so: a failed save must not look like success.
    std::string text = std::string(path) + "\n\n" + LangGetText("File could not be saved", 1);
    MessageBox(text.c_str(), LangGetText("File save", 1), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  char text[256];
  std::snprintf(text, sizeof text, "%s %s", LangGetText("File save", 1), LangGetText("ok", 1));
  k_TimeMessageBox box(HWindow, text, "", 3000, true);
  box.Show();
}

bool RunSystemInfoDialog(HWND owner, TModule* module) {
  // Wraps the host's window for use as a parent. Declared before the dialog, it is destroyed after
  // it.
  TWindow parent(owner, module);
  k_SystemInfoDlg dialog(&parent, module);
  // Closing with OK gives 1 and with Cancel 2, so both count as a successful run.
  return dialog.Execute() > 0;
}
