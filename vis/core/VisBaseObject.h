// k_VisBaseObject: the base of every view object. It holds what all views
// share (measurement applications, layout descriptors, refresh period, layout
// dialog slot, callbacks, the link to the frame window) and its virtual
// operations are the contract through which the worker and the manager drive
// any view. Being a print-out, every view can be handed to a printer.
#pragma once

#include "CommandRecords.h"
#include "Mem.h"
#include "PlotraExport.h"
#include "TVisualObjekt.h"

#include <owl/defs.h>
#include <owl/printer.h>

#include <cstdint>

class TModule;
class TWindow;
class TPrintDC;
class TClipboard;
class TMetaFilePict;
class TPrinter;
class k_ZoVisDataFlop;

class PLOTRA_API k_VisBaseObject : public TPrintout {
 public:
  // measApps: count word followed by that many handles, taken over by the view.
  k_VisBaseObject(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                  uint16_t handle, const char* caption);
  ~k_VisBaseObject() override;

  // Print-out operations; a view prints nothing unless its class says so.
  void PrintPage(int page, TRect& rect, uint flags) override;

  // View operations.
  virtual bool Init();
  virtual uint8_t GetStatus();
  virtual bool SetNewData(k_ZoVisDataFlop* descriptor);
  virtual bool Execute(bool show, bool flag);
  virtual bool Clear();
  virtual bool ClearDlg();
  virtual bool RunDialog(int page);
  virtual bool ReconnectData();
  virtual void InitVis();
  virtual bool UpdateVisObj();
  virtual bool CopyData(k_ZoVisDataFlop* descriptor);
  virtual bool CopyVisInfo(k_ZoVisDataFlop* target, k_ZoVisDataFlop* source);
  virtual TWindow* GetWindowPtr();
  virtual bool SetWindowDimension(TRect rect);
  virtual void WriteToFile(const char* fileName, bool flag);
  // The table and every line are allocated with new[]; VisClearASCIITable
  // releases them.
  virtual bool GetASCIITable(int32_t* rows, char*** table);
  virtual TMetaFilePict* GetMetaFilePtr();
  virtual TMetaFilePict* GetCurrentMetaFilePtr();
  virtual TMetaFilePict* GetCurrentMetaFileObject(int index);
  virtual HENHMETAFILE GetEnhMetaFileA();
  virtual HENHMETAFILE GetCurrentEnhMetaFile();
  virtual bool CopyToClipboard(TClipboard& clipboard);
  virtual bool ShowVisObject(bool show);
  virtual bool AddToContextMenu(unsigned flags, const char* text, unsigned id);
  virtual bool RemoveFromContextMenu(unsigned id);
  virtual bool EnableContextMenuItem(unsigned id);
  virtual bool DisableContextMenuItem(unsigned id);
  virtual bool DestroyStatusBar();
  virtual bool CreateStatusBar();
  virtual bool SetValue(uint16_t code, void* data, uint32_t size);
  virtual bool GetValue(uint16_t code, void* data, uint32_t size);
  virtual bool UpdateData();
  // WriteToFile with its outcome, for VisWriteToFile: true unless the view
  // knows the file was not written. Views that write files override it.
  virtual bool WriteToFileResult(const char* fileName, bool flag);

  void UpdateInfoMembers();
  // Appends the handles of `list` (count word + handles, taken over) to the view's.
  void AddMeasApps(uint16_t* list);
  // Closes the view's handles and takes `list` over in their place.
  void ReplaceMeasApps(uint16_t* list);
  bool IsAuto() const { return m_bAuto; }
  void SetAutoMode(bool on) { m_bAuto = on; }
  bool ShowObjekt();
  // Returns the previous period. A period >= 0 applies at once; a negative
  // one waits for the next ReconnectData.
  int32_t SetResolution(int32_t period);
  int32_t GetResolution() const { return m_nResolution; }
  // Reads one channel's values into `values`; false (array unchanged) when
  // the channel cannot be opened or yields no data block.
  bool OpenZoChannel(uint16_t measApp, uint16_t quantity, uint8_t selector1, uint8_t selector2,
                     int32_t number1, uint16_t index, Mem<double>& values);
  bool Open(TVisualObjekt* window) { return false; }
  k_ZoVisDataFlop* GetGrafStruct();
  // 1 when the layout dialog ended with OK and its descriptor was taken over, else 0.
  int CheckDlgStatus();
  bool SetCallback(VisCallbackFkn function, void* user);

  // Prints this view through `printer` (null: a new printer asks the user
  // first) with `parent` as the parent window. Throws on a printing failure.
  void PrintOn(TPrinter* printer, HWND parent);

  uint16_t* MeasApps() const { return m_pMeasApps; }
  int32_t MeasAppCount() const { return m_nMeasApps; }

  bool m_bFirstInit = true;
  bool m_bWillBeClosed = false;
  uint32_t m_nLastUpdate = 0;
  k_ZoVisDataFlop* m_pVisData = nullptr;
  bool m_bDlgEnabled = true;
  bool m_bChannelFound = false;
  TModule* m_pModule;
  TModule* m_pModule2 = nullptr;
  ViewMenuCallback m_pMenuCallback;
  TWindow* m_pParent;
  uint16_t m_nVisHandle;
  uint8_t m_nStatus = 0;
  TVisualObjekt* m_pVisObjekt = nullptr;
  uint16_t* m_pMeasApps = nullptr;  // just after the list's count word
  int32_t m_nMeasApps = 0;
  int32_t m_nResolution = 1000;
  int32_t m_nNewResolution = 0;
  bool m_bAuto = true;
  k_ZoVisDataFlop* m_pVisDataRef = nullptr;
  bool m_bModified = false;
  char* m_pszTitle = nullptr;
  VisCallbackFkn m_pCallback = nullptr;
  void* m_pCallbackUser = nullptr;
  uint16_t m_nDlgHandle = 0;
  uint32_t m_nReserved = 0;

 private:
  uint16_t* m_pList = nullptr;  // the whole list: count word + handles
};
