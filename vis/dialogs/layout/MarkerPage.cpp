/*
 * Builds the marker page of the layout sheet, which edits copies of the markers in a graph's open
 * data sets. Filling the list opens each marker and hangs a record with a copy behind its line;
 * selecting a line stores the fields into the previous record and then shows the new one. The
 * fields therefore belong to m_nPreviousLine, which can briefly differ from the list's selection.
 * Rights, user level and removal marks act by disabling controls, and the storing code skips
 * disabled fields. Apply commits the fields, then writes changed copies back or removes marked
 * markers under the handles the page owns.
 */
#include "MarkerPage.h"

#include "ColorControl.h"
#include "LayoutColorDialog.h"
#include "LayoutPages.h"
#include "LayoutRules2.h"
#include "LayoutSheet.h"
#include "LibrarySettings.h"
#include "OwnComboBoxes.h"
#include "TypedNumber.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <owl/gdiobject.h>
#include <norax/ZoNoraxMan.h>
#include <owl/validate.h>
#include <units/Units.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <string>

// Only the list, the up-downs and the context menu are routed here. Buttons, check boxes, edit
// fields, combo boxes and menu commands are handled in EvCommand.
DEFINE_RESPONSE_TABLE1(k_NDlgMarker, TPropertyPage)
EV_LBN_SELCHANGE(k_NDlgMarker::IdList, EvListSelected),
    EV_UDN_DELTAPOS(k_NDlgMarker::IdTextSizeUpDown, EvTextSizeDelta),
    EV_UDN_DELTAPOS(k_NDlgMarker::IdLineWidthUpDown, EvLineWidthDelta),
    EV_UDN_DELTAPOS(k_NDlgMarker::IdSymbolSizeUpDown, EvSymbolSizeDelta), EV_WM_CONTEXTMENU,
    END_RESPONSE_TABLE;

namespace {

// The casts down to the graph descriptor are unchecked, so this factory may only be called with
// graph descriptors. Registering it under KindGraph ties it to that kind.
TPropertyPage* NewMarkerPage(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                             k_ZoVisDataFlop* working, uint16_t* handles, int count) {
  return new k_NDlgMarker(sheet, static_cast<k_ZoGraphBeschFlop*>(result),
                          static_cast<k_ZoGraphBeschFlop*>(working), handles, count);
}

// Initialising this constant is what registers the page; the value itself is not read here.
const bool g_registered =
    LayoutPages::Register(LayoutPages::KindGraph, LayoutPages::Marker, NewMarkerPage);

// Cuts at the last backslash, slash or colon: "C:\data\run1" gives "run1", and so does "C:run1". A
// text that ends in a separator gives an empty name, which FillMarkerList replaces with a numbered
// one.
std::string FileNameOf(const std::string& text) {
  size_t slash = text.find_last_of("\\/:");
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Sizes: text size, line width, symbol size; what the fields' validators accept, and how far
// the up-downs go.
struct SizeRange {
  // The two minimums differ for the text size only: 0 can be typed, but the arrows stop at 1.
  int typedMin, arrowMin, max;
};
// The index is the `which` of the size methods, so the order here must match kIds, SizeField,
// SizeUpDown and StoreSize.
constexpr SizeRange kSizes[3] = {{0, 1, 99}, {1, 1, 99}, {2, 2, 99}};

// Tests the lowest status bit. Without a manager or with handle 0 the answer is false, so callers
// treat such a file as writable.
bool SignedFile(uint16_t app) {
  ZoNoraxMan* norax = Norax(0);
  return norax && app && (norax->GetSecurityStatus(app) & 1);
}

}  // namespace

// Creates the control objects only; the up-down ranges, texts and list contents need the windows
// and follow in EvInitDialog.
k_NDlgMarker::k_NDlgMarker(TPropertySheet* sheet, k_ZoGraphBeschFlop* result,
                           k_ZoGraphBeschFlop* edited, const uint16_t* measApps, int count)
    : TPropertyPage(sheet, TemplateId, LangGetText("Marker", 1)),
      K_ZoSSFont(15),
      m_pResult(result),
      m_pEdited(edited) {
  ZoNoraxMan* norax = Norax(0);
  // The page works on its own duplicates of the caller's handles and closes them in the
  // destructor. Slots beyond count, or without a manager, stay 0, which the other loops take as
  // "no file".
  for (int k = 0; k < MaxFiles; ++k)
    m_handles[k] = (measApps && k < count && norax) ? norax->DuplicateHandle(measApps[k]) : 0;
  m_pList = new TListBox(this, IdList);
  m_pShow = new TCheckBox(this, IdShow);
  m_pRemove = new TCheckBox(this, IdRemove);
  m_pTextColor = new k_ColorControl(this, IdTextColor);
  m_pLineColor = new k_ColorControl(this, IdLineColor);
  m_pSymbolColor = new k_ColorControl(this, IdSymbolColor);
  m_pTextSize = new TEdit(this, IdTextSize, 3);
  m_pTextSize->SetValidator(new TypedNumber::RangeValidator(kSizes[0].typedMin, kSizes[0].max));
  m_pLineWidth = new TEdit(this, IdLineWidth, 3);
  m_pLineWidth->SetValidator(new TypedNumber::RangeValidator(kSizes[1].typedMin, kSizes[1].max));
  m_pSymbolSize = new TEdit(this, IdSymbolSize, 3);
  m_pSymbolSize->SetValidator(new TypedNumber::RangeValidator(kSizes[2].typedMin, kSizes[2].max));
  m_pTextSizeUpDown = new TUpDown(this, IdTextSizeUpDown, m_pTextSize);
  m_pLineWidthUpDown = new TUpDown(this, IdLineWidthUpDown, m_pLineWidth);
  m_pSymbolSizeUpDown = new TUpDown(this, IdSymbolSizeUpDown, m_pSymbolSize);
  m_pTextPosition = new TComboBox(this, IdTextPosition);
  m_pLineStyle = new TStyleComboBox(this, IdLineStyle);
  m_pSymbol = new TSymbolComboBox(this, IdSymbol);
  m_pXValue = new TEdit(this, IdXValue, 20);
  m_pYValue = new TEdit(this, IdYValue, 20);
}

// Markers are closed before the data-set handles they were opened through. If the list window is
// already gone, CleanupWindow has done the first part and FreeMarkerList returns at once.
k_NDlgMarker::~k_NDlgMarker() {
  FreeMarkerList();
  if (ZoNoraxMan* norax = Norax(0))
    for (uint16_t& h : m_handles)
      if (h) {
        norax->CloseMeasApp(h);
        h = 0;
      }
}

bool k_NDlgMarker::EvInitDialog(HWND focus) {
  bool result = TPropertyPage::EvInitDialog(focus);
  ApplyRights();
  SetChildFonts(this);
  // Has to come after SetChildFonts, which would otherwise put its own font on these two labels
  // again.
  if (TFont* font = GetFont(false))
    for (int id : {IdXLabel, IdYLabel})
      ::SendMessageA(GetDlgItem(id), WM_SETFONT, WPARAM(HFONT(*font)), TRUE);
  static const struct {
    int id;
    const char* text;
  } texts[] = {{IdShow, "Show"},
               {IdRemove, "Remove"},
               {IdTextColorButton, "Text color"},
               {IdLineColorButton, "Line color"},
               {IdSymbolColorButton, "Symbol color"},
               {IdShowAll, "Show all"},
               {IdHideAll, "Hide all"}};
  for (const auto& t : texts) ::SetDlgItemTextA(GetHandle(), t.id, LangGetText(t.text, 1));
  ::ShowWindow(GetDlgItem(IdValueGroup), SW_HIDE);
  m_pTextSizeUpDown->SetBase(10);
  m_pTextSizeUpDown->SetRange(kSizes[0].arrowMin, kSizes[0].max);
  m_pLineWidthUpDown->SetBase(10);
  m_pLineWidthUpDown->SetRange(kSizes[1].arrowMin, kSizes[1].max);
  m_pSymbolSizeUpDown->SetBase(10);
  m_pSymbolSizeUpDown->SetRange(kSizes[2].arrowMin, kSizes[2].max);
  FillLists();
  // No marker is selected yet, so the marker controls start hidden and disabled. SetActive shows
  // the first marker.
  ShowControls(nullptr);
  return result;
}

// Fills the marker list and the two combo boxes whose entries are the same for every marker. The
// text positions depend on the marker's type and are filled in SelectionChanged.
void k_NDlgMarker::FillLists() {
  FillMarkerList();
  m_pSymbol->ClearList();
  // The symbol names come from the library's resources if a library instance is set, otherwise
  // from those of the executable.
  HINSTANCE module = LibraryInstance ? LibraryInstance : ::GetModuleHandleA(nullptr);
  for (int id = TSymbolComboBox::FirstSymbolId;
       id < TSymbolComboBox::FirstSymbolId + TSymbolComboBox::SymbolCount; ++id) {
    // Zeroed so that a string that cannot be loaded still gives an empty entry. The entry must not
    // be left out, because symbols are selected and stored by their position in the list.
    char name[64] = {};
    ::LoadStringA(module, UINT(id), name, sizeof name);
    int index = m_pSymbol->AddString(LangGetText(name, 1));
    if (index >= 0) m_pSymbol->SetItemData(index, LPARAM(id));
  }
  m_pLineStyle->ClearList();
  // Position and style number have to agree: EvCommand stores the selected index as the style, and
  // SelectionChanged selects by the style number.
  for (int style = 0; style <= 5; ++style) {
    char text[8];
    std::snprintf(text, sizeof text, "%i", style);
    int index = m_pLineStyle->AddString(text);
    if (index >= 0) m_pLineStyle->SetItemData(index, LPARAM(style));
  }
}

// Adds one line per data set, followed by an indented line per graph marker. Each line owns a heap
// record through its item data, and each listed marker stays open until FreeMarkerList or its
// removal closes it.
void k_NDlgMarker::FillMarkerList() {
  FreeMarkerList();
  ZoNoraxMan* norax = Norax(0);
  if (!norax) return;
  const char* fileText = LangGetText("File", 1);
  for (int k = 0; k < MaxFiles; ++k) {
    uint16_t app = m_handles[k];
    if (!app) continue;
    RWCString legend;
    std::string name;
    if (norax->GetLegendText(app, legend) && legend.data()) name = FileNameOf(legend.data());
    char line[300];
    // The number is the slot, not a running count: with handles in slots 0 and 2 only, unnamed
    // files appear as "File 1" and "File 3".
    if (name.empty())
      std::snprintf(line, sizeof line, "%s %i", fileText, k + 1);
    else
      std::snprintf(line, sizeof line, "%s", name.c_str());
    // The file's own record keeps marker 0 and index -1. It lets the "selected file" commands find
    // the handle when a file line is selected, while the storing and writing code passes over it.
    auto* fileRecord = new t_DlgMarkerID;
    fileRecord->handle = app;
    int index = m_pList->AddString(line);
    if (index >= 0)
      m_pList->SetItemData(index, LPARAM(fileRecord));
    else
      delete fileRecord;
    long markers = norax->GetMarkerCount(app);
    for (long m = 0; m < markers; ++m) {
      // 0 means the marker could not be opened, so there is nothing to close either.
      uint8_t number = norax->OpenMarker(app, int(m));
      if (!number) continue;
      bool listed = false;
      // The stored marker is read only between lock and unlock. The record takes a full copy, so
      // the page can show and edit it later without holding the lock.
      if (norax->LockMarker(app, number)) {
        const ZoMarker* marker = norax->GetMarker(app, number);
        if (marker && LayoutPages::IsGraphMarkerType(marker->GetType())) {
          auto* record = new t_DlgMarkerID;
          record->handle = app;
          record->marker = number;
          record->index = int32_t(m);
          record->copy = *marker;
          std::snprintf(line, sizeof line, "    %s", marker->GetName().data());
          int at = m_pList->AddString(line);
          if (at >= 0) {
            m_pList->SetItemData(at, LPARAM(record));
            // Remembers the first marker line, not the file line above it, for the selection in
            // SetActive.
            if (m_nFirstMarkerLine < 0) m_nFirstMarkerLine = at;
            listed = true;
          } else {
            delete record;
          }
        }
        norax->UnlockMarker(app, number);
      }
      // A marker that got no line has no record through which it could be closed later, so it is
      // closed here, after the unlock.
      if (!listed) norax->CloseMarker(app, number);
    }
  }
}

// Closes the listed markers and deletes their records. The pointers live in the list box's item
// data, so this needs the window to exist; CleanupWindow calls it for that reason before the
// window goes. Calling it again is harmless, as the list is then empty.
void k_NDlgMarker::FreeMarkerList() {
  if (!m_pList || !m_pList->GetHandle()) return;
  ZoNoraxMan* norax = Norax(0);
  int lines = m_pList->GetCount();
  for (int i = 0; i < lines; ++i) {
    t_DlgMarkerID* record = Record(i);
    if (!record) continue;
    // Marker 0 stands for a file line or a marker already removed and closed by WriteMarkers;
    // neither may be closed here.
    if (record->marker && norax) norax->CloseMarker(record->handle, record->marker);
    delete record;
    m_pList->SetItemData(i, 0);
  }
  m_pList->ClearList();
  // The remembered line would otherwise point into a list filled anew, and the fields would be
  // stored into the wrong record.
  m_nPreviousLine = -1;
}

// The records must be freed before the base class cleans up, while the list box can still hand out
// their pointers.
void k_NDlgMarker::CleanupWindow() {
  FreeMarkerList();
  TPropertyPage::CleanupWindow();
}

// Gives null for a line out of range, including -1 for "no selection" or "no previous line", and
// for a line whose pointer was cleared. Callers can therefore pass an index unchecked, but must
// check the result.
t_DlgMarkerID* k_NDlgMarker::Record(int line) const {
  if (line < 0 || line >= m_pList->GetCount()) return nullptr;
  LPARAM data = m_pList->GetItemData(line);
  return data == LB_ERR ? nullptr : reinterpret_cast<t_DlgMarkerID*>(data);
}

t_DlgMarkerID* k_NDlgMarker::Selected() const { return Record(m_pList->GetSelIndex()); }

int k_NDlgMarker::SetActive(TPshNotify& notify) {
  int result = TPropertyPage::SetActive(notify);
  // Happens once: the index is reset below, so coming back to the page keeps the user's selection.
  // Selecting by code sends no selection message, hence the direct call of SelectionChanged.
  if (m_nFirstMarkerLine >= 0) {
    m_pList->SetSelIndex(m_nFirstMarkerLine);
    SelectionChanged();
    m_nFirstMarkerLine = -1;
  }
  return result;
}

// True, with the value in the base unit, when the user changed the text of the value field
// `id` from what showing `stored` wrote there. A field the user cannot edit (disabled by user
// level, rights or a removal mark) is never taken.
bool k_NDlgMarker::EditedValue(int id, const ZoChannelId& channel, float stored, float& base) {
  // Comparing texts rather than numbers keeps precision. If the stored 1.23456 shows as "1.23", an
  // untouched field must not write 1.23 back into the marker.
  HWND field = GetDlgItem(id);
  if (!::IsWindowEnabled(field)) return false;
  char text[32] = {};
  ::GetWindowTextA(field, text, sizeof text);
  float current = stored;
  UnitGetCurrent(channel.m_nQuantity, stored, &current);
  if (PageRules::MarkerValueText(current) == text) return false;
  current = std::strtof(text, nullptr);
  base = current;
  return UnitGetBase(channel.m_nQuantity, current, &base);
}

// Moves the fields into a record's copy; the data set is not touched. The record must be the one
// the fields show, that of m_nPreviousLine, or one marker's values end up in another. Colours and
// combo boxes are absent here because they are stored as soon as they are chosen.
void k_NDlgMarker::StoreControls(t_DlgMarkerID& record) {
  ZoMarker& m = record.copy;
  if (m.IsRemovable()) record.removed = m_pRemove->IsChecked() ? 1 : 0;
  // A file line has no marker behind it, so its fields hold nothing to store.
  if (record.index < 0) return;
  m.SetVisible(m_pShow->IsChecked());
  PageRules::MarkerControls c = PageRules::MarkerControlsOf(m.GetType());
  float base = 0;
  if (m.HasXValues() && c.xValue && EditedValue(IdXValue, m.GetXChannel(), m.GetXEntry(0), base))
    m.SetXEntry(0, base);
  if (m.HasYValues() && c.yValue &&
      EditedValue(IdYValue, m.GetYChannel(0), m.GetYEntry(0, 0), base))
    m.SetYEntry(0, 0, base);
  // A size typed and not yet left (confirmed with Enter, say) counts as well.
  for (int which = 0; which < 3; ++which) StoreTypedSize(which, record);
}

// Takes one size only if its field is enabled and the user typed in it. Both StoreControls and the
// loss of focus come here, so a size may pass through more than once.
void k_NDlgMarker::StoreTypedSize(int which, t_DlgMarkerID& record) {
  static constexpr int kIds[3] = {IdTextSize, IdLineWidth, IdSymbolSize};
  if (!::IsWindowEnabled(GetDlgItem(kIds[which]))) return;
  std::string text;
  if (!TypedNumber::Edited(SizeField(which), text)) return;
  // Stored as typed and left in the field as typed; a size out of range is not taken, and its
  // validator refuses it wherever the user leaves the field for. The up-down takes it as its
  // position.
  const int value = PageRules::ParseInteger(text.c_str());
  StoreSize(record, which, value);
  SizeUpDown(which).SetPos(value);
  SizeField(which).SetText(text.c_str());  // as the user typed it, whatever the up-down shows
}

void k_NDlgMarker::EvListSelected() {
  const int line = m_pList->GetSelIndex();
  // The line shown already: clicked again, or put back below while its refusal shows.
  if (line == m_nPreviousLine) return;
  // The fields still show the previous marker: a size they refuse keeps that marker's line,
  // with the validator's message and the field in view, and nothing is stored.
  if (Record(m_nPreviousLine) && line >= 0) {
    m_pList->SetSelIndex(m_nPreviousLine);
    if (!CanClose()) return;
    m_pList->SetSelIndex(line);
  }
  SelectionChanged();
}

// Stores the shown marker, then fills the controls from the selected one. With an unchanged
// selection it still commits the fields, which WriteMarkers relies on.
void k_NDlgMarker::SelectionChanged() {
  if (t_DlgMarkerID* previous = Record(m_nPreviousLine)) StoreControls(*previous);
  int line = m_pList->GetSelIndex();
  t_DlgMarkerID* record = Record(line);
  // Without a valid selection the fields and m_nPreviousLine stay as they are, so they still
  // belong together.
  if (!record) return;
  m_nPreviousLine = line;
  ShowControls(nullptr);
  m_pShow->SetCheck(BST_UNCHECKED);
  m_pRemove->SetCheck(BST_UNCHECKED);
  ShowControls(record);
  const ZoMarker& m = record->copy;
  m_pTextPosition->ClearList();
  // The permitted positions depend on the marker type, so the code is kept as item data and the
  // list index says nothing about it. If the marker's code is not among them, no entry is
  // selected.
  for (int code : PageRules::TextPositionsOf(m.GetType())) {
    int index = m_pTextPosition->AddString(LangGetText(PageRules::TextPositionKey(code), 1));
    if (index >= 0) {
      m_pTextPosition->SetItemData(index, LPARAM(code));
      if (code == m.GetTextPosition()) m_pTextPosition->SetSelIndex(index);
    }
  }
  m_pRemove->SetCheck(record->removed ? BST_CHECKED : BST_UNCHECKED);
  m_pShow->SetCheck(m.IsVisible() ? BST_CHECKED : BST_UNCHECKED);
  m_pTextColor->SetColor(TColor(COLORREF(m.GetTextColor())));
  m_pLineColor->SetColor(TColor(COLORREF(m.GetLineColor())));
  m_pSymbolColor->SetColor(TColor(COLORREF(m.GetSymbolColor())));
  TypedNumber::Show(*m_pTextSize, *m_pTextSizeUpDown, m.GetTextSize());
  TypedNumber::Show(*m_pLineWidth, *m_pLineWidthUpDown, m.GetLineWidth());
  TypedNumber::Show(*m_pSymbolSize, *m_pSymbolSizeUpDown, m.GetSymbolSize());
  m_pLineStyle->SetSelIndex(m.GetLineStyle());
  m_pSymbol->SetSelIndex(m.GetSymbol());
  if (m.HasXValues()) {
    ShowValue(true, m);
    if (m.HasYValues()) ShowValue(false, m);
  }
}

// Shows entry 0 of the x or y values, converted from the base unit to the user's current one, with
// the channel's symbol and unit. EditedValue repeats this conversion and formatting to detect
// edits, so both must stay alike.
void k_NDlgMarker::ShowValue(bool x, const ZoMarker& m) {
  const ZoChannelId& channel = x ? m.GetXChannel() : m.GetYChannel(0);
  float base = x ? m.GetXEntry(0) : m.GetYEntry(0, 0), current = base;
  UnitGetCurrent(channel.m_nQuantity, base, &current);
  char text[64];
  (x ? m_pXValue : m_pYValue)->SetText(PageRules::MarkerValueText(current).c_str());
  std::string symbol = UnitGetSymbol(channel.m_nQuantity, channel.m_nSubQuantity, channel.m_nClass,
                                     uint16_t(channel.m_nIndex), channel.m_nQualifier, 0);
  std::snprintf(text, sizeof text, "%s  =", symbol.c_str());
  ::SetDlgItemTextA(GetHandle(), x ? IdXLabel : IdYLabel, text);
  std::string unit = UnitGetUnitText(channel.m_nQuantity);
  ::SetDlgItemTextA(GetHandle(), x ? IdXUnit : IdYUnit, unit.c_str());
}

// A hidden control is also disabled. EditedValue and StoreTypedSize look at the enabled state
// alone, so this keeps them from storing fields that do not apply to the marker.
void k_NDlgMarker::ShowGroup(std::initializer_list<int> ids, bool show, bool enable) {
  for (int id : ids) {
    HWND h = GetDlgItem(id);
    ::ShowWindow(h, show ? SW_SHOW : SW_HIDE);
    ::EnableWindow(h, show && enable);
  }
}

// Starts by hiding all groups, then opens those the marker's type uses. Null leaves everything
// hidden. The order counts: groups are enabled first, then user level and rights take away what is
// not allowed.
void k_NDlgMarker::ShowControls(const t_DlgMarkerID* record) {
  ShowGroup({IdShow, IdRemove}, record != nullptr, true);
  const std::initializer_list<int> text = {IdTextColorButton, IdTextColor, IdTextSize,
                                           IdTextSizeUpDown};
  const std::initializer_list<int> line = {IdLineColorButton, IdLineColor, IdLineWidth,
                                           IdLineWidthUpDown};
  const std::initializer_list<int> symbol = {IdSymbolColorButton, IdSymbolColor, IdSymbol,
                                             IdSymbolSize, IdSymbolSizeUpDown};
  const std::initializer_list<int> xValue = {IdXLabel, IdXValue, IdXUnit};
  const std::initializer_list<int> yValue = {IdYLabel, IdYValue, IdYUnit};
  for (const auto& group : {text, line, symbol, xValue, yValue}) ShowGroup(group, false, false);
  ShowGroup({IdLineStyle, IdTextPosition}, false, false);
  if (record) {
    // A marker marked for removal stays visible but greyed. The Remove box itself remains enabled,
    // so the mark can be taken back.
    bool e = !record->removed;
    ::EnableWindow(GetDlgItem(IdShow), e);
    PageRules::MarkerControls c = PageRules::MarkerControlsOf(record->copy.GetType());
    if (!c.known) {
      ShowGroup({IdShow, IdRemove}, false, false);
    } else {
      if (c.text) ShowGroup(text, true, e);
      if (c.line) ShowGroup(line, true, e);
      if (c.lineStyle) ShowGroup({IdLineStyle}, true, e);
      if (c.symbol) ShowGroup(symbol, true, e);
      if (c.textPosition) ShowGroup({IdTextPosition}, true, e);
      if (c.xValue) ShowGroup(xValue, true, e);
      if (c.yValue) ShowGroup(yValue, true, e);
    }
    if (!record->copy.IsRemovable()) ::EnableWindow(GetDlgItem(IdRemove), FALSE);
  }
  if (UserLevel < 101)
    for (int id : {IdXValue, IdYValue}) ::EnableWindow(GetDlgItem(id), FALSE);
  // Must stay last, because ShowGroup above enables controls without regard to rights.
  ApplyRights();
}

// Only disables, never enables, so it has to run again after every step that enables controls.
void k_NDlgMarker::ApplyRights() {
  uint32_t rights = RightsGraph;
  auto disable = [&](std::initializer_list<int> ids) {
    for (int id : ids) ::EnableWindow(GetDlgItem(id), FALSE);
  };
  // Without the general marker right all direct children but the list are disabled, so the user
  // can still look through the markers.
  if (!(rights & PageRules::RightMarkers)) {
    for (HWND child = ::GetWindow(GetHandle(), GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT))
      if (::GetDlgCtrlID(child) != IdList) ::EnableWindow(child, FALSE);
    return;
  }
  if (!(rights & PageRules::RightMarkerRemove)) disable({IdRemove});
  if (!(rights & PageRules::RightMarkerValues)) disable({IdXValue, IdYValue});
  if (!(rights & PageRules::RightMarkerStyle))
    disable({IdTextColorButton,
             IdTextColor,
             IdTextSize,
             IdTextSizeUpDown,
             IdLineColorButton,
             IdLineColor,
             IdLineWidth,
             IdLineWidthUpDown,
             IdLineStyle,
             IdSymbolColorButton,
             IdSymbolColor,
             IdSymbol,
             IdSymbolSize,
             IdSymbolSizeUpDown,
             IdTextPosition,
             IdXLabel,
             IdXValue,
             IdXUnit,
             IdYLabel,
             IdYValue,
             IdYUnit});
  if (!(rights & PageRules::RightMarkerShow)) disable({IdShow, IdShowAll, IdHideAll});
}

// Changes go into the selected record's copy at once, except for the sizes, which wait until their
// field loses the focus.
LRESULT k_NDlgMarker::EvCommand(uint id, HWND hWndCtl, uint notifyCode) {
  t_DlgMarkerID* record = Selected();
  switch (int(id)) {
    case IdTextColorButton:
    case IdLineColorButton:
    case IdSymbolColorButton:
      if (notifyCode == BN_CLICKED && record) ChooseColor(int(id));
      return 0;
    case IdRemove:
      if (notifyCode == BN_CLICKED && record) {
        // The mark is stored before ShowControls, which reads it to grey or free the other
        // controls.
        if (record->copy.IsRemovable()) record->removed = m_pRemove->IsChecked() ? 1 : 0;
        ShowControls(record);
      }
      return 0;
    // The buttons, and the list's menu commands of the same name.
    case IdShowAll:
    case CmShowAll:
    case IdHideAll:
    case CmHideAll:
      // A menu command comes without a control window, a button with one; from a button only the
      // click counts.
      if (notifyCode == BN_CLICKED || !hWndCtl)
        SetVisibleMarks(id == IdShowAll || id == CmShowAll, false);
      return 0;
    case CmShowFile:
    case CmHideFile:
      SetVisibleMarks(id == CmShowFile, true);
      return 0;
    case CmRemoveAll:
    case CmRemoveFile:
    case CmRestoreAll:
    case CmRestoreFile:
      SetRemovedMarks(id == CmRemoveAll || id == CmRemoveFile,
                      id == CmRemoveFile || id == CmRestoreFile);
      return 0;
    case IdTextSize:
    case IdLineWidth:
    case IdSymbolSize:
      // The fields show the marker of the previous line (the list may have moved on).
      if (t_DlgMarkerID* shown = Record(m_nPreviousLine);
          notifyCode == EN_KILLFOCUS && shown && shown->index >= 0)
        StoreTypedSize(id == IdTextSize ? 0 : id == IdLineWidth ? 1 : 2, *shown);
      return 0;
    case IdTextPosition:
    case IdLineStyle:
    case IdSymbol:
      if (notifyCode == CBN_SELCHANGE && record) {
        TComboBox* combo = id == IdTextPosition ? m_pTextPosition
                           : id == IdLineStyle  ? static_cast<TComboBox*>(m_pLineStyle)
                                                : static_cast<TComboBox*>(m_pSymbol);
        int index = combo->GetSelIndex();
        // Nothing selected: the copy keeps its value instead of taking -1.
        if (index < 0) return 0;
        if (id == IdTextPosition)
          record->copy.SetTextPosition(int32_t(combo->GetItemData(index)));
        else if (id == IdLineStyle)
          record->copy.SetLineStyle(index);
        else
          record->copy.SetSymbol(index);
      }
      return 0;
    default:
      return TPropertyPage::EvCommand(id, hWndCtl, notifyCode);
  }
}

// Starts the dialog with the marker's present colour. If the user cancels, copy and colour field
// stay unchanged; otherwise both are set together, since StoreControls does not read the colour
// fields back.
void k_NDlgMarker::ChooseColor(int which) {
  t_DlgMarkerID* record = Selected();
  if (!record) return;
  ZoMarker& m = record->copy;
  COLORREF color = which == IdTextColorButton   ? m.GetTextColor()
                   : which == IdLineColorButton ? m.GetLineColor()
                                                : m.GetSymbolColor();
  COLORREF custom[16];
  LayoutColorDialog::FillStandardColors(custom);
  if (!LayoutColorDialog::Choose(GetHandle(), color, custom)) return;
  if (which == IdTextColorButton) {
    m.SetTextColor(color);
    m_pTextColor->SetColor(TColor(color));
  } else if (which == IdLineColorButton) {
    m.SetLineColor(color);
    m_pLineColor->SetColor(TColor(color));
  } else {
    m.SetSymbolColor(color);
    m_pSymbolColor->SetColor(TColor(color));
  }
}

void k_NDlgMarker::StoreSize(t_DlgMarkerID& record, int which, int value) {
  ZoMarker& m = record.copy;
  if (which == 0) m.SetTextSize(value);
  if (which == 1) m.SetLineWidth(value);
  if (which == 2) m.SetSymbolSize(value);
}

TEdit& k_NDlgMarker::SizeField(int which) {
  return *(which == 0 ? m_pTextSize : which == 1 ? m_pLineWidth : m_pSymbolSize);
}

TUpDown& k_NDlgMarker::SizeUpDown(int which) {
  return *(which == 0 ? m_pTextSizeUpDown : which == 1 ? m_pLineWidthUpDown : m_pSymbolSizeUpDown);
}

// Called before the up-down moves, so the new value is worked out here as position plus step. With
// a line width of 99, a step of 1 stores 100 while the field shows 99.
bool k_NDlgMarker::SizeDelta(int which, NMUPDOWN& change) {
  t_DlgMarkerID* record = Selected();
  if (!record || record->index < 0) return false;
  // The sum is stored as it comes, also one step beyond the up-down's range, where the control
  // itself stays put; the field shows where the control stands, so it does not count as typed.
  const int sum = change.iPos + change.iDelta;
  StoreSize(*record, which, sum);
  TypedNumber::ShowText(SizeField(which),
                        PageRules::Clamp(sum, kSizes[which].arrowMin, kSizes[which].max));
  return false;  // the up-down moves
}

void k_NDlgMarker::SetVisibleMarks(bool visible, bool selectedFileOnly) {
  t_DlgMarkerID* selected = Selected();
  if (selectedFileOnly && !selected) return;
  // Stored first so that edits still in the fields are not lost; the new mark then overrides the
  // old state of the Show box.
  if (t_DlgMarkerID* previous = Record(m_nPreviousLine)) StoreControls(*previous);
  int lines = m_pList->GetCount();
  for (int i = 0; i < lines; ++i) {
    t_DlgMarkerID* record = Record(i);
    if (!record || (selectedFileOnly && record->handle != selected->handle)) continue;
    record->copy.SetVisible(visible);
  }
  // The box has to follow the records, because the next StoreControls writes it into the shown
  // marker and would undo the mark there.
  m_pShow->SetCheck(visible ? BST_CHECKED : BST_UNCHECKED);
}

// Marks or unmarks only; the markers are removed from the data sets in WriteMarkers. File lines
// and markers that are not removable are passed over.
void k_NDlgMarker::SetRemovedMarks(bool removed, bool selectedFileOnly) {
  t_DlgMarkerID* selected = Selected();
  if (selectedFileOnly && !selected) return;
  // The fields are shown again below: a size they refuse is reported first and stays.
  if (!CanClose()) return;
  if (t_DlgMarkerID* previous = Record(m_nPreviousLine)) StoreControls(*previous);
  int lines = m_pList->GetCount();
  for (int i = 0; i < lines; ++i) {
    t_DlgMarkerID* record = Record(i);
    if (!record || record->index < 0 || !record->copy.IsRemovable()) continue;
    if (selectedFileOnly && record->handle != selected->handle) continue;
    record->removed = removed ? 1 : 0;
  }
  // The selected marker keeps its own mark: a fixed one never carries one.
  m_pRemove->SetCheck(selected && selected->removed ? BST_CHECKED : BST_UNCHECKED);
  // With -1 SelectionChanged finds no previous record and skips its storing step, which was
  // already done above.
  m_nPreviousLine = -1;  // the controls are shown again from the records
  SelectionChanged();
}

// Offers the same four actions for the selected file and for all markers, greyed where the right
// is missing. The chosen command arrives in EvCommand, as the page is the menu's owner.
void k_NDlgMarker::EvContextMenu(HWND, int x, int y) {
  uint32_t rights = RightsGraph;
  UINT show = (rights & PageRules::RightMarkerShow) ? MF_STRING : MF_STRING | MF_GRAYED;
  UINT remove = (rights & PageRules::RightMarkerRemove) ? MF_STRING : MF_STRING | MF_GRAYED;
  auto fill = [&](HMENU menu, int showId, int hideId, int removeId, int restoreId) {
    ::AppendMenuA(menu, show, UINT_PTR(showId), LangGetText("Show", 1));
    ::AppendMenuA(menu, show, UINT_PTR(hideId), LangGetText("Hide", 1));
    ::AppendMenuA(menu, remove, UINT_PTR(removeId), LangGetText("Remove", 1));
    ::AppendMenuA(menu, remove, UINT_PTR(restoreId), LangGetText("Restore", 1));
  };
  HMENU file = ::CreatePopupMenu();
  fill(file, CmShowFile, CmHideFile, CmRemoveFile, CmRestoreFile);
  HMENU all = ::CreatePopupMenu();
  fill(all, CmShowAll, CmHideAll, CmRemoveAll, CmRestoreAll);
  // The two submenus become part of this menu, so destroying it at the end frees them as well.
  HMENU popup = ::CreatePopupMenu();
  ::AppendMenuA(popup, MF_POPUP, UINT_PTR(file), LangGetText("Marker from seleceted file", 1));
  ::AppendMenuA(popup, MF_POPUP, UINT_PTR(all), LangGetText("All marker", 1));
  ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, 0, GetHandle(), nullptr);
  ::DestroyMenu(popup);
}

// Brings the data sets in line with the records. Refusals for signed files are only noted in the
// loop, so the user gets one message however many markers are affected.
void k_NDlgMarker::WriteMarkers() {
  // Commits what is still in the fields, which otherwise reach the record only when the selection
  // changes.
  SelectionChanged();
  ZoNoraxMan* norax = Norax(0);
  if (!norax) return;
  bool refused = false;
  int lines = m_pList->GetCount();
  for (int i = 0; i < lines; ++i) {
    t_DlgMarkerID* record = Record(i);
    // Skips file lines and markers removed by an earlier Apply.
    if (!record || !record->marker) continue;
    bool signedFile = SignedFile(record->handle);
    if (!record->removed) {
      // A marker that cannot be locked is left alone; its changes stay in the record for the next
      // Apply.
      if (!norax->LockMarker(record->handle, record->marker)) continue;
      // Compared with the marker as it is stored now, not as it was when the page opened it.
      if (ZoMarker* stored = norax->GetMarker(record->handle, record->marker)) {
        // Only a marker the user changed is written; a signed file is never changed, and
        // its changes stay in the page.
        if (PageRules::MarkerChanged(record->copy, *stored)) {
          if (signedFile)
            refused = true;
          else
            PageRules::WriteMarker(record->copy, *stored);
        }
      }
      norax->UnlockMarker(record->handle, record->marker);
    } else if (record->copy.IsRemovable()) {
      if (signedFile) {
        refused = true;
      } else if (norax->RemoveMarker(record->handle, record->marker)) {
        norax->CloseMarker(record->handle, record->marker);
        // With 0 the record no longer stands for an open marker, so neither a second Apply nor
        // FreeMarkerList touches it again. If the removal fails, the number and the mark stay and
        // the next Apply tries again.
        record->marker = 0;
      }
    }
  }
  if (refused) {
    std::string text = std::string(LangGetText("Signed file", 1)) + "!";
    ::MessageBoxA(GetHandle(), text.c_str(), LangGetText("Access denied", 1),
                  MB_ICONEXCLAMATION | MB_SETFOREGROUND);
  }
}

// Two separate results: marker changes go straight into the data sets, while the edited graph
// description is copied to the sheet's result.
int k_NDlgMarker::Apply(TPshNotify& notify) {
  WriteMarkers();
  *m_pResult = *m_pEdited;
  return TPropertyPage::Apply(notify);
}
