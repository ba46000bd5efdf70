// The second graph view (view type 128): its frame hosts the Grafik2 dialog
// of the add-on library PlotraAdd; the host feeds that graph through value
// codes 1460 to 1471.
#pragma once

#include "AddOnDialogWin.h"
#include "VisBaseObject.h"

#include <descriptors/GraphDescriptor.h>

class PLOTRA_API k_Grafik2Win : public k_AddOnDialogWin {
 public:
  static constexpr int kMaxHandles = 100;

  k_Grafik2Win(TWindow* parent, uint32_t handle, ViewMenuCallback menuCallback, TModule* module);

  bool SetGrafik2Besch(const k_ZoGraphBeschFlop& descriptor) { return SetDescriptor(descriptor); }
  bool GetGrafik2Besch(k_ZoGraphBeschFlop* descriptor) { return GetDescriptor(descriptor); }
  bool RunLayout() { return k_AddOnDialogWin::RunLayout(0); }
  // Each true when the add-on entry was called.
  bool SetGraphTyp(int type);
  bool ClearData();
  bool ShowAxis(short axis, int mode);
  bool SetAxisRange(int value, int second, int third);
  bool SetXYFloatData(const void* data, int offset, short flag);
};

class PLOTRA_API k_VisGrafik2 : public k_VisBaseObject {
 public:
  k_VisGrafik2(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback, uint16_t handle,
               const char* title);
  ~k_VisGrafik2() override;

  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  // The graph is the add-on's and has no page of its own: a print job of
  // this view has no page; PrintPage writes the page header only.
  bool HasPage(int) override { return false; }
  void PrintPage(int page, TRect& rect, uint flags) override;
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
