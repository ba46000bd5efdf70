// k_NDlgMarker ("Marker"): the markers stored in the graph's data sets. The
// user shows or hides them, marks them for removal or restores them,
// restyles them and moves their values; the page keeps its own copies and
// writes them into the data sets' markers only when the sheet applies.
#pragma once

#include "ZoSSFont.h"

#include <norax/ZoMarker.h>
#include <owl/commctrls.h>
#include <owl/controls.h>
#include <owl/propsheet.h>

#include <cstdint>

class k_ZoGraphBeschFlop;
class k_ColorControl;
class TStyleComboBox;
class TSymbolComboBox;

// The record behind each line of the marker list.
struct t_DlgMarkerID {
  uint16_t handle = 0;  // the page's handle of the data set
  uint8_t marker = 0;   // number from OpenMarker; 0 on a data-set line and after removal
  int32_t index = -1;   // index in the data set; -1 on a data-set line
  ZoMarker copy;
  uint8_t removed = 0;
};

class k_NDlgMarker : public TPropertyPage, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 1500;
  static constexpr int MaxFiles = 32;
  enum {
    IdValueGroup = 1501,
    IdList = 1502,
    IdRemove = 1504,
    IdShow = 1505,
    IdTextColorButton = 1506,
    IdLineColorButton = 1507,
    IdSymbolColorButton = 1509,
    IdLineColor = 1510,
    IdSymbolColor = 1511,
    IdTextColor = 1512,
    IdSymbol = 1513,
    IdSymbolSize = 1514,
    IdSymbolSizeUpDown = 1515,
    IdLineWidth = 1516,
    IdLineWidthUpDown = 1517,
    IdTextSize = 1518,
    IdTextSizeUpDown = 1519,
    IdXValue = 1520,
    IdXUnit = 1521,
    IdYValue = 1522,
    IdYUnit = 1523,
    IdXLabel = 1524,
    IdYLabel = 1525,
    IdTextPosition = 1526,
    IdShowAll = 1527,
    IdHideAll = 1528,
    IdLineStyle = 1529
  };
  enum {
    CmShowAll = 8010,
    CmShowFile = 8011,
    CmHideAll = 8012,
    CmHideFile = 8013,
    CmRemoveAll = 8014,
    CmRemoveFile = 8015,
    CmRestoreAll = 8016,
    CmRestoreFile = 8017
  };

  k_NDlgMarker(TPropertySheet* sheet, k_ZoGraphBeschFlop* result, k_ZoGraphBeschFlop* edited,
               const uint16_t* measApps, int count);
  ~k_NDlgMarker() override;

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;
  void CleanupWindow() override;

 protected:
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override;

 private:
  void FillLists();
  void FillMarkerList();
  void FreeMarkerList();
  void SelectionChanged();
  void StoreControls(t_DlgMarkerID& record);
  void ShowControls(const t_DlgMarkerID* record);
  void ShowValue(bool x, const ZoMarker& marker);
  void ApplyRights();
  void WriteMarkers();
  t_DlgMarkerID* Record(int line) const;
  t_DlgMarkerID* Selected() const;
  void ShowGroup(std::initializer_list<int> ids, bool show, bool enable);
  void EvContextMenu(HWND child, int x, int y);
  void SetVisibleMarks(bool visible, bool selectedFileOnly);
  void SetRemovedMarks(bool removed, bool selectedFileOnly);
  void ChooseColor(int which);
  bool EditedValue(int id, const ZoChannelId& channel, float stored, float& base);
  void StoreTypedSize(int which, t_DlgMarkerID& record);
  void StoreSize(t_DlgMarkerID& record, int which, int value);
  TEdit& SizeField(int which);
  TUpDown& SizeUpDown(int which);
  bool SizeDelta(int which, NMUPDOWN& change);
  bool EvTextSizeDelta(NMUPDOWN& n) { return SizeDelta(0, n); }
  bool EvLineWidthDelta(NMUPDOWN& n) { return SizeDelta(1, n); }
  bool EvSymbolSizeDelta(NMUPDOWN& n) { return SizeDelta(2, n); }
  void EvListSelected();

  k_ZoGraphBeschFlop* m_pResult;
  k_ZoGraphBeschFlop* m_pEdited;
  uint16_t m_handles[MaxFiles] = {};
  TListBox* m_pList;
  TCheckBox* m_pShow;
  TCheckBox* m_pRemove;
  k_ColorControl* m_pTextColor;
  k_ColorControl* m_pLineColor;
  k_ColorControl* m_pSymbolColor;
  TEdit* m_pTextSize;
  TEdit* m_pLineWidth;
  TEdit* m_pSymbolSize;
  TUpDown* m_pTextSizeUpDown;
  TUpDown* m_pLineWidthUpDown;
  TUpDown* m_pSymbolSizeUpDown;
  TComboBox* m_pTextPosition;
  TStyleComboBox* m_pLineStyle;
  TSymbolComboBox* m_pSymbol;
  TEdit* m_pXValue;
  TEdit* m_pYValue;
  int m_nPreviousLine = -1;
  int m_nFirstMarkerLine = -1;
  DECLARE_RESPONSE_TABLE(k_NDlgMarker);
};
