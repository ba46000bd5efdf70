// K_APIDirDialog: a folder chooser made from the system's Explorer-style Open
// dialog by a hook: the file controls are hidden, the Help button becomes
// "Select", the name field always shows the folder being browsed, and Select
// checks the path and offers to create a missing folder level by level.
// Built into Plotra and into Wendo from this one source.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <cstddef>

class K_APIDirDialog {
 public:
  static constexpr int FolderSize = 520;  // 519 characters and the terminator
  static constexpr int TitleSize = 500;
  // The longest path the chooser checks, creates or hands out.
  static constexpr int MaxPathChars = MAX_PATH - 1;

  // initialFolder and title may be null; longer texts are cut to the fields.
  K_APIDirDialog(HWND parent, const char* initialFolder, const char* title);
  virtual ~K_APIDirDialog();
  K_APIDirDialog(const K_APIDirDialog&) = delete;
  K_APIDirDialog& operator=(const K_APIDirDialog&) = delete;

  // IDOK (1) when a folder was chosen, IDCANCEL (2) otherwise.
  int Execute();
  const char* GetPath() const { return m_ChosenFolder; }
  const char* GetTitle() const { return m_Title; }
  const char* GetInitialFolder() const { return m_InitialFolder; }

  static UINT_PTR CALLBACK HookProc(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  // Select: check the path of the name field and, when accepted, close with it.
  void SelectPressed(HWND dialog);
  // The dialog's own procedure sees the Select click first: not every system's
  // dialog turns it into the CDN_HELP notification.
  static LRESULT CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
  WNDPROC m_DialogProc = nullptr;

  OPENFILENAMEA m_Request{};
  char m_InitialFolder[FolderSize] = {};
  char m_Title[TitleSize] = {};
  char m_ChosenFolder[FolderSize] = {};
  char m_FileName[MAX_PATH] = {};  // required by the dialog, never read
  // The folder the hook accepted; one per chooser, so choosers on two threads keep apart.
  char m_Result[FolderSize] = {};
};

// True when path is, or after the user agreed has become, an existing folder.
// Asks before creating; reports a file in the way or a failed creation.
bool CheckDirectory(const char* path);
// Creates every missing level of path; true when the last level was created by this call.
bool CreateDirectoryPath(const char* path);

// Runs a chooser; on a chosen folder copies at most resultSize - 1 characters
// and the terminator into result and returns true; otherwise result is untouched.
bool RunDirectoryChooser(HWND parent, char* result, size_t resultSize, const char* initialFolder,
                         const char* title);
