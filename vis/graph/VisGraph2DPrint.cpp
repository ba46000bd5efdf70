// Printout of the graph view: one page with a header line (product, date, time), the graph in
// the upper half, drawn by a hidden temporary copy of the view straight onto the printer, and
// below it the identification lines of every measurement file and the overlay objects' texts.
#include "VisGraph2D.h"

#include "GraphPrintout.h"
#include "GraphProductSupport.h"
#include "GraphWin2D.h"
#include "LibrarySettings.h"
#include "ZoSSFont.h"

#include <charting/wct32d.h>
#include <descriptors/GraphDescriptor.h>
#include <descriptors/VisObjectList.h>
#include "VisObject.h"
#include <owl/dc.h>
#include <owl/metafile.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kRightMargin = 5;
constexpr int kTextIndent = 115;

// The print font, selected for one scope.
class PrintFont {
 public:
  PrintFont(HDC dc, const char* face) : m_dc(dc) {
    LOGFONTA lf = {};
    lf.lfHeight = -MulDiv(GetDeviceCaps(dc, LOGPIXELSY), 12, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, face ? face : "", LF_FACESIZE);
    m_font = CreateFontIndirectA(&lf);
    m_old = m_font ? SelectObject(dc, m_font) : nullptr;
    m_lineHeight = std::abs(lf.lfHeight) + 1;
  }
  ~PrintFont() {
    if (m_old) SelectObject(m_dc, m_old);
    if (m_font) DeleteObject(m_font);
  }
  PrintFont(const PrintFont&) = delete;
  PrintFont& operator=(const PrintFont&) = delete;
  int LineHeight() const { return m_lineHeight; }

 private:
  HDC m_dc;
  HFONT m_font = nullptr;
  HGDIOBJ m_old = nullptr;
  int m_lineHeight = 0;
};

// Draws a line at (x, y), clipped at the right edge of the print rectangle.
void drawLine(HDC dc, int x, int y, int right, const std::string& text) {
  RECT clip{x, y, right, y + 0x4000};
  ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, text.c_str(), UINT(text.size()), nullptr);
}

// Draws the graph into the upper half of the rectangle's remaining space straight onto the
// printer through the charting engine: a screen-sized standard metafile stretched onto the page
// would bring screen-measured texts and 16-bit coordinates with it.
void drawGraph(HDC dc, k_GraphWin2D& frame, const TRect& r) {
  WGPageDesc* page = frame.Page ? frame.Page->GetPageHandle() : nullptr;
  if (!page) return;
  // The graph keeps the same margin on the right as on the left, also on a printer whose page
  // reaches the paper's edges.
  const int pageWidth = GetDeviceCaps(dc, HORZRES);
  RECT area{r.left, r.top, std::min<int>(r.right, pageWidth - r.left),
            r.top + (r.bottom - r.top) / 2};
  WGDrawPage(page, dc, &area);
}

}  // namespace

void k_VisGraph2D::PrintPage(int, TRect& r, uint) {
  TPrintDC* printDC = GetPrintDC();
  k_ZoGraphBeschFlop* d = GraphData();
  if (!printDC || !d) return;
  HDC dc = printDC->GetHDC();
  K_ZoSSFont dialogFont(14);
  r.right -= kRightMargin;

  GraphDataLock lock(*this);
  GraphFontSizes sizes(d);  // the live descriptor gets its fonts back on every path
  TemporaryGraph temp(*this, "Grafik ");
  BuildForExport(*this, temp, sizes);

  PrintFont font(dc, dialogFont.GetFaceName(true));
  const int h = font.LineHeight();
  if (temp.HasWindow()) {
    drawLine(dc, r.left, r.top, r.right,
             PrintoutHeaderLine(ProductName, PrintoutDate(), PrintoutTime()));
    r.top += 2 * h;
  }

  r.left += kTextIndent;
  const int textTop = r.top + (r.bottom - r.top) / 2;
  int k = 1;
  for (int f = 0; f < m_nMeasApps; ++f) {
    uint16_t app = m_pMeasApps[f];
    if (!app) continue;
    for (const std::string& line : PrintoutFileLines(f + 1, ReadPrintoutFileTexts(app)))
      drawLine(dc, r.left, textTop + k++ * h, r.right, line);
  }
  if (auto* shown = GraphDataRef()) {
    for (size_t i = 0; i < shown->m_VisObjects.entries(); ++i)
      if (k_VisObject* object = shown->m_VisObjects(i)) {
        const char* info = object->GetInfo();
        std::string line = info ? info : "";
        if (line.size() > kPrintoutLongLine) line.resize(kPrintoutLongLine);
        drawLine(dc, r.left, textTop + k++ * h, r.right, line);
      }
  }

  // The view's picture object gets the page as a standard metafile, as the other products do.
  k_GraphWin2D* frame = temp.Frame();
  WGMetaFileRecord* record = frame ? frame->GetMetaFileRecord() : nullptr;
  HMETAFILE metafile = record ? static_cast<HMETAFILE>(record->metafile) : nullptr;
  FreeMetaFileRecord(record);
  delete m_pMetaFile;
  m_pMetaFile = metafile ? new TMetaFilePict(metafile, AutoDelete) : nullptr;  // owns it
  if (frame) drawGraph(dc, *frame, r);
  r.left -= kTextIndent;
}
