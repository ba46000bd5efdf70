// The second graph view (view type 128): its frame hosts the Grafik2 dialog
// of the add-on library PlotraAdd; the host feeds that graph through value
// codes 1460 to 1471.
#pragma once

#include "TVisualObjekt.h"
#include "VisBaseObject.h"

#include <ZoSSFont.h>
#include <descriptors/GraphDescriptor.h>
#include <owl/framewin.h>

class PLOTRA_API k_Grafik2Win : public TFrameWindow, public TVisualObjekt, public K_ZoSSFont {
 public:
  static constexpr int kMaxHandles = 100;

  k_Grafik2Win(TWindow* parent, uint32_t handle, ViewMenuCallback menuCallback, TModule* module);
  ~k_Grafik2Win() override;

  bool Create() override;
  bool CanClose() override { return true; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;
  int Open() override { return Create() ? 1 : 0; }
  int SetWindowDimension(TRect rect) override;
  TWindow* GetWindowPtr() override { return this; }

  bool SetGrafik2Besch(const k_ZoGraphBeschFlop& descriptor);
  bool GetGrafik2Besch(k_ZoGraphBeschFlop* descriptor);
  bool UpdateData(int32_t count, const uint16_t* handles);
  bool RunLayout();
  bool SetGraphTyp(int type);
  bool ClearData();
  bool ShowAxis(short axis, int mode);
  bool SetAxisRange(int value, int second, int third);
  bool SetXYFloatData(const void* data, int offset, short flag);
  HMENU BuildContextMenu() const;

  void* DialogHandle() const { return m_hDialog; }
  HWND DialogWindow() const;
  k_ZoGraphBeschFlop* m_pViewDescriptor = nullptr;  // the view's current one, not owned

 private:
  void Place();
  void FirstSize();
  template <typename F>
  F Entry(const char* name) const;

  ViewMenuCallback m_pMenuCallback;
  uint32_t m_nHandle;
  bool m_bCreated = false;
  TRect m_WindowRect;
  HMODULE m_hAddOn;
  void* m_hDialog = nullptr;
  int32_t m_nCount = 0;
  uint16_t m_Data[kMaxHandles] = {};
  k_ZoGraphBeschFlop m_Descriptor;
};

class PLOTRA_API k_VisGrafik2 : public k_VisBaseObject {
 public:
  k_VisGrafik2(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback, uint16_t handle,
               const char* title);
  ~k_VisGrafik2() override;

  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  bool Init() override;
  bool Clear() override;
  bool RunDialog(int page) override;
  bool UpdateVisObj() override;
  bool CopyData(k_ZoVisDataFlop* descriptor) override;
  bool CopyVisInfo(k_ZoVisDataFlop* first, k_ZoVisDataFlop* second) override;
  bool CopyToClipboard(TClipboard&) override { return true; }
  bool ShowVisObject(bool show) override;
  // Codes 1460-1471; values too short for their code are refused. The data
  // copy stays the view's: the add-on copies what it keeps.
  bool SetValue(uint16_t code, void* data, uint32_t size) override;

  k_Grafik2Win* Frame() const { return static_cast<k_Grafik2Win*>(m_pVisObjekt); }

 private:
  k_ZoGraphBeschFlop* m_pCurrent;
  k_ZoGraphBeschFlop* m_pSecond;
};

void RegisterGrafik2View();
