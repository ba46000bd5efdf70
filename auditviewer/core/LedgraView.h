#pragma once
// The list of the audit trail: a virtual report list that asks the recordset for each visible
// cell, with per-column filters defined by clicking a column header.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AuditConnection.h"
#include "AuditQuery.h"
#include "mfc/DocView.h"

class CLedgraView : public CListView {
 public:
  CLedgraView();
  ~CLedgraView() override;

  void OnInitialUpdate() override;
  // Connects to the data source; on success the new connection replaces the current one.
  void Connect(const std::wstring& dataSource, CString password);
  void Refresh();

  bool OnCommand(UINT id) override;
  void OnUpdateCommand(CCmdUI& ui) override;
  bool OnChildNotify(NMHDR* header, LRESULT* result) override;

  void OnColumnClick(int column);
  void OnGetDispInfo(NMLVDISPINFOW* info);
  void OnGetDispInfo(NMLVDISPINFOA* info);

  const std::vector<AuditColumn>& Columns() const { return m_columns; }
  std::vector<AuditColumn>& Columns() { return m_columns; }
  AuditConnection* CurrentConnection() const { return m_pConnection.get(); }
  const CString& LastQuery() const { return m_lastQuery; }
  std::int64_t ItemCount() const { return m_nItemCount; }

  // Makes the connection objects (tests put one in that checks a password).
  static std::function<std::unique_ptr<AuditConnection>()> s_connectionFactory;

 protected:
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void OnDestroy() override;

 private:
  void LoadColumns();
  void SaveColumns();
  bool AskForDataSource(std::wstring& path);
  enum class TableCheck { Present, Missing, Failed };
  // Lower-cased column names of AuditTrail; on failure the database's reason (UTF-8).
  static TableCheck ReadAuditTableFields(AuditConnection& connection, std::set<std::string>& fields,
                                         std::string& problem);
  std::wstring CellText(int row, int column);

  std::unique_ptr<AuditConnection> m_pConnection;
  std::unique_ptr<AuditRecordset> m_pRecordset;
  long m_nCurrentRow = -1;
  std::int64_t m_nItemCount = 0;  // rows the count query found
  std::vector<AuditColumn> m_columns;
  std::set<std::string> m_tableFields;  // lower-cased names of AuditTrail's columns
  CString m_lastQuery;
};
