// k_TimeMessageBox: a standard message box that can close itself after a
// time-out. The box runs on the caller's thread; a closer thread watches the
// clock and ends the box with IDOK.
//
// Closing is aimed at this object's own box only: the box's window handle is
// caught when the system creates it, so another window with the same title
// is never touched.
#pragma once

#include <owl/thread.h>

#include <atomic>

class k_TimeMessageBox : public TThread {
 public:
  // text and caption may be null (an empty text, a caption of five blanks).
  k_TimeMessageBox(HWND owner, const char* text, const char* caption, unsigned long timeoutMs,
                   bool autoClose);
  ~k_TimeMessageBox() override;

  // Replaces the message-box type flags (default MB_SETFOREGROUND | MB_ICONINFORMATION).
  void SetType(unsigned int flags) { m_nStyle = flags; }
  // Shows the box once; the button pressed, IDOK when the time-out closed it.
  int Show();

  const char* GetText() const { return m_pText; }
  const char* GetCaption() const { return m_pCaption; }
  unsigned int GetType() const { return m_nStyle; }

  static constexpr int MaxExtraBlanks = 20;

 protected:
  int Run() override;
  void CloseBox();

 private:
  static LRESULT CALLBACK CatchBoxHook(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  bool m_bAutoClose;
  std::atomic<bool> m_bBoxOpen{false};
  HWND m_hOwner;
  unsigned int m_nStyle = MB_SETFOREGROUND | MB_ICONINFORMATION;
  unsigned long m_nTimeout;
  char* m_pText = nullptr;
  char* m_pCaption = nullptr;
  std::atomic<HWND> m_hBox{nullptr};  // the box this object opened
  WNDPROC m_BoxProc = nullptr;
  HHOOK m_hHook = nullptr;
};
