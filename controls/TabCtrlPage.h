// A property page that holds a tab control, each tab showing a sub-page: a
// modeless child dialog laid over the page. Sub-page windows are made the
// first time their tab is shown; the visible sub-page may refuse to be left.
#pragma once

#include <owl/commctrls.h>
#include <owl/dialog.h>
#include <owl/propsheet.h>

#include <memory>
#include <string>

class TTabCtrlPage : public TDialog {
 public:
  TTabCtrlPage(TWindow* parent, TResId resId, int pageId, TModule* module = nullptr);
  ~TTabCtrlPage() override;

  int PageId() const { return m_pageId; }

  // The sub-page's title is its caption.
  virtual void SetTitle(const char* text);
  // Copies at most size - 1 characters of the title, always terminated.
  virtual void GetTitle(char* buffer, int size);
  // Shows the window; 0.
  virtual int SetActive(TPshNotify* notify);
  // Asked before the sub-page is left: true keeps it. Default false.
  virtual bool QueryLeave(TPshNotify* notify);
  // When CanClose agrees hides the window and returns 0, otherwise 2.
  virtual int KillActive();

 private:
  int m_pageId;
  std::string m_title;
};

class TTabCtrlSheet : public TPropertyPage {
 public:
  static constexpr int kMaxPages = 10;

  TTabCtrlSheet(TPropertySheet* sheet, TResId resId, int tabControlId, bool tabsFromTitles,
                TModule* module = nullptr);
  ~TTabCtrlSheet() override;

  // Takes ownership; the index, or -1 (null, or ten sub-pages already there).
  int AddPage(TTabCtrlPage* page);
  int AddTabLabel(const char* label, int pageId, int imageIndex = -1,
                  const char* tooltip = nullptr);
  int AddTab(const TTabItem& item, int pageId, const char* tooltip = nullptr);
  int SetSel(int index);
  TTabCtrlPage* GetPage(int pageId) const;
  int IndexOfPage(int pageId) const;
  void SelectPage(TPshNotify* notify);
  void ClearTabs();
  int PageCount() const { return m_pageCount; }
  TTabCtrlPage* PageAt(int index) const;

 protected:
  void SetupWindow() override;
  LRESULT EvNotify(uint id, NMHDR& info) override;
  int SetActive(TPshNotify& notify) override;
  bool KillActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;
  void CleanupWindow() override;

  TTabControl& TabControl() { return *m_tabControl; }
  TTabCtrlPage* CurrentPage() const;
  // Asks the visible sub-page before the user leaves what it shows, for another tab or for
  // another item of the owner's own selector: its fields first (a refused one shows its
  // validator's message and keeps the focus, in view), then its QueryLeave. True when it may
  // be left; also with no sub-page showing.
  bool CurrentPageMayBeLeft(TPshNotify* notify);

 private:
  int m_tabControlId;
  std::unique_ptr<TTabControl> m_tabControl;
  bool m_tabsFromTitles;
  int m_currentTab = 0;
  int m_pageCount = 0;
  TTabCtrlPage* m_pages[kMaxPages] = {};
  int m_tabToPage[kMaxPages] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::unique_ptr<TTooltip> m_tooltip;
  std::unique_ptr<TToolInfo> m_tools[kMaxPages];
};
