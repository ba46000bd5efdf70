// Common dialogs: open/save file, colour and font. Each takes a data record
// that it fills in; Execute returns IDOK when the user confirmed, IDCANCEL
// otherwise (the record's Error holds CommDlgExtendedError then).
#pragma once

#include <owl/window.h>

#include <commdlg.h>

#include <string>
#include <vector>

class TCommonDialog {
 public:
  TCommonDialog(TWindow* parent, const char* title = nullptr, TModule* module = nullptr);
  virtual ~TCommonDialog() = default;
  virtual int Execute() = 0;

 protected:
  HWND OwnerHandle() const;
  TWindow* Parent;
  std::string Title;
  TModule* Module;
};

class TOpenSaveDialog : public TCommonDialog {
 public:
  class TData {
   public:
    // `filter` is "Text (*.txt)|*.txt|All (*.*)|*.*|" (bars separate the parts).
    TData(DWORD flags = 0, const char* filter = nullptr, char* customFilter = nullptr,
          const char* initialDir = nullptr, const char* defExt = nullptr, int maxPath = MAX_PATH,
          int filterIndex = 0);
    void SetFilter(const char* filter);
    DWORD Flags;
    DWORD Error = 0;
    std::vector<char> FileName;  // in: initial name; out: the chosen path
    std::string Filter;          // with the bars replaced by zeros
    std::string InitialDir;
    std::string DefExt;
    int FilterIndex;
    int MaxPath;
    void SetFileName(const char* name);
    const char* GetFileName() const { return FileName.data(); }
  };

  TOpenSaveDialog(TWindow* parent, TData& data, const char* title = nullptr,
                  TModule* module = nullptr);

 protected:
  void Fill(OPENFILENAMEA& ofn);
  void Take(const OPENFILENAMEA& ofn, BOOL ok);
  TData& Data;
};

class TFileOpenDialog : public TOpenSaveDialog {
 public:
  using TOpenSaveDialog::TOpenSaveDialog;
  int Execute() override;
};

class TFileSaveDialog : public TOpenSaveDialog {
 public:
  using TOpenSaveDialog::TOpenSaveDialog;
  int Execute() override;
};

class TChooseColorDialog : public TCommonDialog {
 public:
  class TData {
   public:
    explicit TData(DWORD flags = 0, TColor color = TColor(0, 0, 0));
    DWORD Flags;
    DWORD Error = 0;
    TColor Color;
    // 16 custom colours; may point to a table shared by the process.
    COLORREF* CustColors = nullptr;
  };
  TChooseColorDialog(TWindow* parent, TData& data, const char* title = nullptr,
                     TModule* module = nullptr);
  int Execute() override;

 private:
  TData& Data;
};

class TChooseFontDialog : public TCommonDialog {
 public:
  class TData {
   public:
    explicit TData(DWORD flags = CF_SCREENFONTS);
    DWORD Flags;
    DWORD Error = 0;
    HDC DC = nullptr;
    LOGFONTA LogFont = {};
    int PointSize = 0;  // tenths of a point
    TColor Color;
  };
  TChooseFontDialog(TWindow* parent, TData& data, const char* title = nullptr,
                    TModule* module = nullptr);
  int Execute() override;

 private:
  TData& Data;
};
