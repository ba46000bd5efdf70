/*
 * Puts the Windows property sheet control behind a sheet object and its page objects. Pages
 * register with their sheet when constructed; Execute (modal) or Create (modeless) turns the list
 * into a header and page array for PropertySheetA. While that call runs, SheetCallback ties the
 * new window to the sheet, and PageDlgProc ties each page's dialog to its object when it is
 * initialised. From then on the control's notifications reach a page through EvNotify, which maps
 * them to virtual methods and returns their answers. Sheet and page point at each other, so each
 * destructor cuts the link.
 */
#include <owl/commctrls.h>
#include <owl/propsheet.h>

#include <algorithm>

namespace {
// The sheet whose window the calling thread is making (bound in the callback).
thread_local TPropertySheet* tCreatingSheet = nullptr;

// The desktop as owner would be disabled by the modal loop: use no owner then.
HWND OwnerWindow(TWindow* parent) {
  HWND h = parent ? parent->GetHandle() : nullptr;
  return h == ::GetDesktopWindow() ? nullptr : h;
}
}  // namespace

// ---- page -----------------------------------------------------------------------------------

TPropertyPage::TPropertyPage(TPropertySheet* sheet, TResId resId, const char* title, TResId iconRes,
                             TModule* module)
    : TDialog(sheet, resId, module), Sheet(sheet), PageTitle(title ? title : ""), IconRes(iconRes) {
  // Construction order becomes tab order.
  if (sheet) sheet->AddPage(*this);
}

TPropertyPage::~TPropertyPage() {
  if (Sheet) Sheet->RemovePage(*this);
}

int TPropertyPage::SetActive(TPshNotify&) { return 0; }

// True means the page refuses to lose activation, the reverse of QueryCancel, where true lets the
// cancel go on.
bool TPropertyPage::KillActive(TPshNotify&) { return !CanClose(); }

int TPropertyPage::Apply(TPshNotify&) {
  // Invalid data keeps the sheet open on this page, and nothing is transferred.
  if (!CanClose()) return PSNRET_INVALID_NOCHANGEPAGE;
  TransferData(tdGetData);
  return PSNRET_NOERROR;
}

void TPropertyPage::Reset(TPshNotify&) {}

bool TPropertyPage::QueryCancel(TPshNotify&) { return true; }

LRESULT TPropertyPage::EvNotify(uint id, NMHDR& info) {
  // The sheet is the page's parent window; notifications from other senders, such as the page's
  // own controls, take the ordinary dialog route.
  if (!HWindow || info.hwndFrom != ::GetParent(HWindow)) return TDialog::EvNotify(id, info);
  TEventInfo ev(TEventKind::ChildNotify, WM_NOTIFY, id, info.code);
  // A handler found for this code takes the place of the virtual methods below.
  if (Find(ev)) return ev.Dispatch(id, reinterpret_cast<LPARAM>(&info));
  auto& notify = reinterpret_cast<TPshNotify&>(info);
  LRESULT r = 0;
  switch (info.code) {
    case PSN_SETACTIVE:
      r = SetActive(notify);
      break;
    case PSN_KILLACTIVE:
      r = KillActive(notify) ? TRUE : FALSE;
      break;
    case PSN_APPLY:
      r = Apply(notify);
      break;
    case PSN_RESET:
      Reset(notify);
      break;
    case PSN_QUERYCANCEL:
      // Inverted because the control takes TRUE as a refusal to cancel.
      r = QueryCancel(notify) ? FALSE : TRUE;
      break;
    default:
      return TDialog::EvNotify(id, info);
  }
  // The sheet reads the answer from the dialog result as well.
  ::SetWindowLongPtrA(HWindow, DWLP_MSGRESULT, r);
  return r;
}

// The control makes and destroys the page windows, so destroying or closing a single page does
// nothing here.
void TPropertyPage::Destroy(int) {}

void TPropertyPage::CloseWindow(int) {}

void TPropertyPage::SetTitle(const char* title) { PageTitle = title ? title : ""; }

void TPropertyPage::SetTitle(int stringResId) { PageTitle = Module->LoadString(uint(stringResId)); }

// The result points into PageTitle and at the page itself. The control creates a page's dialog
// when it is first shown, possibly long after Create has returned, so the page object must live as
// long as the sheet's window.
PROPSHEETPAGEA TPropertyPage::GetPageInfo() const {
  PROPSHEETPAGEA p = {};
  p.dwSize = sizeof p;
  p.dwFlags = PSP_DEFAULT;
  p.hInstance = Module->GetHandle();
  p.pszTemplate = ResId;
  if (!PageTitle.empty()) {
    p.dwFlags |= PSP_USETITLE;
    p.pszTitle = PageTitle.c_str();
  }
  if (!IconRes.IsNull()) {
    p.dwFlags |= PSP_USEICONID;
    p.pszIcon = IconRes;
  }
  p.pfnDlgProc = &TPropertyPage::PageDlgProc;
  p.lParam = reinterpret_cast<LPARAM>(this);
  return p;
}

INT_PTR CALLBACK TPropertyPage::PageDlgProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // For a property page, lParam of WM_INITDIALOG points to its PROPSHEETPAGEA, whose own lParam
  // holds the object that GetPageInfo stored. Messages that arrive before this one get FALSE, the
  // dialog manager's default handling.
  if (msg == WM_INITDIALOG && !GetWindowPtr(h)) {
    auto* info = reinterpret_cast<PROPSHEETPAGEA*>(l);
    auto* page = info ? reinterpret_cast<TPropertyPage*>(info->lParam) : nullptr;
    if (page) return BindAndInit(page, h, w, l);
  }
  return FALSE;
}

// ---- sheet ----------------------------------------------------------------------------------

TPropertySheet::TPropertySheet(TWindow* parent, const char* title, uint startPage, bool isWizard,
                               DWORD flags, TModule* module)
    : TWindow(parent, title, module), StartPage(startPage), IsWizard(isWizard), Flags(flags) {
  DisableAutoCreate();
  Attr.Style = 0;
}

TPropertySheet::~TPropertySheet() {
  // A page destroyed later would otherwise call RemovePage on a sheet that no longer exists.
  for (TPropertyPage* page : Pages) page->Sheet = nullptr;
  if (HWindow && Modeless) {
    HWND h = HWindow;
    // Windows lets only the thread that created a window destroy it, so from another thread the
    // handle is merely detached.
    bool sameThread = ::GetWindowThreadProcessId(h, nullptr) == ::GetCurrentThreadId();
    DetachHandle();
    if (sameThread) ::DestroyWindow(h);
  } else if (HWindow) {
    DetachHandle();
  }
}

// Affects the next creation only: BuildHeader reads the list once, and a sheet already open keeps
// its tabs. Adding a page twice has no effect.
void TPropertySheet::AddPage(TPropertyPage& page) {
  if (std::find(Pages.begin(), Pages.end(), &page) != Pages.end()) return;
  Pages.push_back(&page);
  page.Sheet = this;
}

void TPropertySheet::RemovePage(TPropertyPage& page) {
  Pages.erase(std::remove(Pages.begin(), Pages.end(), &page), Pages.end());
}

TPropertyPage* TPropertySheet::GetPage(int index) const {
  return index >= 0 && size_t(index) < Pages.size() ? Pages[size_t(index)] : nullptr;
}

// The header points into pages and Title, so the caller must keep both unchanged until
// PropertySheetA returns.
void TPropertySheet::BuildHeader(PROPSHEETHEADERA& header, std::vector<PROPSHEETPAGEA>& pages,
                                 bool modeless) {
  pages.clear();
  for (TPropertyPage* page : Pages) pages.push_back(page->GetPageInfo());
  header = PROPSHEETHEADERA();
  header.dwSize = sizeof header;
  header.dwFlags = Flags | PSH_PROPSHEETPAGE | PSH_USECALLBACK | (IsWizard ? PSH_WIZARD : 0) |
                   (modeless ? PSH_MODELESS : 0);
  header.hwndParent = OwnerWindow(Parent);
  header.hInstance = Module->GetHandle();
  header.pszCaption = Title.c_str();
  header.nPages = uint(pages.size());
  // A start page out of range falls back to the first: with 3 pages, 2 is kept and 3 becomes 0.
  header.nStartPage = StartPage < pages.size() ? StartPage : 0;
  header.ppsp = pages.data();
  header.pfnCallback = &TPropertySheet::SheetCallback;
}

int CALLBACK TPropertySheet::SheetCallback(HWND h, UINT msg, LPARAM) {
  // The callback receives no user pointer, so the thread-local variable tells it which sheet is
  // being made.
  if (msg == PSCB_INITIALIZED && tCreatingSheet && !GetWindowPtr(h)) {
    TPropertySheet* sheet = tCreatingSheet;
    // Cleared before SetupWindow, so a window made during set-up can't be bound to this sheet by
    // mistake.
    tCreatingSheet = nullptr;
    sheet->OwnClass = false;
    sheet->AttachHandle(h);
    // An exception must not travel through the system code that called this callback.
    try {
      sheet->SetupWindow();
    } catch (...) {
      ::OutputDebugStringA("exception in a property sheet's set-up");
    }
  }
  return 0;
}

int TPropertySheet::Execute() {
  // An open sheet or an empty page list gives -1, the same value PropertySheetA returns on
  // failure.
  if (HWindow || Pages.empty()) return -1;
  EnsureCommonControls();
  PROPSHEETHEADERA header;
  std::vector<PROPSHEETPAGEA> pages;
  BuildHeader(header, pages, false);
  Modeless = false;
  ModalLoop = true;
  tCreatingSheet = this;
  INT_PTR r = ::PropertySheetA(&header);
  // Still set if the call failed before the callback ran; a stale pointer would bind the thread's
  // next sheet wrongly.
  tCreatingSheet = nullptr;
  ModalLoop = false;
  if (HWindow) DetachHandle();
  return int(r);
}

bool TPropertySheet::Create() {
  if (HWindow) return true;
  if (Pages.empty()) return false;
  EnsureCommonControls();
  PROPSHEETHEADERA header;
  std::vector<PROPSHEETPAGEA> pages;
  BuildHeader(header, pages, true);
  Modeless = true;
  tCreatingSheet = this;
  INT_PTR r = ::PropertySheetA(&header);
  tCreatingSheet = nullptr;
  // For a modeless sheet a successful result is the window handle, not a button code.
  if (r <= 0 || r == -1) return false;
  CreatedHere = true;
  return HWindow != nullptr;
}

void TPropertySheet::Destroy(int) {
  if (!HWindow) return;
  // A modal sheet has to leave its own loop inside PropertySheetA, so it gets a Cancel press
  // instead. That press is posted, so the window still exists on return, and a page's QueryCancel
  // may refuse it.
  if (Modeless)
    ::DestroyWindow(HWindow);
  else
    PressButton(PSBTN_CANCEL);
}

bool TPropertySheet::PressButton(int button) {
  HWND h = HWindow;
  return h && ::PostMessageA(h, PSM_PRESSBUTTON, WPARAM(button), 0);
}

void TPropertySheet::PageChanged(const TPropertyPage& page) {
  if (HWindow && page.HWindow) ::SendMessageA(HWindow, PSM_CHANGED, WPARAM(page.HWindow), 0);
}

void TPropertySheet::PageUnchanged(const TPropertyPage& page) {
  if (HWindow && page.HWindow) ::SendMessageA(HWindow, PSM_UNCHANGED, WPARAM(page.HWindow), 0);
}

bool TPropertySheet::SelectPage(int index) {
  // Without a window the index is just remembered and not checked: -1 is stored as 4294967295,
  // which BuildHeader turns into page 0.
  if (!HWindow) {
    StartPage = uint(index);
    return true;
  }
  return ::SendMessageA(HWindow, PSM_SETCURSEL, WPARAM(index), 0) != 0;
}

bool TPropertySheet::SelectPage(TPropertyPage& page) {
  auto it = std::find(Pages.begin(), Pages.end(), &page);
  return it != Pages.end() && SelectPage(int(it - Pages.begin()));
}

HWND TPropertySheet::GetTabControl() const {
  return HWindow ? reinterpret_cast<HWND>(::SendMessageA(HWindow, PSM_GETTABCONTROL, 0, 0))
                 : nullptr;
}

TPropertyPage* TPropertySheet::GetCurrentPage() const {
  if (!HWindow) return nullptr;
  HWND page = reinterpret_cast<HWND>(::SendMessageA(HWindow, PSM_GETCURRENTPAGEHWND, 0, 0));
  // Null if the current page's window has no TPropertyPage bound to it.
  return dynamic_cast<TPropertyPage*>(GetWindowPtr(page));
}

void TPropertySheet::SetTitle(const char* title, uint flags) {
  // Kept even without a window, since BuildHeader takes the caption from here; flags matter only
  // for an open sheet.
  Title = title ? title : "";
  if (HWindow)
    ::SendMessageA(HWindow, PSM_SETTITLEA, flags, reinterpret_cast<LPARAM>(Title.c_str()));
}
