// The statistics view (view type 64): its frame hosts the statistics dialog
// of the add-on library PlotraAdd, which computes and shows the statistics
// the descriptor asks for.
#pragma once

#include "TVisualObjekt.h"
#include "VisBaseObject.h"

#include <ZoSSFont.h>
#include <descriptors/StatDescriptor.h>
#include <owl/framewin.h>

#include <string>
#include <vector>

class PLOTRA_API k_StatisticWin : public TFrameWindow, public TVisualObjekt, public K_ZoSSFont {
 public:
  static constexpr int kMaxHandles = 200;

  k_StatisticWin(int32_t count, uint16_t* handles, TWindow* parent, uint32_t handle,
                 ViewMenuCallback menuCallback, TModule* module);
  ~k_StatisticWin() override;

  bool Create() override;
  bool CanClose() override { return true; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;
  int Open() override { return Create() ? 1 : 0; }
  int SetWindowDimension(TRect rect) override;
  TWindow* GetWindowPtr() override { return this; }

  // Hands the current statistics rights to the add-on; false without it.
  static bool SetPrivilege();

  bool SetStatisticBesch(const k_ZoStatViewBeschFlop& descriptor);
  bool GetStatisticBesch(k_ZoStatViewBeschFlop* descriptor);
  bool UpdateData(int32_t count, const uint16_t* handles);
  bool RunLayout(int page);
  bool GetASCIITable(int& count, char**& lines);
  // The context menu with the entries the rights allow enabled (caller destroys it).
  HMENU BuildContextMenu() const;

  // The statistics table printed below the page header, page by page.
  bool HasPage(TDC& dc, int page);
  void PrintPage(TDC& dc, int page, TRect& rect);
  bool CopyToClipboard() { return true; }

  void* DialogHandle() const { return m_hDialog; }
  k_ZoStatViewBeschFlop* m_pViewDescriptor = nullptr;  // the view's current one, not owned

 private:
  void Place();
  void FirstSize();
  template <typename F>
  F Entry(const char* name) const;

  ViewMenuCallback m_pMenuCallback;
  TModule* m_pModule;
  uint32_t m_nHandle;
  bool m_bCreated = false;
  TRect m_WindowRect;
  HMODULE m_hAddOn;
  void* m_hDialog = nullptr;
  int32_t m_nCount = 0;
  uint16_t m_Data[kMaxHandles] = {};
  k_ZoStatViewBeschFlop m_Descriptor;
  std::vector<std::string> m_PrintLines;
  size_t m_nPrintPos = 0;
};

class PLOTRA_API k_VisStatistic : public k_VisBaseObject {
 public:
  k_VisStatistic(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                 uint16_t handle, const char* title);
  ~k_VisStatistic() override;

  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  bool HasPage(int page) override;
  void PrintPage(int page, TRect& rect, uint flags) override;
  bool Init() override;
  bool Clear() override;
  bool RunDialog(int page) override;
  bool UpdateVisObj() override;
  bool CopyData(k_ZoVisDataFlop* descriptor) override;
  bool CopyVisInfo(k_ZoVisDataFlop* first, k_ZoVisDataFlop* second) override;
  bool GetASCIITable(int32_t* rows, char*** table) override;
  bool CopyToClipboard(TClipboard& clipboard) override;
  bool ShowVisObject(bool show) override;
  bool AddToContextMenu(unsigned, const char*, unsigned) override { return Frame() != nullptr; }
  bool RemoveFromContextMenu(unsigned) override { return Frame() != nullptr; }
  bool EnableContextMenuItem(unsigned) override { return Frame() != nullptr; }
  bool DisableContextMenuItem(unsigned) override { return Frame() != nullptr; }
  // Answers no code; the value copy is freed.
  bool SetValue(uint16_t, void* data, uint32_t) override {
    delete[] static_cast<uint8_t*>(data);
    return false;
  }

  k_StatisticWin* Frame() const { return static_cast<k_StatisticWin*>(m_pVisObjekt); }
  k_ZoStatViewBeschFlop* Current() const { return m_pCurrent; }

 private:
  k_ZoStatViewBeschFlop* m_pCurrent;
  k_ZoStatViewBeschFlop* m_pSecond;
  bool m_bFirstShow = false;
};

void RegisterStatisticView();
