/*
 * Lets the user edit a private copy of the caller's channel pair and hands it back on OK. The
 * constructor copies the pair and the file handles, EvInitDialog fills the lists and then shows
 * the pair's state, and after that the control handlers write into m_Pair. The tree carries the
 * choice: selecting a node, by hand or through SelectCurrent, leads to EvTreeSelChanged, which
 * sets the chosen file and the channels and refills the segments. Segment checks are read only in
 * CmOk, just before the pair is copied back, so until then the caller's pair stays as it was.
 */
#include "DataSelectDialog.h"

#include "RangeLimits.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <norax/ZoNoraxMan.h>
#include <units/Units.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Tests the same three fields as SameChannel, so that a combo entry and a curve agree on what one
// channel is; a change to either test belongs in both.
bool ChannelMatchesRecord(const t_unitquantity& q, const ZoChannelId& c) {
  return q.quantity == c.m_nQuantity && q.subQuantity == c.m_nSubQuantity &&
         q.qualifierLong == c.m_nClass;
}

// Quantity number, sub-quantity and qualifier long decide whether two channels match.
bool SameChannel(const ZoChannelId& a, const ZoChannelId& b) {
  return a.m_nQuantity == b.m_nQuantity && a.m_nSubQuantity == b.m_nSubQuantity &&
         a.m_nClass == b.m_nClass;
}

std::string Symbol(const ZoChannelId& c) {
  return UnitGetSymbol(c.m_nQuantity, c.m_nSubQuantity, c.m_nClass, 0, 0, 0);
}

// The tree view copies the text while it handles the insert, so the const_cast only satisfies the
// structure's type and the caller's string may go right afterwards.
HTREEITEM InsertNode(HWND tree, HTREEITEM parent, const std::string& text, LPARAM data) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<char*>(text.c_str());
  insert.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_INSERTITEMA, 0, LPARAM(&insert)));
}

LPARAM NodeData(HWND tree, HTREEITEM node) {
  TVITEMA item{};
  item.mask = TVIF_PARAM;
  item.hItem = node;
  ::SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(&item));
  return item.lParam;
}

void SetNodeData(HWND tree, HTREEITEM node, LPARAM data) {
  TVITEMA item{};
  item.mask = TVIF_PARAM;
  item.hItem = node;
  item.lParam = data;
  ::SendMessageA(tree, TVM_SETITEMA, 0, LPARAM(&item));
}

}  // namespace

// The bounds and the step are read when their field loses the focus, not at each keystroke, so a
// half-typed number is not parsed.
DEFINE_RESPONSE_TABLE1(k_DlgDataSelect, TDialog)
EV_COMMAND(IDOK, CmOk), EV_TVN_SELCHANGED(k_DlgDataSelect::IdTree, EvTreeSelChanged),
    EV_LBN_SELCHANGE(k_DlgDataSelect::IdSegments, LbnSegmentsChanged),
    EV_BN_CLICKED(k_DlgDataSelect::IdTotalRange, BnTotalRange),
    EV_EN_KILLFOCUS(k_DlgDataSelect::IdUpperBound, EnUpperKillFocus),
    EV_EN_KILLFOCUS(k_DlgDataSelect::IdLowerBound, EnLowerKillFocus),
    EV_CBN_SELCHANGE(k_DlgDataSelect::IdFilterMode, CbnFilterMode),
    EV_EN_KILLFOCUS(k_DlgDataSelect::IdStep, EnStepKillFocus),
    EV_UDN_DELTAPOS(k_DlgDataSelect::IdStepSpin, UdnStepDelta), END_RESPONSE_TABLE;

// The dialog works on its own clone of data, which the destructor deletes, but keeps a pointer to
// pair, which must therefore outlive the dialog.
k_DlgDataSelect::k_DlgDataSelect(TWindow* parent, k_ZoVisDataFlop* data, k_ZoDataDescPair& pair,
                                 const uint16_t* handles, int count, TModule* module)
    : TDialog(parent, TemplateId, module),
      K_ZoSSFont(16),
      m_pData(data ? data->Clone() : nullptr),
      m_pCallerPair(&pair),
      m_nFileCount(count) {
  m_pXQuantity = new TComboBox(this, IdXQuantity);
  m_pYQuantity = new TComboBox(this, IdYQuantity);
  m_pSegments = new TCheckListBox(this, IdSegments);
  m_pTotalRange = new TCheckBox(this, IdTotalRange);
  m_pUpper = new TEdit(this, IdUpperBound, 256);
  m_pLower = new TEdit(this, IdLowerBound, 256);
  m_pFilterMode = new TComboBox(this, IdFilterMode);
  m_pStep = new TEdit(this, IdStep, 9);
  m_pStepSpin = new TUpDown(this, IdStepSpin);

  m_Pair = pair;
  ZoNoraxMan* manager = Norax(0);
  bool found = false;
  // A match in any slot sets found; the slot itself is taken from the pair's file index below, not
  // from the position of the match.
  for (int i = 0; handles && i < count && i < MaxFiles; ++i) {
    m_Handles[i] = handles[i];
    if (manager && m_Handles[i] && pair.measApp && manager->IsEqual(m_Handles[i], pair.measApp))
      found = true;
  }
  // The pair's file index names a slot; one outside the 32 slots starts in slot 0 instead.
  uint32_t index = pair.ownerValue;
  if (found && index < uint32_t(MaxFiles)) {
    m_nChosenFile = uint16_t(index);
  } else {
    m_Pair.ownerValue = 0;
    m_Pair.measApp = 0;
    m_nChosenFile = 0;
  }
  // The combo entries keep pointers into this array as item data, so it is held for the dialog's
  // whole life and released only in the destructor.
  UnitGetAllQuantities(&m_pQuantities, &m_nQuantityCount);
}

k_DlgDataSelect::~k_DlgDataSelect() {
  delete m_pData;
  if (m_pQuantities) UnitDeleteArray(m_pQuantities);
}

// The base class comes first because it sets up the child controls used below. FillControls must
// precede ShowSelection, which looks up its entries in the filled lists and tree.
bool k_DlgDataSelect::EvInitDialog(HWND focus) {
  bool result = TDialog::EvInitDialog(focus);
  SetChildFonts(HWindow);
  SetWindowText(LangGetText("Select data", 1));
  struct {
    int id;
    const char* text;
    bool translate;
  } texts[] = {
      {IdAvailableLabel, "Available data", true},
      {IdSelectedLabel, "Selected data", true},
      {IdFunctionLabel, "y = f(x)", false},
      {IdSegmentGroup, "Segment", true},
      {IdRangeGroup, "Range", true},
      {IdTotalRange, "Total range", true},
      {IdRangeLabel, "< x <", false},
      {IdFilterGroup, "Filter", true},
      {IdModeLabel, "Mode", true},
      {IdStepLabel, "Step", true},
      {IDOK, "OK", true},
      {IDCANCEL, "Cancel", true},
  };
  for (const auto& t : texts) SetDlgItemText(t.id, t.translate ? LangGetText(t.text, 1) : t.text);
  HFONT font = HFONT(GetFont(false)->GetHandle());
  for (int id : {int(IdTree), int(IdXQuantity), int(IdYQuantity)})
    SendDlgItemMessage(id, WM_SETFONT, WPARAM(font), FALSE);
  FillControls();
  ShowSelection();
  return result;
}

// Both quantity combos are disabled because they only display the channels; the tree is where a
// channel pair is chosen.
void k_DlgDataSelect::FillControls() {
  FillQuantityCombo(m_pXQuantity);
  FillQuantityCombo(m_pYQuantity);
  m_pXQuantity->EnableWindow(false);
  m_pYQuantity->EnableWindow(false);
  FillTree();
  FillSegments();
  FillFilterModes();
  m_pStepSpin->SetBase(10);
  m_pStepSpin->SetRange(1, 999);
}

void k_DlgDataSelect::FillQuantityCombo(TComboBox* combo) {
  combo->ClearList();
  for (int i = 0; i < m_nQuantityCount; ++i) {
    // The record is attached at the index AddString returns, so the pairing holds even if the list
    // sorts its entries. A negative index means the entry was not added.
    int at = combo->AddString(m_pQuantities[i].name);
    if (at >= 0) combo->SetItemData(at, LPARAM(&m_pQuantities[i]));
  }
}

void k_DlgDataSelect::FillFilterModes() {
  m_pFilterMode->ClearList();
  // The filter's own mode values, so that what is chosen here is what the views filter with.
  static const struct {
    const char* name;
    ZoFilterMode mode;
  } modes[] = {
      {"None", ZoFilterNone}, {"Lin", ZoFilterLin}, {"Log", ZoFilterLog}, {"Grad", ZoFilterGrad}};
  // The mode travels as item data, so ShowSelection and CbnFilterMode do not depend on the order
  // or the translated names of the entries.
  for (const auto& m : modes)
    m_pFilterMode->SetItemData(m_pFilterMode->AddString(LangGetText(m.name, 1)), LPARAM(m.mode));
}

void k_DlgDataSelect::FillTree() {
  HWND tree = GetDlgItem(IdTree);
  ::SendMessageA(tree, TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
  m_nFileNodes = 0;
  auto* graph = dynamic_cast<k_ZoGraphBeschFlop*>(m_pData);
  // Without a graph description of kind 1 there are no curves to offer, and the tree stays empty.
  if (!graph || graph->m_Kind != 1) return;
  ZoNoraxMan* manager = Norax(0);

  // Adds one file node with the graph's curves below it. Every file gets the same curves, since
  // they come from the graph and not from the file.
  auto addFile = [&](int slot, const std::string& label, bool expand) {
    HTREEITEM file = InsertNode(tree, TVI_ROOT, label, 0);
    int count = 0;
    for (size_t c = 0; c < graph->m_Curves.entries(); ++c) {
      const k_Curve& curve = graph->m_Curves[c];
      // A curve lacking either quantity is left out, but c still counts it: the node data holds
      // the index in m_Curves, not the position in the tree.
      if (!curve.m_YChannel.m_nQuantity || !curve.m_XChannel.m_nQuantity) continue;
      std::string y = Symbol(curve.m_YChannel);
      std::string text = y + " = f(" + Symbol(curve.m_XChannel) + ")";
      // The slot goes in the high word and the curve index in the low word: slot 2 with curve 5
      // gives 131077.
      InsertNode(tree, file, text, LPARAM(slot) * 65536 + LPARAM(c));
      ++count;
    }
    // A file node holds the negated curve count in its low word, which is how EvTreeSelChanged
    // tells it from a curve. Slot 2 with 3 curves gives 131072 + 65533 = 196605, read back as slot
    // 2 and -3. The remainder keeps a count of 0 from carrying into the slot's word. The count is
    // known only after the loop, hence the second write.
    SetNodeData(tree, file, LPARAM(slot) * 65536 + (65536 - count) % 65536);
    if (expand) ::SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(file));
    ++m_nFileNodes;
  };

  int n = 1;
  for (int slot = 0; slot < MaxFiles; ++slot) {
    if (!m_Handles[slot]) continue;
    RWCString legend;
    std::string label;
    // Only files without a legend text use up a number, so the first of them is number 1 even when
    // named files come before it.
    if (!manager || !manager->GetLegendText(m_Handles[slot], legend) || legend.isNull()) {
      char text[128];
      std::snprintf(text, sizeof text, "%s %d", LangGetText("Data File", 1), n++);
      label = text;
    } else {
      char name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
      // Drive and directory are dropped, so the label is just the file name with its extension.
      _splitpath(legend.data(), nullptr, nullptr, name, ext);
      label = std::string(name) + ext;
    }
    addFile(slot, label, true);
  }
  // With no file open, one node for slot 0 still offers the curves. Here n is still 1, since each
  // open file would have added a node.
  if (m_nFileNodes == 0) {
    char text[128];
    std::snprintf(text, sizeof text, "%s %d", LangGetText("Data File", 1), n);
    addFile(0, text, false);
  }
  ::SendMessageA(tree, TVM_ENSUREVISIBLE, 0, ::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
}

void k_DlgDataSelect::FillSegments() {
  // The list box is handed bare pointers while m_SegmentItems owns the items, so the list is
  // emptied before the items are destroyed.
  m_pSegments->ClearList();
  m_SegmentItems.clear();
  m_nShownSegments = 0;
  uint16_t handle = m_nChosenFile < MaxFiles ? m_Handles[m_nChosenFile] : 0;
  ZoNoraxMan* manager = Norax(0);
  if (handle && manager) {
    long count = manager->GetSegmentCount(handle);
    // The segment mask describes 1024 segments; the rest can be neither shown nor stored.
    long shown = count < MaxSegments ? count : MaxSegments;
    // The range stores what is left out while the check box shows what is taken, so the sense is
    // inverted here and again in ReadSegments.
    for (long s = 0; s < shown; ++s) {
      const char* text = LangGetSegmentText(manager->GetSegmentTypeIndex(handle, s));
      auto item =
          std::make_unique<TCheckListBoxItem>(text, m_Pair.range->IsLeftOut(int(s)) ? 0 : 1, true);
      m_pSegments->AddItem(item.get());
      m_SegmentItems.push_back(std::move(item));
    }
    // The note row added below is not counted, so ReadSegments never takes it for a segment. A
    // file with 1500 segments gives 1024 rows, a note ending in (1500), and a count of 1024 here.
    m_nShownSegments = int(shown);
    if (count > shown) {
      char note[200];
      std::snprintf(note, sizeof note, "%s (%ld)", LangGetText("Only the first 1024 segments", 1),
                    count);
      auto item = std::make_unique<TCheckListBoxItem>(note, 0, false);
      m_pSegments->AddItem(item.get());
      m_SegmentItems.push_back(std::move(item));
    }
  }
  Invalidate();
}

// Row s is segment s, because FillSegments adds the rows in segment order. Any state other than
// checked leaves the segment out.
void k_DlgDataSelect::ReadSegments() {
  for (int s = 0; s < m_nShownSegments; ++s) {
    TCheckListBoxItem* item = m_pSegments->GetItem(s);
    if (item) m_Pair.range->LeaveOut(s, item->GetState() != 1);
  }
}

void k_DlgDataSelect::EnableStep(bool enable) {
  m_pStep->EnableWindow(enable);
  m_pStepSpin->EnableWindow(enable);
}

// Only channel 0, the x channel, has its range shown and edited here. The tree selection comes
// last because it leads into EvTreeSelChanged, which updates the combos and the segment list in
// turn.
void k_DlgDataSelect::ShowSelection() {
  bool total = m_Pair.allValues[0];
  m_pTotalRange->SetCheck(total ? BST_CHECKED : BST_UNCHECKED);
  m_pLower->EnableWindow(!total);
  m_pUpper->EnableWindow(!total);
  char text[256];
  uint16_t xQuantity = m_Pair.channels[0].m_nQuantity;
  RangeValueToText(text, sizeof text, m_Pair.minima[0], xQuantity, 0);
  m_pLower->SetText(text);
  RangeValueToText(text, sizeof text, m_Pair.maxima[0], xQuantity, 1);
  m_pUpper->SetText(text);
  int mode = m_Pair.filter->GetMode();
  EnableStep(mode != 0);
  // The entry is found by its stored mode; if none matches, the combo's selection is left alone.
  for (int i = 0; i < m_pFilterMode->GetCount(); ++i)
    if (m_pFilterMode->GetItemData(i) == mode) {
      m_pFilterMode->SetSelIndex(i);
      break;
    }
  m_pStepSpin->SetPos(m_Pair.filter->GetStep());
  SelectCurrent();
}

int k_DlgDataSelect::FindQuantity(TComboBox* combo, const ZoChannelId& channel) const {
  for (int i = 0; i < combo->GetCount(); ++i) {
    auto* record = reinterpret_cast<const t_unitquantity*>(combo->GetItemData(i));
    // GetItemData reports failure as CB_ERR, which must not be followed as a pointer, any more
    // than null.
    if (record && record != reinterpret_cast<const t_unitquantity*>(CB_ERR) &&
        ChannelMatchesRecord(*record, channel))
      return i;
  }
  return -1;
}

// Selects the node that fits m_Pair, trying in order the matching curve under the pair's file,
// that file's own node, and the first file. A quantity that is not found gives -1, which clears
// the combo.
void k_DlgDataSelect::SelectCurrent() {
  m_pXQuantity->SetSelIndex(FindQuantity(m_pXQuantity, m_Pair.channels[0]));
  m_pYQuantity->SetSelIndex(FindQuantity(m_pYQuantity, m_Pair.channels[1]));
  HWND tree = GetDlgItem(IdTree);
  auto* graph = dynamic_cast<k_ZoGraphBeschFlop*>(m_pData);
  HTREEITEM file = HTREEITEM(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  HTREEITEM first = file;
  for (; file; file = HTREEITEM(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(file)))) {
    LPARAM data = NodeData(tree, file);
    int slot = int(HIWORD(data));
    HTREEITEM node = HTREEITEM(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(file)));
    for (; node && graph;
         node = HTREEITEM(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(node)))) {
      LPARAM curveData = NodeData(tree, node);
      size_t c = LOWORD(curveData);
      // Curves repeat under every file, so the slot must match as well as the channels. With
      // ownerValue 1, the curves under slot 0 are passed over even where their channels are equal.
      if (uint32_t(HIWORD(curveData)) != m_Pair.ownerValue || c >= graph->m_Curves.entries())
        continue;
      const k_Curve& curve = graph->m_Curves[c];
      if (SameChannel(curve.m_XChannel, m_Pair.channels[0]) &&
          SameChannel(curve.m_YChannel, m_Pair.channels[1])) {
        ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(node));
        return;
      }
    }
    // This is tested after the file's children, so a matching curve wins over the file node.
    if (uint32_t(slot) == m_Pair.ownerValue) {
      ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(file));
      return;
    }
  }
  if (first) ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(first));
}

void k_DlgDataSelect::EvTreeSelChanged(NMTREEVIEWA& info) {
  LPARAM data = info.itemNew.lParam;
  uint16_t slot = HIWORD(data);
  m_nChosenFile = slot < MaxFiles ? slot : 0;
  // The low word is read as signed: a curve index stays at 0 or above, while a file node's negated
  // count, such as 65533, becomes -3.
  int16_t low = int16_t(LOWORD(data));
  auto* graph = dynamic_cast<k_ZoGraphBeschFlop*>(m_pData);
  // A file node names no curve, so both channels lose their quantity and sub-quantity; the class
  // is left as it was.
  if (low < 0) {
    for (int e = 0; e < 2; ++e) {
      m_Pair.channels[e].m_nQuantity = 0;
      m_Pair.channels[e].m_nSubQuantity = 0;
    }
  } else if (graph && size_t(low) < graph->m_Curves.entries()) {
    const k_Curve& curve = graph->m_Curves[size_t(low)];
    const ZoChannelId* from[2] = {&curve.m_XChannel, &curve.m_YChannel};
    for (int e = 0; e < 2; ++e) {
      m_Pair.channels[e].m_nQuantity = from[e]->m_nQuantity;
      m_Pair.channels[e].m_nSubQuantity = from[e]->m_nSubQuantity;
      m_Pair.channels[e].m_nClass = from[e]->m_nClass;
    }
  }
  m_pXQuantity->SetSelIndex(FindQuantity(m_pXQuantity, m_Pair.channels[0]));
  m_pYQuantity->SetSelIndex(FindQuantity(m_pYQuantity, m_Pair.channels[1]));
  // The chosen file may have changed, and the segment list is built from m_nChosenFile, so this
  // follows its assignment.
  FillSegments();
}

// Switching to the total range only sets the flag and disables the fields. The limits stay in
// m_Pair and apply again once the box is cleared.
void k_DlgDataSelect::BnTotalRange() {
  bool total = m_pTotalRange->IsChecked();
  m_Pair.allValues[0] = total;
  m_pLower->EnableWindow(!total);
  m_pUpper->EnableWindow(!total);
}

// A bound of 0 means the lower limit, anything else the upper one. With the total range chosen the
// fields are not read, so the stored limits survive.
void k_DlgDataSelect::ReadBound(int id, int16_t bound) {
  if (m_Pair.allValues[0]) return;
  char text[256] = {};
  GetDlgItemText(id, text, sizeof text);
  float* target = bound == 0 ? &m_Pair.minima[0] : &m_Pair.maxima[0];
  RangeTextToValue(text, target, m_Pair.channels[0].m_nQuantity, bound);
}

// SetMode takes mode, step and flag together, so the two that do not change are read from the
// filter and passed back; the step handlers do the same.
void k_DlgDataSelect::CbnFilterMode() {
  int selected = m_pFilterMode->GetSelIndex();
  if (selected < 0) return;
  int mode = int(m_pFilterMode->GetItemData(selected));
  m_Pair.filter->SetMode(mode, m_Pair.filter->GetStep(), m_Pair.filter->GetFlag());
  EnableStep(mode != 0);
}

void k_DlgDataSelect::EnStepKillFocus() {
  char text[9] = {};
  GetDlgItemText(IdStep, text, sizeof text);
  long step = std::strtol(text, nullptr, 10);
  // The filter takes a 16-bit step, and a number outside that range is ignored, keeping the old
  // step. Without the test, 70000 would be cut down to 4464.
  if (step < 0 || step > 65535) return;
  m_Pair.filter->SetMode(m_Pair.filter->GetMode(), uint16_t(step), m_Pair.filter->GetFlag());
}

bool k_DlgDataSelect::UdnStepDelta(NMUPDOWN& info) {
  // At the ends of its range (1 to 999) the spin reports a step of 0 or 1000 and stays put
  // itself: the step is stored as reported.
  int step = info.iPos + info.iDelta;
  m_Pair.filter->SetMode(m_Pair.filter->GetMode(), uint16_t(step), m_Pair.filter->GetFlag());
  return false;  // the change is allowed
}

void k_DlgDataSelect::CmOk() {
  ReadSegments();
  *m_pCallerPair = m_Pair;
  // The assignment above also copied the file index and handle the dialog started with, so the
  // chosen ones are written after it.
  m_pCallerPair->ownerValue = m_nChosenFile;
  m_pCallerPair->measApp = m_nChosenFile < MaxFiles ? m_Handles[m_nChosenFile] : 0;
  Destroy(IDOK);  // no can-close test
}

bool RunDataSelectDialog(HWND owner, k_ZoVisDataFlop* data, k_ZoDataDescPair& pair,
                         const uint16_t* handles, int count, TModule* module) {
  // Wraps the plain window handle so that it can serve as the dialog's parent. It is declared
  // before the dialog and so outlives it.
  TWindow parent(owner, module);
  k_DlgDataSelect dialog(&parent, data, pair, handles, count, module);
  int result = dialog.Execute();
  return result != 0 && result != -1;
}
