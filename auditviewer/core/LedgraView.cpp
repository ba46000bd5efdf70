#include "LedgraView.h"

#include <algorithm>

#include "FilterDialogs.h"
#include "LedgraApp.h"
#include "Messages.h"
#include "TextConversion.h"
#include "ado/ConnectionString.h"
#include "resource.h"

std::function<std::unique_ptr<AuditConnection>()> CLedgraView::s_connectionFactory = [] {
  return std::make_unique<AuditConnection>();
};

namespace {
const char kDefaultProvider[] = "Microsoft.Jet.OLEDB.4.0";
constexpr int kMaxProfileColumnEntries = 999;

CMainFrame* MainFrame() {
  CWinApp* app = AfxGetApp();
  return app ? static_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}
}  // namespace

CLedgraView::CLedgraView() = default;

CLedgraView::~CLedgraView() {
  if (m_pRecordset) m_pRecordset->Close();
  m_pRecordset.reset();
  if (m_pConnection) m_pConnection->Close();
}

BOOL CLedgraView::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHAREIMAGELISTS | LVS_OWNERDATA;
  return TRUE;
}

void CLedgraView::LoadColumns() {
  CWinApp* app = AfxGetApp();
  m_columns.clear();
  int count = static_cast<int>(app->GetProfileInt("Column", "nCount", 0));
  if (count < 1) {
    m_columns = DefaultColumns();
    return;
  }
  // Entries are read until 16 columns are filled, so empty entries between valid ones do not
  // cost columns. The count is bounded only so that a damaged profile cannot stall the start.
  int last = std::min(count, kMaxProfileColumnEntries);
  for (int i = 1; i <= last && static_cast<int>(m_columns.size()) < kMaxColumns; ++i) {
    CString section;
    section.Format("Column\\%2.2d", i);
    CString title = app->GetProfileString(section, "strTitle", "");
    CString field = app->GetProfileString(section, "strField", "");
    int width = static_cast<int>(app->GetProfileInt(section, "nWidth", 0));
    if (title.IsEmpty() || field.IsEmpty()) continue;
    m_columns.emplace_back(title, field, width);
  }
}

void CLedgraView::SaveColumns() {
  CWinApp* app = AfxGetApp();
  if (!app || !m_hWnd) return;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    CString section;
    section.Format("Column\\%2.2d", static_cast<int>(i + 1));
    app->WriteProfileString(section, "strTitle", m_columns[i].title);
    app->WriteProfileString(section, "strField", m_columns[i].field);
    int width = GetListCtrl().GetColumnWidth(static_cast<int>(i));
    app->WriteProfileInt(section, "nWidth", width < 5 ? 5 : width);
  }
  app->WriteProfileInt("Column", "nCount", static_cast<int>(m_columns.size()));
}

void CLedgraView::OnDestroy() { SaveColumns(); }

void CLedgraView::OnInitialUpdate() {
  GetListCtrl().SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // Cells are asked for in UTF-16, so they show text outside the ANSI code page.
  SendMessageW(m_hWnd, CCM_SETUNICODEFORMAT, TRUE, 0);
  LoadColumns();
  for (size_t i = 0; i < m_columns.size(); ++i)
    GetListCtrl().InsertColumn(static_cast<int>(i), m_columns[i].Heading(), LVCFMT_LEFT,
                               m_columns[i].width);

  CLedgraApp* app = LedgraApp();
  std::wstring source = app->m_strDataSource;
  CString password = app->TakePassword();
  if (source.empty() && !AskForDataSource(source)) return;
  Connect(source, password);
  password.SecureEmpty();
  Refresh();
}

bool CLedgraView::AskForDataSource(std::wstring& path) {
  CString filter;
  filter.LoadString(IDS_OPEN_FILTER);
  CLedgraApp* app = LedgraApp();
  std::wstring initial = app->m_strDataSource.empty() ? L".mdb" : app->m_strDataSource;
  CFileDialog dlg(TRUE, ".mdb", initial, OFN_HIDEREADONLY, filter, this);
  if (dlg.DoModal() != IDOK) return false;
  path = dlg.GetPathName();
  return true;
}

void CLedgraView::Connect(const std::wstring& dataSource, CString password) {
  CLedgraApp* app = LedgraApp();
  CString provider = app->GetProfileString("Database", "strProvider", kDefaultProvider);
  const bool fromHost = !password.IsEmpty();
  std::unique_ptr<AuditConnection> connection = s_connectionFactory();

  for (int attempt = 1; attempt <= 2; ++attempt) {
    // Values are quoted, so a ';' in the path or password cannot add properties.
    // The database layer takes UTF-8.
    std::string text = "Provider=" + ado::quoteConnectionValue(Utf8FromAnsi(provider.str())) +
                       ";Data Source=" + ado::quoteConnectionValue(Utf8FromWide(dataSource)) + ";";
    if (!password.IsEmpty()) {
      std::string secret = Utf8FromAnsi(password.str());
      text += "Jet OLEDB:Database Password=" + ado::quoteConnectionValue(secret) + ";";
      SecureZeroMemory(secret.data(), secret.size());
    }
    CString connectionString(text);
    SecureZeroMemory(text.data(), text.size());
    int result = connection->Open(connectionString);
    connectionString.SecureEmpty();

    if (result == kConnectAuthenticationFailed) {
      if (fromHost) {
        AfxMessageBox(IDS_WRONG_HOST_PASSWORD, MB_ICONERROR);
        break;
      }
      if (attempt == 2) {
        AfxMessageBox(IDS_WRONG_PASSWORD, MB_ICONERROR);
        break;
      }
      LoginDialog login(this);
      if (login.DoModal() != IDOK) break;
      password = login.m_strPassword;
      continue;
    }
    if (result == kConnectSourceNotFound) {
      ShowError(ResourceText(IDS_SOURCE_NOT_FOUND, {dataSource}));
      break;
    }
    if (result != kConnectOk) break;

    // A file that opens but holds no audit trail is a failed open as well: one box, about the
    // user's file. The database's own reason (locked, not a database...) is shown as it is.
    std::set<std::string> fields;
    std::string problem;
    TableCheck check = ReadAuditTableFields(*connection, fields, problem);
    if (check == TableCheck::Missing) {
      ShowError(ResourceText(IDS_NO_AUDIT_TABLE, {dataSource}));
      break;
    }
    if (check == TableCheck::Failed) {
      ShowError(ResourceText(IDS_OPEN_FAILED, {dataSource, WideFromUtf8(problem)}));
      break;
    }

    // Connected: the new connection and a recordset on it replace the old ones.
    auto recordset = std::make_unique<AuditRecordset>(*connection);
    if (m_pRecordset) m_pRecordset->Close();
    m_pRecordset.reset();
    if (m_pConnection) m_pConnection->Close();
    m_pConnection = std::move(connection);
    m_pRecordset = std::move(recordset);
    m_nCurrentRow = -1;
    app->WriteProfileStringW("Database", "strSource", dataSource);
    app->m_strDataSource = dataSource;
    m_tableFields = std::move(fields);
    // A filter on a column this table lacks cannot stay.
    for (auto& c : m_columns)
      if (!IsUsableField(c.field, m_tableFields)) c.filter.Empty();
    break;
  }
  password.SecureEmpty();
  if (connection) connection->Close();
}

CLedgraView::TableCheck CLedgraView::ReadAuditTableFields(AuditConnection& connection,
                                                          std::set<std::string>& fields,
                                                          std::string& problem) {
  fields.clear();
  problem.clear();
  ado::Connection* c = connection.connection();
  if (!c) return TableCheck::Failed;
  ado::Recordset rs;  // quiet: the caller words the failure
  if (rs.Open("SELECT * FROM AuditTrail WHERE 1=0;", *c) != ado::kOk) {
    problem = rs.LastErrorText();
    // The table is missing when the database says so; any other failure (a locked file, a file
    // that is no database) is the database's own reason.
    for (long i = 0; i < c->GetErrors().Count(); ++i) {
      const ado::Error& e = c->GetErrors().Item(i);
      if (e.SQLState == "42S02" || e.Description.find("no such table") != std::string::npos)
        return TableCheck::Missing;
    }
    return TableCheck::Failed;
  }
  for (long i = 0; i < rs.GetFields().Count(); ++i)
    fields.insert(LowerCase(rs.GetFields().Item(i)->Name()));
  return TableCheck::Present;
}

void CLedgraView::Refresh() {
  CWaitCursor wait;
  // The list is drawn once, when the refresh is done: emptying it, the headings and the new
  // count would each redraw it (and its scroll bars) on the way. The list's own handling of the
  // message holds its drawing; the system's marks the window hidden for drawing, so that setting
  // the scroll ranges does not draw the scroll bars there and then (Wine's list sets each twice).
  SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
  DefWindowProcA(m_hWnd, WM_SETREDRAW, FALSE, 0);
  GetListCtrl().DeleteAllItems();
  m_nItemCount = 0;

  CString query = BuildSelectQuery(m_columns);
  for (size_t i = 0; i < m_columns.size(); ++i) {
    CString heading = m_columns[i].Heading();
    if (GetListCtrl().GetColumnHeading(static_cast<int>(i)) != heading)
      GetListCtrl().SetColumnHeading(static_cast<int>(i), heading);
  }
  m_lastQuery = query;
  CString countQuery = CountQueryFor(query);

  std::unique_ptr<AuditRecordset> counter;
  bool counted = false;
  if (m_pConnection) {
    counter = std::make_unique<AuditRecordset>(*m_pConnection);
    counted = counter->Open(countQuery);
    if (counted && counter->GetFieldCount() > 0) {
      // Counted in 64 bits: a view may hold more rows than a 32-bit number counts.
      ado::Variant v = counter->GetFieldValue(counter->GetFieldName(0));
      if (v.isInteger() && v.asInt() >= 0) m_nItemCount = v.asInt();
    }
  }
  if (m_pRecordset) {
    m_pRecordset->Close();
    // When counting failed its box has told why; the list's query would fail the same way.
    if (!counted || !m_pRecordset->Open(query)) m_nItemCount = 0;
    m_nCurrentRow = -1;
  }
  const int listed = ListedRows(m_nItemCount);
  GetListCtrl().SetItemCountEx(listed);
  std::wstring status = listed == m_nItemCount
                            ? ResourceText(IDS_RECORDS_FOUND, {std::to_wstring(m_nItemCount)})
                            : ResourceText(IDS_RECORDS_LISTED, {std::to_wstring(m_nItemCount),
                                                                std::to_wstring(listed)});
  if (CMainFrame* frame = MainFrame()) frame->SetRecordCountText(status);
  // Everything, scroll bars and headings included, is painted once when the refresh has returned.
  SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
  DefWindowProcA(m_hWnd, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  wait.Restore();
  if (counter) counter->Close();
}

std::wstring CLedgraView::CellText(int row, int column) {
  if (!m_pRecordset || !m_pRecordset->IsOpen() || column < 0 ||
      column >= static_cast<int>(m_columns.size()))
    return {};
  if (row != m_nCurrentRow) {
    m_nCurrentRow = row;
    if (!m_pRecordset->Move(row)) m_nCurrentRow = -1;
  }
  if (m_nCurrentRow != row) return {};  // no such row: silent, empty
  const AuditColumn& c = m_columns[static_cast<size_t>(column)];
  if (!IsUsableField(c.field, m_tableFields)) return {};
  ado::Variant v = m_pRecordset->GetFieldValue(c.field);
  return WideFromUtf8(CellValueText(v, LowerCase(c.field.str()) == LowerCase(kTimeField)));
}

void CLedgraView::OnGetDispInfo(NMLVDISPINFOW* info) {
  if (!(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.cchTextMax <= 0) return;
  std::wstring text = CellText(info->item.iItem, info->item.iSubItem);
  // at most size-1 characters, terminated
  size_t n = std::min(text.size(), static_cast<size_t>(info->item.cchTextMax - 1));
  std::copy_n(text.begin(), n, info->item.pszText);
  info->item.pszText[n] = L'\0';
}

void CLedgraView::OnGetDispInfo(NMLVDISPINFOA* info) {
  if (!(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.cchTextMax <= 0) return;
  std::wstring text = CellText(info->item.iItem, info->item.iSubItem);
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                              info->item.pszText, info->item.cchTextMax - 1, nullptr, nullptr);
  info->item.pszText[n > 0 ? n : 0] = '\0';
}

void CLedgraView::OnColumnClick(int column) {
  if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
  AuditColumn& c = m_columns[static_cast<size_t>(column)];
  // Only real columns of the table get a filter: the field name goes into SQL.
  if (m_pConnection && !IsUsableField(c.field, m_tableFields)) return;
  INT_PTR result;
  if (LowerCase(c.field.str()) == LowerCase(kTimeField)) {
    DateFilterDialog dlg(c, this);
    result = dlg.DoModal();
  } else {
    ValueFilterDialog dlg(c, m_pConnection.get(), this);
    result = dlg.DoModal();
  }
  if (result == IDOK) Refresh();
}

bool CLedgraView::OnChildNotify(NMHDR* header, LRESULT* result) {
  if (header->code == LVN_COLUMNCLICK) {
    OnColumnClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    *result = 0;
    return true;
  }
  if (header->code == LVN_GETDISPINFOW) {
    OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW*>(header));
    *result = 0;
    return true;
  }
  if (header->code == LVN_GETDISPINFOA) {
    OnGetDispInfo(reinterpret_cast<NMLVDISPINFOA*>(header));
    *result = 0;
    return true;
  }
  return false;
}

bool CLedgraView::OnCommand(UINT id) {
  switch (id) {
    case ID_UPDATE:
      Refresh();
      return true;
    case ID_RESET_FILTER:
      for (auto& c : m_columns) c.filter.Empty();
      Refresh();
      return true;
    case ID_FILTER:
      AfxMessageBox(IDS_FILTER_HELP, MB_ICONINFORMATION);
      return true;
    case ID_FILE_OPEN_CMD: {
      std::wstring path;
      if (!AskForDataSource(path)) return true;
      Connect(path, CString());
      Refresh();
      return true;
    }
    default:
      return false;
  }
}

void CLedgraView::OnUpdateCommand(CCmdUI& ui) {
  if (ui.m_nID == ID_RESET_FILTER)
    ui.Enable(std::any_of(m_columns.begin(), m_columns.end(),
                          [](const AuditColumn& c) { return !c.filter.IsEmpty(); }));
}
