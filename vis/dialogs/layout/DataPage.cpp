/*
 * Builds a tree of data files and curves and lets four sub-pages edit what its selection names.
 * Each node carries its file and curve index in its item data, which GetSelection decodes for the
 * sub-pages. Before the selection changes, the current sub-page is asked whether it may be left;
 * afterwards it is activated again to show the new node. All edits go to the working copy, and
 * Apply copies that to the result.
 */
#include "DataPage.h"

#include "CurveLayoutSubPage.h"
#include "CurvesSubPage.h"
#include "DataSubPage.h"
#include "FilterSubPage.h"
#include "LayoutPages.h"
#include "LayoutRules.h"
#include "LayoutSheet.h"
#include "SegmentsSubPage.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <norax/ZoNoraxMan.h>
#include <owl/commctrls.h>

#include <cstdio>
#include <string>

namespace {

// The casts hold because this function is registered for KindGraph, whose descriptors must be
// k_ZoGraphBeschFlop.
TPropertyPage* NewDataPage(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                           k_ZoVisDataFlop* working, uint16_t* handles, int count) {
  return new k_NDlgData(sheet, static_cast<k_ZoGraphBeschFlop*>(result),
                        static_cast<k_ZoGraphBeschFlop*>(working), handles, count);
}

// The initialiser registers the page while the statics are set up; the value itself is not read.
const bool g_registered =
    LayoutPages::Register(LayoutPages::KindGraph, LayoutPages::Data, NewDataPage);

// The file name and extension of a legend text that may be a path.
std::string FileNameOf(const std::string& text) {
  // "C:\data\run1.dat" gives "run1.dat", and a text without a separator comes back whole.
  size_t slash = text.find_last_of("\\/:");
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace

// 0x0003FFFF decodes to file 3 and curve -1, the file node. With 4 curves, 0x00020005 gives file 2
// but curve -1, since there is no curve 5.
void DecodeTreeItem(uint32_t data, int curveCount, short& file, short& curve) {
  file = short(int16_t(data >> 16));
  curve = short(int16_t(data & 0xFFFF));
  if (file < -1 || file >= k_NDlgData::MaxFiles) file = -1;
  if (curve < -1 || curve >= curveCount) curve = -1;
}

k_NDlgData::k_NDlgData(TPropertySheet* sheet, k_ZoGraphBeschFlop* result,
                       k_ZoGraphBeschFlop* working, const uint16_t* handles, int count)
    : TTabCtrlSheet(sheet, TemplateId, IdTab, false),
      K_ZoSSFont(15),
      m_pResult(result),
      m_pWorking(working) {
  TPropertyPage::SetTitle(LangGetText("Data", 1));
  m_pTree = new TTreeWindow(this, IdTree);
  ZoNoraxMan* norax = Norax(0);
  // The page works on its own duplicates and closes them in the destructor. Slots beyond count
  // stay 0, which RebuildTree takes as no file.
  for (int i = 0; i < MaxFiles; ++i)
    m_handles[i] = (handles && i < count && norax) ? norax->DuplicateHandle(handles[i]) : 0;
  // Limits the count to 0..32: 40 becomes 32 and -1 becomes 0.
  int files = count < MaxFiles ? (count < 0 ? 0 : count) : MaxFiles;
  AddPage(new k_NDlgSubLayout(this, PageLayout, working, m_handles, files));
  AddPage(new k_NDlgSubCurves(this, PageCurves, working, m_handles, files));
  AddPage(new k_NDlgSubSegments(this, PageSegments, working, m_handles, files));
  AddPage(new k_NDlgSubFilter(this, PageFilter, working, m_handles, files));
}

k_NDlgData::~k_NDlgData() {
  if (ZoNoraxMan* norax = Norax(0))
    for (uint16_t& h : m_handles)
      if (h) {
        norax->CloseMeasApp(h);
        h = 0;
      }
}

// Gives -1 for both while the tree has no window or no selected node, which the sub-pages treat as
// nothing to edit.
void k_NDlgData::GetSelection(short& file, short& curve) const {
  file = curve = -1;
  if (!m_pTree->GetHandle()) return;
  HTREEITEM item = m_pTree->GetSelection();
  if (!item) return;
  DecodeTreeItem(uint32_t(m_pTree->GetItemData(item)), int(m_pWorking->m_Curves.entries()), file,
                 curve);
}

bool k_NDlgData::EvInitDialog(HWND focus) {
  bool result = TTabCtrlSheet::EvInitDialog(focus);
  SetChildFonts(this);
  SetWindowFonts(this, false);
  AddTabLabel(LangGetText("Layout", 1), PageLayout);
  AddTabLabel(LangGetText("Curves", 1), PageCurves);
  AddTabLabel(LangGetText("Segments", 1), PageSegments);
  AddTabLabel(LangGetText("Filter", 1), PageFilter);
  SetSel(0);
  m_pTree->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0));
  return result;
}

// The tree is built anew on each activation, because the Axes page can add or drop curves of the
// same working copy in the meantime.
int k_NDlgData::SetActive(TPshNotify& notify) {
  int result = TTabCtrlSheet::SetActive(notify);
  RebuildTree();
  return result;
}

void k_NDlgData::RebuildTree() {
  m_pTree->DeleteAllItems();
  ZoNoraxMan* norax = Norax(0);
  // Counts only files without a legend text: if the middle one of three has a name, the others
  // become 1 and 2, not 1 and 3.
  int unnamed = 1;
  const char* dataFile = LangGetText("Data File", 1);
  char label[300];
  auto addFile = [&](int file, const char* text, bool expand) {
    HTREEITEM node = m_pTree->Add(TVI_ROOT, text, LPARAM(TreeItemData(file, -1)));
    if (file == 0) m_pTree->SendMessage(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, LPARAM(node));
    int n = int(m_pWorking->m_Curves.entries());
    for (int c = 0; c < n; ++c) {
      const k_Curve& curve = m_pWorking->m_Curves[size_t(c)];
      // Skipped curves leave a gap in the indices: with curve 1 incomplete, the nodes carry 0 and
      // 2, so each still points at its place in m_Curves.
      if (!LayoutRules::IsComplete(curve)) continue;
      m_pTree->Add(node, LayoutRules::CurveLabel(curve).c_str(), LPARAM(TreeItemData(file, c)));
    }
    if (expand) m_pTree->Expand(node);
  };
  bool any = false;
  for (int i = 0; i < MaxFiles; ++i) {
    if (!m_handles[i]) continue;
    any = true;
    RWCString legend;
    if (norax) norax->GetLegendText(m_handles[i], legend);
    std::string text = legend.data() ? legend.data() : "";
    if (text.empty())
      std::snprintf(label, sizeof label, "%s %d", dataFile, unnamed++);
    else
      std::snprintf(label, sizeof label, "%s", FileNameOf(text).c_str());
    addFile(i, label, true);
  }
  // Without any open file, a single node for file 0 stands in, so that the layout can still be
  // edited.
  if (!any) {
    std::snprintf(label, sizeof label, "%s %d", dataFile, 1);
    addFile(0, label, false);
  }
  ::SetFocus(m_pTree->GetHandle());
  // Scrolls the tree back to its left edge.
  m_pTree->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0));
}

LRESULT k_NDlgData::EvNotify(uint id, NMHDR& info) {
  // The tree selects the new node, and the sub-page shows it, before the field the user typed
  // in loses the focus: what was typed is judged and stored for the old node here, and a
  // refused number keeps the old node selected.
  if (int(id) == IdTree && (info.code == TVN_SELCHANGINGA || info.code == TVN_SELCHANGINGW))
    return CurrentPageMayBeLeft(nullptr) ? FALSE : TRUE;
  if (int(id) == IdTree && info.code == TVN_SELCHANGEDA) {
    TTabCtrlPage* page = CurrentPage();
    // The null notify marks a call that does not come from the property sheet; the sub-page reads
    // the new selection and refreshes itself.
    if (page && page->GetHandle()) page->SetActive(nullptr);
    return 0;
  }
  return TTabCtrlSheet::EvNotify(id, info);
}

int k_NDlgData::Apply(TPshNotify& notify) {
  // Typed numbers must reach the working copy before it is copied to the result, or the last entry
  // would be missing there. Sub-pages without a window have no fields to read.
  for (int i = 0; i < PageCount(); ++i)
    if (auto* sub = dynamic_cast<k_NDlgDataSubPage*>(PageAt(i)); sub && sub->GetHandle())
      sub->CommitTyped();
  *m_pResult = *m_pWorking;
  return TTabCtrlSheet::Apply(notify);
}
