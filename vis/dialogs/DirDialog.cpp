#include "DirDialog.h"

#include <language/Language.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlgs.h>
#include <string>

namespace {

const char* const kChooserProp = "K_APIDirDialog";
// "Folder only" with a pattern that matches no file name, so only folders are listed.
const char kFilter[] = "Folder only\0\\\0";

void CopyCut(char* target, size_t size, const char* text) {
  std::snprintf(target, size, "%s", text ? text : "");
}

std::string WithoutTrailingBackslash(std::string path) {
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// The name field: edt1 in the classic template, the cmb13 combo in newer ones.
int NameField(HWND dialog) { return GetDlgItem(dialog, edt1) ? edt1 : cmb13; }

// The screen rectangle of a control of the dialog; false when the dialog has no such control.
bool ControlRect(HWND dialog, int id, RECT& rect) {
  HWND control = GetDlgItem(dialog, id);
  return control && GetWindowRect(control, &rect);
}

// The name field takes the place of its hidden label, as wide as the folder list; Select and
// Cancel stand centred below it. Every position comes from a control the dialog really has:
// a control that is missing leaves what would follow from it where the dialog put it.
void PlaceControls(HWND dialog) {
  HWND nameField = GetDlgItem(dialog, NameField(dialog));
  RECT name, label, list, select;
  if (!nameField || !GetWindowRect(nameField, &name)) return;
  if (ControlRect(dialog, stc3, label)) {
    int width = ControlRect(dialog, lst1, list) ? list.right - list.left : name.right - name.left;
    POINT at{label.left, label.top};
    ScreenToClient(dialog, &at);
    MoveWindow(nameField, at.x, at.y, width, name.bottom - name.top, FALSE);
    GetWindowRect(nameField, &name);
  }
  if (!ControlRect(dialog, pshHelp, select)) return;
  int centre = name.left + (name.right - name.left) / 2;
  int height = select.bottom - select.top;
  POINT left{centre - 130, name.bottom + 15}, right{centre + 30, name.bottom + 15};
  ScreenToClient(dialog, &left);
  ScreenToClient(dialog, &right);
  MoveWindow(GetDlgItem(dialog, pshHelp), left.x, left.y, 100, height, FALSE);
  if (HWND cancel = GetDlgItem(dialog, IDCANCEL))
    MoveWindow(cancel, right.x, right.y, 100, height, FALSE);
}

int TopMostBox(const std::string& text, const char* caption, UINT type) {
  return MessageBoxA(nullptr, text.c_str(), caption, type | MB_TOPMOST);
}

}  // namespace

K_APIDirDialog::K_APIDirDialog(HWND parent, const char* initialFolder, const char* title) {
  CopyCut(m_InitialFolder, sizeof m_InitialFolder, initialFolder);
  CopyCut(m_Title, sizeof m_Title, title ? title : LangGetText("Select directory", 1));
  m_Request.lStructSize = sizeof m_Request;
  m_Request.hwndOwner = parent;
  m_Request.lpstrFilter = kFilter;
  m_Request.lpstrFile = m_FileName;
  m_Request.nMaxFile = MAX_PATH;
  m_Request.lpstrInitialDir = m_InitialFolder[0] ? m_InitialFolder : nullptr;
  m_Request.lpstrTitle = m_Title;
  m_Request.Flags =
      OFN_EXPLORER | OFN_ENABLEHOOK | OFN_SHOWHELP | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  m_Request.lCustData = reinterpret_cast<LPARAM>(this);
  m_Request.lpfnHook = &HookProc;
}

K_APIDirDialog::~K_APIDirDialog() = default;

int K_APIDirDialog::Execute() {
  m_Result[0] = '\0';
  m_FileName[0] = '\0';
  GetOpenFileNameA(&m_Request);  // always ends through Cancel; the result is in m_Result
  if (!m_Result[0]) return IDCANCEL;
  CopyCut(m_ChosenFolder, sizeof m_ChosenFolder, m_Result);
  return IDOK;
}

UINT_PTR CALLBACK K_APIDirDialog::HookProc(HWND hook, UINT msg, WPARAM, LPARAM lParam) {
  HWND dialog = GetParent(hook);
  if (msg == WM_INITDIALOG) {
    auto* request = reinterpret_cast<OPENFILENAMEA*>(lParam);
    auto* self = reinterpret_cast<K_APIDirDialog*>(request->lCustData);
    SetPropA(hook, kChooserProp, self);
    SetPropA(dialog, kChooserProp, self);
    self->m_DialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogProc)));
    for (int id : {stc2, stc3, cmb1, IDOK}) SendMessageA(dialog, CDM_HIDECONTROL, WPARAM(id), 0);
    SetDlgItemTextA(dialog, pshHelp, LangGetText("Select", 1));
    SetDlgItemTextA(dialog, IDCANCEL, LangGetText("Cancel", 1));

    PlaceControls(dialog);
    return 1;
  }
  if (msg == WM_DESTROY) {
    RemovePropA(hook, kChooserProp);
    return 0;
  }
  if (msg != WM_NOTIFY) return 0;

  auto* self = static_cast<K_APIDirDialog*>(GetPropA(hook, kChooserProp));
  const auto* notify = reinterpret_cast<const OFNOTIFYA*>(lParam);
  char path[2000] = {};
  switch (notify->hdr.code) {
    case CDN_INITDONE:
    case CDN_FILEOK:
      return 1;
    case CDN_FOLDERCHANGE:
    case CDN_SELCHANGE:
      SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof path, LPARAM(path));
      SendMessageA(dialog, CDM_SETCONTROLTEXT, WPARAM(NameField(dialog)), LPARAM(path));
      return 1;
    case CDN_HELP:
      if (self) self->SelectPressed(dialog);
      return 1;
    default:
      return 0;
  }
}

void K_APIDirDialog::SelectPressed(HWND dialog) {
  // The folder plus the text of the name field; a full path typed there stands alone
  // (some systems' CDM_GETFILEPATH would put the folder in front of it as well).
  char name[2000] = {}, folder[2000] = {};
  SendMessageA(dialog, CDM_GETSPEC, sizeof name, LPARAM(name));
  SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder));
  bool absolute = (name[0] && name[1] == ':') || name[0] == '\\' || name[0] == '/';
  std::string path = absolute || !name[0] ? std::string(name[0] ? name : folder)
                                          : WithoutTrailingBackslash(folder) + "\\" + name;
  if (CheckDirectory(path.c_str())) {
    CopyCut(m_Result, sizeof m_Result, path.c_str());
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 1);
  }
}

LRESULT CALLBACK K_APIDirDialog::DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<K_APIDirDialog*>(GetPropA(dialog, kChooserProp));
  if (!self) return DefDlgProcA(dialog, msg, wParam, lParam);
  WNDPROC previous = self->m_DialogProc;
  if (msg == WM_COMMAND && LOWORD(wParam) == pshHelp && HIWORD(wParam) == BN_CLICKED) {
    self->SelectPressed(dialog);
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    RemovePropA(dialog, kChooserProp);
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  return CallWindowProcA(previous, dialog, msg, wParam, lParam);
}

bool CheckDirectory(const char* path) {
  if (!path) return false;
  std::string folder = WithoutTrailingBackslash(path);
  if (folder.size() > size_t(K_APIDirDialog::MaxPathChars)) {
    TopMostBox(folder, LangGetText("Path too long", 1), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  char text[2 * MAX_PATH + 200];
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    std::snprintf(text, sizeof text, "%s\n\r\n\r%s!  %s!", folder.c_str(), LangGetText("exists", 1),
                  LangGetText("Is not a directory", 1));
    TopMostBox(text, "", MB_OK);
    return false;
  }
  std::snprintf(text, sizeof text, "%s\n\r\n\r%s!  %s?", folder.c_str(),
                LangGetText("does not exist", 1), LangGetText("Create", 1));
  if (TopMostBox(text, "", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;

  // Drive and folder part only: a trailing name part is taken as a folder too.
  std::string withSlash = folder.empty() || folder.back() != '\\' ? folder + "\\" : folder;
  char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {};
  _splitpath(withSlash.c_str(), drive, dir, nullptr, nullptr);
  std::string target = std::string(drive) + dir;
  CreateDirectoryPath(target.c_str());
  target = WithoutTrailingBackslash(target);
  if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
    TopMostBox(target, LangGetText("Could not create!", 1), MB_OK);
    return false;
  }
  return true;
}

bool CreateDirectoryPath(const char* path) {
  if (!path || std::strlen(path) > size_t(K_APIDirDialog::MaxPathChars)) return false;
  char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
  _splitpath(path, drive, dir, name, ext);
  std::string folderPart = dir;
  // A trailing separator ends the last level rather than naming one before it.
  size_t levels = folderPart.size();
  if (!name[0] && !ext[0] && levels > 0) --levels;
  for (size_t i = 0; i < levels; ++i) {
    if (folderPart[i] != '\\' && folderPart[i] != '/') continue;
    std::string level = std::string(drive) + folderPart.substr(0, i);
    CreateDirectoryA(level.c_str(), nullptr);  // existing levels and the drive itself fail
  }
  std::string whole = WithoutTrailingBackslash(std::string(drive) + dir + name + ext);
  return CreateDirectoryA(whole.c_str(), nullptr) != FALSE;
}

bool RunDirectoryChooser(HWND parent, char* result, size_t resultSize, const char* initialFolder,
                         const char* title) {
  K_APIDirDialog chooser(parent, initialFolder, title);
  if (chooser.Execute() != IDOK || !result || resultSize == 0) return false;
  CopyCut(result, resultSize, chooser.GetPath());
  return true;
}
