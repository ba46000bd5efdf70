// Printing the table: a header block, a header row and the rows with values,
// split into pages. The file is read once per print job (when the pages are
// counted) and every page is cut with the same line height it is drawn with,
// so the last rows are never left off.
#include "VisTab.h"

#include "LibrarySettings.h"

#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <language/Language.h>
#include <norax/ZoNoraxMan.h>
#include <owl/dc.h>
#include <rw/cstring.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kLeftMargin = 115;

std::string translated(const char* english) {
  const char* t = LangGetText(english, 1);
  return t ? t : english;
}

// Reads one text of the file through the given getter. Without a manager, with file 0 or when the
// getter fails the result is empty, and headerBlock() leaves out a line whose texts are all empty,
// except for the legend.
std::string info(bool (ZoNoraxMan::*get)(unsigned short, RWCString&), uint16_t file) {
  RWCString value;
  ZoNoraxMan* norax = Norax(0);
  if (!norax || !file || !(norax->*get)(file, value)) return {};
  return value.data();
}

// The lines between the band and the header row (legend, file information, an empty line).
std::vector<std::string> headerBlock(uint16_t file) {
  std::vector<std::string> lines;
  ZoNoraxMan* norax = Norax(0);
  std::string legend;
  if (!file) {
    legend = translated("Data File");
  } else {
    legend = info(&ZoNoraxMan::GetLegendText, file);
    if (!legend.empty() && norax && norax->IsModified(file)) legend += " (Mod)";
  }
  lines.push_back(legend);
  std::string company = info(&ZoNoraxMan::GetCompany, file);
  std::string operatorName = info(&ZoNoraxMan::GetOperator, file);
  std::string date = info(&ZoNoraxMan::GetDate, file);
  std::string time = info(&ZoNoraxMan::GetTime, file);
  std::string program = info(&ZoNoraxMan::GetProgramName, file);
  std::string version = info(&ZoNoraxMan::GetProgramVersion, file);
  std::string substance = info(&ZoNoraxMan::GetSubstName, file);
  std::string sample = info(&ZoNoraxMan::GetSubstNumber, file);
  if (!company.empty() || !operatorName.empty())
    lines.push_back(translated("Company") + " / " + translated("Operator") + ": " + company +
                    " / " + operatorName);
  if (!date.empty() || !time.empty() || !program.empty()) {
    std::string line = translated("Date") + " / " + translated("Time");
    if (!program.empty()) line += " / " + translated("Version");
    line += ": " + date + " / " + time;
    if (!program.empty()) line += " / " + program + " " + version;
    lines.push_back(line);
  }
  if (!substance.empty() || !sample.empty())
    lines.push_back(translated("Substance") + " / " + translated("Sample no") + ": " + substance +
                    " / " + sample);
  // The closing empty line belongs to the block, so HasPage() counts it and PrintPage() leaves its
  // space above the header row.
  lines.push_back("");
  return lines;
}

// The height of 12 point type in device pixels, plus one: at 600 dpi it is 600 * 12 / 72 = 100, so
// 101.
int lineHeight(HDC dc) { return std::abs(MulDiv(GetDeviceCaps(dc, LOGPIXELSY), 12, 72)) + 1; }

}  // namespace

void k_VisTab::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = maxPage = selFromPage = selToPage = 0;
}

bool k_VisTab::HasPage(int page) {
  if (m_nPageCount == -1) {
    HDC dc = GetPrintDC() ? GetPrintDC()->GetHDC() : nullptr;
    int L = dc ? lineHeight(dc) : 20;
    int pageHeight = GetPageSize().cy > 0 ? GetPageSize().cy : 1000;
    // Back to the start of the file, so that m_nValidRows, and with it the page count, covers the
    // file from its first row.
    resetLoadPosition();
    ReadChannels(currentFileHandle());
    // Lines above the first row: page line, band, the block, the header row.
    int h = 2 + int(headerBlock(currentFileHandle()).size());
    // The header row is the one in h + 1. With a block of 2 lines h is 4, so 5 lines are taken
    // off: a page of 6600 pixels at 101 a line leaves 6095, which is room for 60 rows.
    m_nRowsPerPage = std::max(1, (pageHeight - (h + 1) * L) / L);
    // Rounded up: 121 rows at 60 a page make 3 pages. A table without valid rows still gets one
    // page with its headers.
    m_nPageCount = std::max(1, (m_nValidRows + m_nRowsPerPage - 1) / m_nRowsPerPage);
  }
  if (m_nPageCount >= page) return true;
  // Asking for a page past the last one drops the count, so the next job reads the file and counts
  // again.
  m_nPageCount = -1;
  return false;
}

void k_VisTab::PrintPage(int page, TRect& rect, uint) {
  TPrintDC* printDC = GetPrintDC();
  if (!printDC) return;
  HDC dc = printDC->GetHDC();
  if (m_nPageCount == -1) HasPage(page);
  K_ZoSSFont faces(14);
  HFONT font = CreateFontA(-MulDiv(GetDeviceCaps(dc, LOGPIXELSY), 12, 72), 0, 0, 0, 400, 0, 0, 0, 1,
                           0, 0, 0, 0, faces.GetFaceName(false));
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  const int A = std::max<int>(1, tm.tmAveCharWidth);
  const int L = lineHeight(dc);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetBkMode(dc, TRANSPARENT);
  auto y = [&](int line) { return int(rect.top) + line * L; };

  char pageLine[512];
  snprintf(pageLine, sizeof pageLine, "%s: %d  %s  %s", translated("Page").c_str(), page,
           ProductName.c_str(), LocalDateAndTime().c_str());
  TextOutA(dc, rect.left, y(0), pageLine, int(strlen(pageLine)));
  RECT band = {rect.left, y(1), rect.right, y(2) - 1};
  HBRUSH grey = CreateSolidBrush(RGB(211, 211, 211));
  FillRect(dc, &band, grey);
  DeleteObject(grey);

  rect.left += kLeftMargin;
  std::vector<std::string> block = headerBlock(currentFileHandle());
  int tabA = A;
  int line = 2;
  for (const std::string& text : block) {
    TabbedTextOutA(dc, rect.left, y(line), text.c_str(), int(text.size()), 1, &tabA, 0);
    ++line;
  }
  // This equals h in HasPage(): page line, band and block. The header row is drawn on line h and
  // the first row on h + 1, so a line added here must be added to the count there too.
  const int h = line;

  std::vector<ColumnPlace> places = columnsInOrder();
  std::vector<std::string> header(places.size());
  std::vector<int> widths(places.size() + 1, 0);
  // The leading tab steps over the segment and point column, which has no header text.
  std::string headerLine = "\t";
  int32_t T = 0;
  for (size_t i = 0; i < places.size(); ++i) {
    header[i] = headerText(*places[i].column, false);
    SIZE extent = {};
    GetTextExtentPoint32A(dc, header[i].c_str(), int(header[i].size()), &extent);
    widths[i + 1] = extent.cx;
    headerLine += header[i] + "\t";
    T = std::max(T, m_ColumnBuffers[places[i].index].GetCount());
  }

  // The rows of this page: valid rows (page - 1) * P up to page * P - 1.
  const int32_t P = m_nRowsPerPage;
  std::vector<std::string> rows;
  int32_t valid = 0;
  // Counts valid rows from the top, since hidden rows take no place on paper. With P = 60, page 2
  // skips the valid rows 0 to 59, keeps 60 to 119 and stops once 120 have been seen.
  for (int32_t r = 0; r < T && r < m_ValidFlags.GetCount() && valid < page * P; ++r) {
    if (m_ValidFlags.Data()[r] != 1) continue;
    if (valid++ < (page - 1) * P) continue;
    char number[40];
    snprintf(number, sizeof number, "%d - %d\t", m_SegmentNumbers.Data()[r],
             m_PointNumbers.Data()[r]);
    SIZE extent = {};
    GetTextExtentPoint32A(dc, number, int(strlen(number)), &extent);
    widths[0] = std::max<int>(widths[0], extent.cx);
    std::string text = number;
    for (size_t i = 0; i < places.size(); ++i) {
      std::string value = valueText(places[i], r) + "\t";
      GetTextExtentPoint32A(dc, value.c_str(), int(value.size()), &extent);
      widths[i + 1] = std::max<int>(widths[i + 1], extent.cx);
      text += value;
    }
    rows.push_back(std::move(text));
  }
  // Stop i is where column i begins; widths[0] belongs to the number column, hence the extra
  // entry. The stops count from tab origin 0, not from the start of the text, so they include the
  // margin: widths of 70 and 50 with A = 10 give 115 + 70 + 20 = 205 and 205 + 50 + 20 = 275. Only
  // this page's rows are measured, so columns may sit differently on the next page.
  std::vector<int> stops(widths.size());
  int x = kLeftMargin;
  for (size_t i = 0; i < widths.size(); ++i) {
    x += widths[i] + 2 * A;
    stops[i] = x;
  }
  int count = int(stops.size());
  TabbedTextOutA(dc, rect.left, y(h), headerLine.c_str(), int(headerLine.size()), count,
                 stops.data(), 0);
  for (size_t i = 0; i < rows.size(); ++i)
    TabbedTextOutA(dc, rect.left, y(h + 1 + int(i)), rows[i].c_str(), int(rows[i].size()), count,
                   stops.data(), 0);
  // The rectangle is the caller's own, so the shift by the margin is taken back.
  rect.left -= kLeftMargin;
  // The font has to leave the device context before it can be deleted.
  SelectObject(dc, oldFont);
  DeleteObject(font);
}
