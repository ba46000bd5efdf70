// k_TVLSystemInformation: for support, the product name and version of the
// running program and a listing of every file in the program's folder and its
// subfolders, with file version, size, date and time, as a table of lines.
// k_SystemInfoDlg shows the text, refreshes it and saves it to a file.
// Built into Plotra and into Wendo from this one source (template 16510).
#pragma once

#include "ZoSSFont.h"

#include <owl/controls.h>
#include <owl/dialog.h>

#include <cstdint>
#include <string>
#include <vector>

class k_TVLSystemInformation {
 public:
  static constexpr int MaxLines = 8000;
  static constexpr int MaxLineChars = 459;
  static constexpr int MaxVersionChars = 259;
  enum Options : uint16_t { WithoutDataFiles = 1, WithoutJobFiles = 2 };

  k_TVLSystemInformation();
  virtual ~k_TVLSystemInformation();

  void SetOptions(uint16_t options) { m_nOptions = options; }
  // Fresh table, version line, listing of the program folder; true when any line was written.
  bool Collect();
  // Index of the first empty line, -1 when the table is full (or missing).
  int FirstFreeLine() const;
  // False for an empty line; otherwise the line, cut to size - 1 characters.
  bool GetLine(int index, char* buffer, int size) const;
  void ClearLines();
  void AddProgramVersion();
  void ListFiles(bool header, const std::string& folder, const char* pattern, int depth);

  // The folder that is listed, ending in a backslash (the executable's by default).
  const std::string& GetProgramFolder() const { return m_ProgramFolder; }
  void SetProgramFolder(const std::string& folder) { m_ProgramFolder = folder; }

 private:
  // A new line at the first free entry; false when the table is full.
  bool AddLine(const std::string& text);
  // Appends to the line last added.
  void AppendToLine(const std::string& text, size_t limit = MaxLineChars);
  bool Excluded(const char* fileName) const;

  uint16_t m_nOptions = 0;
  std::string m_ProgramFolder;
  int m_nCapacity = 0;
  std::vector<std::string> m_Lines;
  int m_nLastLine = -1;
};

class k_SystemInfoDlg : public TDialog, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 16510;
  enum { IdText = 101, IdRefresh = 102, IdDataFiles = 103, IdJobs = 104, IdSave = 105 };

  k_SystemInfoDlg(TWindow* parent, TModule* module = nullptr);
  ~k_SystemInfoDlg() override;
  bool EvInitDialog(HWND focus) override;

  void Refresh();
  void CmSave();
  // Writes the text field's lines to path, CR LF between lines; false when the
  // file cannot be written.
  bool SaveText(const char* path);

  // The folder to list; empty means the program's (for tests and hosts that know better).
  std::string ListedFolder;

 protected:
  // The Save-file dialog; false on Cancel.
  virtual bool AskSavePath(char* path, int size);

 private:
  TEdit* m_pText;
  TCheckBox* m_pDataFiles;
  TCheckBox* m_pJobs;
  DECLARE_RESPONSE_TABLE(k_SystemInfoDlg);
};

// Runs the dialog modally on a window of the host.
bool RunSystemInfoDialog(HWND owner, TModule* module);
