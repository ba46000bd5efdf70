// The multi and information views driven as a host drives them: made with
// VisCreate, fed through VisSetValue, placed with VisSetWndDim, closed with
// VisClose; what they show is read back from their windows, their printout
// and their clipboard picture.
#include "TPlotra.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "TemporaryViews.h"
#include "VisInfo.h"
#include "VisGrafik2.h"
#include "VisMulti.h"
#include "VisStatistic.h"

#include <descriptors/GraphDescriptor.h>
#include <descriptors/TableDescriptor.h>
#include <norax/ZoMarker.h>
#include <norax/ZoNoraxMan.h>
#include "LibrarySettings.h"
#include "ObjectMenu.h"

#include <owl/clipboard.h>
#include <owl/dc.h>
#include <owl/metafile.h>
#include <owl/printer.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/PdfPrinter.h>
#include <testing/Raster.h>
#include <testing/UiDriver.h>
#include <testing/UserInput.h>

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kMulti = 4, kInfo = 8, kStatistic = 64;

template <typename F>
void withInfo(uint16_t h, F f) {
  ViewAccess access(h);
  auto* view = dynamic_cast<k_VisInfo*>(access.View());
  ASSERT_NE(view, nullptr);
  f(*view);
}

HWND infoWindow(uint16_t h) {
  HWND window = nullptr;
  withInfo(h, [&](k_VisInfo& v) { window = v.Frame() ? v.Frame()->HWindow : nullptr; });
  return window;
}

std::string infoText(uint16_t h) {
  std::string text;
  withInfo(h, [&](k_VisInfo& v) { text = v.Frame()->Text(); });
  return text;
}

void addText(uint16_t h, const std::string& text) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back(0);
  VisSetValue(h, 1100, copy.data(), uint32_t(text.size()), true);
}

uint16_t openInfo(uint16_t related = 0) {
  uint16_t h = VisCreate(kInfo, nullptr, 0, related, "info", false);
  EXPECT_NE(h, 0);
  EXPECT_TRUE(VisRun(h, related != 0, false));
  EXPECT_TRUE(testing_ui::waitUntil([&] { return infoWindow(h) != nullptr; }));
  return h;
}

// Every text drawn into an enhanced metafile, in order.
std::vector<std::string> emfTexts(HENHMETAFILE emf) {
  std::vector<std::string> texts;
  EnumEnhMetaFile(
      nullptr, emf,
      [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM user) -> int {
        auto* out = reinterpret_cast<std::vector<std::string>*>(user);
        if (record->iType == EMR_EXTTEXTOUTW || record->iType == EMR_EXTTEXTOUTA) {
          auto* r = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
          const char* base = reinterpret_cast<const char*>(record) + r->emrtext.offString;
          std::string s;
          for (DWORD i = 0; i < r->emrtext.nChars; ++i)
            s += record->iType == EMR_EXTTEXTOUTW ? char(reinterpret_cast<const WCHAR*>(base)[i])
                                                  : base[i];
          out->push_back(s);
        }
        return 1;
      },
      &texts, nullptr);
  return texts;
}

// Every text of a Windows metafile (TEXTOUT and EXTTEXTOUT records), in order.
std::vector<std::string> metafileTexts(HMETAFILE mf) {
  std::vector<uint8_t> bits(GetMetaFileBitsEx(mf, 0, nullptr));
  GetMetaFileBitsEx(mf, UINT(bits.size()), bits.data());
  std::vector<std::string> texts;
  size_t at = sizeof(METAHEADER);
  while (at + 6 <= bits.size()) {
    uint32_t words;
    uint16_t function;
    std::memcpy(&words, &bits[at], 4);
    std::memcpy(&function, &bits[at + 4], 2);
    if (words < 3 || at + words * 2 > bits.size()) break;
    const uint8_t* p = &bits[at + 6];
    uint16_t count;
    if (function == META_TEXTOUT) {
      std::memcpy(&count, p, 2);
      texts.emplace_back(reinterpret_cast<const char*>(p + 2), count);
    } else if (function == META_EXTTEXTOUT) {
      uint16_t options;
      std::memcpy(&count, p + 4, 2);
      std::memcpy(&options, p + 6, 2);
      size_t offset = 8 + ((options & (ETO_OPAQUE | ETO_CLIPPED)) ? 8 : 0);
      texts.emplace_back(reinterpret_cast<const char*>(p + offset), count);
    }
    at += words * 2;
  }
  return texts;
}

std::string longLine() {
  std::string line;
  for (int i = 0; i < 300; ++i) line += char('a' + i % 26);
  return line;
}

TEST(InfoView, AppendsClearsAndKeepsOrderPastSixtyThousandCharacters) {
  uint16_t h = openInfo();
  addText(h, "abc");
  addText(h, "def");
  EXPECT_EQ(infoText(h), "abcdef");
  VisSetValue(h, 1100, nullptr, 0, true);
  EXPECT_EQ(infoText(h), "abcdef");
  VisSetValue(h, 1101, nullptr, 0, true);
  EXPECT_EQ(infoText(h), "");

  std::string expected;
  for (int block = 0; block < 70; ++block) {
    char head[16];
    std::snprintf(head, sizeof head, "[%02d]", block);
    std::string text = head + std::string(994, char('A' + block % 26)) + "\r\n";
    expected += text;
    addText(h, text);
  }
  EXPECT_EQ(infoText(h), expected);
  EXPECT_TRUE(VisClose(h));
}

TEST(InfoView, LongLineReachesPrintoutAndClipboardWhole) {
  uint16_t h = openInfo();
  addText(h, "first\r\n" + longLine() + "\r\nlast");
  HDC screen = GetDC(nullptr);
  HDC dc = CreateEnhMetaFileA(screen, nullptr, nullptr, "info print");
  ReleaseDC(nullptr, screen);
  withInfo(h, [&](k_VisInfo& v) {
    TDC tdc(dc);
    ASSERT_TRUE(v.Frame()->HasPage(tdc, 1));
    TRect rect(0, 0, 2000, 3000);
    v.Frame()->PrintPage(tdc, 1, rect);
    EXPECT_EQ(rect.left, 115);
    EXPECT_FALSE(v.Frame()->HasPage(tdc, 2));
  });
  HENHMETAFILE printed = CloseEnhMetaFile(dc);
  std::vector<std::string> texts = emfTexts(printed);
  DeleteEnhMetaFile(printed);
  ASSERT_GE(texts.size(), 5u);
  EXPECT_NE(texts[0].find("Zolan Tarvel"), std::string::npos);
  std::string body;
  for (size_t i = 1; i < texts.size(); ++i) body += texts[i];
  EXPECT_EQ(body, "first" + longLine() + "last");

  // The clipboard picture holds the same lines.
  std::string all;
  withInfo(h, [&](k_VisInfo& v) {
    TClipboard clipboard(nullptr);
    ASSERT_TRUE(clipboard.IsOpen());
    EXPECT_TRUE(v.CopyToClipboard(clipboard));
    auto* pict = static_cast<METAFILEPICT*>(GlobalLock(GetClipboardData(CF_METAFILEPICT)));
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
    for (const std::string& t : metafileTexts(pict->hMF)) all += t;
    GlobalUnlock(GetClipboardData(CF_METAFILEPICT));
  });
  EXPECT_EQ(all, "first" + longLine() + "last");
  EXPECT_TRUE(VisClose(h));
}

template <typename F>
void withStatistic(uint16_t h, F f) {
  ViewAccess access(h);
  auto* view = dynamic_cast<k_VisStatistic*>(access.View());
  ASSERT_NE(view, nullptr);
  f(*view);
}

TEST(StatisticView, TableOfTheAddOnPrintsAndRightsGateThePopup) {
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("statistics view");
  ZoChannelId torque(7, 0), speed(9, 0);
  uint16_t c1 = norax.AddChannel(app, torque), c2 = norax.AddChannel(app, speed);
  const std::vector<float> values = {2.0f, 4.0f, 4.0f, 4.0f, 5.0f, 5.0f, 7.0f, 9.0f};
  const std::vector<float> other = {1.0f, 100.0f};
  norax.AddSegment(app, 0);
  norax.AppendValues(app, c1, 0, values.data(), long(values.size()));
  norax.AppendValues(app, c2, 0, other.data(), long(other.size()));

  uint16_t h = VisCreate(kStatistic, &app, 1, 0, "statistics", false);
  ASSERT_NE(h, 0);
  k_ZoStatViewBeschFlop descriptor;
  descriptor.m_StatColumns[0].m_Channel = torque;
  ASSERT_TRUE(VisSetDefinition(h, &descriptor, true, false));
  ASSERT_TRUE(VisRun(h, false, false));
  bool ready = testing_ui::waitUntil([&] {
    int32_t rows = 0;
    char** table = nullptr;
    bool ok = VisGetASCIITable(h, &rows, &table) && rows == 2;
    if (table) VisClearASCIITable(rows, table);
    return ok;
  });
  ASSERT_TRUE(ready);

  int32_t rows = 0;
  char** table = nullptr;
  ASSERT_TRUE(VisGetASCIITable(h, &rows, &table));
  ASSERT_EQ(rows, 2);
  // Independently: mean 5, sample deviation sqrt(32 / 7).
  std::string row = table[1];
  std::vector<std::string> cells;
  for (size_t start = 0, at;; start = at + 1) {
    at = row.find('@', start);
    cells.push_back(row.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
  }
  ASSERT_EQ(cells.size(), 9u) << row;
  EXPECT_EQ(cells[2], "s");
  EXPECT_EQ(cells[4], "8");
  EXPECT_NEAR(std::stod(cells[5]), 5.0, 1e-6);
  EXPECT_NEAR(std::stod(cells[6]), std::sqrt(32.0 / 7.0), 1e-5);
  EXPECT_NEAR(std::stod(cells[7]), 2.0, 1e-6);
  EXPECT_NEAR(std::stod(cells[8]), 9.0, 1e-6);
  std::vector<std::string> expected(table, table + rows);
  VisClearASCIITable(rows, table);

  // The printout holds the table below its header.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateEnhMetaFileA(screen, nullptr, nullptr, "statistics print");
  ReleaseDC(nullptr, screen);
  withStatistic(h, [&](k_VisStatistic& v) {
    TDC tdc(dc);
    ASSERT_TRUE(v.Frame()->HasPage(tdc, 1));
    TRect rect(0, 0, 2000, 3000);
    v.Frame()->PrintPage(tdc, 1, rect);
    EXPECT_FALSE(v.Frame()->HasPage(tdc, 2));
  });
  std::vector<std::string> printed = emfTexts(CloseEnhMetaFile(dc));
  std::string all;
  for (const std::string& t : printed) all += t + "|";
  for (std::string line : expected)
    for (size_t at; (at = line.find('@')) != std::string::npos;) {
      EXPECT_NE(all.find(line.substr(0, at)), std::string::npos)
          << line.substr(0, at) << " in " << all;
      line = line.substr(at + 1);
    }

  // Rights gate the popup entries.
  const struct {
    uint32_t rights;
    bool load, save, layout;
  } cases[] = {{0x0001, false, false, true}, {0x5000, true, true, false}, {0, false, false, false}};
  for (const auto& c : cases) {
    uint32_t rights = c.rights;
    VisSetValue(0, 1252, &rights, 4, true);
    withStatistic(h, [&](k_VisStatistic& v) {
      HMENU menu = v.Frame()->BuildContextMenu();
      auto enabled = [&](UINT id) { return !(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED); };
      EXPECT_EQ(enabled(0x7D01), c.load) << c.rights;
      EXPECT_EQ(enabled(0x7D02), c.save) << c.rights;
      EXPECT_EQ(enabled(0x7D03), c.layout) << c.rights;
      DestroyMenu(menu);
    });
  }
  EXPECT_TRUE(VisClose(h));
}

// The statistics layout chooses the channels through its dialog: the choice
// reaches the add-on's table and the view's descriptor; Cancel changes nothing.
TEST(StatisticView, LayoutDialogChoosesTheChannels) {
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("statistics layout");
  ZoChannelId torque(7, 0), speed(9, 0);
  uint16_t c1 = norax.AddChannel(app, torque), c2 = norax.AddChannel(app, speed);
  const std::vector<float> values = {2.0f, 4.0f};
  norax.AddSegment(app, 0);
  norax.AppendValues(app, c1, 0, values.data(), long(values.size()));
  norax.AppendValues(app, c2, 0, values.data(), long(values.size()));
  uint16_t h = VisCreate(kStatistic, &app, 1, 0, "statistics layout", false);
  ASSERT_NE(h, 0);
  k_ZoStatViewBeschFlop descriptor;
  descriptor.m_StatColumns[0].m_Channel = torque;
  descriptor.m_StatColumns[0].m_nColFlag = 1;
  ASSERT_TRUE(VisSetDefinition(h, &descriptor, true, false));
  ASSERT_TRUE(VisRun(h, false, false));
  auto tableRows = [&] {
    int32_t rows = 0;
    char** table = nullptr;
    std::vector<std::string> lines;
    if (VisGetASCIITable(h, &rows, &table))
      for (int32_t i = 1; i < rows; ++i) lines.push_back(table[i]);
    if (table) VisClearASCIITable(rows, table);
    return lines;
  };
  ASSERT_TRUE(testing_ui::waitUntil([&] { return tableRows().size() == 1; }));
  uint32_t layoutRight = 0x0001;
  VisSetValue(0, 1252, &layoutRight, 4, true);

  HWND frame = nullptr;
  withStatistic(h, [&](k_VisStatistic& v) { frame = v.Frame()->HWindow; });
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    PostMessageA(frame, WM_COMMAND, 0x7D03, 0);  // the popup's layout entry
    HWND dialog = testing_ui::findWindow("Statistic layout");
    ASSERT_NE(dialog, nullptr);
    HWND list = testing_ui::control(dialog, 101);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_GT(SendMessageA(list, LB_GETSEL, 0, 0), 0);  // torque, as the descriptor says
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 1, 0), 0);
    SendMessageA(list, LB_SETSEL, FALSE, 0);  // speed instead of torque
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    testing_ui::pressButton(dialog, ok ? IDOK : IDCANCEL);
    EXPECT_TRUE(testing_ui::waitForClose(dialog));
    std::vector<std::string> rows = tableRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find(ok ? "@9/0/0@" : "@7/0/0@"), std::string::npos) << rows[0];
    k_ZoStatViewBeschFlop now;
    ASSERT_TRUE(VisGetDefinition(h, &now));
    EXPECT_EQ(now.m_StatColumns[0].m_Channel.m_nQuantity, ok ? 9 : 7);
  }
  uint32_t all = 0xFFFFFFFF;
  VisSetValue(0, 1252, &all, 4, true);
  EXPECT_TRUE(VisClose(h));
  norax.CloseMeasApp(app);
}

// The text of the PDF the printer made for a document whose name holds title;
// empty when none came.
std::string printedText(const std::string& title) {
  const std::string pdf = testing_pdf::WaitForPdf(title);
  if (pdf.empty()) return "";
  const std::string text = testing_pdf::PdfText(pdf);
  DeleteFileA(pdf.c_str());
  return text;
}

TEST(StatisticView, PrintoutOnThePdfPrinterHoldsTheTable) {
  const char* pdfDir = std::getenv("KANDOR_PDF_DIR");
  TPrinter printer;
  KANDOR_NEED_PDF_PRINTER(!printer.GetDevice().empty() && pdfDir && *pdfDir);
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("printed statistics");
  ZoChannelId time(7, 0);
  uint16_t channel = norax.AddChannel(app, time);
  const std::vector<float> values = {1.5f, 2.5f, 3.5f, 8.5f};
  norax.AddSegment(app, 0);
  norax.AppendValues(app, channel, 0, values.data(), long(values.size()));

  std::string title = "StatPrint" + std::to_string(GetCurrentProcessId());
  uint16_t h = VisCreate(kStatistic, &app, 1, 0, title.c_str(), false);
  ASSERT_NE(h, 0);
  k_ZoStatViewBeschFlop descriptor;
  descriptor.m_StatColumns[0].m_Channel = time;
  ASSERT_TRUE(VisSetDefinition(h, &descriptor, true, false));
  ASSERT_TRUE(VisRun(h, false, false));
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    int32_t rows = 0;
    char** table = nullptr;
    bool ok = VisGetASCIITable(h, &rows, &table) && rows == 2;
    if (table) VisClearASCIITable(rows, table);
    return ok;
  }));
  ASSERT_TRUE(VisPrint(h, &printer));
  std::string text = printedText(title);
  ASSERT_FALSE(text.empty()) << "no PDF for " << title;
  // The whole heading and the whole row, each cell after the one before it:
  // count 4, mean 4, sample deviation sqrt(29 / 3), minimum 1.5, maximum 8.5.
  EXPECT_NE(text.find("Page: 1"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("Data\\s+Channel\\s+Unit\\s+Segment\\s+Count\\s+"
                                                 "Mean\\s+Std. deviation\\s+Minimum\\s+Maximum")))
      << text;
  EXPECT_TRUE(std::regex_search(
      text, std::regex("7/0/0\\s+s\\s+1\\s+4\\s+4\\s+3\\.10913\\s+1\\.5\\s+8\\.5\\s")))
      << text;
  EXPECT_TRUE(VisClose(h));
  norax.CloseMeasApp(app);
}

// The charting library's graph window inside the second graph's add-on dialog.
HWND grafik2Graph(uint16_t h) {
  ViewAccess access(h);
  auto* view = dynamic_cast<k_VisGrafik2*>(access.View());
  HWND dialog = view && view->Frame() ? view->Frame()->DialogWindow() : nullptr;
  HWND page = dialog ? FindWindowExA(dialog, nullptr, "WGPageWindow", nullptr) : nullptr;
  return page ? FindWindowExA(page, nullptr, "WGGraphWindow", nullptr) : nullptr;
}

// Runs a second graph view and answers its graph window once it shows (null when it never does).
HWND runGrafik2(uint16_t h) {
  if (!VisRun(h, true, false)) return nullptr;
  HWND graph = nullptr;
  testing_ui::waitUntil([&] {
    graph = grafik2Graph(h);
    return graph && IsWindowVisible(graph);
  });
  return graph && IsWindowVisible(graph) ? graph : nullptr;
}

// Whether red is drawn within two pixels of the data point (x, y): the add-on's plot
// area spans 0.12 to 0.95 of the graph's width and 0.08 to 0.85 of its height, over the
// data's ranges widened by 5 % (here x -0.5 to 10.5, y -0.25 to 5.25).
bool redAt(HWND graph, double x, double y) {
  RECT r;
  GetClientRect(graph, &r);
  RedrawWindow(graph, nullptr, nullptr, RDW_UPDATENOW);
  const int px = int(std::lround((0.12 + (x + 0.5) / 11.0 * 0.83) * r.right));
  const int py = int(std::lround((0.85 - (y + 0.25) / 5.5 * 0.77) * r.bottom));
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (testing_ui::windowPixel(graph, px + dx, py + dy) == RGB(255, 0, 0)) return true;
  return false;
}

TEST(Grafik2View, ValueCodesFeedTheGraphAndShortValuesAreRefused) {
  uint16_t h = VisCreate(128, nullptr, 0, 0, "second graph", false);
  ASSERT_NE(h, 0);
  HWND graph = runGrafik2(h);
  ASSERT_TRUE(graph);

  // A line along the bottom from (0, 0) to (10, 0), then up to (10, 5).
  struct {
    int32_t count;
    float xy[6];
  } record{3, {0, 0, 10, 0, 10, 5}};
  const struct {
    uint16_t code;
    uint32_t size;
    bool drawn;  // the middle of the bottom line afterwards
  } cases[] = {
      {1464, 4, false},              // count without its points: refused
      {1464, 4 + 8 * 2, false},      // fewer points than the count: refused
      {1460, 2, false},              // short graph type: refused
      {1470, 0, false},              // no axis value: refused
      {1471, 0, false},              // no axis byte: refused
      {1465, sizeof record, false},  // no such command
      {1464, sizeof record, true},
      {1461, 0, false},
      {1462, sizeof record, true},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> value(c.size + 1);
    std::memcpy(value.data(), &record, std::min<size_t>(c.size, sizeof record));
    VisSetValue(h, c.code, c.size ? value.data() : nullptr, c.size, true);
    EXPECT_TRUE(testing_ui::waitUntil([&] { return redAt(graph, 5, 0) == c.drawn; }))
        << "code " << c.code << " size " << c.size;
  }
  EXPECT_TRUE(redAt(graph, 10, 2.5));
  EXPECT_FALSE(redAt(graph, 5, 2.5));
  EXPECT_TRUE(VisClose(h));
}

// The second graph's layout dialog fixes an axis range and the curve follows,
// whatever the statistics rights hold.
TEST(Grafik2View, LayoutDialogFixesTheAxisRange) {
  uint16_t h = VisCreate(128, nullptr, 0, 0, "second graph layout", false);
  ASSERT_NE(h, 0);
  HWND graph = runGrafik2(h);
  ASSERT_TRUE(graph);
  struct {
    int32_t count;
    float xy[6];
  } record{3, {0, 0, 10, 0, 10, 5}};
  VisSetValue(h, 1464, &record, sizeof record, true);
  ASSERT_TRUE(testing_ui::waitUntil([&] { return redAt(graph, 5, 0); }));
  uint32_t none = 0;
  VisSetValue(0, 1252, &none, 4, true);

  // X from -0.5 to 21.5: the bottom line now ends halfway across.
  HWND frame = nullptr;
  {
    ViewAccess access(h);
    auto* view = dynamic_cast<k_VisGrafik2*>(access.View());
    ASSERT_NE(view, nullptr);
    frame = view->Frame()->HWindow;
  }
  PostMessageA(frame, WM_COMMAND, 0x7D03, 0);  // the popup's layout entry
  HWND dialog = testing_ui::findWindow("Grafik2 layout");
  ASSERT_NE(dialog, nullptr);
  testing_ui::setControlText(dialog, 104, "-0.5");
  testing_ui::setControlText(dialog, 105, "oops");  // refused: the dialog stays
  testing_ui::pressButton(dialog, IDOK);
  Sleep(200);
  EXPECT_TRUE(IsWindow(dialog));
  testing_ui::setControlText(dialog, 105, "21.5");
  testing_ui::pressButton(dialog, IDOK);
  EXPECT_TRUE(testing_ui::waitForClose(dialog));
  // (5, 0) of the old scale is (10, 0) of the new one: the end of the bottom line.
  EXPECT_TRUE(testing_ui::waitUntil([&] { return redAt(graph, 4.5, 0); }));
  EXPECT_FALSE(redAt(graph, 7.5, 0));

  // The host's range (code 1470) sets X from 0 to 20.
  int32_t high = 20;
  VisSetValue(h, 1470, &high, 4, true);
  EXPECT_TRUE(testing_ui::waitUntil([&] { return !redAt(graph, 7.5, 0) && redAt(graph, 4, 0); }));
  uint32_t all = 0xFFFFFFFF;
  VisSetValue(0, 1252, &all, 4, true);
  EXPECT_TRUE(VisClose(h));
}

// The second graph's popup does not depend on the statistics rights, and a
// print job of the view has no page: a page printed on request holds only
// the page header, never a blank page of its own.
TEST(Grafik2View, PopupIgnoresTheRightsAndPrintingHasNoPage) {
  uint16_t h = VisCreate(128, nullptr, 0, 0, "second graph rights", false);
  ASSERT_NE(h, 0);
  ASSERT_TRUE(VisRun(h, false, false));
  ASSERT_TRUE(testing_ui::waitUntil([&] { return grafik2Graph(h) != nullptr; }));
  uint32_t none = 0;
  VisSetValue(0, 1252, &none, 4, true);
  {
    ViewAccess access(h);
    auto* view = dynamic_cast<k_VisGrafik2*>(access.View());
    ASSERT_NE(view, nullptr);
    HMENU menu = view->Frame()->BuildContextMenu();
    for (UINT id : {0x7D01u, 0x7D02u, 0x7D03u})
      EXPECT_FALSE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    DestroyMenu(menu);

    HDC screen = GetDC(nullptr);
    HDC dc = CreateEnhMetaFileA(screen, nullptr, nullptr, "graph2 print");
    ReleaseDC(nullptr, screen);
    TPrintDC printDc(dc);
    view->SetPrintParams(&printDc, TSize(2000, 3000));
    EXPECT_FALSE(view->HasPage(1));
    TRect rect(0, 0, 2000, 3000);
    view->PrintPage(1, rect, 0);
    view->SetPrintParams(nullptr, TSize(0, 0));
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    std::vector<std::string> printed = emfTexts(emf);
    DeleteEnhMetaFile(emf);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(std::regex_search(printed[0], std::regex("^Page: 1  Zolan Tarvel  .+ / .+$")))
        << printed[0];
    EXPECT_EQ(rect.left, 115);
  }
  uint32_t all = 0xFFFFFFFF;
  VisSetValue(0, 1252, &all, 4, true);
  EXPECT_TRUE(VisClose(h));
}

// What reached the library's menu handling (on the worker thread), last first.
std::mutex g_menuLock;
std::vector<std::pair<uint16_t, uint32_t>> g_menuCommands;

int recordMenuCommand(uint16_t handle, uint32_t command) {
  {
    std::lock_guard<std::mutex> lock(g_menuLock);
    g_menuCommands.push_back({handle, command});
  }
  return OnViewMenuCallback(handle, command);
}

std::vector<std::pair<uint16_t, uint32_t>> takeMenuCommands() {
  std::lock_guard<std::mutex> lock(g_menuLock);
  return std::exchange(g_menuCommands, {});
}

// A user's right click in the middle of `window`: press and release, posted there.
void rightClick(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageA(window, WM_MOUSEMOVE, 0, at);
  PostMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageA(window, WM_RBUTTONUP, 0, at);
}

// The texts of a popup menu's entries, "-" for a separator and "(grey)" after a disabled one.
std::vector<std::string> menuEntries(HMENU menu) {
  std::vector<std::string> entries;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[128] = {};
    UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      entries.push_back("-");
      continue;
    }
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    entries.push_back(std::string(text) + ((state & MF_GRAYED) ? "(grey)" : ""));
  }
  return entries;
}

// A user's left click on entry `index` of the open popup `menuWindow`; the menu takes
// the mouse position from the message, in screen coordinates.
void clickMenuEntry(HWND menuWindow, int index) {
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
  RECT r{};
  ASSERT_TRUE(GetMenuItemRect(menuWindow, menu, UINT(index), &r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageA(menuWindow, WM_MOUSEMOVE, 0, at);
  PostMessageA(menuWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(menuWindow, WM_LBUTTONUP, 0, at);
}

// A right click on the second graph opens its popup, with every entry enabled whatever the
// rights; each entry chosen reaches the library's menu handling, and the layout entry
// opens the add-on's layout dialog.
TEST(Grafik2View, RightClickOnTheGraphOpensThePopupAndItsEntriesWork) {
  uint16_t h = VisCreate(128, nullptr, 0, 0, "second graph popup", false);
  ASSERT_NE(h, 0);
  HWND graph = runGrafik2(h);
  ASSERT_TRUE(graph);
  ASSERT_EQ(testing_ui::windowAtCentre(graph), graph);
  uint32_t none = 0;
  VisSetValue(0, 1252, &none, 4, true);
  takeMenuCommands();
  SetViewMenuHandler(&recordMenuCommand);

  const struct {
    int index;  // position in the popup
    uint32_t command;
  } entries[] = {{0, 0x7D01}, {1, 0x7D02}, {3, 0x7D03}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.command);
    rightClick(graph);
    HWND popup = testing_ui::findWindow("", "#32768");
    ASSERT_NE(popup, nullptr) << "no popup after a right click on the graph";
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    EXPECT_EQ(menuEntries(menu), (std::vector<std::string>{"Load template", "Save as template", "-",
                                                           "Grafik2 layout ..."}));
    clickMenuEntry(popup, entry.index);
    EXPECT_TRUE(testing_ui::waitForClose(popup));
    std::vector<std::pair<uint16_t, uint32_t>> seen;
    EXPECT_TRUE(testing_ui::waitUntil([&] {
      for (auto& c : takeMenuCommands()) seen.push_back(c);
      return !seen.empty();
    }));
    EXPECT_EQ(seen, (std::vector<std::pair<uint16_t, uint32_t>>{{h, entry.command}}));
  }
  // The layout entry opened the add-on's layout.
  HWND dialog = testing_ui::findWindow("Grafik2 layout");
  EXPECT_NE(dialog, nullptr);
  if (dialog) {
    testing_ui::pressButton(dialog, IDCANCEL);
    EXPECT_TRUE(testing_ui::waitForClose(dialog));
  }
  SetViewMenuHandler(&OnViewMenuCallback);
  uint32_t all = 0xFFFFFFFF;
  VisSetValue(0, 1252, &all, 4, true);
  EXPECT_TRUE(VisClose(h));
}

TEST(TemporaryViews, StatisticTableOfANewViewLeavesTheDescriptorAlone) {
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("temporary statistics");
  ZoChannelId torque(7, 0);
  uint16_t channel = norax.AddChannel(app, torque);
  const std::vector<float> values = {1, 2, 3, 4};
  norax.AddSegment(app, 0);
  norax.AppendValues(app, channel, 0, values.data(), long(values.size()));

  k_ZoStatViewBeschFlop descriptor;
  descriptor.m_StatColumns[0].m_Channel = torque;
  descriptor.m_Colors[3] = 0x123456;
  int32_t rows = 0;
  char** lines = nullptr;
  ASSERT_TRUE(VisGetASCIIFromNewStatistic(&app, 1, &descriptor, &rows, &lines));
  ASSERT_EQ(rows, 2);
  EXPECT_NE(std::string(lines[1]).find("@1@4@2.5@"), std::string::npos) << lines[1];
  VisClearASCIITable(rows, lines);
  EXPECT_EQ(descriptor.m_Colors[3], 0x123456);
  EXPECT_EQ(descriptor.m_StatColumns[0].m_Channel, torque);

  // A descriptor of another kind is refused with the message, as a host would pass one.
  testing_ui::MessageBoxWatcher boxes(IDOK);
  k_ZoGraphBeschFlop graph;
  auto* wrong = static_cast<k_ZoStatViewBeschFlop*>(static_cast<k_ZoVisDataFlop*>(&graph));
  EXPECT_FALSE(VisGetASCIIFromNewStatistic(&app, 1, wrong, &rows, &lines));
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].text, "keine VisStatDefinition !!!!!!!!");
  EXPECT_EQ(boxes.seen()[0].caption, "VisGetASCIIFromNewStatistic");
  norax.CloseMeasApp(app);
}

std::vector<std::string> asciiOf(uint16_t h) {
  int32_t rows = 0;
  char** lines = nullptr;
  std::vector<std::string> out;
  if (!VisGetASCIITable(h, &rows, &lines)) return out;
  out.assign(lines, lines + rows);
  VisClearASCIITable(rows, lines);
  return out;
}

TEST(TemporaryViews, TableOfANewViewEqualsTheTableViewsExport) {
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("temporary table");
  ZoChannelId time(7, 0, 4), temperature(4, 0, 4);
  uint16_t c1 = norax.AddChannel(app, time), c2 = norax.AddChannel(app, temperature);
  for (long s = 0; s < 2; ++s) {
    norax.AddSegment(app, 0);
    const std::vector<float> t = {1.0f + s, 2.0f + s, 3.0f + s}, k = {293.15f, 300.0f, 310.5f};
    norax.AppendValues(app, c1, s, t.data(), long(t.size()));
    norax.AppendValues(app, c2, s, k.data(), long(k.size() - size_t(s)));
  }
  k_ZoTabBeschFlop descriptor;
  for (const ZoChannelId& id : {time, temperature}) {
    k_Column column;
    column.m_Channel = id;
    column.SetStyle(0, 3, 0, false);
    descriptor.InsertColumn(column);
  }
  k_ZoTabBeschFlop before;
  before.Copy(&descriptor);

  // The table view the host would open itself.
  uint16_t h = VisCreate(2, &app, 1, 0, "table", false);
  ASSERT_NE(h, 0);
  ASSERT_TRUE(VisSetDefinition(h, &descriptor, true, false));
  ASSERT_TRUE(VisRun(h, false, false));
  std::vector<std::string> expected;
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    expected = asciiOf(h);
    return expected.size() == 1 + 6;  // heading and every point of both segments
  }));
  EXPECT_TRUE(VisClose(h));

  int32_t rows = 0;
  char** lines = nullptr;
  ASSERT_TRUE(VisGetASCIIFromNewTable(&app, 1, &descriptor, &rows, &lines));
  EXPECT_EQ(std::vector<std::string>(lines, lines + rows), expected);
  VisClearASCIITable(rows, lines);
  EXPECT_EQ(descriptor.m_Columns.entries(), before.m_Columns.entries());
  EXPECT_TRUE(descriptor.m_Columns[1].m_Channel == before.m_Columns[1].m_Channel);
  EXPECT_EQ(descriptor.m_Kind, before.m_Kind);

  EXPECT_FALSE(VisGetASCIIFromNewTable(&app, 1, nullptr, &rows, &lines));
  norax.CloseMeasApp(app);
}

// Whether a graph view of these data hands out its current metafile and its
// enhanced metafile, asked directly; null when the build has no graph view.
bool graphViewGivesPictures(uint16_t app, k_ZoGraphBeschFlop& descriptor) {
  uint16_t probe = VisCreate(1, &app, 1, 0, "probe", false);
  if (!probe) return false;
  VisSetDefinition(probe, &descriptor, true, false);
  VisRun(probe, true, true);
  TMetaFilePict* current = Manager->GetCurrentMetaFilePtr(probe);
  HENHMETAFILE enhanced = Manager->GetEnhMetaFile(probe);
  bool gives = current && current->GetHandle() && enhanced;
  if (enhanced) DeleteEnhMetaFile(enhanced);
  VisClose(probe);
  return gives;
}

TEST(TemporaryViews, MetafilesOfANewGraphAreTheCallersAndTheDescriptorComesBackWhite) {
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("temporary graph");
  ZoChannelId time(7, 0, 4), temperature(4, 0, 4);
  uint16_t c1 = norax.AddChannel(app, time), c2 = norax.AddChannel(app, temperature);
  norax.AddSegment(app, 0);
  const std::vector<float> t = {1, 2, 3, 4}, k = {293.15f, 300, 305, 310};
  norax.AppendValues(app, c1, 0, t.data(), long(t.size()));
  norax.AppendValues(app, c2, 0, k.data(), long(k.size()));
  k_ZoGraphBeschFlop descriptor;
  k_Curve curve;
  curve.SetQuantity(1, 7, 0, 4);
  curve.SetQuantity(2, 4, 0, 4);
  descriptor.m_Curves.insert(curve);
  descriptor.m_GrafColor = 0x123456;
  descriptor.m_GrafWinColor = 0x654321;
  const bool pictures = graphViewGivesPictures(app, descriptor);

  // The first free view handle, to see that the exports leave no view behind.
  uint16_t firstFree = VisCreate(4, nullptr, 0, 0, "", false);
  ASSERT_NE(firstFree, 0);
  VisClose(firstFree);

  TMetaFilePict* picture = nullptr;
  EXPECT_EQ(VisGetMetaFileFromNewGraphic(&app, 1, nullptr, &picture), nullptr);
  {
    // A table layout handed in as a graph layout: told once per call, nothing made, and the
    // table descriptor is as it was (its column list still usable).
    testing_ui::MessageBoxWatcher boxes(IDOK);
    k_ZoTabBeschFlop table;
    table.m_Columns.insert(k_Column());
    auto* wrong = static_cast<k_ZoGraphBeschFlop*>(static_cast<k_ZoVisDataFlop*>(&table));
    picture = reinterpret_cast<TMetaFilePict*>(1);
    EXPECT_EQ(VisGetMetaFileFromNewGraphic(&app, 1, wrong, &picture), nullptr);
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(VisGetEnhMetaFileFromNewGraphic(&app, 1, wrong), nullptr);
    ASSERT_TRUE(boxes.waitFor(2));
    for (const auto& box : boxes.seen()) {
      EXPECT_EQ(box.text, "Beschreiberklasse nicht korrekt!");
      EXPECT_EQ(box.caption, "VisSetDefinition");
    }
    EXPECT_EQ(table.m_Columns.entries(), 1u);
    uint16_t next = VisCreate(4, nullptr, 0, 0, "", false);
    EXPECT_EQ(next, firstFree);  // no view was left behind
    VisClose(next);
  }
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "with a graph marker" : "without markers");
    if (marked) {
      // With a graph marker the graph is painted off the visible screen first.
      ZoMarker marker;
      marker.SetType(1);
      marker.SetVisible(true);
      ASSERT_NE(norax.AddMarker(app, marker), 0u);
    }
    picture = reinterpret_cast<TMetaFilePict*>(1);
    HMETAFILE plain = VisGetMetaFileFromNewGraphic(&app, 1, &descriptor, &picture);
    // The caller's descriptor comes back with the picture's white backgrounds, from either call.
    EXPECT_EQ(descriptor.m_GrafColor, 0xFFFFFF);
    EXPECT_EQ(descriptor.m_GrafWinColor, 0xFFFFFF);
    descriptor.m_GrafColor = 0x123456;
    descriptor.m_GrafWinColor = 0x654321;
    HENHMETAFILE enhanced = VisGetEnhMetaFileFromNewGraphic(&app, 1, &descriptor);
    EXPECT_EQ(descriptor.m_GrafColor, 0xFFFFFF);
    EXPECT_EQ(descriptor.m_GrafWinColor, 0xFFFFFF);
    descriptor.m_GrafColor = 0x123456;
    descriptor.m_GrafWinColor = 0x654321;
    uint16_t next = VisCreate(4, nullptr, 0, 0, "", false);
    EXPECT_EQ(next, firstFree);
    VisClose(next);
    if (!pictures) {
      // Without a picture of the graph view there is none to hand out.
      EXPECT_EQ(plain, nullptr);
      EXPECT_EQ(picture, nullptr);
      EXPECT_EQ(enhanced, nullptr);
      continue;
    }
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetHandle(), plain);
    EXPECT_GT(GetMetaFileBitsEx(plain, 0, nullptr), sizeof(METAHEADER));
    EXPECT_TRUE(VISDeleteMetaFilePict(picture));  // releases the caller's metafile with it
    EXPECT_EQ(GetMetaFileBitsEx(plain, 0, nullptr), 0u);
    ASSERT_NE(enhanced, nullptr);
    ENHMETAHEADER header{};
    ASSERT_TRUE(GetEnhMetaFileHeader(enhanced, sizeof header, &header));
    EXPECT_GT(header.nRecords, 2u);
    DeleteEnhMetaFile(enhanced);
  }
  norax.CloseMeasApp(app);
  if (!pictures) GTEST_SKIP() << "the graph view hands out no metafile in this build";
}

TEST(TemporaryViews, ShortcutOnDesktopAndMetafilePicturesHeldUntilDeleted) {
  char desktop[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, TRUE));
  std::string link = std::string(desktop) + "\\views test link.lnk";
  DeleteFileA(link.c_str());
  EXPECT_FALSE(Vis_OWLShortcutOnDesktop(nullptr, "C:\\windows\\notepad.exe"));
  ASSERT_TRUE(Vis_OWLShortcutOnDesktop("views test link", "C:\\windows\\notepad.exe"));
  EXPECT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(link.c_str());

  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::string path = std::string(folder) + "views_test.wmf";
  HDC dc = CreateMetaFileA(path.c_str());
  Rectangle(dc, 0, 0, 50, 50);
  DeleteMetaFile(CloseMetaFile(dc));

  EXPECT_EQ(Vis_OWLGetMetaHandle("C:\\no\\such.wmf"), nullptr);
  HMETAFILE first = Vis_OWLGetMetaHandle(path.c_str());
  HMETAFILE second = Vis_OWLGetMetaHandle(path.c_str());
  ASSERT_TRUE(first && second);
  // The first picture stays usable after the second was asked for.
  EXPECT_GT(GetMetaFileBitsEx(first, 0, nullptr), 0u);
  Vis_OWLDeleteMetaPtr();
  EXPECT_EQ(GetMetaFileBitsEx(first, 0, nullptr), 0u);
  EXPECT_EQ(GetMetaFileBitsEx(second, 0, nullptr), 0u);
  Vis_OWLDeleteMetaPtr();  // an empty slot does nothing
  EXPECT_FALSE(VISDeleteMetaFilePict(nullptr));
  DeleteFileA(path.c_str());
}

RECT childRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(MultiView, FourViewsFollowItsSizeAndCloseWithIt) {
  uint16_t multi = VisCreate(kMulti, nullptr, 0, 0, "", false);
  ASSERT_NE(multi, 0);
  ASSERT_TRUE(VisRun(multi, true, false));
  ASSERT_TRUE(testing_ui::waitUntil([&] { return VisGetWndPtr(multi) != nullptr; }));
  HWND frame = VisGetWndPtr(multi);
  std::vector<uint16_t> views;
  const int quarters[4][4] = {
      {0, 0, 500, 500}, {500, 0, 1000, 500}, {0, 500, 500, 1000}, {500, 500, 1000, 1000}};
  for (const auto& q : quarters) {
    uint16_t h = openInfo(multi);
    views.push_back(h);
    EXPECT_TRUE(VisSetWndDim(h, q[0], q[1], q[2], q[3]));
  }
  for (uint16_t h : views) EXPECT_EQ(GetParent(infoWindow(h)), frame);

  SetWindowPos(frame, nullptr, 0, 0, 600, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(frame, &client);
  auto placed = [&] {
    for (size_t i = 0; i < views.size(); ++i) {
      RECT r = childRect(infoWindow(views[i]));
      if (r.left != int(client.right * 0.001 * quarters[i][0]) ||
          r.top != int(client.bottom * 0.001 * quarters[i][1]) ||
          r.right != int(client.right * 0.001 * quarters[i][2]) ||
          r.bottom != int(client.bottom * 0.001 * quarters[i][3]))
        return false;
    }
    return true;
  };
  EXPECT_TRUE(testing_ui::waitUntil(placed));

  // Closed first, the multi view takes the windows inside it along.
  std::vector<HWND> windows;
  for (uint16_t h : views) windows.push_back(infoWindow(h));
  EXPECT_TRUE(VisClose(multi));
  EXPECT_FALSE(IsWindow(frame));
  for (HWND w : windows) EXPECT_FALSE(IsWindow(w));
  for (uint16_t h : views) {
    EXPECT_EQ(infoWindow(h), nullptr);
    VisSetValue(h, 1100, nullptr, 0, true);
    EXPECT_TRUE(VisClose(h));
  }
}

// True once the window and its children have nothing left to paint.
bool painted(HWND window) {
  if (!window || !IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE)) return false;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child) && !painted(child)) return false;
  return true;
}

// A graph of y = 2x + 1 over x 0..10, with fixed axes 0..10 and 0..25, judged by what its
// page window shows: the plot colour fills the plot area that the margins give in the
// window as it is now, and the curve's pixels lie where the axes put its values.
struct LineGraph {
  static constexpr COLORREF kPlot = RGB(200, 230, 255), kFrameArea = RGB(255, 220, 180),
                            kCurve = RGB(255, 0, 0);
  static constexpr float kLeft = 0.15f, kTop = 0.10f, kRight = 0.10f, kBelow = 0.20f;

  static k_ZoGraphBeschFlop layout() {
    k_ZoGraphBeschFlop d;
    d.SetNumberOfAxis(1, 1);
    d.SetNumberOfAxis(2, 1);
    d.SetAxis(1, 0, 7, 0, 0, 0, 0.0, 10.0, 0, true);
    d.SetAxis(2, 0, 2, 0, 0, 0, 0.0, 25.0, 0, true);
    k_Curve c;
    c.m_XChannel = ZoChannelId(7, 0, 4);
    c.m_YChannel = ZoChannelId(2, 0, 4);
    c.m_nXAxis = 1;
    c.m_nYAxis = 1;
    for (k_FileDef& def : c.m_FileDefs) {
      def.m_Style.m_Color1 = def.m_Style.m_Color2 = int32_t(kCurve);
      def.m_Style.m_nStyle1 = 0;
      def.m_Style.m_nStyle5 = 1;
    }
    d.InsertCurve(c);
    d.DefaultGrafColor(1);
    d.m_GrafColor = int32_t(kPlot);
    d.m_GrafWinColor = int32_t(kFrameArea);
    d.m_MarginLeft = kLeft, d.m_MarginTop = kTop, d.m_MarginRight = kRight;
    d.m_MarginBelow = kBelow;
    return d;
  }

  // Empty when the picture is right, else what is wrong with it.
  static std::string judge(const testing_raster::Raster& r) {
    if (r.width < 100 || r.height < 100) return "no picture";
    int left = r.width, right = -1, top = r.height, bottom = -1;
    std::vector<POINT> curve;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        if (r.at(x, y) == kPlot)
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
          bottom = std::max(bottom, y);
        if (r.at(x, y) == kCurve) curve.push_back({x, y});
      }
    // The legend's sample line is the curve's colour too: only the plot area's pixels count.
    curve.erase(std::remove_if(curve.begin(), curve.end(),
                               [&](const POINT& p) {
                                 return p.x < left || p.x > right || p.y < top || p.y > bottom;
                               }),
                curve.end());
    std::ostringstream wrong;
    const double want[4] = {kLeft * r.width, kTop * r.height, (1 - kRight) * r.width,
                            (1 - kBelow) * r.height};
    const int got[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i)
      if (std::fabs(got[i] - want[i]) > 4)
        wrong << "plot area edge " << i << " at " << got[i] << ", not " << want[i] << "; ";
    if (curve.size() < 50) return wrong.str() + "curve missing";
    // Each curve pixel against the line its axes give; the curve runs from x 0 to x 10.
    int off = 0, firstX = r.width, lastX = -1;
    for (const POINT& p : curve) {
      const double x = 10.0 * (p.x - want[0]) / (want[2] - want[0]);
      const double y = want[3] - (2 * x + 1) / 25.0 * (want[3] - want[1]);
      // The line's slope spreads a column over a few rows.
      if (std::fabs(p.y - y) > 4) ++off;
      firstX = std::min(firstX, int(p.x)), lastX = std::max(lastX, int(p.x));
    }
    if (off > int(curve.size() / 50))
      wrong << off << " of " << curve.size() << " curve pixels off its line; ";
    if (std::fabs(firstX - want[0]) > 4 || std::fabs(lastX - want[2]) > 4)
      wrong << "curve from " << firstX << " to " << lastX << ", not " << want[0] << " to "
            << want[2] << "; ";
    return wrong.str();
  }
};

// The host places a graph inside the multi view: without any repaint forced from outside,
// the graph shows itself drawn for its new size, and the part of the multi view it left
// shows nothing of it.
TEST(MultiView, GraphPlacedByTheHostShowsItsGraphAtItsNewSize) {
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("placed graph");
  uint16_t cx = norax.AddChannel(app, ZoChannelId(7, 0, 4));
  uint16_t cy = norax.AddChannel(app, ZoChannelId(2, 0, 4));
  std::vector<float> xs, ys;
  for (int i = 0; i <= 100; ++i) xs.push_back(i / 10.0f), ys.push_back(2 * xs.back() + 1);
  norax.AddSegment(app, 0);
  norax.AppendValues(app, cx, 0, xs.data(), long(xs.size()));
  norax.AppendValues(app, cy, 0, ys.data(), long(ys.size()));

  uint16_t multi = VisCreate(kMulti, nullptr, 0, 0, "multi with a graph", false);
  ASSERT_NE(multi, 0);
  ASSERT_TRUE(VisRun(multi, true, false));
  ASSERT_TRUE(testing_ui::waitUntil([&] { return VisGetWndPtr(multi) != nullptr; }));
  HWND frame = VisGetWndPtr(multi);
  uint16_t graph = VisCreate(1, &app, 1, multi, "placed graph", false);
  ASSERT_NE(graph, 0);
  k_ZoGraphBeschFlop d = LineGraph::layout();
  ASSERT_TRUE(VisSetDefinition(graph, &d, true, false));
  ASSERT_TRUE(VisRun(graph, true, false));
  HWND graphFrame = nullptr, page = nullptr;
  ASSERT_TRUE(testing_ui::waitUntil(
      [&] {
        graphFrame = VisGetWndPtr(graph);
        page = graphFrame ? FindWindowExA(graphFrame, nullptr, "WGPageWindow", nullptr) : nullptr;
        return page && painted(frame) && LineGraph::judge(testing_raster::FromWindow(page)).empty();
      },
      10000))
      << "the graph did not come up: " << LineGraph::judge(testing_raster::FromWindow(page));
  ASSERT_EQ(GetParent(graphFrame), frame);

  RECT client;
  GetClientRect(frame, &client);
  const struct {
    int left, top, right, bottom;
  } places[] = {{0, 0, 500, 1000}, {250, 500, 1000, 1000}, {0, 0, 1000, 1000}};
  for (const auto& p : places) {
    SCOPED_TRACE(std::to_string(p.left) + "," + std::to_string(p.top) + "," +
                 std::to_string(p.right) + "," + std::to_string(p.bottom));
    RECT before = childRect(graphFrame);
    ASSERT_TRUE(VisSetWndDim(graph, p.left, p.top, p.right, p.bottom));
    RECT now = childRect(graphFrame);
    EXPECT_NEAR(now.left, client.right * p.left / 1000, 1);
    EXPECT_NEAR(now.right, client.right * p.right / 1000, 1);
    EXPECT_NEAR(now.top, client.bottom * p.top / 1000, 1);
    EXPECT_NEAR(now.bottom, client.bottom * p.bottom / 1000, 1);
    std::string wrong;
    EXPECT_TRUE(testing_ui::waitUntil(
        [&] {
          wrong = painted(frame) ? LineGraph::judge(testing_raster::FromWindow(page)) : "painting";
          return wrong.empty();
        },
        10000))
        << wrong;
    // Where the graph was and is no more, the multi view shows its own background.
    testing_raster::Raster all = testing_raster::FromWindow(frame);
    int left = 0;
    for (int y = before.top; y < before.bottom && y < all.height; ++y)
      for (int x = before.left; x < before.right && x < all.width; ++x) {
        POINT at{x, y};
        if (PtInRect(&now, at)) continue;
        COLORREF c = all.at(x, y);
        if (c == LineGraph::kPlot || c == LineGraph::kFrameArea || c == LineGraph::kCurve) ++left;
      }
    EXPECT_EQ(left, 0) << "pixels of the graph left where it was";
  }
  EXPECT_TRUE(VisClose(graph));
  EXPECT_TRUE(VisClose(multi));
  norax.CloseMeasApp(app);
}

}  // namespace
