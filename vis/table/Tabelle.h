// Tabelle: the frame window of a table view. It owns one Gridex grid, lays
// its window out under an optional child (the file tabs), keeps a number
// format per grid column, turns values into cell texts and the grid's
// messages into queued view commands.
//
// Column indices come in three forms (named per member):
//   grid index  - the grid's own, 0-based, fixed columns first;
//   data index  - 1-based after the fixed columns: grid = fixed + data - 1;
//   fixed code  - -2 - k addresses fixed column k (-2 is grid index 0).
#pragma once

#include "PlotraExport.h"
#include "RoundSigStellen.h"
#include "TVisualObjekt.h"

#include <gridex/Gridex.h>
#include <owl/framewin.h>

#include <cstdint>
#include <vector>

class TControlBar;
class TGadget;
class TModule;

// Number format codes of a grid column.
enum TabFormat : int32_t {
  kTabWholeNumber = 1,
  kTabFixedPoint = 3,
  kTabText = 4,
  kTabTime = 5,
  kTabExponent = 7,
};

// Values that their owner keeps and the grid asks for when it draws a cell,
// by shown row (counted from 0 among the rows the grid shows). An answer of
// false leaves the cell empty.
class TabelleValueSource {
 public:
  virtual bool TabValue(int key, int32_t shownRow, double& value) = 0;
  virtual bool TabNumbers(int32_t shownRow, int& segment, int& point) = 0;

 protected:
  ~TabelleValueSource() = default;
};

class PLOTRA_API Tabelle : public TDecoratedFrame, public TVisualObjekt {
 public:
  typedef int (*MenuCallback)(uint16_t handle, uint32_t command);

  Tabelle(TWindow* parent, bool& ownerFlag, void* menuCallback, int handle, const char* title,
          TWindow* client = nullptr, bool trackMenuSelection = false, TModule* module = nullptr);
  ~Tabelle() override;

  // ---- window ----
  void SetupWindow() override;
  bool Create() override;
  void Destroy(int retVal = 0) override;
  bool CanClose() override;
  int Open() override;
  TWindow* GetWindowPtr() override { return this; }
  int SetWindowDimension(TRect rect) override;
  int CreateControlBar() override;
  int InsertControlInControlBar(TGadget* gadget) override;
  int OpenControlBar() override;
  int DestroyControlBar() override;
  LRESULT EvNotify(uint id, NMHDR& info) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  bool SetWindowPos(int x, int y);
  // The child (the file tabs) sits above the grid: the grid is laid out
  // again below it at once.
  void SetChildWindow(TWindow* child);
  TWindow* GetChildWindow() const { return m_pChild; }
  void TabReset();
  bool TabAdjustWindowSizeToTable();
  bool SetMinColWidth();
  GridexHandle GridHandle() const { return m_hGrid; }

  // ---- grid forwarders: false when the grid refuses or there is no grid ----
  bool TabSetRows(long n);
  bool TabGetRows(long& n);
  bool TabSetCols(long n);
  bool TabGetCols(long& n);
  bool TabAddRow();
  bool TabInsertRow(long row);
  bool TabSetFixedCols(long n);  // below 1 becomes 1
  bool TabGetFixedCols(long& n);
  bool TabSetFixedRows(long n);
  bool TabGetFixedRows(long& n);
  bool TabShowBottomRow();
  bool TabSetText(int col, int row, const char* text);  // grid indices
  // Column: fixed code or grid index. Copies at most size - 1 characters.
  bool TabGetText(int col, int row, char* buffer, size_t size);
  bool TabSetHHeaderText(int col, const char* line1,
                         const char* line2);  // fixed code or data index
  bool TabSetVHeaderText(int row, const char* line1, const char* line2);
  bool TabSetColor(long color);
  bool TabGetColor(long& color);
  bool TabSetHdrColor(long color);
  bool TabGetHdrColor(long& color);
  bool TabSetTextColor(long color);
  bool TabGetTextColor(long& color);
  bool TabSetColWidthInChar(int col, int chars);
  bool TabAdjustRowHeightToChar(int n);
  bool TabSetColSize(int col, int size);   // data index or fixed code
  bool TabGetColSize(int col, int& size);  // grid index
  bool TabSetRowSize(int row, int size);
  bool TabGetRowSize(int row, int& size);
  bool TabSetOptions(int bits);
  bool TabResetOptions(int bits);
  bool TabGetOptions(int& bits);
  bool TabSetAutoNum();

  // ---- formats and values ----
  bool TabSetColFormat(int col, int code, int parameter);  // data index or fixed code
  // Column: fixed code or grid index from the fixed-column count on; row: grid index.
  bool TabText(int col, int row, const char* text);
  bool TabText(int col, int row, int value);
  bool TabText(int col, int row, float value);
  bool TabText(int col, int row, double value);
  void DoubleValue(int col, int row, double value);
  void IntValue(int col, int row, double value);
  static char* ConvDecToLocale(char* text);
  static bool CharCToPascal(char* text);
  static bool CharPascalToC(char* text);

  // ---- bulk fillers ----
  bool SetRowData(int row, const double* values, int count);
  bool SetColData(int col, const double* values, int count, int start, const int* mask,
                  int maskSize, int noWrite);
  bool TabSetNrCol(unsigned short start, const int* first, const int* second, unsigned long count,
                   const int* mask, int maskSize);
  // The same fills from a 32-bit start, told how many entries below start
  // are shown, so that a refresh of a long table costs only what it adds.
  bool FillColumn(int col, const double* values, int32_t count, int32_t start, const int* mask,
                  int32_t shownBefore);
  bool FillNrCol(int32_t start, const int* first, const int* second, int32_t count, const int* mask,
                 int32_t shownBefore);
  bool TabQuirlCols(long valueCol, long keyCol, const double* keys, const double* values,
                    long count, long start);

  // ---- values of a source ----
  // A column (as FillColumn addresses it) whose cells the source gives,
  // asked with key; the row-number column from the source. Nothing is
  // copied: a sheet of millions of rows shows at once.
  void SetValueSource(TabelleValueSource* source) { m_pSource = source; }
  bool LinkColumn(int col, int key);
  bool LinkNrCol();
  // The source's values changed from this shown row on: they are drawn
  // again, and texts typed over them there are dropped.
  void SourceChanged(int32_t fromShownRow);

  // Registered message numbers ("WM_TABCLOSE" ...), for the grid and tests.
  static UINT MsgTabClose();

 private:
  void defaultValues();
  void createGrid();
  void placeFrame();
  // The grid window fills the client area below the child window.
  void layoutGrid();
  void resizeFormats(long n);
  // Grid column of a fixed code, or -1 when col is not one.
  static int fixedColumn(int col) { return col <= -2 ? -2 - col : -1; }
  int formatColumn(int col) const;  // -1 when outside the format table
  void onSize();
  bool handleRegistered(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Values of the bulk fillers, kept per grid column by shown row and turned
  // into text only when the grid draws or reads a cell.
  static int32_t WINAPI cellSource(void* self, int32_t col, int32_t row, char* text, int32_t size);
  std::vector<double>* sourcedValues(int gridCol);
  void dropSources();

  std::vector<int32_t> m_formatCodes;
  std::vector<int32_t> m_formatParams;
  int32_t m_nFormatCount = 0;
  uint32_t m_nOptions = 0;
  TRect m_WindowRect;
  bool& m_rOwnerFlag;
  MenuCallback m_pMenuCallback;
  uint32_t m_nHandle;
  TWindow* m_pGridWindow = nullptr;
  TRect m_GridRect;
  GridexHandle m_hGrid = 0;
  TWindow* m_pClient = nullptr;
  TWindow* m_pChild = nullptr;
  RoundSigStellen m_Formatter;
  char m_cDecimal = '.';  // the user's decimal separator, as the formatter reads it
  std::vector<std::vector<double>> m_sourced;  // [grid column][shown row]
  std::vector<bool> m_sourceSet;               // [grid column]
  std::vector<int> m_numbers;                  // segment and point per shown row
  TabelleValueSource* m_pSource = nullptr;
  std::vector<int> m_linked;  // [grid column] key of the source + 1; 0 = not linked
  bool m_bNumbersLinked = false;
  TControlBar* m_pControlBar = nullptr;
  TModule* m_pModule;
  long m_BkColor, m_HdrColor, m_TextColor;
};
