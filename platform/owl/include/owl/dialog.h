// TDialog: a dialog from a dialog template of a module's resources, run
// modally (Execute) or modelessly (Create) on the calling thread.
#pragma once

#include <owl/window.h>

class TDialog : public TWindow {
 public:
  // The template comes from `module`, or from the default module (the image
  // that linked this library) when none is given.
  TDialog(TWindow* parent, TResId resId, TModule* module = nullptr);
  ~TDialog() override;

  // Runs the dialog modally; returns the value that ended it (IDOK after OK,
  // IDCANCEL after Cancel or closing), -1 when the dialog could not be made.
  virtual int Execute();
  // Creates the dialog modelessly (a child dialog when the template says so).
  bool Create() override;
  // Ends a modal dialog with retVal, destroys a modeless one.
  void Destroy(int retVal = IDCANCEL) override;
  // When CanClose agrees: reads the controls back (transfer) and ends with retVal.
  void CloseWindow(int retVal = IDCANCEL) override;

  // WM_INITDIALOG: the default sets up the children and transfers data into
  // them; returns true to let the system focus the first control.
  virtual bool EvInitDialog(HWND hWndFocus);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void CmOk();      // CloseWindow(IDOK)
  void CmCancel();  // Destroy(IDCANCEL)
  void EvClose();   // CmCancel

  bool IsModal() const { return ModalLoop; }
  TResId GetResId() const { return ResId; }
  HWND GetItemHandle(int id) const { return GetDlgItem(id); }

 protected:
  // Dialog procedure of every dialog of this library: binds the object on
  // WM_INITDIALOG; afterwards the object's window procedure sees every message
  // first, so this procedure only answers "not handled".
  static INT_PTR CALLBACK DlgProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  // Binds `dialog` to a dialog window at WM_INITDIALOG and runs its initialisation.
  static INT_PTR BindAndInit(TDialog* dialog, HWND h, WPARAM w, LPARAM l);
  TResId ResId;

 private:
  std::string ResName;  // keeps a template name alive
  DECLARE_RESPONSE_TABLE(TDialog);
};
