#pragma once
// Modal dialogs from dialog resources, the file dialog and the date-time picker.
#include <string>

#include "mfc/DateTime.h"
#include "mfc/Wnd.h"

class CDialog : public CWnd {
 public:
  CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDD(templateId), parent_(parent) {}
  // Runs the dialog; IDOK, IDCANCEL or -1 when the template cannot be loaded.
  INT_PTR DoModal();
  void EndDialog(int result) { ::EndDialog(m_hWnd, result); }

  CString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const char* text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  BOOL IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
  void CheckDlgButton(int id, BOOL on) {
    ::CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED);
  }
  void EnableItem(int id, BOOL on) { EnableWindow(GetDlgItem(id), on); }

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // Other commands of the dialog's controls (id and notification code): true when handled.
  virtual bool OnDialogCommand(UINT id, UINT code) { return false; }
  virtual void OnSize(UINT type, int cx, int cy) {}
  UINT m_nIDD;
  CWnd* parent_;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// The Unicode file dialog: paths outside the ANSI code page come back intact.
class CFileDialog {
 public:
  // filter: "Text|*.txt|All|*.*||" as the resource strings hold it.
  CFileDialog(BOOL open, const char* defaultExt, const std::wstring& fileName, DWORD flags,
              const char* filter, CWnd* parent = nullptr);
  INT_PTR DoModal();
  std::wstring GetPathName() const { return path_; }

 private:
  BOOL open_;
  CString defaultExt_, filter_;
  std::wstring fileName_, path_;
  DWORD flags_;
  CWnd* parent_;
};

// A date-time picker control of a dialog.
class CDateTimeCtrl {
 public:
  void Attach(HWND hwnd) { m_hWnd = hwnd; }
  BOOL SetTime(const COleDateTime& time);
  BOOL GetTime(COleDateTime& time) const;
  HWND m_hWnd = nullptr;
};
