/*
 * Shows a message box on the calling thread while a second thread may end it after a time-out.
 * Show starts that thread, sets a CBT hook and calls MessageBoxA; CatchBoxHook notes the new box's
 * handle and puts BoxProc in front of its procedure. When the time is up, Run posts a private
 * message through CloseBox, and BoxProc answers it with EndDialog. The two threads share
 * m_bBoxOpen and m_hBox, both atomic.
 */
#include "TimeMessageBox.h"

#include "PumpMessages.h"

#include <cstdio>
#include <cstring>

namespace {

// The object whose box the calling thread is about to create.
thread_local k_TimeMessageBox* t_opening = nullptr;

const char* const kBoxObjectProp = "k_TimeMessageBox";

UINT CloseMessage() {
  static const UINT id = RegisterWindowMessageA("k_TimeMessageBox_Close");
  return id;
}

bool IsDialogClass(HWND hwnd) {
  // A longer class name is cut to 15 characters and so cannot match; a failed call leaves the
  // buffer empty, which does not match either.
  char name[16] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return std::strcmp(name, "#32770") == 0;
}

}  // namespace

k_TimeMessageBox::k_TimeMessageBox(HWND owner, const char* text, const char* caption,
                                   unsigned long timeoutMs, bool autoClose)
    : m_bAutoClose(autoClose), m_hOwner(owner), m_nTimeout(timeoutMs) {
  // An empty line above the text, two line breaks below it.
  size_t textLength = text ? std::strlen(text) : 0;
  m_pText = new char[textLength + 8];
  std::snprintf(m_pText, textLength + 8, "\n%s\n\n", text ? text : "");

  // Room for the blanks that make the title unique.
  const char* base = caption ? caption : "     ";
  size_t captionLength = std::strlen(base);
  m_pCaption = new char[captionLength + MaxExtraBlanks + 1];
  std::memcpy(m_pCaption, base, captionLength + 1);
  // Each pass adds one blank while a top-level window with that title exists, at most 20. For
  // "Info" the buffer holds 4 + 20 + 1 = 25 bytes.
  for (int extra = 0; extra < MaxExtraBlanks && FindWindowA(nullptr, m_pCaption); ++extra) {
    m_pCaption[captionLength + extra] = ' ';
    m_pCaption[captionLength + extra + 1] = '\0';
  }
}

k_TimeMessageBox::~k_TimeMessageBox() {
  delete[] m_pText;
  delete[] m_pCaption;
}

LRESULT CALLBACK k_TimeMessageBox::CatchBoxHook(int code, WPARAM wParam, LPARAM lParam) {
  k_TimeMessageBox* self = t_opening;
  // Once m_hBox is set, later dialogs created on this thread are left alone.
  if (code == HCBT_CREATEWND && self && !self->m_hBox) {
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    auto* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
    bool topLevel = !(create->lpcs->style & WS_CHILD);
    if (topLevel && IsDialogClass(hwnd)) {
      // Our own procedure in front of the box's, so that the box can be ended on its own thread.
      SetPropA(hwnd, kBoxObjectProp, self);
      self->m_BoxProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BoxProc)));
      // Stored last: when the closer thread sees a handle, BoxProc is already in place to
      // understand its message.
      self->m_hBox = hwnd;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK k_TimeMessageBox::BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<k_TimeMessageBox*>(GetPropA(hwnd, kBoxObjectProp));
  WNDPROC previous = self ? self->m_BoxProc : DefDlgProcA;
  if (self && msg == CloseMessage()) {
    EndDialog(hwnd, IDOK);
    return 0;
  }
  // This is the window's last message, so the property is removed and the old procedure put back
  // before it is passed on.
  if (msg == WM_NCDESTROY) {
    RemovePropA(hwnd, kBoxObjectProp);
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  return CallWindowProcA(previous, hwnd, msg, wParam, lParam);
}

int k_TimeMessageBox::Show() {
  HWND active = GetActiveWindow();
  m_hBox = nullptr;
  // Set before Start, because Run gives up as soon as it finds the flag cleared.
  m_bBoxOpen = true;
  if (m_bAutoClose) Start();

  t_opening = this;
  m_hHook = SetWindowsHookExA(WH_CBT, &CatchBoxHook, nullptr, GetCurrentThreadId());
  int result = MessageBoxA(m_hOwner, m_pText, m_pCaption, m_nStyle);
  if (m_hHook) UnhookWindowsHookEx(m_hHook);
  m_hHook = nullptr;
  t_opening = nullptr;
  m_bBoxOpen = false;

  // The closer sees the cleared flag within one of its 100 ms steps.
  while (GetStatus() == Running) {
    Sleep(100);
    PumpMessages();
  }
  WaitForExit(INFINITE);
  if (active && IsWindow(active)) SetActiveWindow(active);
  return result;
}

int k_TimeMessageBox::Run() {
  DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps to zero. A time-out of 250 ms
  // ends after the third step, at about 300 ms.
  while (GetTickCount() - start < m_nTimeout && m_bBoxOpen) {
    Sleep(100);
    PumpMessages();
  }
  CloseBox();
  return 0;
}

void k_TimeMessageBox::CloseBox() {
  HWND box = m_hBox;
  if (box && IsWindow(box) && m_bBoxOpen) PostMessageA(box, CloseMessage(), 0, 0);
}
