// Property sheets over the system's property sheet (comctl32). Pages add
// themselves to their sheet when constructed; the system creates a page's
// window only when the page is first shown, and sends Apply only to pages
// whose window exists.
#pragma once

#include <owl/dialog.h>

#include <prsht.h>

#include <vector>

class TPropertySheet;

// The notification record of PSN_* messages.
using TPshNotify = PSHNOTIFY;

class TPropertyPage : public TDialog {
 public:
  // Adds itself to `sheet`. A null title takes the caption of the template.
  TPropertyPage(TPropertySheet* sheet, TResId resId, const char* title = nullptr,
                TResId iconRes = TResId(), TModule* module = nullptr);
  ~TPropertyPage() override;

  // PSN_SETACTIVE: the page is about to show. 0 accepts (the default), -1
  // refuses, a template id activates that page instead.
  virtual int SetActive(TPshNotify& notify);
  // PSN_KILLACTIVE: the page is about to be left (another page, OK, Apply).
  // true keeps the page. The default refuses while a child control refuses
  // to close (an edit with an invalid text).
  virtual bool KillActive(TPshNotify& notify);
  // PSN_APPLY: OK or Apply. Returns PSNRET_NOERROR, PSNRET_INVALID or
  // PSNRET_INVALID_NOCHANGEPAGE. The default reads the controls back (transfer).
  virtual int Apply(TPshNotify& notify);
  // PSN_RESET: the sheet is cancelled.
  virtual void Reset(TPshNotify& notify);
  // PSN_QUERYCANCEL: true lets the sheet be cancelled (the default).
  virtual bool QueryCancel(TPshNotify& notify);

  LRESULT EvNotify(uint id, NMHDR& info) override;
  // A page is ended by its sheet, never by itself.
  void Destroy(int retVal = IDCANCEL) override;
  void CloseWindow(int retVal = IDCANCEL) override;

  void SetTitle(const char* title);
  void SetTitle(int stringResId);
  const char* GetTitle() const { return PageTitle.c_str(); }
  TPropertySheet* GetSheet() const { return Sheet; }
  // The page record given to the system (filled by the sheet before it runs).
  PROPSHEETPAGEA GetPageInfo() const;

 private:
  friend class TPropertySheet;
  static INT_PTR CALLBACK PageDlgProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  TPropertySheet* Sheet;
  std::string PageTitle;
  TResId IconRes;
};

class TPropertySheet : public TWindow {
 public:
  TPropertySheet(TWindow* parent, const char* title, uint startPage = 0, bool isWizard = false,
                 DWORD flags = PSH_DEFAULT, TModule* module = nullptr);
  ~TPropertySheet() override;

  void AddPage(TPropertyPage& page);
  void RemovePage(TPropertyPage& page);
  int GetPageCount() const { return int(Pages.size()); }
  TPropertyPage* GetPage(int index) const;

  // Runs the sheet modally on the calling thread. Returns a positive value
  // after OK, 0 after Cancel, -1 when the sheet could not be made.
  virtual int Execute();
  // Creates the sheet modelessly; the caller's message loop must pass its
  // messages through PropSheet_IsDialogMessage.
  bool Create() override;
  // Ends the sheet: modal ones as by Cancel, modeless ones are destroyed.
  void Destroy(int retVal = IDCANCEL) override;

  // Presses a button of the sheet (PSBTN_OK, PSBTN_CANCEL = 5, PSBTN_APPLYNOW,
  // ...). Safe from any thread: the press is posted to the sheet's thread.
  // False when the sheet has no window.
  bool PressButton(int button);
  // Marks the page changed (enables Apply) or unchanged.
  void PageChanged(const TPropertyPage& page);
  void PageUnchanged(const TPropertyPage& page);
  bool SelectPage(int index);
  bool SelectPage(TPropertyPage& page);
  HWND GetTabControl() const;
  TPropertyPage* GetCurrentPage() const;
  void SetTitle(const char* title, uint flags = 0);
  uint GetStartPage() const { return StartPage; }

 protected:
  // Runs when the system has made the sheet window: binds it and sets up.
  static int CALLBACK SheetCallback(HWND h, UINT msg, LPARAM l);
  void BuildHeader(PROPSHEETHEADERA& header, std::vector<PROPSHEETPAGEA>& pages, bool modeless);
  std::vector<TPropertyPage*> Pages;
  uint StartPage;
  bool IsWizard;
  DWORD Flags;
  bool Modeless = false;
};
