// The statistics view (view type 64): its frame hosts the statistics dialog
// of the add-on library PlotraAdd, which computes and shows the statistics
// the descriptor asks for.
#pragma once

#include "AddOnDialogWin.h"
#include "VisBaseObject.h"

#include <descriptors/StatDescriptor.h>

#include <string>
#include <vector>

class PLOTRA_API k_StatisticWin : public k_AddOnDialogWin {
 public:
  static constexpr int kMaxHandles = 200;

  // count and handles are not used here: the view hands them over with UpdateData.
  k_StatisticWin(int32_t count, uint16_t* handles, TWindow* parent, uint32_t handle,
                 ViewMenuCallback menuCallback, TModule* module);

  // Hands the current statistics rights to the add-on; false without it.
  static bool SetPrivilege();

  bool SetStatisticBesch(const k_ZoStatViewBeschFlop& descriptor) {
    return SetDescriptor(descriptor);
  }
  bool GetStatisticBesch(k_ZoStatViewBeschFlop* descriptor) { return GetDescriptor(descriptor); }
  bool GetASCIITable(int& count, char**& lines);

  // The statistics table printed below the page header, page by page; page 1
  // takes a fresh copy of the add-on's table.
  bool HasPage(TDC& dc, int page);
  void PrintPage(TDC& dc, int page, TRect& rect);
  bool CopyToClipboard() { return true; }

 protected:
  // Rights set on a host thread reach the add-on here, on the worker thread.
  void BeforeDialogUse() override;

 private:
  std::vector<std::vector<std::string>> m_PrintRows;  // cells of the table's lines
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
  // The periodic refresh: hands the measurement applications to the add-on
  // again when their data changed since the last hand-over.
  bool ReconnectData() override;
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
  // The frame's UpdateData with the view's applications; remembers their shape.
  bool HandOverData();

  k_ZoStatViewBeschFlop* m_pCurrent;
  k_ZoStatViewBeschFlop* m_pSecond;
  bool m_bFirstShow = false;
  std::vector<long> m_HandedShape;  // of the data at the last hand-over
};

void RegisterStatisticView();
