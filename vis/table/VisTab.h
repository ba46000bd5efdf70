// k_VisTab: the table view (type 2), a data sheet of the channels a table
// descriptor names, one grid row per measured point, for one data file at a
// time. Built and driven on the worker thread; the export and the ASCII table
// are also called on host threads under the core's per-view use lock, which
// also holds the refresh off meanwhile.
//
// The code of this class is spread over the files of this folder:
//   VisTab.cpp             life cycle, grid build and refresh, value codes
//   TableChannelReader.cpp reading the channels into the buffers
//   TablePrintout.cpp      printing
//   TableExport.cpp        text file and ASCII table
//   TableEdit.cpp          column quantity, cell edit, Q-channel info
//   TableFileTabs.cpp      the strip of file tabs
#pragma once

#include "Mem.h"
#include "PlotraExport.h"
#include "RoundSigStellen.h"
#include "Tabelle.h"
#include "TableQuantityChooser.h"
#include "VisBaseObject.h"
#include "ZoSSFont.h"

#include <gridex/Gridex.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class TTabControl;
class k_Column;
class k_ZoTabBeschFlop;

class PLOTRA_API k_VisTab : public k_VisBaseObject, public K_ZoSSFont {
 public:
  // Buffers exist for this many descriptor columns; further columns are not read.
  static constexpr int kMaxColumns = 60;
  // The grid's columns: column 0 holds segment and point of each row, the
  // descriptor columns take grid columns 1 to 25.
  static constexpr int kGridCols = 26;

  k_VisTab(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback, uint16_t handle,
           const char* title);
  ~k_VisTab() override;

  // TPrintout
  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  bool HasPage(int page) override;
  void PrintPage(int page, TRect& rect, uint flags) override;

  bool Init() override;
  bool Clear() override;
  bool ReconnectData() override;
  void InitVis() override;
  bool UpdateVisObj() override;
  bool CopyData(k_ZoVisDataFlop* descriptor) override;
  bool CopyVisInfo(k_ZoVisDataFlop* target, k_ZoVisDataFlop* source) override;
  TWindow* GetWindowPtr() override;
  void WriteToFile(const char* fileName, bool dataOnly) override;
  bool WriteToFileResult(const char* fileName, bool dataOnly) override;
  bool GetASCIITable(int32_t* rows, char*** table) override;
  bool ShowVisObject(bool show) override;
  // Takes over `data` (a queued value copy) and releases it.
  bool SetValue(uint16_t code, void* data, uint32_t size) override;

  virtual void UpdateFileTabs();
  virtual bool ReadChannels(uint16_t measApp);
  virtual void EditColQuan(int32_t gridColumn);
  virtual void EditCell(const TabCellRecord& record);
  virtual void QChannelInfo(const TabCellRecord& record);

  // The text file of WriteToFile; false (with a message box) when it cannot be written.
  bool ExportTable(const char* fileName, bool dataOnly);
  void SelectFileTab();

  Tabelle* Window() const { return m_pTabelle; }
  k_ZoTabBeschFlop* Descriptor() const { return m_pTabData; }
  uint16_t CurrentFile() const { return m_nCurrentFile; }
  int32_t ValidRows() const { return m_nValidRows; }

 private:
  struct ColumnPlace {
    int index;  // in the descriptor
    const k_Column* column;
    int gridColumn;  // 1..25; 0 when the grid has no room for it
    int digits;
    int format;  // descriptor format
  };
  // The grid draws the values from the view's buffers (nothing copied): it
  // asks here, on the worker thread, while the buffers may be read again on
  // a host thread (the export), so both sides go through m_BuffersLock.
  struct GridValues : TabelleValueSource {
    k_VisTab* view = nullptr;
    bool TabValue(int key, int32_t shownRow, double& value) override;
    bool TabNumbers(int32_t shownRow, int& segment, int& point) override;
  };
  // Buffer row of a shown row; -1 when there is none.
  int32_t bufferRowOfShownRow(int32_t shownRow) const;
  bool readChannels(uint16_t measApp);
  void updateShownRows();
  bool handleValue(uint16_t code, void* data, uint32_t size);
  std::vector<ColumnPlace> columnsInOrder() const;
  uint16_t currentFileHandle() const;
  void resetLoadPosition();
  bool pushToGrid(int32_t start, bool all);
  // Rows below `row` whose valid flag is 1.
  int32_t validRowsBelow(int32_t row) const;
  std::string headerText(const k_Column& column, bool plainSymbols) const;
  // Text of a value with the column's format and digits; empty for no value.
  std::string valueText(const ColumnPlace& place, int32_t row);
  void writeRowText(int32_t row, std::string& line, bool numbers, const char* separator);
  void showSaveDialog(bool dataOnly);
  bool rightsAllowEdit(bool& signedFile);
  void restoreCell(const TabCellRecord& record);
  void clearDeletedRow(const TabCellRecord& record);
  int32_t bufferRowOfGridRow(int32_t gridRow) const;
  void fileInfoLines(std::vector<std::string>& lines, bool forPrint);

  Tabelle* m_pTabelle = nullptr;
  k_ZoTabBeschFlop* m_pTabData = nullptr;     // current descriptor (also m_pVisData)
  k_ZoTabBeschFlop* m_pTabDataRef = nullptr;  // reference descriptor (also m_pVisDataRef)
  bool m_bWindowClosed = false;

  uint32_t m_nLastSegment = 0;
  uint32_t m_nPointsInLastSegment = 0;
  uint32_t m_nRowsHeld = 0;
  Mem<int> m_SegmentNumbers;
  Mem<int> m_PointNumbers;
  Mem<int> m_ValidFlags;
  int32_t m_nValidRows = 0;
  Mem<double> m_ColumnBuffers[kMaxColumns];
  int32_t m_RowsPushed[kMaxColumns] = {};
  // Points of the last segment each column holds, so that a column that lags
  // behind the others is read on from its own position.
  uint32_t m_ColumnPoints[kMaxColumns] = {};
  int32_t m_nFirstChangedRow = 0;  // smallest row the last read changed
  int32_t m_nPageCount = -1;
  int32_t m_nRowsPerPage = 1;
  uint16_t m_nCurrentFile = 0;
  TTabControl* m_pFileTabs = nullptr;
  bool m_bFileTabsOn = true;
  RoundSigStellen m_Formatter;
  char m_cDecimal = '.';  // the user's decimal separator, as the formatter reads it
  bool m_bDataShrank = false;
  // The load position was reset: the buffers hold the earlier read, which
  // the next read replaces.
  bool m_bRereading = false;
  GridValues m_GridValues;
  bool m_Linked[kMaxColumns] = {};  // the grid draws the column from its buffer
  bool m_bNumbersLinked = false;
  // Buffer rows of the shown rows while not every row is shown.
  std::vector<int32_t> m_ShownRows;
  bool m_bAllShown = true;
  SRWLOCK m_BuffersLock = SRWLOCK_INIT;
  std::atomic<bool> m_bPaintSkipped{false};
};

// Today's date and the time now without seconds, in the user's short formats: "date / time".
std::string LocalDateAndTime();

// Registers the table view with the view factory (type bit 2).
void RegisterTableView();
