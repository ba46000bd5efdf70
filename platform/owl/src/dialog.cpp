/*
 * Runs dialog-template windows, modal through Execute or modeless through Create. Both pass the
 * object as the creation parameter; DlgProc picks it up at WM_INITDIALOG and BindAndInit ties it
 * to the handle, after which WindowProc takes the message to EvInitDialog. ModalLoop records which
 * way the dialog was started, and Destroy uses it to choose between EndDialog and DestroyWindow.
 */
#include <owl/commctrls.h>
#include <owl/dialog.h>

DEFINE_RESPONSE_TABLE1(TDialog, TWindow)
EV_COMMAND(IDOK, CmOk), EV_COMMAND(IDCANCEL, CmCancel), EV_WM_CLOSE, END_RESPONSE_TABLE;

TDialog::TDialog(TWindow* parent, TResId resId, TModule* module)
    : TWindow(parent, nullptr, module), ResId(resId) {
  if (resId.IsString()) {
    // The name is copied and ResId pointed at the copy, so the caller's string need not live until
    // Execute or Create.
    ResName = static_cast<LPCSTR>(resId);
    ResId = TResId(ResName.c_str());
  }
  // A dialog is made when asked (Execute or Create), never by its parent's set-up.
  DisableAutoCreate();
  if (module) Module = module;
}

TDialog::~TDialog() {
  // A modal dialog cannot outlive its Execute; a modeless one goes with the object.
  if (HWindow && !ModalLoop && CreatedHere) {
    HWND h = HWindow;
    // DestroyWindow works only on the thread that created the window, hence the test.
    bool sameThread = ::GetWindowThreadProcessId(h, nullptr) == ::GetCurrentThreadId();
    DetachHandle();
    if (sameThread)
      ::DestroyWindow(h);
    else
      ::PostMessageA(h, WM_CLOSE, 0, 0);
  }
}

INT_PTR TDialog::BindAndInit(TDialog* dialog, HWND h, WPARAM w, LPARAM l) {
  dialog->OwnClass = false;
  dialog->AttachHandle(h);
  if (!dialog->Title.empty())
    ::SetWindowTextA(h, dialog->Title.c_str());
  else
    dialog->Title = dialog->GetWindowText();
  return dialog->ReceiveMessage(WM_INITDIALOG, w, l);
}

INT_PTR CALLBACK TDialog::DlgProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG && !GetWindowPtr(h)) {
    // The cast goes through TWindow* because Execute and Create passed a TWindow*; both sides must
    // use the same type.
    auto* dialog = static_cast<TDialog*>(reinterpret_cast<TWindow*>(l));
    if (dialog) return BindAndInit(dialog, h, w, l);
  }
  return FALSE;
}

LRESULT TDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) return EvInitDialog(reinterpret_cast<HWND>(wParam)) ? TRUE : FALSE;
  return TWindow::WindowProc(msg, wParam, lParam);
}

bool TDialog::EvInitDialog(HWND) {
  PerformSetupAndTransfer();
  return true;
}

int TDialog::Execute() {
  if (HWindow) return -1;
  EnsureCommonControls();
  HWND owner = Parent ? Parent->HWindow : nullptr;
  // The desktop as owner would be disabled by the modal loop.
  if (owner == ::GetDesktopWindow()) owner = nullptr;
  // Set before the call, because a handler may call Destroy while DialogBoxParamA is still
  // running, and a modal dialog must end through EndDialog.
  ModalLoop = true;
  INT_PTR r = ::DialogBoxParamA(Module->GetHandle(), ResId, owner, &TDialog::DlgProc,
                                reinterpret_cast<LPARAM>(static_cast<TWindow*>(this)));
  ModalLoop = false;
  if (HWindow) DetachHandle();
  return int(r);
}

bool TDialog::Create() {
  if (HWindow) return true;
  EnsureCommonControls();
  HWND parent = Parent ? Parent->HWindow : nullptr;
  HWND h = ::CreateDialogParamA(Module->GetHandle(), ResId, parent, &TDialog::DlgProc,
                                reinterpret_cast<LPARAM>(static_cast<TWindow*>(this)));
  if (!h) return false;
  CreatedHere = true;
  return HWindow != nullptr;
}

void TDialog::Destroy(int retVal) {
  if (!HWindow) return;
  if (ModalLoop)
    ::EndDialog(HWindow, retVal);
  else
    ::DestroyWindow(HWindow);
}

void TDialog::CloseWindow(int retVal) {
  // CanClose may veto. Data is fetched before Destroy, while the controls still exist; CmCancel
  // skips both steps.
  if (!CanClose()) return;
  TransferData(tdGetData);
  Destroy(retVal);
}

void TDialog::CmOk() { CloseWindow(IDOK); }

void TDialog::CmCancel() { Destroy(IDCANCEL); }

void TDialog::EvClose() { CmCancel(); }
