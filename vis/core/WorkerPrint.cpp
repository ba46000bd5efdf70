/*
 * Prints a view with a temporary window as parent and restores the screen afterwards. Exceptions
 * from printing end in a message box instead of leaving the function, so the clean-up after the
 * try block runs on success and failure alike.
 */
#include "WorkerPrint.h"

#include "LibrarySettings.h"
#include "VisBaseObject.h"
#include "WorkerMessageBox.h"

#include <language/Language.h>
#include <owl/module.h>
#include <owl/window.h>

#include <exception>
#include <string>

namespace {

HWND createPrintWindow() {
  static const char* kClass = "PlotraPrintParent";
  // A plain flag without a lock: registration relies on one thread printing at a time.
  static bool registered = false;
  HINSTANCE instance = LibraryInstance ? LibraryInstance : GetModuleHandleA(nullptr);
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
    registered = true;
  }
  DWORD style = (WS_OVERLAPPEDWINDOW & ~WS_VISIBLE) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return CreateWindowExA(0, kClass, "Print", style, 0, 0, 400, 400, nullptr, nullptr, instance,
                         nullptr);
}

void reportFailure(const std::string& text) {
  ShowLibraryMessageBox(text.c_str(), LangGetText("Message", 1), MB_OK);
}

}  // namespace

void PrintViewOnWorker(k_VisBaseObject& view, TPrinter* printer) {
  HWND temporary = createPrintWindow();
  HWND viewWindow = nullptr;
  int showCommand = SW_SHOWNORMAL;
  try {
    if (ProductId == 2) {
      if (TWindow* window = view.GetWindowPtr()) viewWindow = window->GetHandle();
      if (viewWindow) {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        // Read before hiding, so that a maximised window comes back maximised; SW_SHOW serves when
        // the placement can't be read.
        showCommand = GetWindowPlacement(viewWindow, &placement) ? int(placement.showCmd) : SW_SHOW;
        ShowWindow(viewWindow, SW_HIDE);
      }
    }
    view.PrintOn(printer, temporary);
  } catch (const std::exception& e) {
    reportFailure(e.what());
  } catch (...) {
    reportFailure("Printing failed.");
  }
  // Set only if the window was hidden above. The parent is redrawn at once with its children,
  // covering the area the hidden view had exposed.
  if (viewWindow) {
    ShowWindow(viewWindow, showCommand);
    if (HWND parent = GetParent(viewWindow))
      RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  if (temporary) DestroyWindow(temporary);
}
