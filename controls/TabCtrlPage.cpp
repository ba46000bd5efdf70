/*
 * Lays child dialogs over a property page and shows the one that belongs to the selected tab. A
 * tab change arrives in EvNotify, which first asks the visible sub-page whether it may be left;
 * SelectPage then hides the created sub-pages and shows the one mapped to the new tab. Tabs and
 * sub-pages are counted separately, and m_tabToPage links a tab index to a page index, so a
 * sub-page must be added before the tab that names its id.
 */
#include "TabCtrlPage.h"

#include <algorithm>
#include <cstring>

// ---- sub-page ----------------------------------------------------------------------------

TTabCtrlPage::TTabCtrlPage(TWindow* parent, TResId resId, int pageId, TModule* module)
    : TDialog(parent, resId, module), m_pageId(pageId) {
  DisableAutoCreate();  // made when its tab is first shown
}

TTabCtrlPage::~TTabCtrlPage() = default;

void TTabCtrlPage::SetTitle(const char* text) {
  m_title = text ? text : "";
  SetCaption(m_title.c_str());
}

void TTabCtrlPage::GetTitle(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  // One byte is kept for the terminator: with size 5 and an eight-character title, n is 4 and the
  // zero goes into buffer[4].
  size_t n = std::min(m_title.size(), static_cast<size_t>(size - 1));
  memcpy(buffer, m_title.data(), n);
  buffer[n] = '\0';
}

int TTabCtrlPage::SetActive(TPshNotify*) {
  ShowWindow(SW_SHOWNORMAL);
  ::InvalidateRect(GetHandle(), nullptr, TRUE);
  return 0;
}

bool TTabCtrlPage::QueryLeave(TPshNotify*) { return false; }

int TTabCtrlPage::KillActive() {
  if (!CanClose()) return 2;
  ShowWindow(SW_HIDE);
  return 0;
}

// ---- sheet page --------------------------------------------------------------------------

TTabCtrlSheet::TTabCtrlSheet(TPropertySheet* sheet, TResId resId, int tabControlId,
                             bool tabsFromTitles, TModule* module)
    : TPropertyPage(sheet, resId, nullptr, TResId(), module),
      m_tabControlId(tabControlId),
      m_tabControl(std::make_unique<TTabControl>(this, tabControlId, module)),
      m_tabsFromTitles(tabsFromTitles) {}

// The tooltip and its tools refer to the tab control, so ClearTabs removes them while that member
// still exists. The sub-pages handed to AddPage are deleted after that.
TTabCtrlSheet::~TTabCtrlSheet() {
  ClearTabs();
  for (TTabCtrlPage*& page : m_pages) {
    delete page;
    page = nullptr;
  }
}

int TTabCtrlSheet::AddPage(TTabCtrlPage* page) {
  if (!page || m_pageCount >= kMaxPages) return -1;
  m_pages[m_pageCount] = page;
  return m_pageCount++;
}

TTabCtrlPage* TTabCtrlSheet::PageAt(int index) const {
  return index >= 0 && index < m_pageCount ? m_pages[index] : nullptr;
}

int TTabCtrlSheet::AddTabLabel(const char* label, int pageId, int imageIndex, const char* tooltip) {
  return AddTab(TTabItem(label ? label : "", imageIndex), pageId, tooltip);
}

int TTabCtrlSheet::AddTab(const TTabItem& item, int pageId, const char* tooltip) {
  // Without a window handle there is nothing to add a tab to, so a call before the page's windows
  // exist returns -1. The count limit keeps the new index inside m_tabToPage and m_tools.
  if (!m_tabControl->GetHandle() || m_tabControl->GetCount() >= kMaxPages) return -1;
  // The tooltip window is made for the first tab that brings a text; later tabs add their tool to
  // the same one.
  if (tooltip && !m_tooltip) {
    m_tooltip = std::make_unique<TTooltip>(m_tabControl.get(), true);
    m_tooltip->Create();
    m_tabControl->SetToolTips(*m_tooltip);
  }
  int index = m_tabControl->Add(item);
  if (index < 0 || index >= kMaxPages) return index;
  // An id that no sub-page carries stores -1 here. CurrentPage then yields null, and selecting the
  // tab shows no sub-page.
  m_tabToPage[index] = IndexOfPage(pageId);
  if (tooltip) {
    TRect rect;
    m_tabControl->GetItemRect(index, rect);
    m_tools[index] = std::make_unique<TToolInfo>(m_tabControl->GetHandle(), rect, 0, tooltip);
    m_tooltip->AddTool(*m_tools[index]);
  }
  return index;
}

int TTabCtrlSheet::SetSel(int index) {
  m_tabControl->SetSel(index);
  // Setting the selection from code raises no TCN_SELCHANGE, so the sub-page is switched by hand.
  // The sub-page being left is not asked on this path.
  SelectPage(nullptr);
  return m_currentTab;
}

TTabCtrlPage* TTabCtrlSheet::GetPage(int pageId) const { return PageAt(IndexOfPage(pageId)); }

int TTabCtrlSheet::IndexOfPage(int pageId) const {
  // If two sub-pages share an id, the one added first is found.
  for (int i = 0; i < m_pageCount; ++i)
    if (m_pages[i]->PageId() == pageId) return i;
  return -1;
}

TTabCtrlPage* TTabCtrlSheet::CurrentPage() const {
  if (m_currentTab < 0 || m_currentTab >= kMaxPages) return nullptr;
  return PageAt(m_tabToPage[m_currentTab]);
}

void TTabCtrlSheet::SelectPage(TPshNotify* notify) {
  m_currentTab = m_tabControl->GetSel();
  for (int i = 0; i < m_pageCount; ++i)
    if (m_pages[i]->GetHandle()) m_pages[i]->ShowWindow(SW_HIDE);
  TTabCtrlPage* page = CurrentPage();
  if (!page) return;
  // The dialog window is made on the first visit and kept, so fields hold their contents when the
  // user returns to the tab.
  if (!page->GetHandle()) page->Create();
  page->SetActive(notify);
}

void TTabCtrlSheet::ClearTabs() {
  // The control is told to forget the tooltip before m_tooltip is destroyed; otherwise it would
  // keep the handle of a dead window.
  if (m_tooltip && m_tabControl->GetHandle())
    ::SendMessageA(m_tabControl->GetHandle(), TCM_SETTOOLTIPS, 0, 0);
  for (auto& tool : m_tools) {
    if (tool && m_tooltip && m_tooltip->GetHandle()) m_tooltip->DeleteTool(*tool);
    tool.reset();
  }
  m_tooltip.reset();
  if (m_tabControl->GetHandle()) m_tabControl->DeleteAll();
}

void TTabCtrlSheet::SetupWindow() {
  // The base call comes first because it creates the tab control's window, without which
  // AddTabLabel refuses.
  TPropertyPage::SetupWindow();
  if (!m_tabsFromTitles) return;
  for (int i = 0; i < m_pageCount; ++i) {
    char title[200];
    m_pages[i]->GetTitle(title, sizeof title);
    AddTabLabel(title, m_pages[i]->PageId(), -1, nullptr);
  }
}

LRESULT TTabCtrlSheet::EvNotify(uint id, NMHDR& info) {
  if (info.hwndFrom == m_tabControl->GetHandle()) {
    // For TCN_SELCHANGING a result of TRUE forbids the change, hence the inverted answer.
    if (info.code == TCN_SELCHANGING) return CurrentPageMayBeLeft(nullptr) ? FALSE : TRUE;
    if (info.code == TCN_SELCHANGE) {
      SelectPage(nullptr);
      return TRUE;
    }
  }
  return TPropertyPage::EvNotify(id, info);
}

bool TTabCtrlSheet::CurrentPageMayBeLeft(TPshNotify* notify) {
  TTabCtrlPage* page = CurrentPage();
  if (!page || !page->GetHandle()) return true;
  // The fields are asked while they still show: once another tab or item shows, a message
  // about a hidden or overwritten field would make no sense to the user.
  return page->CanClose() && !page->QueryLeave(notify);
}

int TTabCtrlSheet::SetActive(TPshNotify& notify) {
  int result = TPropertyPage::SetActive(notify);
  SelectPage(&notify);
  return result;
}

bool TTabCtrlSheet::KillActive(TPshNotify& notify) {
  TTabCtrlPage* page = CurrentPage();
  // True means "stay" here, as it does for the sub-page's own QueryLeave.
  if (page && page->GetHandle() && page->QueryLeave(&notify)) return true;
  // Asked before the sub-page is hidden: a field that its validator refuses keeps the page, and
  // the user sees the field with the validator's message.
  if (TPropertyPage::KillActive(notify)) return true;
  if (page && page->GetHandle()) page->ShowWindow(SW_HIDE);
  return false;
}

int TTabCtrlSheet::Apply(TPshNotify& notify) {
  for (int i = 0; i < m_pageCount; ++i)
    if (m_pages[i]->GetHandle()) m_pages[i]->KillActive();
  return TPropertyPage::Apply(notify);
}

void TTabCtrlSheet::CleanupWindow() {
  TPropertyPage::CleanupWindow();
  // Just the windows go here; the sub-page objects live on until the destructor.
  for (int i = 0; i < m_pageCount; ++i)
    if (m_pages[i]->GetHandle()) m_pages[i]->Destroy(2);
}
