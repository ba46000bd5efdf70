/*
 * Shows Value as editable text and, on OK, parses the text back into Value; EvInitDialog reads
 * Value, ValueFormat and DialogPos, so they must be set before the dialog opens.
 */
#include "AxisPopUpDlg.h"

#include "../core/LibrarySettings.h"
#include "EditTextDlg.h"

#include <ZoSSFont.h>
#include <language/Language.h>
#include <owl/controls.h>

#include <cstdio>
#include <cstdlib>

DEFINE_RESPONSE_TABLE1(TAxisPopUpDlg, TDialog)
EV_COMMAND(IDOK, CmOk), END_RESPONSE_TABLE;

namespace {
// The edit takes 99 characters; OK reads up to 199.
constexpr int kEditLimit = 100;
constexpr int kReadChars = 200;
}  // namespace

std::string TAxisPopUpDlg::FormatValue(double value, int32_t format) {
  char text[64];
  // 1234.567 becomes 1.23e+03 with format 1 and 1234.6 otherwise; CmOk parses this text, so Value
  // takes on the rounding.
  std::snprintf(text, sizeof text, format == 1 ? "%.2e" : "%.5g", value);
  return text;
}

TAxisPopUpDlg::TAxisPopUpDlg(TWindow* parent, int templateId)
    : TDialog(parent, TResId(templateId), LibraryModule),
      dialogFont(std::make_unique<K_ZoSSFont>(14)) {
  edit = new TEdit(this, IdValue, kEditLimit);
}

// Defined here because unique_ptr needs the complete K_ZoSSFont, which the header only
// forward-declares.
TAxisPopUpDlg::~TAxisPopUpDlg() = default;

bool TAxisPopUpDlg::EvInitDialog(HWND focus) {
  bool result = TDialog::EvInitDialog(focus);
  HWND h = GetHandle();
  dialogFont->SetChildFonts(h);
  ::SetDlgItemTextA(h, IDOK, LangGetText("Ok", 1));
  ::SetDlgItemTextA(h, IDCANCEL, LangGetText("Cancel", 1));
  ::SendMessageA(edit->GetHandle(), EM_LIMITTEXT, kEditLimit - 1, 0);
  edit->SetText(FormatValue(Value, ValueFormat).c_str());
  DialogPos = PlaceOnScreen(h, DialogPos);
  return result;
}

void TAxisPopUpDlg::CmOk() {
  char text[kReadChars] = {};
  ::GetWindowTextA(edit->GetHandle(), text, sizeof text);
  // Parsing stops at the first character that doesn't fit: "12abc" gives 12, empty text 0.
  Value = std::atof(text);
  TDialog::Destroy(IDOK);
}
