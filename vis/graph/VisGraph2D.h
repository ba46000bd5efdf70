// k_VisGraph2D: the 2-D graph view (view type 1). It turns the host's graph
// descriptor and measurement applications into one page with one graph of the
// charting library, held by its frame window k_GraphWin2D. The view never calls
// the charting library itself: axes, curves, markers, legend and texts go
// through operations of the frame. Curves, polylines and marker objects are
// addressed by identifiers the view gives out in build order.
//
// Terms: a file is one of the view's measurement applications (f = 0 ..
// nFiles - 1, in the order of the handle array); the slot of curve c for file
// f is nCurves * f + c. At most kMaxFiles files and kMaxSlots slots are drawn.
//
// The code of this class is spread over the files of this folder:
//   VisGraph2D.cpp          life cycle, build cycle, base overrides, text store
//   VisGraph2DCurves.cpp    value arrays, curves, curve names, legend
//   VisGraph2DAxes.cpp      axes, grids, titles, version line, texts
//   VisGraph2DRefresh.cpp   data refresh and stored-marker objects
//   VisGraph2DOverlays.cpp  overlay objects drawn into the graph
//   VisGraph2DValues.cpp    value codes, context menu, data update
//   VisGraph2DPrint.cpp     printout
//   VisGraph2DProducts.cpp  metafile, bitmap and clipboard products
#pragma once

#include "ChannelLoading.h"
#include "Mem.h"
#include "PlotraExport.h"
#include "VisBaseObject.h"

#include <descriptors/VisObjectList.h>
#include <windows.h>

#include <cstdint>

class k_GraphWin2D;
class k_ZoGraphBeschFlop;
class k_VisObjectMarkerExtended;
class ZoChannelId;
class ZoFilter;
class ZoRange;
class TClipboard;
class TMetaFilePict;
struct WGMetaFileRecord;

class PLOTRA_API k_VisGraph2D : public k_VisBaseObject {
 public:
  static constexpr int kMaxFiles = 32;        // files with legend labels and slots
  static constexpr int kMaxSlots = 60;        // slots with a shown flag and a curve name
  static constexpr int kCurveNameSize = 42;   // bytes per entry of the curve-name block
  static constexpr int kCurveNameChars = 40;  // characters kept of a curve name

  // Same arguments as the base: measApps is a count word followed by the
  // handles, taken over by the view.
  k_VisGraph2D(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback, uint16_t handle,
               const char* caption);
  ~k_VisGraph2D() override;

  // --- print-out class -----------------------------------------------------------------------
  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  // One page per print run: true for the first question of a run, false for the next.
  bool HasPage(int page) override;
  void PrintPage(int page, TRect& rect, uint flags) override;  // VisGraph2DPrint.cpp

  // --- base view operations ------------------------------------------------------------------
  bool Init() override;
  bool Clear() override;
  bool ReconnectData() override;  // VisGraph2DRefresh.cpp
  void InitVis() override;
  bool UpdateVisObj() override;
  bool CopyData(k_ZoVisDataFlop* descriptor) override;
  bool CopyVisInfo(k_ZoVisDataFlop* target, k_ZoVisDataFlop* source) override;
  // Products (VisGraph2DProducts.cpp).
  TMetaFilePict* GetMetaFilePtr() override;
  TMetaFilePict* GetCurrentMetaFilePtr() override;
  TMetaFilePict* GetCurrentMetaFileObject(int index) override;
  HENHMETAFILE GetEnhMetaFileA() override;
  HENHMETAFILE GetCurrentEnhMetaFile() override;
  bool CopyToClipboard(TClipboard& clipboard) override;
  bool ShowVisObject(bool show) override;
  // Context menu, value codes, data update (VisGraph2DValues.cpp).
  bool AddToContextMenu(unsigned flags, const char* text, unsigned id) override;
  bool RemoveFromContextMenu(unsigned id) override;
  bool EnableContextMenuItem(unsigned id) override;
  bool DisableContextMenuItem(unsigned id) override;
  bool SetValue(uint16_t code, void* data, uint32_t size) override;
  bool GetValue(uint16_t code, void* data, uint32_t size) override;
  bool UpdateData() override;

  // --- own operations, in their order --------------------------------------------------------
  // Axes, grids and texts (VisGraph2DAxes.cpp).
  virtual bool CreateAxes(k_ZoGraphBeschFlop* d);
  virtual bool CreateGrids(k_ZoGraphBeschFlop* d);
  // Curves (VisGraph2DCurves.cpp).
  virtual bool CreateCurves(k_ZoGraphBeschFlop* d);
  // Axes, grids and texts (VisGraph2DAxes.cpp).
  virtual bool SetTitleFontSize(k_ZoGraphBeschFlop* d);
  virtual bool CreateVersionLine(k_ZoGraphBeschFlop* d);
  virtual bool CreateTitle(k_ZoGraphBeschFlop* d);
  virtual bool CreateTexts(k_ZoGraphBeschFlop* d);
  // Overlay objects (VisGraph2DOverlays.cpp). Object k is entry k of the
  // descriptor's m_VisObjects, or of m_ObjList for DrawExtendedMarker.
  virtual bool CreateOverlays(k_ZoGraphBeschFlop* d);
  virtual bool DrawMarkerObject(k_ZoGraphBeschFlop* d, int k);
  virtual bool DrawExtendedMarker(k_VisObjectMarkerExtended* object, k_ZoGraphBeschFlop* d, int k);
  virtual bool DrawFunctionObject(k_ZoGraphBeschFlop* d, int k);
  virtual bool DrawArrayPairObject(k_ZoGraphBeschFlop* d, int k);
  // Axis lookups: an axis number that is already above 0 is left as it is, so
  // callers start both at 0.
  virtual void FindObjectAxes(k_ZoGraphBeschFlop* d, int k, int32_t& xAxis, int32_t& yAxis);
  virtual void FindMarkerAxes(k_VisObjectMarkerExtended* object, k_ZoGraphBeschFlop* d,
                              int32_t& xAxis, int32_t& yAxis);
  virtual void FindChannelAxes(const ZoChannelId& xChannel, const ZoChannelId& yChannel,
                               k_ZoGraphBeschFlop* d, int32_t& xAxis, int32_t& yAxis);
  // Axis titles (VisGraph2DAxes.cpp).
  virtual bool CreateAxisTexts(k_ZoGraphBeschFlop* d);
  // Legend, value arrays, curve data (VisGraph2DCurves.cpp).
  virtual bool CreateLegend(k_ZoGraphBeschFlop* d);
  virtual bool AllocDataArrays(k_ZoGraphBeschFlop* d);
  virtual bool LoadCurveData(k_ZoGraphBeschFlop* d);
  // Reads one slot's channels (see ChannelLoading.h); false when the X or Y
  // channel cannot be opened.
  virtual bool LoadChannelData(uint16_t measApp, uint16_t xQuantity, uint8_t xSelector1,
                               uint8_t xSelector2, int32_t xNumber, uint16_t xIndex, Mem<double>& x,
                               bool convertX, uint16_t yQuantity, uint8_t ySelector1,
                               uint8_t ySelector2, int32_t yNumber, uint16_t yIndex, Mem<double>& y,
                               bool convertY, uint16_t segmentSelection, t_SegInfo& info,
                               ZoFilter* filter, const ZoRange* fileRange, Mem<double>& third);
  // Products (VisGraph2DProducts.cpp).
  virtual WGMetaFileRecord* MakeGraphMetaFile(uint16_t code);
  virtual WGMetaFileRecord* MakeThumbnailMetaFile();
  virtual bool SaveGraphFile(const char* path, uint16_t code);
  // Texts, legend position and axis ranges taken back into both descriptors.
  virtual bool StoreTextObjects();
  virtual bool SetLegendPosition(float x, float y);
  // axis: 0 = X axis 1, k >= 1 = Y axis k; values are truncated where the
  // descriptor holds integers. False for an axis the descriptor does not have.
  virtual bool SetAxisRange(double axis, double scaleType, double scaleMode, double min, double max,
                            double notation);
  // Value codes (VisGraph2DValues.cpp).
  virtual bool SetUseZoomRange(k_ZoGraphBeschFlop* d, bool use);
  virtual bool ShowLayoutDialog();
  virtual bool HasMarkers();

  // --- non-virtual helpers -------------------------------------------------------------------
  // Copies at most 40 characters into entry index of the curve-name block;
  // false for an index above 59 or without a block.
  bool SetCurveName(int index, const char* text);
  // Data refresh and stored-marker objects (VisGraph2DRefresh.cpp).
  bool RefreshCurveData();
  bool UpdateMarkers(bool force);
  void AddFileMarkers(uint16_t measApp);
  void ClearObjects();
  void DeleteKeptObjects();

  k_ZoGraphBeschFlop* GraphData() const;
  k_ZoGraphBeschFlop* GraphDataRef() const;
  k_GraphWin2D* GraphWin() const { return m_pGraphWin; }
  int32_t FileCount() const { return m_nMeasApps < kMaxFiles ? m_nMeasApps : kMaxFiles; }

  // --- members, in declaration order ---------------------------------------------------------
  bool m_bDataSetShown[kMaxSlots] = {};
  Mem<double>* m_pXData = nullptr;  // one per slot, then one per descriptor overlay object
  Mem<double>* m_pYData = nullptr;
  Mem<double>* m_pZData = nullptr;
  Mem<double>* m_pObjXData = nullptr;  // one per object of m_ObjList
  Mem<double>* m_pObjYData = nullptr;
  t_SegInfo* m_pSegInfo = nullptr;  // one per slot
  k_GraphWin2D* m_pGraphWin = nullptr;
  char m_szFileLegend[kMaxFiles][256] = {};
  int32_t m_nFileLegendId[kMaxFiles] = {};
  int32_t m_nDataSetCount = 0;
  int32_t m_nCurveCount = 0;
  int32_t m_nMarkerObjCount = 0;
  int32_t m_nMarkerCount = 0;
  char m_szXAxisText[2][41] = {};
  char m_szYAxisText[4][41] = {};
  char m_szTitle[500] = {};
  HGLOBAL m_hCurveNames = nullptr;
  char* m_pCurveNames = nullptr;
  int32_t m_nTitleFontSize = 12;  // the default text scale mode's size until the first build
  t_VisObjectPtrRWGOrderedVector m_ObjList{64};
  t_VisObjectPtrRWGOrderedVector m_KeptObjList{64};
  bool m_bInInitVis = false;
  bool m_bInUpdateVisObj = false;
  bool m_bForceMarkerUpdate = false;
  bool m_bUseZoomRange = false;
  bool m_bRedrawOnAppend = false;
  bool m_bLowVersionLine = false;
  bool m_bShowMarkers = true;
  TMetaFilePict* m_pMetaFile = nullptr;
  char m_szLayoutFile[260] = {};
  CRITICAL_SECTION m_csData;

  // Print run state of HasPage, kept apart from the ready status.
  bool m_bPageGranted = false;
  // Count of slots the value arrays were made for (0 before the first build).
  int32_t m_nSlotCount = 0;
  // Count of descriptor overlay objects that have value arrays after the slots.
  int32_t m_nObjArrayCount = 0;
  // Count of m_ObjList objects that have value arrays.
  int32_t m_nObjListArrayCount = 0;
  // The view a temporary product copy is made of (its caller holds that view's data lock). A
  // curve that view holds current values of, read the same way, draws that view's arrays: the
  // copy reads no values of its own for it (VisGraph2DCurves.cpp).
  const k_VisGraph2D* m_pValuesOf = nullptr;
  bool m_bValuesShared[kMaxSlots] = {};

 private:
  bool SharesValues(const k_ZoGraphBeschFlop& d, int file, int curve) const;
};

// Registers the graph view with the view factory (done once when the library loads).
PLOTRA_API void RegisterGraphView();
