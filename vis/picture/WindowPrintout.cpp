/*
 * Prints a picture from its own copy of the record, so the job does not depend on the caller's
 * record staying unchanged. The window must still exist when the page is printed, since its client
 * rectangle sets the proportions.
 */
#include "WindowPrintout.h"

#include "MakePic.h"
#include "PictureDataBlock.h"

#include <owl/window.h>

TWindowPrintout::TWindowPrintout(const char* title, TWindow* window, t_picture& record,
                                 uint16_t drawMode)
    : TPrintout(title), m_pWindow(window), m_nDrawMode(drawMode) {
  // Assignment moves file ownership to the copy. The bit is therefore saved, given back to the
  // source and cleared in the copy, or the file would be deleted along with the printout.
  const uint32_t owned = record.flags & t_picture::kOwnsFile;
  m_Record = record;
  record.flags |= owned;
  m_Record.flags &= ~t_picture::kOwnsFile;
}

void TWindowPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = maxPage = selFromPage = selToPage = 0;
}

void TWindowPrintout::PrintPage(int, TRect& rect, uint) {
  if (!DC || !m_pWindow || !m_pWindow->IsWindow()) return;
  HDC dc = DC->GetHDC();
  int oldMode = 0;
  SIZE oldViewport = {}, oldWindow = {};
  const TRect client = m_pWindow->GetClientRect();
  if (m_bFitToPage) {
    oldMode = SetMapMode(dc, MM_ISOTROPIC);
    // In isotropic mode the window extent must be set before the viewport extent. A 400 x 300
    // client on a 2400 x 3200 page is scaled by 6, the smaller ratio, to 2400 x 1800.
    SetWindowExtEx(dc, client.Width(), client.Height(), &oldWindow);
    SetViewportExtEx(dc, PageSize.cx, PageSize.cy, &oldViewport);
    IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    DPtoLP(dc, reinterpret_cast<POINT*>(&rect), 2);
  }
  std::vector<uint8_t> bytes;
  if (pictureZoDataBlock::ReadPictureBytes(m_Record, bytes))
    CMakePic().Draw(m_pWindow->GetHandle(), dc, bytes.data(), uint32_t(bytes.size()),
                    m_Record.format, kDrawStretch, false);
  if (m_bFitToPage) {
    // The extents are restored before the mapping mode, because fixed modes such as MM_TEXT ignore
    // extent calls.
    SetWindowExtEx(dc, oldWindow.cx, oldWindow.cy, nullptr);
    SetViewportExtEx(dc, oldViewport.cx, oldViewport.cy, nullptr);
    SetMapMode(dc, oldMode);
  }
}
