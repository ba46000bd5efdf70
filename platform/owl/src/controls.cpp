#include <owl/controls.h>
#include <owl/validate.h>

#include <cstring>

// ---- TControl -------------------------------------------------------------------------------

TControl::TControl(TWindow* parent, int id, const char* title, int x, int y, int w, int h,
                   TModule* module)
    : TWindow(parent, title, module) {
  Attr.Id = id;
  Attr.X = x;
  Attr.Y = y;
  Attr.W = w;
  Attr.H = h;
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;
}

TControl::TControl(TWindow* parent, int resourceId, TModule* module)
    : TWindow(parent, nullptr, module) {
  Attr.Id = resourceId;
  FromResource = true;
}

bool TControl::HandleReflected(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      result = TRUE;
      return true;
    case WM_MEASUREITEM:
      MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      result = TRUE;
      return true;
    case WM_COMPAREITEM:
      result = CompareItem(*reinterpret_cast<COMPAREITEMSTRUCT*>(lParam));
      return true;
    case WM_DELETEITEM:
      DeleteItem(*reinterpret_cast<DELETEITEMSTRUCT*>(lParam));
      result = TRUE;
      return true;
    default:
      return false;
  }
}

void TControl::DrawItem(DRAWITEMSTRUCT& d) {
  if (d.itemAction & ODA_DRAWENTIRE) ODADrawEntire(d);
  if (d.itemAction & ODA_FOCUS) ODAFocus(d);
  if (d.itemAction & ODA_SELECT) ODASelect(d);
}

void TControl::MeasureItem(MEASUREITEMSTRUCT&) {}
int TControl::CompareItem(COMPAREITEMSTRUCT&) { return 0; }
void TControl::DeleteItem(DELETEITEMSTRUCT&) {}
void TControl::ODADrawEntire(DRAWITEMSTRUCT&) {}
void TControl::ODAFocus(DRAWITEMSTRUCT&) {}
void TControl::ODASelect(DRAWITEMSTRUCT&) {}

// ---- buttons --------------------------------------------------------------------------------

TButton::TButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
                 bool isDefault, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module) {
  Attr.Style |= isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

TButton::TButton(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

TGroupBox::TGroupBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
                     TModule* module)
    : TControl(parent, id, text, x, y, w, h, module) {
  Attr.Style = (Attr.Style | BS_GROUPBOX) & ~WS_TABSTOP;
}

TGroupBox::TGroupBox(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

void TGroupBox::SelectionChanged(int) {}

DEFINE_RESPONSE_TABLE1(TCheckBox, TButton)
EV_NOTIFY_AT_CHILD(BN_CLICKED, BNClicked), END_RESPONSE_TABLE;

TCheckBox::TCheckBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
                     TGroupBox* group, TModule* module)
    : TButton(parent, id, text, x, y, w, h, false, module), Group(group) {
  Attr.Style = (Attr.Style & ~BS_PUSHBUTTON) | BS_AUTOCHECKBOX;
}

TCheckBox::TCheckBox(TWindow* parent, int resourceId, TGroupBox* group, TModule* module)
    : TButton(parent, resourceId, module), Group(group) {}

void TCheckBox::Toggle() {
  bool threeState = (GetStyle() & 0x0F) == BS_3STATE || (GetStyle() & 0x0F) == BS_AUTO3STATE;
  uint next = (GetCheck() + 1) % (threeState ? 3 : 2);
  SetCheck(next);
}

void TCheckBox::BNClicked() {
  if (Group) Group->SelectionChanged(Attr.Id);
  DefaultProcessing();  // the parent's rows see the click as well
}

uint TCheckBox::Transfer(void* buffer, TTransferDirection direction) {
  auto* state = static_cast<uint16_t*>(buffer);
  if (direction == tdGetData)
    *state = uint16_t(GetCheck());
  else if (direction == tdSetData)
    SetCheck(*state);
  return sizeof(uint16_t);
}

TRadioButton::TRadioButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
                           TGroupBox* group, TModule* module)
    : TCheckBox(parent, id, text, x, y, w, h, group, module) {
  Attr.Style = (Attr.Style & ~0x0Fu) | BS_AUTORADIOBUTTON;
}

TRadioButton::TRadioButton(TWindow* parent, int resourceId, TGroupBox* group, TModule* module)
    : TCheckBox(parent, resourceId, group, module) {}

// ---- static and edit ------------------------------------------------------------------------

TStatic::TStatic(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
                 uint textLimit, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module), TextLimit(textLimit) {
  Attr.Style = (Attr.Style & ~WS_TABSTOP) | SS_LEFT;
}

TStatic::TStatic(TWindow* parent, int resourceId, uint textLimit, TModule* module)
    : TControl(parent, resourceId, module), TextLimit(textLimit) {}

uint TStatic::Transfer(void* buffer, TTransferDirection direction) {
  uint size = TextLimit ? TextLimit : 256;
  auto* text = static_cast<char*>(buffer);
  if (direction == tdGetData)
    GetText(text, int(size));
  else if (direction == tdSetData)
    SetText(text);
  return size;
}

namespace {
// Posted to an edit that lost the focus with an invalid text: tell the user
// once the focus change is over, and take the focus back.
const char* const kValidateLater = "KandorOwlValidateEdit";
// Posted to an edit whose invalid text was just reported: the control the user clicked may
// still take the focus once it has been refused (a tree view selects before it takes the
// focus), and the field takes it back then.
const char* const kTakeFocusBack = "KandorOwlEditFocusBack";
// Set while a field of this thread reports its refused text and while a refused field takes the
// focus back: the focus moves that the message box and the field itself make are not the user
// leaving a field, and one message shows at a time. Every dialog thread (a layout sheet runs on
// one of its own) has its own, so a message on one sheet neither silences nor repeats another's.
thread_local bool tReporting = false;
// The number of messages the fields of this thread have shown. A field left with a refused text
// is judged once the focus change is over, unless a message showed meanwhile: the user's move
// has had its answer then (the item the user went to asked the fields itself), and a second
// message for the same click or key would only be in the way.
thread_local WPARAM tReports = 0;
// The field of this thread whose refused text was just reported, until its taking back of the
// focus comes through. The item the user went to may take the focus meanwhile (a tree view
// does once it has refused the change): that is part of the move the message answered, not the
// user leaving the field, even when another program takes the activation before the field has
// the focus back.
thread_local HWND tAnswered = nullptr;

// Sets the flag for its lifetime.
class Reporting {
 public:
  Reporting() { tReporting = true; }
  ~Reporting() { tReporting = false; }
  Reporting(const Reporting&) = delete;
  Reporting& operator=(const Reporting&) = delete;
};
}  // namespace

DEFINE_RESPONSE_TABLE1(TEdit, TStatic)
EV_WM_CHAR, EV_WM_KILLFOCUS, EV_REGISTERED(kValidateLater, EvValidateLater),
    EV_REGISTERED(kTakeFocusBack, EvTakeFocusBack), END_RESPONSE_TABLE;

TEdit::TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, uint textLimit,
             bool multiline, TModule* module)
    : TStatic(parent, id, text, x, y, w, h, textLimit, module) {
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL;
  Attr.ExStyle |= WS_EX_CLIENTEDGE;
  if (multiline)
    Attr.Style = (Attr.Style & ~ES_AUTOHSCROLL) | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
}

TEdit::TEdit(TWindow* parent, int resourceId, uint textLimit, TModule* module)
    : TStatic(parent, resourceId, textLimit, module) {}

TEdit::~TEdit() {
  if (HWindow && tAnswered == HWindow) tAnswered = nullptr;
}

void TEdit::SetupWindow() {
  TStatic::SetupWindow();
  if (TextLimit) LimitText(TextLimit);
}

void TEdit::LimitText(uint limit) {
  TextLimit = limit;
  // The limit counts the terminating zero, as the transfer buffer does.
  if (HWindow) SendMessage(EM_LIMITTEXT, limit > 1 ? limit - 1 : limit);
}

void TEdit::GetSelection(int& start, int& end) const {
  DWORD s = 0, e = 0;
  SendMessage(EM_GETSEL, WPARAM(&s), LPARAM(&e));
  start = int(s);
  end = int(e);
}

void TEdit::SetValidator(TValidator* validator) { Validator.reset(validator); }

bool TEdit::IsValid(bool reportError) {
  if (!Validator) return true;
  std::string text = GetText();
  if (Validator->IsValid(text.c_str())) return true;
  if (reportError && !tReporting) {
    Reporting reporting;
    // The control the user pressed may still hold the mouse (a list box does until its button
    // is released): the message box needs it.
    if (::GetCapture()) ::ReleaseCapture();
    ++tReports;
    Validator->Error(this);
    // Taking the focus back leaves the field the user went to, which may hold a refused text
    // as well: that is judged when the user leaves it, not now.
    SetFocus();
    SetSelection(0, -1);
    PostMessage(RegisteredMessage(kTakeFocusBack));
    tAnswered = HWindow;
  }
  return false;
}

bool TEdit::CanClose() {
  if (!TStatic::CanClose()) return false;
  return (HWindow && !::IsWindowEnabled(HWindow)) || IsValid(true);
}

uint TEdit::Transfer(void* buffer, TTransferDirection direction) {
  if (Validator && Validator->HasOption(voTransfer)) {
    std::string text = GetText();
    text.resize(std::max<size_t>(text.size(), 64) + 1);
    uint n = Validator->Transfer(text.data(), buffer, direction);
    if (direction == tdSetData) SetText(text.c_str());
    if (n) return n;
  }
  return TStatic::Transfer(buffer, direction);
}

void TEdit::EvChar(uint key, uint, uint) {
  if (Validator && key >= 0x20 && key != 0x7F) {
    int start = 0, end = 0;
    GetSelection(start, end);
    std::string text = GetText();
    if (start < 0 || size_t(end) > text.size() || start > end) start = end = int(text.size());
    text.replace(size_t(start), size_t(end - start), 1, char(key));
    if (!Validator->IsValidInput(text.data(), false)) {
      ::MessageBeep(0);
      return;
    }
  }
  DefaultProcessing();
}

void TEdit::EvKillFocus(HWND hWndGetFocus) {
  DefaultProcessing();
  // Nor is the focus that the item the user went to takes after this field's message.
  if (!Validator || tReporting || !hWndGetFocus || HWindow == tAnswered) return;
  // Leaving by Cancel or into another top-level window is no reason to complain.
  if (::GetDlgCtrlID(hWndGetFocus) == IDCANCEL) return;
  if (::GetAncestor(hWndGetFocus, GA_ROOT) != ::GetAncestor(HWindow, GA_ROOT)) return;
  std::string text = GetText();
  if (!Validator->IsValid(text.c_str())) PostMessage(RegisteredMessage(kValidateLater), tReports);
}

LRESULT TEdit::EvValidateLater(WPARAM reportsWhenLeft, LPARAM) {
  if (reportsWhenLeft != tReports) return 0;
  HWND focus = ::GetFocus();
  if (focus && ::GetDlgCtrlID(focus) == IDCANCEL) return 0;
  // Back in the field (its text was reported meanwhile, or the user returned to it): it is
  // judged when it is left again.
  if (focus == HWindow) return 0;
  // Silent as well while another field's message shows.
  IsValid(true);
  return 0;
}

LRESULT TEdit::EvTakeFocusBack(WPARAM, LPARAM) {
  if (tAnswered == HWindow) tAnswered = nullptr;
  // Not from another window of the thread that has the focus meanwhile, and only while the
  // field can take it.
  HWND focus = ::GetFocus();
  if (tReporting || focus == HWindow || !::IsWindowVisible(HWindow) ||
      !::IsWindowEnabled(HWindow) ||
      (focus && ::GetAncestor(focus, GA_ROOT) != ::GetAncestor(HWindow, GA_ROOT)))
    return 0;
  Reporting reporting;
  SetFocus();
  SetSelection(0, -1);
  return 0;
}

// ---- combo box ------------------------------------------------------------------------------

void TComboBoxData::AddString(const char* text, bool isSelected) {
  Strings.emplace_back(text ? text : "");
  if (isSelected) Select(int(Strings.size()) - 1);
}

void TComboBoxData::AddStringItem(const char* text, LPARAM itemData, bool isSelected) {
  AddString(text, isSelected);
  ItemDatas.push_back(itemData);
}

void TComboBoxData::Clear() {
  Strings.clear();
  ItemDatas.clear();
  ResetSelections();
}

void TComboBoxData::Select(int index) {
  if (index >= 0 && size_t(index) < Strings.size()) {
    SelIndex = index;
    Selection = Strings[size_t(index)];
  }
}

void TComboBoxData::SelectString(const char* text) {
  for (size_t i = 0; i < Strings.size(); ++i)
    if (Strings[i] == (text ? text : "")) {
      Select(int(i));
      return;
    }
  SelIndex = -1;
  Selection = text ? text : "";
}

TComboBox::TComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style,
                     uint textLimit, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module), TextLimit(textLimit) {
  Attr.Style |= style | WS_VSCROLL;
}

TComboBox::TComboBox(TWindow* parent, int resourceId, uint textLimit, TModule* module)
    : TControl(parent, resourceId, module), TextLimit(textLimit) {}

void TComboBox::SetupWindow() {
  TControl::SetupWindow();
  if (TextLimit) LimitText(TextLimit);
}

void TComboBox::LimitText(uint limit) {
  TextLimit = limit;
  if (HWindow) SendMessage(CB_LIMITTEXT, limit > 1 ? limit - 1 : limit);
}

std::string TComboBox::GetString(int index) const {
  int n = GetStringLen(index);
  if (n < 0) return {};
  std::string s(size_t(n) + 1, '\0');
  n = GetString(s.data(), index);
  s.resize(size_t(n > 0 ? n : 0));
  return s;
}

int TComboBox::FindString(const char* text, int startIndex) const {
  return int(SendMessage(CB_FINDSTRING, WPARAM(startIndex), LPARAM(text)));
}

int TComboBox::FindExactString(const char* text, int startIndex) const {
  return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(startIndex), LPARAM(text)));
}

int TComboBox::SetSelString(const char* text, int startIndex) {
  return int(SendMessage(CB_SELECTSTRING, WPARAM(startIndex), LPARAM(text)));
}

void TComboBox::SetText(const char* text) {
  // A drop-down list has no edit: select the item with that text instead.
  if ((GetStyle() & 0x3) == CBS_DROPDOWNLIST) {
    int i = FindExactString(text ? text : "");
    SetSelIndex(i);
  } else {
    SetWindowText(text);
  }
}

uint TComboBox::Transfer(void* buffer, TTransferDirection direction) {
  auto* data = static_cast<TComboBoxData*>(buffer);
  if (direction == tdGetData) {
    data->Clear();
    int count = GetCount();
    for (int i = 0; i < count; ++i) data->AddStringItem(GetString(i).c_str(), GetItemData(i));
    int sel = GetSelIndex();
    if (sel >= 0)
      data->SetSelection(GetString(sel).c_str(), sel);
    else
      data->SetSelection(GetText().c_str(), -1);
  } else if (direction == tdSetData) {
    ClearList();
    for (const auto& s : data->GetStrings()) AddString(s.c_str());
    const auto& items = data->GetItemDatas();
    for (size_t i = 0; i < items.size(); ++i) SetItemData(int(i), items[i]);
    SetWindowText(data->GetSelection().c_str());
    if (data->GetSelIndex() >= 0) SetSelString(data->GetSelection().c_str(), 0);
  }
  return sizeof(TComboBoxData);
}

// ---- list box -------------------------------------------------------------------------------

TListBox::TListBox(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {
  Attr.Style |= LBS_STANDARD;
  Attr.ExStyle |= WS_EX_CLIENTEDGE;
}

TListBox::TListBox(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

std::string TListBox::GetString(int index) const {
  int n = GetStringLen(index);
  if (n < 0) return {};
  std::string s(size_t(n) + 1, '\0');
  n = GetString(s.data(), index);
  s.resize(size_t(n > 0 ? n : 0));
  return s;
}

int TListBox::FindString(const char* text, int startIndex) const {
  return int(SendMessage(LB_FINDSTRING, WPARAM(startIndex), LPARAM(text)));
}

int TListBox::FindExactString(const char* text, int startIndex) const {
  return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(startIndex), LPARAM(text)));
}

std::vector<int> TListBox::GetSelIndexes() const {
  int n = GetSelCount();
  if (n <= 0) return {};
  std::vector<int> items(size_t(n), 0);
  n = int(SendMessage(LB_GETSELITEMS, WPARAM(n), LPARAM(items.data())));
  items.resize(size_t(n > 0 ? n : 0));
  return items;
}

// ---- scroll bar -----------------------------------------------------------------------------

TScrollBar::TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool isHScrollBar,
                       TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {
  Attr.Style = (Attr.Style & ~WS_TABSTOP) | (isHScrollBar ? SBS_HORZ : SBS_VERT);
}

TScrollBar::TScrollBar(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

void TScrollBar::SetupWindow() {
  TControl::SetupWindow();
  int min = 0, max = 0;
  GetRange(min, max);
  if (min == 0 && max == 0) SetRange(0, 100);
}

void TScrollBar::SetRange(int min, int max, bool redraw) {
  if (HWindow) ::SetScrollRange(HWindow, SB_CTL, min, max, redraw);
}

void TScrollBar::GetRange(int& min, int& max) const {
  min = max = 0;
  if (HWindow) ::GetScrollRange(HWindow, SB_CTL, &min, &max);
}

int TScrollBar::GetPosition() const { return HWindow ? ::GetScrollPos(HWindow, SB_CTL) : 0; }

void TScrollBar::SetPosition(int position, bool redraw) {
  int min = 0, max = 0;
  GetRange(min, max);
  if (position < min) position = min;
  if (position > max) position = max;
  if (HWindow && position != GetPosition()) ::SetScrollPos(HWindow, SB_CTL, position, redraw);
}

int TScrollBar::DeltaPos(int delta) {
  int old = GetPosition();
  SetPosition(old + delta);
  return GetPosition() - old;
}

void TScrollBar::SBLineUp() { DeltaPos(-LineMagnitude); }
void TScrollBar::SBLineDown() { DeltaPos(LineMagnitude); }
void TScrollBar::SBPageUp() { DeltaPos(-PageMagnitude); }
void TScrollBar::SBPageDown() { DeltaPos(PageMagnitude); }
void TScrollBar::SBThumbPosition(int thumbPos) { SetPosition(thumbPos); }
void TScrollBar::SBThumbTrack(int thumbPos) { SetPosition(thumbPos); }
void TScrollBar::SBTop() {
  int min = 0, max = 0;
  GetRange(min, max);
  SetPosition(min);
}
void TScrollBar::SBBottom() {
  int min = 0, max = 0;
  GetRange(min, max);
  SetPosition(max);
}
void TScrollBar::SBEndScroll() {}

bool TScrollBar::HandleReflected(UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
  if (msg != WM_HSCROLL && msg != WM_VSCROLL) return false;
  int pos = short(HIWORD(wParam));
  switch (LOWORD(wParam)) {
    case SB_LINEUP:
      SBLineUp();
      break;
    case SB_LINEDOWN:
      SBLineDown();
      break;
    case SB_PAGEUP:
      SBPageUp();
      break;
    case SB_PAGEDOWN:
      SBPageDown();
      break;
    case SB_THUMBPOSITION:
      SBThumbPosition(pos);
      break;
    case SB_THUMBTRACK:
      SBThumbTrack(pos);
      break;
    case SB_TOP:
      SBTop();
      break;
    case SB_BOTTOM:
      SBBottom();
      break;
    case SB_ENDSCROLL:
      SBEndScroll();
      break;
    default:
      break;
  }
  return false;  // the parent sees the scroll message as well
}
