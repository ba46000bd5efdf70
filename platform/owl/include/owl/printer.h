// Printing through the Windows spooler. TPrinter drives a TPrintout through
// the page loop:
//   SetPrintParams(dc, page size), GetDialogInfo(min, max, selFrom, selTo),
//   [print dialog], BeginPrinting, BeginDocument(from, to, flags),
//   for each page from `from` while HasPage(page): PrintPage(page, rect, flags),
//   EndDocument, EndPrinting.
// A page range of 0..0 (the default) means "as many pages as HasPage grants".
#pragma once

#include <owl/dc.h>
#include <owl/except.h>

#include <string>

class TWindow;

class TPrintout {
 public:
  // The title is the print job's name in the spooler.
  explicit TPrintout(const char* title);
  virtual ~TPrintout();

  // The printer's device context and the printable page size in device units;
  // null after printing.
  virtual void SetPrintParams(TPrintDC* dc, TSize pageSize);
  // Pages the print dialog offers; the default is 0..0 (unknown).
  virtual void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage);
  virtual void BeginPrinting();
  virtual void BeginDocument(int startPage, int endPage, uint flags);
  // Whether page `page` (counted from 1) exists; the default grants page 1 only.
  virtual bool HasPage(int page);
  // Draws page `page` into the print DC within `rect` (device units).
  virtual void PrintPage(int page, TRect& rect, uint flags);
  virtual void EndDocument();
  virtual void EndPrinting();

  const char* GetTitle() const { return Title.c_str(); }
  void SetTitle(const char* title) { Title = title ? title : ""; }
  TPrintDC* GetPrintDC() const { return DC; }
  TSize GetPageSize() const { return PageSize; }

 protected:
  TPrintDC* DC = nullptr;
  TSize PageSize;
  std::string Title;
};

class TPrinter {
 public:
  // Starts with the system's default printer.
  TPrinter();
  virtual ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Prints `printout`. With `prompt` the print dialog (owned by `parent`)
  // chooses the printer and pages first; its Cancel returns false. Any failure
  // throws TXPrinter with a readable text; true when the job was spooled.
  virtual bool Print(TWindow* parent, TPrintout& printout, bool prompt);
  // The printer set-up dialog; true when confirmed.
  virtual bool Setup(TWindow* parent);

  // Chooses the printer by name (the default printer until then).
  void SetDevice(const std::string& name) { Device = name; }
  // Name of the printer used (empty when the system has none).
  const std::string& GetDevice() const { return Device; }
  // Pages printed by the last Print.
  int GetPagesPrinted() const { return PagesPrinted; }

 private:
  bool RunDialog(TWindow* parent, DWORD flags, int minPage, int maxPage, int& fromPage, int& toPage,
                 HDC* dc);
  void TakeDialogResult(HGLOBAL devMode, HGLOBAL devNames);
  HDC CreatePrinterDC() const;
  HDC CreatePrinterDCOrNull() const;
  HGLOBAL DevMode = nullptr;
  HGLOBAL DevNames = nullptr;
  std::string Device;
  int PagesPrinted = 0;
};
