/*
 * Builds a dialog template in memory from a list of controls and runs it as a modal dialog.
 * RunLayoutDialog first adds up the heights, since the header with the dialog's height precedes
 * the items, then writes header, controls and the OK and Cancel buttons through TemplateWriter.
 * While the dialog runs, dialogProc calls the caller's init and accept functions through a
 * DialogState whose address arrives with WM_INITDIALOG.
 */
#include "LayoutDialog.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kWidth = 200, kMargin = 7, kGap = 4, kButtonWidth = 50, kButtonHeight = 14;

// Points at the caller's functions without owning them, which works because the dialog is modal
// and ends before they go out of scope.
struct DialogState {
  const std::function<void(HWND)>* init;
  const std::function<bool(HWND)>* accept;
};

// The template is a sequence of WORD-aligned records: header, then items.
class TemplateWriter {
 public:
  void word(uint16_t w) { bytes.insert(bytes.end(), {uint8_t(w), uint8_t(w >> 8)}); }
  void dword(uint32_t d) {
    word(uint16_t(d));
    word(uint16_t(d >> 16));
  }
  // Templates hold UTF-16 text: each byte is widened to one 16-bit unit and a zero word ends the
  // string, so an empty text is just that zero.
  void text(const std::string& s) {
    for (char c : s) word(uint8_t(c));
    word(0);
  }
  void align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  void item(DWORD style, int x, int y, int cx, int cy, int id, uint16_t atom,
            const std::string& title) {
    // Windows expects each item on a 4-byte boundary, while the text before it may end 2 bytes
    // short of one.
    align();
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    word(uint16_t(x));
    word(uint16_t(y));
    word(uint16_t(cx));
    word(uint16_t(cy));
    word(uint16_t(id));
    // 0xFFFF announces a predefined window class given as a number: 0x0080 button, 0x0081 edit,
    // 0x0082 static, 0x0083 list box.
    word(0xFFFF);
    word(atom);
    text(title);
    word(0);  // no creation data
  }
  std::vector<uint8_t> bytes;
};

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      state = reinterpret_cast<DialogState*>(lParam);
      if (state->init && *state->init) (*state->init)(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (!state || !state->accept || !*state->accept || (*state->accept)(dialog))
          EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

bool RunLayoutDialog(HWND owner, const char* caption, const std::vector<LayoutControl>& controls,
                     const std::function<void(HWND)>& init,
                     const std::function<bool(HWND)>& accept) {
  int height = kMargin;
  // With controls of heights 10 and 120 the sum is 7 + 14 + 124 = 145, where the buttons start;
  // the dialog is then 145 + 14 + 7 = 166 units high.
  for (const LayoutControl& c : controls) height += c.height + kGap;
  const int buttonsY = height;
  height += kButtonHeight + kMargin;

  TemplateWriter t;
  t.dword(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  t.dword(0);
  // The count must include the OK and Cancel items written last.
  t.word(uint16_t(controls.size() + 2));
  t.word(0);
  t.word(0);
  t.word(uint16_t(kWidth));
  t.word(uint16_t(height));
  t.word(0);  // no menu
  t.word(0);  // the dialog class
  t.text(caption ? caption : "");
  t.word(8);
  t.text("MS Shell Dlg");
  int y = kMargin;
  const int width = kWidth - 2 * kMargin;
  for (const LayoutControl& c : controls) {
    switch (c.kind) {
      case LayoutControl::Label:
        t.item(SS_LEFT, kMargin, y, width, c.height, c.id, 0x0082, c.text);
        break;
      case LayoutControl::List:
        t.item(WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT,
               kMargin, y, width, c.height, c.id, 0x0083, c.text);
        break;
      case LayoutControl::Check:
        t.item(BS_AUTOCHECKBOX | WS_TABSTOP, kMargin, y, width, c.height, c.id, 0x0080, c.text);
        break;
      case LayoutControl::Edit:
        t.item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kMargin, y, width, c.height, c.id, 0x0081,
               c.text);
        break;
    }
    y += c.height + kGap;
  }
  t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, kWidth - 2 * (kButtonWidth + kMargin), buttonsY,
         kButtonWidth, kButtonHeight, IDOK, 0x0080, "OK");
  t.item(BS_PUSHBUTTON | WS_TABSTOP, kWidth - kButtonWidth - kMargin, buttonsY, kButtonWidth,
         kButtonHeight, IDCANCEL, 0x0080, "Cancel");
  t.align();

  DialogState state{&init, &accept};
  INT_PTR result = DialogBoxIndirectParamA(GetModuleHandleA("PlotraAdd.dll"),
                                           reinterpret_cast<LPCDLGTEMPLATEA>(t.bytes.data()), owner,
                                           dialogProc, reinterpret_cast<LPARAM>(&state));
  // A dialog that could not be created yields -1 or 0, so it counts as not accepted, like Cancel.
  return result == IDOK;
}
