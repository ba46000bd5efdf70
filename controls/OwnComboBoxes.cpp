/*
 * Paints combo box items as colour swatches, pen lines or symbol glyphs, and moves whole lists in
 * and out of a transfer buffer. Each EvDrawItem hands DrawItemFrame a lambda for its content; the
 * frame decides from the item action whether to repaint the item or only change the focus mark.
 * What an item looks like comes from its item data, so Transfer carries that data along with the
 * strings. GDI objects made while painting are deselected before they are deleted.
 */
#include "OwnComboBoxes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Background of the item for the whole-item and selection actions.
COLORREF ItemBackground(const DRAWITEMSTRUCT& d, bool greyWhenDisabled) {
  if (d.itemState & ODS_SELECTED) return GetSysColor(COLOR_HIGHLIGHT);
  if (greyWhenDisabled && (d.itemState & ODS_DISABLED)) return GetSysColor(COLOR_BTNFACE);
  return GetSysColor(COLOR_WINDOW);
}

void FillSolid(HDC dc, const RECT& rc, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

std::string ItemText(HWND combo, UINT item) {
  // The item number is -1 when there is no item, for example in an empty list.
  if (int(item) < 0) return {};
  LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, item, 0);
  if (length <= 0) return {};
  // One byte more for the terminator. The reported length may exceed the real one, so the string
  // is cut to the text actually copied.
  std::string text(size_t(length) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, item, LPARAM(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool HasSelection(HWND combo) { return SendMessageA(combo, CB_GETCURSEL, 0, 0) != CB_ERR; }

// The frame shared by the three item painters: background, content, focus mark.
template <typename Content>
void DrawItemFrame(DRAWITEMSTRUCT& d, bool greyWhenDisabled, bool repaintOnFocus, Content content) {
  HDC dc = d.hDC;
  RECT rc = d.rcItem;
  auto paintWhole = [&] {
    // Lets the item background show behind text and in the gaps of dashed lines.
    SetBkMode(dc, TRANSPARENT);
    FillSolid(dc, rc, ItemBackground(d, greyWhenDisabled));
    content(dc, rc);
  };
  if (d.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    paintWhole();
    // DrawFocusRect inverts pixels, so it may be drawn only over a freshly painted background; a
    // second call would erase it.
    if (d.itemState & ODS_FOCUS) DrawFocusRect(dc, &rc);
  } else if (d.itemAction & ODA_FOCUS) {
    if (repaintOnFocus) {
      paintWhole();
      if (d.itemState & ODS_FOCUS) DrawFocusRect(dc, &rc);
    } else {
      // The same inversion serves both ways: the call draws the mark when focus arrives and
      // removes it when focus leaves.
      DrawFocusRect(dc, &rc);
    }
  }
}

}  // namespace

// ---- TOwnComboBox ------------------------------------------------------------------------------

TOwnComboBox::~TOwnComboBox() { Destroy(0); }

uint TOwnComboBox::Transfer(void* buffer, TTransferDirection direction) {
  auto* data = static_cast<TComboBoxData*>(buffer);
  // A null buffer only asks for the size.
  if (!data) return sizeof(TComboBoxData);
  if (direction == tdGetData) {
    data->Clear();
    data->ResetSelections();
    int count = GetCount();
    for (int i = 0; i < count; ++i) data->AddStringItem(GetString(i).c_str(), GetItemData(i));
    int selected = GetSelIndex();
    if (selected >= 0)
      data->SetSelection(GetString(selected).c_str(), selected);
    else
      data->SetSelection(GetText().c_str(), -1);
  } else if (direction == tdSetData) {
    ClearList();
    for (const std::string& s : data->GetStrings()) AddString(s.c_str());
    const auto& itemData = data->GetItemDatas();
    // Data and items are paired by position, stopping at the shorter of the two.
    for (size_t i = 0; i < itemData.size() && int(i) < GetCount(); ++i)
      SetItemData(int(i), itemData[i]);
    // Set before the lookup, so that a text with index -1, which is not searched for in the list,
    // still appears in the control.
    SetWindowText(data->GetSelection().c_str());
    // The exact text, not a prefix: "Dash" must not pick "DashDot".
    if (data->GetSelIndex() >= 0) SetSelIndex(FindExactString(data->GetSelection().c_str(), -1));
  }
  return sizeof(TComboBoxData);
}

// ---- TColorComboBox ----------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(TColorComboBox, TOwnComboBox)
EV_WM_DRAWITEM, END_RESPONSE_TABLE;

void TColorComboBox::EvDrawItem(uint, DRAWITEMSTRUCT& d) {
  HWND combo = d.hwndItem;
  DrawItemFrame(d, true, false, [&](HDC dc, const RECT& rc) {
    // With no item, the frame still paints the background and focus mark.
    if (int(d.itemID) < 0) return;
    RECT swatch = rc;
    InflateRect(&swatch, -2, -1);
    // For an item starting at x = 0 the swatch runs from 2 to 26, and the text at 32 leaves a gap
    // of 6.
    swatch.right = swatch.left + 24;
    HBRUSH brush = CreateSolidBrush(COLORREF(d.itemData));
    HPEN pen = nullptr;
    if (d.itemState & ODS_SELECTED)
      pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    else if (d.itemState & ODS_DISABLED)
      pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // An item neither selected nor disabled has no pen of its own and borrows the stock black one,
    // which must not be deleted; hence the test before DeleteObject.
    HGDIOBJ oldPen = SelectObject(dc, pen ? HGDIOBJ(pen) : GetStockObject(BLACK_PEN));
    Rectangle(dc, swatch.left, swatch.top, swatch.right, swatch.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    if (pen) DeleteObject(pen);
    DeleteObject(brush);
    RECT textRect = rc;
    textRect.left += 32;
    std::string text = ItemText(combo, d.itemID);
    DrawTextA(dc, text.c_str(), -1, &textRect, DT_VCENTER);
  });
}

// ---- TStyleComboBox ----------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(TStyleComboBox, TOwnComboBox)
EV_WM_DRAWITEM, END_RESPONSE_TABLE;

void TStyleComboBox::EvDrawItem(uint, DRAWITEMSTRUCT& d) {
  HWND combo = d.hwndItem;
  DrawItemFrame(d, false, true, [&](HDC dc, const RECT& rc) {
    if (int(d.itemID) < 0) return;
    COLORREF color =
        GetSysColor((d.itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    int style = int(d.itemData);
    // Item data outside the pen styles, or a combo with no selection, gets the null pen, so the
    // line is not visible.
    if (style < PS_SOLID || style > PS_NULL || !HasSelection(combo)) style = PS_NULL;
    // Width 1 is needed, because dashed and dotted styles are drawn solid in wider pens of this
    // kind.
    HPEN pen = CreatePen(style, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    int y = rc.top + (rc.bottom - rc.top) / 2;
    MoveToEx(dc, rc.left + 10, y, nullptr);
    LineTo(dc, rc.right - 10, y);
    SelectObject(dc, old);
    DeleteObject(pen);
  });
}

// ---- TSymbolComboBox ---------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(TSymbolComboBox, TOwnComboBox)
EV_WM_DRAWITEM, END_RESPONSE_TABLE;

TSymbolComboBox::TSymbolComboBox(TWindow* parent, int resourceId, uint textLimit, TModule* module)
    : TOwnComboBox(parent, resourceId, textLimit, module) {
  LoadGlyphs();
}

TSymbolComboBox::TSymbolComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style,
                                 uint textLimit, TModule* module)
    : TOwnComboBox(parent, id, x, y, w, h, style, textLimit, module) {
  LoadGlyphs();
}

TSymbolComboBox::~TSymbolComboBox() {
  if (m_hGlyphs) DeleteObject(m_hGlyphs);
}

void TSymbolComboBox::LoadGlyphs() {
  // Takes the glyphs from the parent's module, or from the default module when there is no parent
  // or it has none.
  TModule* module = Parent && Parent->GetModule() ? Parent->GetModule() : &TModule::Default();
  m_hGlyphs = module->LoadBitmap(GlyphStripId);
}

void TSymbolComboBox::EvDrawItem(uint, DRAWITEMSTRUCT& d) {
  HWND combo = d.hwndItem;
  DrawItemFrame(d, false, false, [&](HDC dc, const RECT& rc) {
    if (int(d.itemID) < 0) return;
    int cell = int(d.itemData) - FirstSymbolId;
    BITMAP info{};
    // Without a usable strip or with an id outside it, the glyph is left out but the name can
    // still be drawn.
    if (m_hGlyphs && GetObjectA(m_hGlyphs, sizeof info, &info) && cell >= 0 && cell < SymbolCount) {
      // The cells are square: their width is the strip's height.
      int size = info.bmHeight;
      HDC strip = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(strip, m_hGlyphs);
      // Item data 12103 is cell 3; in a strip 16 pixels high its glyph starts at x = 48.
      BitBlt(dc, rc.left + 2, rc.top + 1, size, size, strip, cell * size, 0, SRCCOPY);
      // The strip must leave this DC, since a bitmap can be selected into only one memory DC at a
      // time and the next item needs it again.
      SelectObject(strip, old);
      DeleteDC(strip);
    }
    // With nothing selected, items show their glyph without a name.
    if (!HasSelection(combo)) return;
    SetTextColor(
        dc, GetSysColor((d.itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textRect = rc;
    textRect.left += 21;
    std::string text = ItemText(combo, d.itemID);
    DrawTextA(dc, text.c_str(), -1, &textRect, DT_VCENTER);
  });
}
