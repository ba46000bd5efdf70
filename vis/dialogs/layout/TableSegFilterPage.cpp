/*
 * Chooses, for each data file, which segments a table shows and how they are filtered. A tree
 * lists the files and their segments; two tabbed sub-pages edit the selected node and write
 * straight into m_FileDefs of the working descriptor, which Apply copies to the result. On a
 * change of node EvNotify first has the current sub-page store its input for the old node, then
 * activates it again to show the new one. Each sub-page remembers the node it shows in m_nFile and
 * m_nSegment, because the tree's selection can move on before a value is stored.
 */
#include "TableSegFilterPage.h"

#include "CheckListBox.h"
#include "LayoutPages.h"
#include "LayoutRules.h"
#include "LayoutRules2.h"
#include "LayoutSheet.h"
#include "LibrarySettings.h"
#include "TypedNumber.h"

#include <descriptors/TableDescriptor.h>
#include <language/Language.h>
#include <owl/gdiobject.h>
#include <norax/ZoNoraxMan.h>
#include <owl/validate.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

TPropertyPage* NewSegFilterPage(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                                k_ZoVisDataFlop* working, uint16_t* handles, int count) {
  return new k_DlgSegFilter(sheet, static_cast<k_ZoTabBeschFlop*>(result),
                            static_cast<k_ZoTabBeschFlop*>(working), handles, count);
}

const bool g_registered =
    LayoutPages::Register(LayoutPages::KindTable, LayoutPages::SegmentsFilter, NewSegFilterPage);

// Cuts at the last backslash, slash or colon: "C:\data\run.dat" gives "run.dat", and text without
// one comes back whole.
std::string FileNameOf(const std::string& text) {
  size_t slash = text.find_last_of("\\/:");
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// File in the high word, segment in the low: file 2, segment 5 gives 0x00020005. Segment 0xFFFF
// stands for the file as a whole, and the uint16_t cast keeps the segment out of the high word.
uint32_t ItemData(int file, int segment) { return (uint32_t(file) << 16) | uint16_t(segment); }

// StoreMode uses the combo index as an index into this table and ShowFilter does the reverse, so
// box and table have to keep the same order.
const struct {
  const char* text;
  uint32_t mode;
} kModes[] = {{"None", 0}, {"Lin", 257}, {"Log", 258}};

}  // namespace

// Reverses ItemData: 0x0002FFFF gives file 2 and segment -1, the whole file. A file outside the
// table of handles becomes -1, which the sub-pages take as no selection.
void DecodeSegmentItem(uint32_t data, short& file, short& segment) {
  file = short(int16_t(data >> 16));
  segment = short(int16_t(data & 0xFFFF));
  if (file < -1 || file >= k_DlgSegFilter::MaxFiles) file = -1;
  if (segment < -1) segment = -1;
}

// ---- the page ----

k_DlgSegFilter::k_DlgSegFilter(TPropertySheet* sheet, k_ZoTabBeschFlop* result,
                               k_ZoTabBeschFlop* working, const uint16_t* handles, int count)
    : TTabCtrlSheet(sheet, TemplateId, IdTab, false),
      K_ZoSSFont(15),
      m_pResult(result),
      m_pWorking(working) {
  TPropertyPage::SetTitle(LangGetText("Segments+Filter", 1));
  ZoNoraxMan* norax = Norax(0);
  // The page holds duplicates of its own, which its destructor closes; the handles passed in are
  // left alone. A slot without a file is 0, and handles past MaxFiles are not taken.
  for (int i = 0; i < MaxFiles; ++i)
    m_handles[i] = (handles && i < count && norax) ? norax->DuplicateHandle(handles[i]) : 0;
  m_pTree = new TTreeWindow(this, IdTree);
  AddPage(new k_DlgTabSubSegments(this, PageSegments, working));
  AddPage(new k_DlgTabSubFilter(this, PageFilter, working));
}

k_DlgSegFilter::~k_DlgSegFilter() {
  if (ZoNoraxMan* norax = Norax(0))
    for (uint16_t& h : m_handles)
      if (h) {
        norax->CloseMeasApp(h);
        h = 0;
      }
}

uint16_t k_DlgSegFilter::Handle(int file) const {
  return file >= 0 && file < MaxFiles ? m_handles[file] : 0;
}

// Gives -1 for both while the tree has no window or no selected item; the sub-pages then keep what
// they show.
void k_DlgSegFilter::GetTreeSelection(short& file, short& segment) const {
  file = segment = -1;
  if (!m_pTree->GetHandle()) return;
  HTREEITEM item = m_pTree->GetSelection();
  if (!item) return;
  DecodeSegmentItem(uint32_t(m_pTree->GetItemData(item)), file, segment);
}

bool k_DlgSegFilter::EvInitDialog(HWND focus) {
  bool result = TTabCtrlSheet::EvInitDialog(focus);
  SetChildFonts(this);
  AddTabLabel(LangGetText("Segments", 1), PageSegments);
  AddTabLabel(LangGetText("Filter", 1), PageFilter);
  SetSel(0);
  if (TFont* font = GetFont(false)) m_pTree->SendMessage(WM_SETFONT, WPARAM(HFONT(*font)), TRUE);
  FillSegmentTree();
  return result;
}

int k_DlgSegFilter::SetActive(TPshNotify& notify) {
  int result = TTabCtrlSheet::SetActive(notify);
  FillSegmentTree();
  return result;
}

// Builds one root node for each open file with its segments below. The index i is both the handle
// slot and the index into m_FileDefs, so a gap among the handles must not shift later files.
void k_DlgSegFilter::FillSegmentTree() {
  m_pTree->DeleteAllItems();
  ZoNoraxMan* norax = Norax(0);
  const char* dataFile = LangGetText("Data File", 1);
  char label[300];
  // Counts only the files without a legend, so two of them are numbered 1 and 2 wherever they
  // stand.
  int unnamed = 1;
  bool any = false;
  for (int i = 0; i < MaxFiles; ++i) {
    uint16_t app = m_handles[i];
    if (!app) continue;
    any = true;
    RWCString legend;
    if (norax) norax->GetLegendText(app, legend);
    std::string text = legend.data() ? legend.data() : "";
    if (text.empty())
      std::snprintf(label, sizeof label, "%s %d", dataFile, unnamed++);
    else
      std::snprintf(label, sizeof label, "%s", FileNameOf(text).c_str());
    HTREEITEM node = m_pTree->Add(TVI_ROOT, label, LPARAM(ItemData(i, 0xFFFF)));
    if (i == 0) m_pTree->SendMessage(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, LPARAM(node));
    // Without the library the segment count is 0, so the loop below does not run and the null
    // pointer is not used.
    long segments = norax ? norax->GetSegmentCount(app) : 0;
    // The exclusion set holds 1024 segments; later ones cannot be chosen.
    if (segments > PageRules::MaxTableSegments) segments = PageRules::MaxTableSegments;
    for (long s = 0; s < segments; ++s) {
      std::snprintf(label, sizeof label, "%s",
                    LangGetSegmentText(norax->GetSegmentTypeIndex(app, s)));
      m_pTree->Add(node, label, LPARAM(ItemData(i, int(s))));
    }
    PageRules::GrowSegFilters(m_pWorking->m_FileDefs[i], int(segments));
    m_pTree->Expand(node);
  }
  // With no file open the tree still offers a generic first file, so its settings can be edited.
  // The item data 0xFFFF and s are what ItemData gives for file 0.
  if (!any) {
    std::snprintf(label, sizeof label, "%s %d", dataFile, 1);
    HTREEITEM node = m_pTree->Add(TVI_ROOT, label, LPARAM(0xFFFF));
    m_pTree->SendMessage(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, LPARAM(node));
    const char* segment = LangGetText("Segment", 1);
    for (int s = 0; s < PageRules::DefaultSegmentCount; ++s) {
      std::snprintf(label, sizeof label, "%s: %d", segment, s + 1);
      m_pTree->Add(node, label, LPARAM(s));
    }
    PageRules::GrowSegFilters(m_pWorking->m_FileDefs[0], PageRules::DefaultSegmentCount);
    m_pTree->Expand(node);
  }
  ::SetFocus(m_pTree->GetHandle());
  m_pTree->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0));
}

LRESULT k_DlgSegFilter::EvNotify(uint id, NMHDR& info) {
  // The tree selects the new node, and the sub-page shows it, before the field the user typed
  // in loses the focus: what was typed is judged and stored for the old node here, and a
  // refused number keeps the old node selected.
  if (int(id) == IdTree && (info.code == TVN_SELCHANGINGA || info.code == TVN_SELCHANGINGW))
    return CurrentPageMayBeLeft(nullptr) ? FALSE : TRUE;
  // Activating the current sub-page again makes it read the new selection; the sub-page may not
  // have a window yet, hence the check.
  if (int(id) == IdTree && info.code == TVN_SELCHANGEDA) {
    TTabCtrlPage* page = CurrentPage();
    if (page && page->GetHandle()) page->SetActive(nullptr);
    return 0;
  }
  return TTabCtrlSheet::EvNotify(id, info);
}

int k_DlgSegFilter::Apply(TPshNotify& notify) {
  *m_pResult = *m_pWorking;
  return TTabCtrlSheet::Apply(notify);
}

// ---- Segments sub-page ----

DEFINE_RESPONSE_TABLE1(k_DlgTabSubSegments, TTabCtrlPage)
EV_LBN_SELCHANGE(k_DlgTabSubSegments::IdList, StoreSegmentList),
    EV_LBN_KILLFOCUS(k_DlgTabSubSegments::IdList, StoreSegmentList),
    EV_BN_CLICKED(k_DlgTabSubSegments::IdAll, CmAll),
    EV_BN_CLICKED(k_DlgTabSubSegments::IdNone, CmNone), END_RESPONSE_TABLE;

k_DlgTabSubSegments::k_DlgTabSubSegments(TWindow* parent, int pageId, k_ZoTabBeschFlop* working)
    : TTabCtrlPage(parent, TemplateId, pageId),
      K_ZoSSFont(15),
      m_pParentPage(dynamic_cast<k_DlgSegFilter*>(parent)),
      m_pWorking(working) {
  m_pList = new TCheckListBox(this, IdList);
}

bool k_DlgTabSubSegments::EvInitDialog(HWND focus) {
  bool result = TTabCtrlPage::EvInitDialog(focus);
  // Both rights are needed: the one for segments and filter together and the one for segments
  // alone.
  if (!(RightsTable & PageRules::RightTableSegFilter) ||
      !(RightsTable & PageRules::RightTableSegments))
    for (HWND h : {GetHandle(), GetDlgItem(IdAll), GetDlgItem(IdNone)}) ::EnableWindow(h, FALSE);
  SetChildFonts(this);
  ::SetDlgItemTextA(GetHandle(), IdNone, LangGetText("No Segments", 1));
  ::SetDlgItemTextA(GetHandle(), IdAll, LangGetText("All Segments", 1));
  return result;
}

int k_DlgTabSubSegments::SetActive(TPshNotify* notify) {
  int result = TTabCtrlPage::SetActive(notify);
  FillSegmentList();
  return result;
}

bool k_DlgTabSubSegments::QueryLeave(TPshNotify*) {
  StoreSegmentList();
  return false;
}

// Lists the segments of the selected file, whichever of its nodes is selected. A check mark means
// the segment is shown, whereas the range is asked for what is left out, so the two are inverse.
// Without a segment count the rows get generic labels, "Segment: 1" and so on.
void k_DlgTabSubSegments::FillSegmentList() {
  if (!m_pParentPage) return;
  short file, segment;
  m_pParentPage->GetTreeSelection(file, segment);
  if (file == -1) return;
  m_nFile = file;
  m_nSegment = segment;
  m_pList->ClearList();
  uint16_t app = m_pParentPage->Handle(file);
  ZoNoraxMan* norax = Norax(0);
  long count = app && norax ? norax->GetSegmentCount(app) : 0;
  int n = PageRules::TableSegmentsShown(count);
  const ZoRange& range = m_pWorking->m_FileDefs[file].m_Range;
  const char* segmentText = LangGetText("Segment", 1);
  char label[300];
  for (int s = 0; s < n; ++s) {
    std::string text;
    if (count <= 0) {
      std::snprintf(label, sizeof label, "%s: %d", segmentText, s + 1);
      text = label;
    } else {
      text = LayoutRules::SegmentLabel(s, LangGetSegmentText(norax->GetSegmentTypeIndex(app, s)));
    }
    m_pList->AddItem(new TCheckListBoxItem(text.c_str(), range.IsLeftOut(s) ? 0 : 1));
  }
}

// Row s is segment s, so the list must keep the order in which it was filled. A state other than
// 1, the checked one, leaves the segment out. While m_nFile is negative nothing is stored.
void k_DlgTabSubSegments::StoreSegmentList() {
  if (m_nFile < 0) return;
  ZoRange& range = m_pWorking->m_FileDefs[m_nFile].m_Range;
  int items = m_pList->GetItemCount();
  for (int s = 0; s < items; ++s)
    if (TCheckListBoxItem* item = m_pList->GetItem(s)) range.LeaveOut(s, item->GetState() != 1);
}

void k_DlgTabSubSegments::SetAll(bool leftOut) {
  if (m_nFile < 0) return;
  ZoRange& range = m_pWorking->m_FileDefs[m_nFile].m_Range;
  if (leftOut)
    range.LeaveOutAll();
  else
    range.SelectAll();
  // The list has to follow at once, or the next StoreSegmentList would write the old marks back
  // over the range.
  FillSegmentList();
}

// ---- Filter sub-page ----

DEFINE_RESPONSE_TABLE1(k_DlgTabSubFilter, TTabCtrlPage)
EV_CBN_SELCHANGE(k_DlgTabSubFilter::IdMode, StoreMode),
    EV_EN_KILLFOCUS(k_DlgTabSubFilter::IdStep, EvStepKillFocus),
    EV_UDN_DELTAPOS(k_DlgTabSubFilter::IdUpDown, EvStepDelta), END_RESPONSE_TABLE;

k_DlgTabSubFilter::k_DlgTabSubFilter(TWindow* parent, int pageId, k_ZoTabBeschFlop* working)
    : TTabCtrlPage(parent, TemplateId, pageId),
      K_ZoSSFont(15),
      m_pParentPage(dynamic_cast<k_DlgSegFilter*>(parent)),
      m_pWorking(working) {
  m_pStep = new TEdit(this, IdStep, 4);
  m_pStep->SetValidator(
      new TypedNumber::RangeValidator(PageRules::TableTypedStepMin, PageRules::TableStepMax));
  m_pUpDown = new TUpDown(this, IdUpDown, m_pStep);
  m_pMode = new TComboBox(this, IdMode);
}

bool k_DlgTabSubFilter::EvInitDialog(HWND focus) {
  bool result = TTabCtrlPage::EvInitDialog(focus);
  if (!(RightsTable & PageRules::RightTableSegFilter) ||
      !(RightsTable & PageRules::RightTableFilter))
    for (HWND h : {GetHandle(), GetDlgItem(IdMode), GetDlgItem(IdStep), GetDlgItem(IdUpDown)})
      ::EnableWindow(h, FALSE);
  SetChildFonts(this);
  ::SetDlgItemTextA(GetHandle(), IdModeLabel, LangGetText("Mode", 1));
  ::SetDlgItemTextA(GetHandle(), IdStepLabel, LangGetText("Step", 1));
  m_pMode->ClearList();
  for (const auto& m : kModes) {
    LRESULT i = m_pMode->SendMessage(CB_ADDSTRING, 0, LPARAM(LangGetText(m.text, 1)));
    if (i >= 0) m_pMode->SendMessage(CB_SETITEMDATA, WPARAM(i), LPARAM(m.mode));
  }
  m_pUpDown->SetBase(10);
  m_pUpDown->SetRange(PageRules::TableStepMin, PageRules::TableStepMax);
  // No node is shown yet; StoreStep ignores steps until a selection has been read.
  m_nFile = m_nSegment = -1;
  return result;
}

int k_DlgTabSubFilter::SetActive(TPshNotify* notify) {
  int result = TTabCtrlPage::SetActive(notify);
  ShowFilter();
  return result;
}

// Moves m_nFile and m_nSegment to the selected node; without a selection they keep the last one.
bool k_DlgTabSubFilter::ReadSelection() {
  if (!m_pParentPage) return false;
  short file, segment;
  m_pParentPage->GetTreeSelection(file, segment);
  if (file == -1) return false;
  m_nFile = file;
  m_nSegment = segment;
  return true;
}

void k_DlgTabSubFilter::ShowFilter() {
  if (!ReadSelection()) return;
  PageRules::TableFilterView view =
      PageRules::ShowTableFilter(m_pWorking->m_FileDefs[m_nFile], m_nSegment);
  // A file node can cover segments with different modes. The index then stays -1, and CB_SETCURSEL
  // with -1 clears the box instead of naming one of them.
  int index = -1;
  if (!view.modeMixed)
    for (int i = 0; i < int(sizeof kModes / sizeof kModes[0]); ++i)
      if (kModes[i].mode == view.mode) index = i;
  m_pMode->SendMessage(CB_SETCURSEL, WPARAM(index));
  TypedNumber::Show(*m_pStep, *m_pUpDown, view.step);
}

void k_DlgTabSubFilter::StoreStep(int step) {
  if (m_nFile < 0) return;
  PageRules::StoreTableFilterStep(m_pWorking->m_FileDefs[m_nFile], m_nSegment, step);
}

void k_DlgTabSubFilter::EvStepKillFocus() { StoreTypedStep(); }

bool k_DlgTabSubFilter::QueryLeave(TPshNotify*) {
  StoreTypedStep();
  return false;
}

void k_DlgTabSubFilter::StoreTypedStep() {
  // Only a step the user typed is stored: the tree shows the next node before this field loses
  // the focus, and what it shows there (a mixed step's 0) is no entry of the user's. A step out
  // of range is not taken; its validator refuses it wherever the user leaves the field for.
  std::string text;
  if (!TypedNumber::Edited(*m_pStep, text)) return;
  StoreStep(PageRules::ParseInteger(text.c_str()));
}

// UDN_DELTAPOS comes before the control moves, so the new position is worked out here: at 5 with a
// delta of 1, step 6 is stored. Returning false lets the control take the change.
bool k_DlgTabSubFilter::EvStepDelta(NMUPDOWN& change) {
  const int sum = change.iPos + change.iDelta;
  StoreStep(sum);
  // The field shows where the control stands, so it does not count as typed.
  TypedNumber::ShowText(*m_pStep,
                        std::clamp(sum, PageRules::TableStepMin, PageRules::TableStepMax));
  return false;
}

// Reads the node afresh, since a choice in the box belongs to the node selected now. A box without
// a selection, as with mixed modes, stores nothing.
void k_DlgTabSubFilter::StoreMode() {
  if (!ReadSelection()) return;
  int index = int(m_pMode->SendMessage(CB_GETCURSEL));
  if (index < 0 || index >= int(sizeof kModes / sizeof kModes[0])) return;
  PageRules::StoreTableFilterMode(m_pWorking->m_FileDefs[m_nFile], m_nSegment, kModes[index].mode);
}
