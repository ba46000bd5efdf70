/*
 * Carries the text fields into the controls when the dialog opens and back again on OK, while the
 * text field itself shows the chosen face and style as a preview. StyleFlags holds the style as
 * bits (1 bold, 2 italics, 4 underline); weight, italics and underline repeat it in the form the
 * preview font needs, so the handlers keep both in step. Colour, face, style and relation go into
 * the fields as soon as the user changes them, so the fields can differ from their starting values
 * even after Cancel. The caller has to fill the fields and the curve names before running the
 * dialog.
 */
#include "EditTextDlg.h"

#include "../core/LibrarySettings.h"

#include <ColorControl.h>
#include <FloatValidator.h>
#include <RadioGroup.h>
#include <ZoSSFont.h>
#include <charting/wct32d.h>
#include <language/Language.h>
#include <owl/commctrls.h>
#include <owl/controls.h>

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The three style boxes share one handler, as each change rereads them all. A change of relation
// arrives as the radio group's registered message, not as a button click.
DEFINE_RESPONSE_TABLE1(TEditTextDlg, TDialog)
EV_COMMAND(IDOK, CmOk), EV_BN_CLICKED(TEditTextDlg::IdColorButton, CmColor),
    EV_BN_CLICKED(TEditTextDlg::IdBold, CmStyle), EV_BN_CLICKED(TEditTextDlg::IdItalics, CmStyle),
    EV_BN_CLICKED(TEditTextDlg::IdUnderline, CmStyle),
    EV_CBN_CLOSEUP(TEditTextDlg::IdFont, EvFontCloseUp),
    EV_UDN_DELTAPOS(TEditTextDlg::IdSizeUpDown, EvSizeDeltaPos),
    EV_UDN_DELTAPOS(TEditTextDlg::IdAngleUpDown, EvAngleDeltaPos),
    EV_REGISTERED(TRadioGroup::MessageName, EvRelativeTo), END_RESPONSE_TABLE;

namespace {
// Includes the terminator, so 99 characters of a curve name remain.
constexpr int kNameChars = 100;
// The preview keeps this height whatever TextSize says, so a large text still fits the field.
constexpr int kPreviewHeight = 15;
// Characters of the Size and Angle fields read by OK.
constexpr int kNumberChars = 9;

// The custom colours of every colour dialog opened from the text dialog, kept for the process.
COLORREF g_customColours[16] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255)};

void setText(HWND dialog, int id, const char* english) {
  SetDlgItemTextA(dialog, id, LangGetText(english, 1));
}

// Takes the whole number at the start of the field: "12.5" gives 12, and an empty field gives 0.
int leadingNumber(HWND edit) {
  char text[kNumberChars + 1] = {};
  GetWindowTextA(edit, text, sizeof text);
  return std::atoi(text);
}
}  // namespace

// On a 1920 x 1080 screen, a 400 x 300 window at (1700, 900) would reach 2100 and 1200, so it goes
// to (1520, 760). One that ends exactly at 1080 stays where it is: the 20 pixels are taken off
// only when the bottom edge is passed.
POINT ClampToScreen(POINT pos, int width, int height) {
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  if (pos.x + width > screenWidth) pos.x = screenWidth - width;
  if (pos.y + height > screenHeight) pos.y = screenHeight - height - 20;
  return pos;
}

POINT PlaceOnScreen(HWND window, POINT pos) {
  RECT r;
  ::GetWindowRect(window, &r);
  POINT at = ClampToScreen(pos, r.right - r.left, r.bottom - r.top);
  ::SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return at;
}

TEditTextDlg::TEditTextDlg(TWindow* parent, int templateId)
    : TDialog(parent, TResId(templateId), LibraryModule),
      dialogFont(std::make_unique<K_ZoSSFont>(14)) {
  for (char*& name : CurveNames) {
    name = new char[kNameChars];
    name[0] = '\0';
  }
  ReadOnlyText = 0;
  PreviewFont = new TFont("Arial", kPreviewHeight, 0, 0, 0, FW_NORMAL);
  text = new TEdit(this, IdText, sizeof EditText);
  size = new TEdit(this, IdSize, 4);
  size->SetValidator(new TFloatValidator(0, 100, "%.3f"));
  sizeUpDown = new TUpDown(this, IdSizeUpDown, size);
  angle = new TEdit(this, IdAngle, 4);
  angle->SetValidator(new TFloatValidator(0, 360, "%.3f"));
  angleUpDown = new TUpDown(this, IdAngleUpDown, angle);
  fonts = new TComboBox(this, IdFont);
  colour = new k_ColorControl(this, IdColor);
  bold = new TCheckBox(this, IdBold);
  italic = new TCheckBox(this, IdItalics);
  underlined = new TCheckBox(this, IdUnderline);
  relativeTo = new TRadioGroup(this, IdRelativeGroup, true);
  // The button values are those of RelativeTo, so GetValue and SetValue need no translation.
  relativeTo->AddButton(IdRelativeGraph, 0);
  relativeTo->AddButton(IdRelativeCurve, 1);
  curves = new TComboBox(this, IdCurves);
}

// Frees just the name buffers and the preview font. The control objects were made with this dialog
// as parent, and OWL deletes them with it.
TEditTextDlg::~TEditTextDlg() {
  for (char* name : CurveNames) delete[] name;
  delete PreviewFont;
}

// Takes effect only when called before the dialog opens, because EvInitDialog fills the list from
// these copies. Null names become empty strings; null ids become -1, which leaves the list empty.
void TEditTextDlg::SetCurveNames(char names[4][256], const int32_t ids[4]) {
  for (int i = 0; i < 4; ++i) {
    lstrcpynA(CurveNames[i], names ? names[i] : "", kNameChars);
    CurveIds[i] = ids ? ids[i] : -1;
  }
}

// Underline is switched off for the company face without touching StyleFlags, so the choice can
// come back. With flags 5, picking that face clears the box, and picking another face checks it
// again from bit 4. If readStyleBoxes runs in between, it reads the cleared box and the bit is
// gone.
void TEditTextDlg::applyCompanyFontRule() {
  if (std::strcmp(FaceName, CompanyFace) == 0) {
    underlined->EnableWindow(false);
    underlined->Uncheck();
    underline = 0;
  } else {
    underlined->EnableWindow(true);
    underlined->SetCheck((StyleFlags & 4) ? BST_CHECKED : BST_UNCHECKED);
    underline = (StyleFlags & 4) ? 1 : 0;
  }
}

// The new font is handed to the text field before the old one is deleted: WM_SETFONT passes no
// ownership, and the field would otherwise draw with a dead handle.
void TEditTextDlg::rebuildPreview() {
  auto* font = new TFont(FaceName, kPreviewHeight, 0, 0, 0, weight, DEFAULT_PITCH | FF_DONTCARE,
                         italics, underline);
  if (text->GetHandle()) ::SendMessageA(text->GetHandle(), WM_SETFONT, WPARAM(HFONT(*font)), TRUE);
  delete PreviewFont;
  PreviewFont = font;
}

// The base call comes first because it ties the control objects to the template's windows, and the
// code below sends messages to their handles.
bool TEditTextDlg::EvInitDialog(HWND focus) {
  bool result = TDialog::EvInitDialog(focus);
  HWND h = GetHandle();
  dialogFont->SetChildFonts(h);
  ::SetWindowTextA(h, LangGetText("Text", 1));
  for (auto [id, english] : {std::pair{7141, "Text"},
                             {7143, "Size"},
                             {7146, "Angle"},
                             {7149, "Font"},
                             {int(IdColorButton), "Color"},
                             {7153, "Style"},
                             {int(IdBold), "Bold"},
                             {int(IdItalics), "Italics"},
                             {int(IdUnderline), "Underline"},
                             {int(IdRelativeLabel), "Relative to"},
                             {int(IdRelativeGraph), "Graph"},
                             {int(IdRelativeCurve), "Curve"},
                             {IDOK, "Ok"},
                             {IDCANCEL, "Cancel"}})
    setText(h, id, english);
  sizeUpDown->SetBase(10);
  sizeUpDown->SetRange(1, 99);
  sizeUpDown->SetPos(TextSize);
  angleUpDown->SetBase(10);
  angleUpDown->SetRange(0, 360);
  angleUpDown->SetPos(TextAngle);
  bold->SetCheck((StyleFlags & 1) ? BST_CHECKED : BST_UNCHECKED);
  weight = (StyleFlags & 1) ? 700 : 400;
  italic->SetCheck((StyleFlags & 2) ? BST_CHECKED : BST_UNCHECKED);
  italics = (StyleFlags & 2) ? 1 : 0;
  // Sets the underline box and field, which the lines above leave out because they depend on the
  // face as well as on the flag.
  applyCompanyFontRule();
  ::SendMessageA(text->GetHandle(), EM_LIMITTEXT, sizeof EditText - 1, 0);
  ::SendMessageA(size->GetHandle(), EM_LIMITTEXT, 3, 0);
  ::SendMessageA(angle->GetHandle(), EM_LIMITTEXT, 3, 0);
  text->SetText(EditText);
  char number[16];
  std::snprintf(number, sizeof number, "%i", int(TextSize));
  size->SetText(number);
  std::snprintf(number, sizeof number, "%i", int(TextAngle));
  angle->SetText(number);
  colour->SetColor(TColor(TextColor));
  int count = 0;
  // The list is one block of 32-byte entries, so entry 3 starts at byte 96. Copying through a
  // 33-byte buffer ends a name that fills all 32 bytes.
  const char* faces = WGGetFontList(&count);
  for (int i = 0; faces && i < count; ++i) {
    char face[33] = {};
    lstrcpynA(face, faces + 32 * i, 33);
    fonts->AddString(face);
  }
  // Searched from after the first entry, so that the first is tried last.
  ::SendMessageA(fonts->GetHandle(), CB_SELECTSTRING, 0, LPARAM(FaceName));
  relativeTo->SetValue(RelativeTo);
  // Names are added in order without gaps, so a list position equals the index into CurveNames,
  // and CurveIndex can be used as the selection.
  for (int i = 0; i < 4 && CurveIds[i] >= 0; ++i) curves->AddString(CurveNames[i]);
  if (RelativeTo == 0) {
    curves->EnableWindow(false);
  } else {
    curves->EnableWindow(true);
    ::SendMessageA(curves->GetHandle(), CB_SETCURSEL, WPARAM(CurveIndex), 0);
  }
  if (ReadOnlyText) text->SetReadOnly(true);
  // The choice is only hidden. The radio group keeps its value, so OK still returns the relation
  // the caller set.
  if (FixedRelation == 1) {
    ::ShowWindow(GetDlgItem(IdRelativeLabel), SW_HIDE);
    for (int id : {int(IdRelativeGraph), int(IdRelativeCurve)}) {
      ::EnableWindow(GetDlgItem(id), FALSE);
      ::ShowWindow(GetDlgItem(id), SW_HIDE);
    }
    curves->Show(SW_HIDE);
  }
  // Has to follow SetChildFonts, so that the text field ends up with the preview font rather than
  // the dialog font.
  rebuildPreview();
  if (TFont* f = dialogFont->GetFont(false))
    ::SendMessageA(curves->GetHandle(), WM_SETFONT, WPARAM(HFONT(*f)), TRUE);
  DialogPos = PlaceOnScreen(h, DialogPos);
  return result;
}

// Replaces the three style bits and keeps the others: flags 12 with only bold checked become 9.
void TEditTextDlg::readStyleBoxes() {
  StyleFlags = (StyleFlags & ~4) | (underlined->IsChecked() ? 4 : 0);
  StyleFlags = (StyleFlags & ~1) | (bold->IsChecked() ? 1 : 0);
  StyleFlags = (StyleFlags & ~2) | (italic->IsChecked() ? 2 : 0);
}

void TEditTextDlg::CmOk() {
  ::GetWindowTextA(text->GetHandle(), EditText, sizeof EditText);
  int selected = int(::SendMessageA(fonts->GetHandle(), CB_GETCURSEL, 0, 0));
  // GetString is given no buffer size, so the length is tested first; the strict comparison leaves
  // room for the terminator. With no selection or too long a name, FaceName stays as it was.
  if (selected >= 0 && fonts->GetStringLen(selected) < int(sizeof FaceName))
    fonts->GetString(FaceName, selected);
  TextSize = leadingNumber(size->GetHandle());
  TextAngle = leadingNumber(angle->GetHandle());
  readStyleBoxes();
  RelativeTo = int32_t(relativeTo->GetValue());
  // -1 stands for "no curve", both for a text placed relative to the graph and, as CB_ERR, for a
  // list without a selection.
  CurveIndex =
      RelativeTo == 0 ? -1 : int32_t(::SendMessageA(curves->GetHandle(), CB_GETCURSEL, 0, 0));
  TDialog::Destroy(IDOK);
}

bool TEditTextDlg::EvSizeDeltaPos(NMUPDOWN& n) {
  // The notification arrives before the control moves, so the new value is position plus step: 12
  // and +1 give 13. Returning false lets the move go ahead. OK replaces this value with the number
  // in the field.
  TextSize = n.iPos + n.iDelta;
  return false;
}

bool TEditTextDlg::EvAngleDeltaPos(NMUPDOWN& n) {
  TextAngle = n.iPos + n.iDelta;
  return false;
}

void TEditTextDlg::CmColor() {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = GetHandle();
  cc.rgbResult = TextColor;
  // The colour dialog writes the user's custom colours back into this array, so it has to outlive
  // the call.
  cc.lpCustColors = g_customColours;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR | CC_ANYCOLOR;
  if (!ChooseColorA(&cc)) return;
  TextColor = cc.rgbResult;
  colour->SetColor(TColor(TextColor));
}

void TEditTextDlg::EvFontCloseUp() {
  int selected = int(::SendMessageA(fonts->GetHandle(), CB_GETCURSEL, 0, 0));
  if (selected >= 0 && fonts->GetStringLen(selected) < int(sizeof FaceName))
    fonts->GetString(FaceName, selected);
  // FaceName must be up to date by now, since the rule compares it; the preview then uses the
  // underline the rule has settled.
  applyCompanyFontRule();
  underline = underlined->IsChecked() ? 1 : 0;
  rebuildPreview();
}

LRESULT TEditTextDlg::EvRelativeTo(WPARAM w, LPARAM) {
  if (LOWORD(w) != IdRelativeGroup) return 0;
  RelativeTo = int32_t(relativeTo->GetValue());
  if (RelativeTo == 0) {
    curves->EnableWindow(false);
  } else {
    curves->EnableWindow(true);
    // With nothing selected yet, CurveIndex becomes -1 while the list shows its first entry; OK
    // reads the list again and gets 0.
    CurveIndex = int32_t(::SendMessageA(curves->GetHandle(), CB_GETCURSEL, 0, 0));
    ::SendMessageA(curves->GetHandle(), CB_SETCURSEL, CurveIndex < 1 ? 0 : CurveIndex, 0);
  }
  return 0;
}

void TEditTextDlg::CmStyle() {
  readStyleBoxes();
  weight = bold->IsChecked() ? 700 : 400;
  italics = italic->IsChecked() ? 1 : 0;
  underline = underlined->IsChecked() ? 1 : 0;
  rebuildPreview();
}
