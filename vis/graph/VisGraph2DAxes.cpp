// Axes, grids, axis titles, title, version line and free texts of the graph
// view. One X axis and up to four Y axes: Y 1 and 3 stand on the left, 2 and
// 4 on the right. The view passes the frame's position codes unchanged.
#include "VisGraph2D.h"

#include "GraphWin2D.h"
#include "LibrarySettings.h"
#include "PointValues.h"

#include <ZoSSFont.h>
#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Used only to build the font object that supplies the face name. The size drawn is passed
// separately.
constexpr int32_t kFaceFontSize = 14;
constexpr int32_t kSeveralLines = 8;
constexpr int32_t kTickStep = 10, kMinorTicks = 1;

struct AxisRange {
  double min = 0, max = 0;
  int32_t scaleMode = 0;
};

// The range the axis starts from before autoscaling or its stored range applies.
void initialRange(int32_t scaleType, int factor, double& min, double& max) {
  // The factor is the Y axis number, so each Y axis starts with its own range: axis 3 begins at 0
  // to 300 for scale type 0 and at 0.1 to 3 for the other types.
  if (scaleType == 0) {
    min = 0.0;
    max = 100.0 * factor;
  } else {
    min = 0.1;
    max = 1.0 * factor;
  }
}

// Position code of a Y axis for scaling and labels.
int32_t yPosition(int y) { return (y == 2 || y == 3) ? 2 : 1; }

// Removes the trailing comma that the curve build leaves; an empty title
// becomes "none".
void finishAxisTitle(char* text, size_t size) {
  // "U V," becomes "U V". A lone blank, which CreateCurves leaves for an axis joined to its
  // neighbour, becomes empty and so does not turn into "none". Call it once per build, as a second
  // call would cut another character.
  if (!text[0])
    std::snprintf(text, size, "%s", LangGetText("none", 1));
  else
    text[std::strlen(text) - 1] = 0;
}

}  // namespace

// Makes only axes that a curve uses. The first usable curve creates the X axis together with its Y
// axis, and later curves add Y axes not yet seen. For curves on Y 2, 2 and 1 this gives a pair
// with Y 2, nothing new, then Y 1. Returns false when no curve was usable.
bool k_VisGraph2D::CreateAxes(k_ZoGraphBeschFlop* d) {
  if (!d || !m_pGraphWin) return false;
  K_ZoSSFont font(kFaceFontSize);
  const char* face = font.GetFaceName(true);
  const int32_t fontSize = d->m_nTextFontSize;
  // Holds the numbers of the Y axes already made, so that each is created and scaled once, by the
  // first curve that uses it.
  k_BitSet32 done;
  bool first = true;

  for (size_t c = 0; c < d->m_Curves.entries(); ++c) {
    const k_Curve& curve = d->m_Curves[c];
    const int y = curve.m_nYAxis;
    if (curve.m_XChannel.m_nQuantity == 0 || curve.m_YChannel.m_nQuantity == 0 ||
        curve.m_nXAxis != 1 || y < 1 || y > 4)
      continue;
    const int32_t position = yPosition(y);
    // Gives 0 for Y 1 and 3, which stand on the left, and 1 for Y 2 and 4 on the right.
    const int32_t side = (y - 1) % 2;
    const t_AxisDef& xa = d->m_XAxis[0];
    const t_AxisDef& ya = d->m_YAxis[y - 1];

    // The Y range stays at its zeros when the axis is already done, because it is not used then.
    AxisRange xr, yr;
    if (m_bUseZoomRange) {
      // Zoom ranges are stored for Y axes 1..4 at indexes 0..3.
      float lo = 0, hi = 0;
      d->GetZoomAxesRange(1, 0, &lo, &hi);
      // A zoom range goes with scale mode 0 in place of the mode stored for the axis.
      xr = {lo, hi, 0};
      if (!done.IsSet(y)) {
        d->GetZoomAxesRange(2, y - 1, &lo, &hi);
        yr = {lo, hi, 0};
      }
    } else {
      // The stored limits pass through float, so they have the same precision as the zoom ranges,
      // which are delivered as float.
      xr = {double(float(xa.m_Min)), double(float(xa.m_Max)), xa.m_nScaleMode};
      if (!done.IsSet(y)) yr = {double(float(ya.m_Min)), double(float(ya.m_Max)), ya.m_nScaleMode};
    }

    double xMin, xMax, yMin, yMax;
    initialRange(xa.m_nScaleType, 1, xMin, xMax);
    initialRange(ya.m_nScaleType, y, yMin, yMax);
    // All curves accepted here share X axis 1, so its scaling and labels are set once, with the
    // pair. An axis is created before its scaling and labels are set.
    if (first) {
      m_pGraphWin->CreateAxisPair(1, 0, xMin, xMax, 0, 0, y, yMin, yMax, side);
      m_pGraphWin->SetAxisScaling(0, 0, kTickStep, kMinorTicks, xa.m_Color, 0, 0, xa.m_nScaleType,
                                  int16_t(xr.scaleMode), xr.min, xr.max, xa.m_bShow);
      m_pGraphWin->SetAxisLabels(0, 3, xa.m_Color, 0, fontSize, face, int16_t(xa.m_nNotation), -1,
                                 0, nullptr);
      first = false;
    } else if (!done.IsSet(y)) {
      m_pGraphWin->AddYAxis(0, y, yMin, yMax, side);
    }
    if (!done.IsSet(y)) {
      m_pGraphWin->SetAxisScaling(y, position, kTickStep, kMinorTicks, ya.m_Color, 0, 0,
                                  ya.m_nScaleType, int16_t(yr.scaleMode), yr.min, yr.max,
                                  ya.m_bShow);
      m_pGraphWin->SetAxisLabels(y, position, ya.m_Color, 0, fontSize, face,
                                 int16_t(ya.m_nNotation), -1, 0, nullptr);
      done.Set(y);
    }
  }
  return !first;
}

bool k_VisGraph2D::CreateGrids(k_ZoGraphBeschFlop* d) {
  if (!d || !m_pGraphWin) return false;
  if (d->m_nGridX == 1)
    m_pGraphWin->SetGrid(0, d->m_bMinorGridX ? 2 : 0, d->m_GridXColor, d->m_nGridStyle, 1);
  // One Y axis at most carries the grid, and its number is stored directly; 0 means none.
  if (d->m_nGridYAxis >= 1 && d->m_nGridYAxis <= 4)
    m_pGraphWin->SetGrid(d->m_nGridYAxis, d->m_bMinorGridY ? 2 : 0, d->m_GridYColor,
                         d->m_nGridStyle, 1);
  return true;
}

bool k_VisGraph2D::SetTitleFontSize(k_ZoGraphBeschFlop* d) {
  if (!d) return false;
  // Only modes 8 and 10 set a size. With any other mode the size of the last build stays, or the
  // initial 12.
  if (d->m_nTextScaleMode == 8)
    m_nTitleFontSize = 12;
  else if (d->m_nTextScaleMode == 10)
    m_nTitleFontSize = 8;
  return true;
}

bool k_VisGraph2D::CreateVersionLine(k_ZoGraphBeschFlop* d) {
  if (!d || !m_pGraphWin) return false;
  K_ZoSSFont font(kFaceFontSize);
  const std::string version = VersionText.substr(0, 199);
  // A switched-off line is still added as a blank. Without it the title would become text 0, and
  // StoreTextObjects would skip it.
  const std::string text = d->m_bShowVersionLine ? version : " ";
  int32_t size = m_nTitleFontSize;
  int32_t flags = 0;
  // A version text with line breaks gets the flag for several lines and a size two larger, for
  // example 14 instead of 12.
  if (version.find_first_of("\r\n") != std::string::npos) {
    flags = kSeveralLines;
    size += 2;
  }
  return m_pGraphWin->AddText(text.c_str(), 0.01, m_bLowVersionLine ? 0.93 : 0.97, 0, 0, 0, 0, 0,
                              size, font.GetFaceName(true), 0, flags);
}

bool k_VisGraph2D::CreateTitle(k_ZoGraphBeschFlop* d) {
  if (!d || !m_pGraphWin) return false;
  const char* title = d->m_GraphTitle.data();
  // An empty title becomes two blanks, so the title text still gets made. The buffer held the last
  // curve's name until now, because CreateCurves uses it as scratch space.
  std::snprintf(m_szTitle, sizeof m_szTitle, "%s", title && title[0] ? title : "  ");
  // The first text definition supplies only font, colour, style and size; its text is not read,
  // because the title comes from m_GraphTitle.
  if (d->m_Texts.entries() > 0) {
    const k_TextDef& style = d->m_Texts[0];
    m_pGraphWin->ShowTitle(m_szTitle, style.m_FontName.data(), COLORREF(style.m_TextColor),
                           style.m_nFontStyle, style.m_nFontSize);
  } else {
    K_ZoSSFont font(kFaceFontSize);
    m_pGraphWin->ShowTitle(m_szTitle, font.GetFaceName(true), 0, 0, 14);
  }
  return true;
}

bool k_VisGraph2D::CreateTexts(k_ZoGraphBeschFlop* d) {
  if (!d || !m_pGraphWin) return false;
  // Starts at 1 because entry 0 is the style of the title.
  for (size_t i = 1; i < d->m_Texts.entries(); ++i) {
    const k_TextDef& t = d->m_Texts[i];
    m_pGraphWin->AddText(t.m_Text.data(), t.m_X, t.m_Y, 0, t.m_nTextValue1, t.m_nTextValue2,
                         t.m_nTextOption, t.m_nFontStyle, t.m_nFontSize, t.m_FontName.data(),
                         COLORREF(t.m_TextColor), 0);
  }
  return true;
}

// Has to run after CreateCurves, which fills the title buffers, and once per build, because
// finishAxisTitle changes them in place.
bool k_VisGraph2D::CreateAxisTexts(k_ZoGraphBeschFlop* d) {
  if (!d || !m_pGraphWin) return false;
  for (int k = 0; k < d->m_nNumXAxes && k < 2; ++k) {
    finishAxisTitle(m_szXAxisText[k], sizeof m_szXAxisText[k]);
    m_pGraphWin->SetAxisTitle(k, k == 0 ? 0 : 4, m_szXAxisText[k], "");
  }
  static const int32_t kYTitlePosition[4] = {12, 13, 11, 10};
  // All four Y titles are set whatever the number of axes in the descriptor.
  for (int y = 1; y <= 4; ++y) {
    finishAxisTitle(m_szYAxisText[y - 1], sizeof m_szYAxisText[y - 1]);
    m_pGraphWin->SetAxisTitle(y, kYTitlePosition[y - 1], m_szYAxisText[y - 1], "");
  }
  return true;
}
