// The information view (view type 8): read-only free text that the host
// appends (code 1100) and clears (code 1101); printable page by page and
// copied to the clipboard as a metafile picture.
#pragma once

#include "TVisualObjekt.h"
#include "VisBaseObject.h"

#include <ZoSSFont.h>
#include <owl/framewin.h>

#include <string>
#include <vector>

class TEdit;

class PLOTRA_API k_InfoWin : public TDecoratedFrame, public TVisualObjekt, public K_ZoSSFont {
 public:
  // The most text the window keeps; beyond it the oldest text goes.
  static constexpr size_t kMaxText = 1000000;
  // Longest piece of a line drawn at once; longer lines wrap.
  static constexpr size_t kLineMax = 254;

  k_InfoWin(TWindow* parent, TModule* module);
  ~k_InfoWin() override;

  bool Create() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int Open() override { return Create() ? 1 : 0; }
  int SetWindowDimension(TRect perMille) override;

  // Appends text at the end (frees it); false, freeing nothing, when size is 0.
  bool AddText(char* text, unsigned long size);
  bool ClearText();
  std::string Text() const;

  bool HasPage(TDC& dc, int page);
  void PrintPage(TDC& dc, int page, TRect& rect);
  bool CopyToClipboard();

  // The text as drawn: its lines, each cut into pieces of at most kLineMax.
  std::vector<std::string> DrawnLines() const;

 private:
  void Place();

  TEdit* m_pEdit = nullptr;
  TRect m_Dimension;
  size_t m_nPrintPos = 0;
  std::vector<std::string> m_PrintLines;
};

class PLOTRA_API k_VisInfo : public k_VisBaseObject {
 public:
  k_VisInfo(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback, uint16_t handle,
            const char* title);
  ~k_VisInfo() override;

  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  bool HasPage(int page) override;
  void PrintPage(int page, TRect& rect, uint flags) override;
  bool Init() override;
  bool Clear() override;
  bool UpdateVisObj() override;
  bool CopyVisInfo(k_ZoVisDataFlop*, k_ZoVisDataFlop*) override { return false; }
  bool CopyToClipboard(TClipboard& clipboard) override;
  bool ShowVisObject(bool show) override;
  bool AddToContextMenu(unsigned, const char*, unsigned) override { return Frame() != nullptr; }
  bool RemoveFromContextMenu(unsigned) override { return Frame() != nullptr; }
  bool EnableContextMenuItem(unsigned) override { return Frame() != nullptr; }
  bool DisableContextMenuItem(unsigned) override { return Frame() != nullptr; }
  bool SetValue(uint16_t code, void* data, uint32_t size) override;

  k_InfoWin* Frame() const { return static_cast<k_InfoWin*>(m_pVisObjekt); }

 private:
  bool m_bWindowClosed = false;
};

void RegisterInfoView();

// "<Page>: <n>  Zolan Tarvel  <date> / <time>" at (rect.left, one line
// height) in a 12-point font of the 14-point dialog face; page 1 first moves
// rect's left edge 115 device units to the right. Returns the line height.
int PrintViewPageHeader(HDC dc, int page, TRect& rect);
