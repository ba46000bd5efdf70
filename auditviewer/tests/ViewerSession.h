#pragma once
// Test support: the viewer running in this process on its own UI thread, a SQLite audit trail
// made by the test, and the registry profile reset per test.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "ado/Recordset.h"
#include "core/LedgraApp.h"
#include "core/LedgraView.h"
#include "core/TextConversion.h"
#include "testing/UiDriver.h"

inline const char kProfileKey[] = "Software\\Kandor\\AuditLedgraer";

inline void resetProfile(const char* provider = "SQLite3") {
  RegDeleteTreeA(HKEY_CURRENT_USER, kProfileKey);
  HKEY key;
  RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kProfileKey) + "\\Database").c_str(), 0, nullptr,
                  0, KEY_WRITE, nullptr, &key, nullptr);
  RegSetValueExA(key, "strProvider", 0, REG_SZ, reinterpret_cast<const BYTE*>(provider),
                 static_cast<DWORD>(strlen(provider) + 1));
  RegCloseKey(key);
}

inline std::string profileString(const std::string& section, const char* name) {
  char buffer[512] = {};
  DWORD size = sizeof buffer;
  RegGetValueA(HKEY_CURRENT_USER, (std::string(kProfileKey) + "\\" + section).c_str(), name,
               RRF_RT_REG_SZ, nullptr, buffer, &size);
  return buffer;
}

// The data source the viewer stored after opening it, as wide text (the path may lie outside the
// ANSI code page).
inline std::wstring profileSource() {
  wchar_t buffer[512] = {};
  DWORD size = sizeof buffer;
  RegGetValueW(HKEY_CURRENT_USER, L"Software\\Kandor\\AuditLedgraer\\Database", L"strSource",
               RRF_RT_REG_SZ, nullptr, buffer, &size);
  return buffer;
}

inline DWORD profileInt(const std::string& section, const char* name) {
  DWORD value = 0xFFFFFFFF, size = sizeof value;
  RegGetValueA(HKEY_CURRENT_USER, (std::string(kProfileKey) + "\\" + section).c_str(), name,
               RRF_RT_REG_DWORD, nullptr, &value, &size);
  return value;
}

// One row of AuditTrail: time stamp, application, user, activity.
struct AuditRow {
  const char* time;
  const char* application;
  const char* user;
  const char* activity;
};

// Makes a SQLite file with the table AuditTrail and the rows.
inline std::string makeAuditTrail(const std::string& path, std::initializer_list<AuditRow> rows) {
  HANDLE h =
      CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
  ado::Connection c;
  if (c.Open("Provider=SQLite3;Data Source=" + ado::quoteConnectionValue(path) + ";") != ado::kOk)
    return {};
  auto exec = [&](const std::string& sql) {
    ado::Recordset rs;
    rs.Open(sql, c);
  };
  exec(
      "CREATE TABLE AuditTrail(_TimeOfDay TEXT, _Application TEXT, _Username TEXT, _Theme TEXT, "
      "_Activity TEXT,"
      " _Filename TEXT, _P1 TEXT, _P2 TEXT, _Manipulated TEXT);");
  auto q = [](const char* s) {
    std::string out = "'";
    for (const char* p = s; *p; ++p) out += *p == '\'' ? std::string("''") : std::string(1, *p);
    return out + "'";
  };
  for (const auto& r : rows)
    exec("INSERT INTO AuditTrail VALUES (" + q(r.time) + "," + q(r.application) + "," + q(r.user) +
         ",'Theme'," + q(r.activity) + ",'file.dat','p1','p2','');");
  return path;
}

// Runs statements on a fresh SQLite file (path and text in UTF-8); the path, or "" on failure.
inline std::string makeDatabase(const std::string& path,
                                std::initializer_list<std::string> statements) {
  HANDLE h =
      CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  CloseHandle(h);
  ado::Connection c;
  if (c.Open("Provider=SQLite3;Data Source=" + ado::quoteConnectionValue(path) + ";") != ado::kOk)
    return {};
  for (const auto& sql : statements) {
    ado::Recordset rs;
    if (rs.Open(sql, c) != ado::kOk) return {};
  }
  return path;
}

// A cell as the list shows it, in UTF-8.
inline std::string cellText(HWND list, int row, int column) {
  wchar_t buffer[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return Utf8FromWide(buffer);
}

class ViewerSession {
 public:
  // The command line in UTF-8.
  explicit ViewerSession(std::string commandLine) : commandLine_(std::move(commandLine)) {
    thread_ = std::thread([this] {
      CLedgraApp app;
      app.m_strCommandLine = WideFromUtf8(commandLine_);
      app_ = &app;
      if (app.InitInstance())
        app.Run();
      else if (app.m_pMainWnd && app.m_pMainWnd->m_hWnd)
        DestroyWindow(app.m_pMainWnd->m_hWnd);
      app_ = nullptr;
      finished_ = true;
    });
  }
  ~ViewerSession() { close(); }

  // The main window once it is shown; nullptr if it does not come.
  HWND frame(DWORD timeoutMs = 10000) {
    if (!frame_) frame_ = testing_ui::findWindow(kMainCaption, "KandorSdiFrame", timeoutMs);
    return frame_;
  }
  // Waits until the UI thread has handled everything sent so far.
  void sync() {
    if (frame_) SendMessageA(frame_, WM_NULL, 0, 0);
  }
  CMainFrame* mainFrame() {
    return static_cast<CMainFrame*>(app_ ? app_.load()->m_pMainWnd : nullptr);
  }
  CLedgraView* view() {
    return mainFrame() ? static_cast<CLedgraView*>(mainFrame()->GetActiveView()) : nullptr;
  }
  HWND list() { return view() ? view()->m_hWnd : nullptr; }
  std::string status() { return mainFrame() ? mainFrame()->RecordCountText().str() : ""; }
  std::string cell(int row, int column) {
    return view() ? view()->GetListCtrl().GetItemText(row, column).str() : "";
  }
  std::string heading(int column) {
    return view() ? view()->GetListCtrl().GetColumnHeading(column).str() : "";
  }
  int itemCount() {
    return list() ? static_cast<int>(SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0)) : -1;
  }

  // Clicks a column header as the list reports it to its parent.
  void clickColumn(int column) {
    click_ = NMLISTVIEW{};
    click_.hdr.hwndFrom = list();
    click_.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list()));
    click_.hdr.code = LVN_COLUMNCLICK;
    click_.iItem = -1;
    click_.iSubItem = column;
    PostMessageA(frame(), WM_NOTIFY, click_.hdr.idFrom, reinterpret_cast<LPARAM>(&click_));
  }
  // Runs a command that opens no dialog, to its end.
  void command(UINT id) { SendMessageA(frame(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  void close() {
    if (thread_.joinable()) {
      for (int i = 0; i < 200 && !finished_; ++i) {
        HWND f = testing_ui::findWindow(kMainCaption, "KandorSdiFrame", 50);
        if (f) PostMessageA(f, WM_CLOSE, 0, 0);
        Sleep(50);
      }
      if (finished_)
        thread_.join();
      else
        thread_.detach();  // never hang the test; the process end takes the thread along
    }
  }
  bool finished() const { return finished_; }

 private:
  std::string commandLine_;
  std::thread thread_;
  std::atomic<CLedgraApp*> app_{nullptr};
  std::atomic<bool> finished_{false};
  HWND frame_ = nullptr;
  NMLISTVIEW click_{};
};
