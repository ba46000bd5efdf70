/*
 * Turns the user's choice, a list entry or two dates, into the filter text of one column. The
 * column is held by reference, so the caller's filter changes only when OK accepts the input.
 * OnInitDialog fills the controls, and in the value dialog also keeps the values and the column
 * kind from which OnOK builds the condition. The login dialog hands over its password in a member,
 * and the About dialog reads its version from the program file's resources.
 */
#include "FilterDialogs.h"

#include <cstdio>
#include <vector>

#include "LedgraApp.h"
#include "TextConversion.h"
#include "resource.h"

// ---- value filter -------------------------------------------------------------------------

BOOL ValueFilterDialog::OnInitDialog() {
  CString caption;
  // The caption from the dialog template is the format string; the '*' that Heading adds for a
  // filtered column is removed again.
  caption.Format(GetWindowText(), (const char*)column_.Heading());
  caption.Remove('*');
  SetWindowText(caption);

  HWND list = GetDlgItem(IDC_VALUE_LIST);
  CString showAll;
  showAll.LoadString(IDS_SHOW_ALL);
  // "Show all" is entry 0, so entry n stands for values_[n - 1]. This holds only while the list
  // box keeps the order of insertion.
  SendMessageW(list, LB_ADDSTRING, 0,
               reinterpret_cast<LPARAM>(WideFromAnsi(showAll.str()).c_str()));
  values_.clear();
  if (connection_ && connection_->connection()) {
    AuditRecordset rs(*connection_);
    if (rs.Open(DistinctValuesQuery(column_.field))) {
      kind_ = rs.FieldKind(0);
      while (!rs.IsEOF()) {
        ado::Variant v = rs.GetFieldValue(column_.field);
        std::wstring text = WideFromUtf8(v.displayText());
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        values_.push_back(std::move(v));
        // A failed move ends the loop; the entries read so far stay usable.
        if (!rs.MoveNext()) break;
      }
      rs.Close();
    }
  }
  return TRUE;
}

void ValueFilterDialog::OnSize(UINT, int cx, int cy) {
  HWND list = GetDlgItem(IDC_VALUE_LIST);
  // SWP_NOMOVE makes the zero position ignored: only the size follows the dialog, less a fixed
  // margin.
  if (list) SetWindowPos(list, nullptr, 0, 0, cx - 8, cy - 48, SWP_NOMOVE | SWP_NOZORDER);
}

void ValueFilterDialog::OnOK() {
  HWND list = GetDlgItem(IDC_VALUE_LIST);
  LRESULT sel = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) {
    AfxMessageBox(IDS_SELECT_ENTRY, MB_ICONINFORMATION);
    return;
  }
  // Entry 0 clears the filter, and so does an index beyond the values; entry 3 takes values_[2].
  if (sel == 0 || static_cast<size_t>(sel) > values_.size())
    column_.filter.Empty();
  else
    column_.filter = ValueFilter(column_.field, values_[static_cast<size_t>(sel - 1)], kind_);
  EndDialog(IDOK);
}

// ---- date filter --------------------------------------------------------------------------

BOOL DateFilterDialog::OnInitDialog() {
  after_.Attach(GetDlgItem(IDC_AFTER_PICKER));
  before_.Attach(GetDlgItem(IDC_BEFORE_PICKER));
  COleDateTime now = COleDateTime::GetCurrentTime();
  // Both start at the current time, so that a picker whose bound is not in the filter still has a
  // date to show.
  COleDateTime afterDate = now, beforeDate = now;
  bool useAfter = ReadDateBound(column_.filter, '>', afterDate);
  bool useBefore = ReadDateBound(column_.filter, '<', beforeDate);
  after_.SetTime(afterDate);
  before_.SetTime(beforeDate);
  CheckDlgButton(IDC_AFTER_CHECK, useAfter);
  CheckDlgButton(IDC_BEFORE_CHECK, useBefore);
  // Must follow the two CheckDlgButton calls, because it reads the check boxes.
  UpdatePickers();
  return TRUE;
}

void DateFilterDialog::UpdatePickers() {
  EnableItem(IDC_AFTER_PICKER, IsDlgButtonChecked(IDC_AFTER_CHECK));
  EnableItem(IDC_BEFORE_PICKER, IsDlgButtonChecked(IDC_BEFORE_CHECK));
}

bool DateFilterDialog::OnDialogCommand(UINT id, UINT code) {
  if (code != BN_CLICKED) return false;
  if (id == IDC_AFTER_CHECK || id == IDC_BEFORE_CHECK) {
    UpdatePickers();
    return true;
  }
  // Only unchecks the boxes; the column keeps its filter until OK, where DateFilter returns an
  // empty one for no bounds.
  if (id == IDC_SHOW_ALL) {
    CheckDlgButton(IDC_AFTER_CHECK, FALSE);
    CheckDlgButton(IDC_BEFORE_CHECK, FALSE);
    UpdatePickers();
    return true;
  }
  return false;
}

void DateFilterDialog::OnOK() {
  bool useAfter = IsDlgButtonChecked(IDC_AFTER_CHECK);
  bool useBefore = IsDlgButtonChecked(IDC_BEFORE_CHECK);
  COleDateTime after, before;
  after_.GetTime(after);
  before_.GetTime(before);
  // The order matters only when both bounds are used. Equal bounds pass and select that one day;
  // on a rejected pair the dialog stays open with the filter unchanged.
  if (useAfter && useBefore && before < after) {
    AfxMessageBox(IDS_INVALID_DATE_FILTER, MB_ICONINFORMATION);
    return;
  }
  column_.filter = DateFilter(useAfter, after, useBefore, before);
  EndDialog(IDOK);
}

// ---- login and About ----------------------------------------------------------------------

void LoginDialog::OnOK() {
  // Copied before the control is cleared; the caller must read the member while the dialog object
  // lives, as its destructor wipes it.
  m_strPassword = GetDlgItemText(IDC_PASSWORD);
  SetDlgItemText(IDC_PASSWORD, "");  // nothing of it stays in the control
  EndDialog(IDOK);
}

CString AboutDialog::VersionText() {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA("Ledgra.exe", &handle);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoA("Ledgra.exe", 0, size, block.data())) return {};
  char key[64];
  // The block name is the number as eight hex digits with the leading zero kept: 040904b0.
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%8.8lx\\ProductVersion", 0x040904B0UL);
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), key, reinterpret_cast<void**>(&value), &length) || !value)
    return {};
  int a = 0, b = 0, c = 0, d = 0;
  if (std::sscanf(value, "%d,%d,%d,%d", &a, &b, &c, &d) != 4) return {};
  CString text;
  // "3,5,0,120" becomes "3.05  (Build: 120)"; the third number is not shown.
  text.Format("%d.%2.2d  (Build: %d)", a, b, d);
  return text;
}

BOOL AboutDialog::OnInitDialog() {
  SetDlgItemText(IDC_VERSION, VersionText());
  // Set as wide text, so a path outside the ANSI code page shows correctly.
  SetDlgItemTextW(m_hWnd, IDC_DATA_SOURCE,
                  LedgraApp() ? LedgraApp()->m_strDataSource.c_str() : L"");
  return TRUE;
}
