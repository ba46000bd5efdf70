// The header line every printed page of the information and statistics
// views begins with.
#include "VisInfo.h"

#include <language/Language.h>

#include <cstdio>

// Returns the line height, which the caller can reuse to set its own lines below the header. On
// page 1 it also moves rect.left, so text the caller then places by rect is indented as well.
int PrintViewPageHeader(HDC dc, int page, TRect& rect) {
  K_ZoSSFont face(14);
  if (page == 1) rect.left += 115;
  // 12 points in device units: at 600 dpi, 600 * 12 / 72 = 100.
  int height = MulDiv(GetDeviceCaps(dc, LOGPIXELSY), 12, 72);
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face.GetFaceName(false), LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  char date[80] = {}, time[80] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, time, sizeof time);
  const char* pageWord = LangGetText("Page", 1);
  char line[400];
  std::snprintf(line, sizeof line, "%s: %d  Zolan Tarvel  %s / %s", pageWord ? pageWord : "Page",
                page, date, time);
  TextOutA(dc, rect.left, height, line, lstrlenA(line));
  // A font must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  return height;
}
