// TWindowPrintout: prints one picture on one page, stretched to the client
// rectangle of a window and that rectangle scaled to the page (isotropic).
#pragma once

#include "PictureRecord.h"

#include <owl/printer.h>

class TWindow;

class TWindowPrintout : public TPrintout {
 public:
  TWindowPrintout(const char* title, TWindow* window, t_picture& record, uint16_t drawMode);
  ~TWindowPrintout() override = default;

  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  bool HasPage(int page) override { return page == 1; }
  void PrintPage(int page, TRect& rect, uint flags) override;

 private:
  TWindow* m_pWindow;
  bool m_bFitToPage = true;
  t_picture m_Record;
  uint16_t m_nDrawMode;
};
