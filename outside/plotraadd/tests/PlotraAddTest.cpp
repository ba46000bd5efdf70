// The add-on library driven through its entries as Plotra drives them:
// statistics of real measurement data, the second graph's drawing, the
// calculation dialog's figures and the metafile conversions.
#include "plotraadd/PlotraAdd.h"

#include <PictureDataBlock.h>
#include <PictureRecord.h>
#include <descriptors/StatDescriptor.h>
#include <norax/Norax.h>
#include <units/Units.h>

#include <gtest/gtest.h>
#include <testing/UiDriver.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The caller destroys this window. It is created visible because Windows does not show a child
// window while its parent is hidden.
HWND MakeParent() {
  return CreateWindowExA(0, "STATIC", "add-on parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                         300, nullptr, nullptr, nullptr, nullptr);
}

// Empty cells are kept, including a last one, so "a@@b" gives three parts. A row with a blank unit
// therefore still counts nine cells.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(line.substr(start, at - start));
  parts.push_back(line.substr(start));
  return parts;
}

struct Expected {
  long count;
  double mean, deviation, minimum, maximum;
};

// Independent of the add-on: the textbook two-pass figures.
Expected Figures(const std::vector<float>& values) {
  // The first value seeds both extremes, so the list must not be empty.
  Expected e{static_cast<long>(values.size()), 0, 0, values[0], values[0]};
  for (float v : values) {
    e.mean += v;
    e.minimum = std::fmin(e.minimum, v);
    e.maximum = std::fmax(e.maximum, v);
  }
  e.mean /= values.size();
  // This loop needs the divided mean, so it cannot be merged with the one above. For {0.25, 0.75}
  // the mean is 0.5, the squares add up to 0.125, and the deviation is about 0.353553.
  for (float v : values) e.deviation += (v - e.mean) * (v - e.mean);
  e.deviation = values.size() > 1 ? std::sqrt(e.deviation / (values.size() - 1)) : 0;
  return e;
}

// Stores two channels with two segments each, asks for one channel, and compares the text table
// with figures worked out separately by Figures.
TEST(PlotraAddStatistic, TableEqualsIndependentStatisticsPerChannelAndSegment) {
  ZoNoraxMan* norax = Norax(0);
  uint16_t app = norax->CreateMeasApp("stat");
  ASSERT_NE(app, 0);
  ZoChannelId viscosity(12, 1), torque(7, 0);
  uint16_t c1 = norax->AddChannel(app, viscosity);
  uint16_t c2 = norax->AddChannel(app, torque);
  ASSERT_TRUE(c1 && c2);
  // The outer index is the channel and the inner one the segment. The lists differ in length and
  // content, so figures taken from the wrong channel or segment show up. The single 4.0 makes a
  // segment with only one value.
  const std::vector<std::vector<float>> segments[2] = {{{1.5f, 2.5f, 7.0f, -3.0f}, {4.0f}},
                                                       {{10, 20, 30, 40}, {0.25f, 0.75f}}};
  for (long s = 0; s < 2; ++s) {
    // Segment numbers start at 0 here, while the table prints them from 1; the check on cells[3]
    // below covers that shift.
    ASSERT_EQ(norax->AddSegment(app, 0), s);
    for (int c = 0; c < 2; ++c)
      ASSERT_TRUE(norax->AppendValues(app, c == 0 ? c1 : c2, s, segments[c][s].data(),
                                      static_cast<long>(segments[c][s].size())));
  }

  HWND parent = MakeParent();
  PlotraAddDlg dlg = CreateStatisticDlg(parent);
  ASSERT_NE(dlg, nullptr);
  ASSERT_NE(StatisticDlgGetHWND(dlg), nullptr);
  // Only the torque column is asked for.
  k_ZoStatViewBeschFlop descriptor;
  descriptor.m_StatColumns[0].m_Channel = torque;
  ASSERT_TRUE(StatisticDlgSetStatisticBesch(dlg, &descriptor));
  ASSERT_TRUE(StatisticDlgUpdateData(dlg, 1, &app));

  int count = 0;
  char** lines = nullptr;
  ASSERT_TRUE(StatisticDlgGetASCIITable(dlg, count, lines, "@"));
  ASSERT_EQ(count, 3);  // heading + two segments of one channel
  for (int s = 0; s < 2; ++s) {
    std::vector<std::string> cells = Split(lines[s + 1], '@');
    ASSERT_EQ(cells.size(), 9u) << lines[s + 1];
    Expected e = Figures(segments[1][s]);
    EXPECT_EQ(cells[2], "s");  // time keeps its base unit by default
    EXPECT_EQ(std::stol(cells[3]), s + 1);
    EXPECT_EQ(std::stol(cells[4]), e.count);
    // The table carries six significant digits, so the tolerance grows with the figure: 12.90994
    // is printed as 12.9099, off by about 0.00004, where about 0.00014 is allowed. The added 1
    // keeps the tolerance usable near zero.
    EXPECT_NEAR(std::stod(cells[5]), e.mean, 1e-5 * (1 + std::fabs(e.mean)));
    EXPECT_NEAR(std::stod(cells[6]), e.deviation, 1e-5 * (1 + e.deviation));
    // The extremes used here have few digits and survive the printing exactly, so a tighter fixed
    // tolerance is enough.
    EXPECT_NEAR(std::stod(cells[7]), e.minimum, 1e-6);
    EXPECT_NEAR(std::stod(cells[8]), e.maximum, 1e-6);
  }
  EXPECT_TRUE(StatisticDlgClearASCII(count, lines));

  // The edited layout comes back into a descriptor.
  k_ZoStatViewBeschFlop back;
  ASSERT_TRUE(StatisticDlgGetStatisticBesch(dlg, &back));
  EXPECT_EQ(back.m_StatColumns[0].m_Channel, torque);

  // Without column choices every channel counts: 2 channels x 2 segments.
  k_ZoStatViewBeschFlop all;
  // StatisticDlgUpdateData is not called again, so the dialog has to apply the new layout to the
  // application it was given before.
  ASSERT_TRUE(StatisticDlgSetStatisticBesch(dlg, &all));
  ASSERT_TRUE(StatisticDlgGetASCIITable(dlg, count, lines, "@"));
  // One heading and four rows make five lines.
  EXPECT_EQ(count, 5);
  StatisticDlgClearASCII(count, lines);

  EXPECT_TRUE(DeleteStatisticDlg(dlg));
  DestroyWindow(parent);
  norax->CloseMeasApp(app);
}

// The figures are those of the values converted to the user's current unit,
// and the unit is named; conversions written out here, not taken from the library.
TEST(PlotraAddStatistic, FiguresAreInTheUsersUnits) {
  // In the Fahrenheit case these become 80.33, 98.33 and 126.23, with a mean of 101.63. The offset
  // shifts the mean and extremes, while the deviation is only scaled by 9/5.
  const std::vector<float> stored = {300.0f, 310.0f, 325.5f};
  const struct Case {
    uint16_t quantity;
    int unit;  // current unit to set, -1 to keep the default
    // The degree sign is written as a separate literal because a hex escape would take the
    // following F as another digit.
    const char* unitText;
    double (*fromBase)(double);
  } cases[] = {
      {14, -1, "mNm", [](double nm) { return nm * 1000.0; }},
      {4, 2,
       "\xB0"
       "F",
       [](double k) { return k * 9.0 / 5.0 - 459.67; }},
      {4, 0, "K", [](double k) { return k; }},
      {12, -1, "", [](double v) { return v; }},  // unknown quantity: as stored
  };
  ZoNoraxMan* norax = Norax(0);
  HWND parent = MakeParent();
  for (const Case& c : cases) {
    // The current unit belongs to the units library and outlives the dialog. It is put back at the
    // end of each pass, so one case does not decide the unit of the next or of a later test.
    const int previous = UnitGetCurrentUnit(c.quantity);
    if (c.unit >= 0) {
      ASSERT_TRUE(UnitSetCurrentUnit(c.quantity, c.unit));
    }
    uint16_t app = norax->CreateMeasApp("units");
    ZoChannelId id(c.quantity, 0);
    uint16_t channel = norax->AddChannel(app, id);
    norax->AddSegment(app, 0);
    ASSERT_TRUE(norax->AppendValues(app, channel, 0, stored.data(), long(stored.size())));

    PlotraAddDlg dlg = CreateStatisticDlg(parent);
    ASSERT_NE(dlg, nullptr);
    k_ZoStatViewBeschFlop descriptor;
    descriptor.m_StatColumns[0].m_Channel = id;
    StatisticDlgSetStatisticBesch(dlg, &descriptor);
    StatisticDlgUpdateData(dlg, 1, &app);
    int count = 0;
    char** lines = nullptr;
    ASSERT_TRUE(StatisticDlgGetASCIITable(dlg, count, lines, "@"));
    // One channel with one segment leaves the heading and a single row.
    ASSERT_EQ(count, 2);
    std::vector<std::string> cells = Split(lines[1], '@');
    StatisticDlgClearASCII(count, lines);
    ASSERT_EQ(cells.size(), 9u);

    std::vector<float> converted;
    // Figures takes floats, so the converted values are narrowed. The relative tolerance of 1e-4
    // below covers that rounding and the six printed digits; it works because none of the expected
    // figures is zero.
    for (float v : stored) converted.push_back(float(c.fromBase(v)));
    Expected e = Figures(converted);
    EXPECT_EQ(cells[2], c.unitText) << c.quantity;
    EXPECT_NEAR(std::stod(cells[5]), e.mean, 1e-4 * std::fabs(e.mean)) << c.quantity;
    EXPECT_NEAR(std::stod(cells[6]), e.deviation, 1e-4 * e.deviation) << c.quantity;
    EXPECT_NEAR(std::stod(cells[7]), e.minimum, 1e-4 * std::fabs(e.minimum)) << c.quantity;
    EXPECT_NEAR(std::stod(cells[8]), e.maximum, 1e-4 * std::fabs(e.maximum)) << c.quantity;

    DeleteStatisticDlg(dlg);
    norax->CloseMeasApp(app);
    if (previous >= 0) UnitSetCurrentUnit(c.quantity, previous);
  }
  DestroyWindow(parent);
}

TEST(PlotraAddStatistic, BadArgumentsAreRefused) {
  // Both outputs start with values other than empty, so the checks below prove that the refused
  // call reset them. The pointer value 1 is only a marker and must not be read through.
  int count = 5;
  char** lines = reinterpret_cast<char**>(1);
  EXPECT_FALSE(StatisticDlgGetASCIITable(nullptr, count, lines, "@"));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(lines, nullptr);
  EXPECT_EQ(CreateStatisticDlg(nullptr), nullptr);
  EXPECT_FALSE(StatisticDlgUpdateData(nullptr, 1, nullptr));
  EXPECT_FALSE(StatisticDlgClearASCII(3, nullptr));
}

// The graph window of the charting library inside the second-graph dialog.
HWND ChartGraphWindow(HWND dialog) {
  HWND page = FindWindowExA(dialog, nullptr, "WGPageWindow", nullptr);
  // FindWindowExA searches direct children only, hence one call per level. Without the check a
  // missing page would pass a null parent, and the search would run over the desktop's windows
  // instead.
  return page ? FindWindowExA(page, nullptr, "WGGraphWindow", nullptr) : nullptr;
}

// Where the dialog puts a data point: its plot area spans 0.12 to 0.95 of the graph
// window's width and 0.08 to 0.85 of its height, over the data's ranges widened by 5 %.
struct PlotMap {
  // These are the ranges after widening; the caller works them out from its data.
  double x0, x1, y0, y1;
  POINT At(HWND graph, double x, double y) const {
    RECT r;
    GetClientRect(graph, &r);
    double nx = 0.12 + (x - x0) / (x1 - x0) * (0.95 - 0.12);
    // Pixel rows grow downwards, so a larger y is subtracted from the lower edge. With a range of
    // -0.25 to 5.25, y = 2.5 lies halfway and lands at 0.85 - 0.385 = 0.465 of the height.
    double ny = 0.85 - (y - y0) / (y1 - y0) * (0.85 - 0.08);
    return POINT{LONG(std::lround(nx * r.right)), LONG(std::lround(ny * r.bottom))};
  }
};

// True when the colour is found within two pixels of the point (line rasterisation).
bool ColourNear(HWND graph, POINT p, COLORREF colour) {
  // Makes the window carry out pending painting now; otherwise the pixels could still show the
  // drawing from before the last data change.
  RedrawWindow(graph, nullptr, nullptr, RDW_UPDATENOW);
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (testing_ui::windowPixel(graph, p.x + dx, p.y + dy) == colour) return true;
  return false;
}

// Sends raw records to the dialog and checks pixels where the points and lines must appear, first
// for one record, then for a second with other ranges, then after clearing.
TEST(PlotraAddGrafik2, XYDataIsDrawnThroughTheChartingLibraryAtItsPoints) {
  HWND parent = MakeParent();
  PlotraAddDlg dlg = CreateGrafik2Dlg(parent);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(Grafik2DlgSetParentSize(dlg));
  ASSERT_TRUE(ShowGrafik2Dlg(dlg));
  HWND graph = ChartGraphWindow(Grafik2DlgGetHWND(dlg));
  ASSERT_NE(graph, nullptr);
  RECT client;
  GetClientRect(graph, &client);
  RECT dialogClient;
  GetClientRect(Grafik2DlgGetHWND(dlg), &dialogClient);
  EXPECT_EQ(client.right, dialogClient.right);  // the graph fills the dialog
  EXPECT_EQ(client.bottom, dialogClient.bottom);

  // A horizontal line from (0, 0) to (10, 0), then up to (10, 5).
  struct {
    // The record is a count followed directly by x and y in turn, so 3 points need 6 floats.
    int32_t count;
    float xy[6];
  } record{3, {0, 0, 10, 0, 10, 5}};
  EXPECT_FALSE(Grafik2DlgSetXYFloatData(dlg, &record, 4, 0));  // offsets are refused
  ASSERT_TRUE(Grafik2DlgSetXYFloatData(dlg, &record, 0, 0));
  // The data spans 0 to 10 and 0 to 5; 5 % of each span is 0.5 and 0.25, added on both sides.
  const PlotMap map{-0.5, 10.5, -0.25, 5.25};
  const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);
  EXPECT_TRUE(ColourNear(graph, map.At(graph, 5, 0), red));
  EXPECT_TRUE(ColourNear(graph, map.At(graph, 10, 2.5), red));
  // This point is off both drawn lines but on the straight line from the first point to the last,
  // so red here would also reveal a wrongly closed outline.
  EXPECT_FALSE(ColourNear(graph, map.At(graph, 5, 2.5), red));
  EXPECT_TRUE(ColourNear(graph, map.At(graph, 5, 2.5), white));

  // Another record rescales the graph to its own ranges.
  struct {
    int32_t count;
    float xy[4];
  } diagonal{2, {100, 1000, 200, 2000}};
  ASSERT_TRUE(Grafik2DlgSetXYFloatData(dlg, &diagonal, 0, 0));
  // Spans of 100 and 1000 are widened by 5 and 50 on each side.
  const PlotMap second{95, 205, 950, 2050};
  EXPECT_TRUE(ColourNear(graph, second.At(graph, 150, 1500), red));
  // The old line's place must be clear again, which shows that the new record replaced the first
  // instead of being drawn over it.
  EXPECT_FALSE(ColourNear(graph, map.At(graph, 5, 0), red));

  ASSERT_TRUE(Grafik2DlgClearData(dlg));
  EXPECT_FALSE(ColourNear(graph, second.At(graph, 150, 1500), red));
  EXPECT_TRUE(DeleteGrafik2Dlg(dlg));
  // Deleting the dialog has to take the charting library's window with it.
  EXPECT_FALSE(IsWindow(graph));
  DestroyWindow(parent);
}

// Joins the texts of the direct children without separators, so a search should use text that
// stands within one child. Texts longer than 1023 characters are cut.
std::string WindowTexts(HWND window) {
  std::string all;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char text[1024] = {};
    GetWindowTextA(child, text, sizeof text);
    all += text;
  }
  return all;
}

HWND FindCalculationWindow() { return FindWindowA("PlotraAddCalculation", nullptr); }

TEST(PlotraAddCalculation, ShowsFiguresOfTheRangeAndTellsItsParentWhenClosed) {
  HWND parent = MakeParent();
  PlotraAddDlg dlg = CreateCalculationDlg(parent);
  ASSERT_NE(dlg, nullptr);
  ShowCalculationDlg(dlg);
  SetCalculationDlgLabelText(dlg, "Time", "Torque");
  // The last step is twice as wide as the others, so the area comes out right only if the spacing
  // counts: (5 + 1) / 2 * 2 = 6 for the last strip. The mean ignores spacing and stays 10 / 4.
  const double x[] = {0, 1, 2, 4};
  const double y[] = {1, 3, 5, 1};
  SetCalculationDlgData(dlg, x, y, 4);
  HWND window = FindCalculationWindow();
  ASSERT_NE(window, nullptr);
  std::string text = WindowTexts(window);
  // Area: 2 + 4 + 6 = 12; mean 2.5; sample deviation sqrt(11/3).
  for (const char* part : {"Count: 4", "Mean: 2.5", "Std. deviation: 1.91485", "Minimum: 1",
                           "Maximum: 5", "Area: 12", "Torque / Time"})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;

  // Windows returns the same number for the same registered name, so the test can recognise the
  // message without sharing a constant with the library.
  UINT closeMessage = RegisterWindowMessageA("CALCULATIONDLG_CLOSE");
  SendMessageA(window, WM_CLOSE, 0, 0);
  MSG msg;
  bool told = false;
  // Waits about five seconds at most, in steps of up to 100 ms. PeekMessageA hands out posted
  // messages only, so a notice sent directly to the window procedure would not set told.
  for (int i = 0; i < 50 && !told; ++i) {
    while (!told && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      told = msg.hwnd == parent && msg.message == closeMessage;
      DispatchMessageA(&msg);
    }
    if (!told) MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  EXPECT_TRUE(told);
  DeleteCalculationDlg(dlg);
  EXPECT_EQ(FindCalculationWindow(), nullptr);
  DestroyWindow(parent);
}

// Records a two-coloured metafile, has it rendered to a bitmap, and reads the size and pixels
// back; a zero width and a null metafile must give no bitmap.
TEST(PlotraAddEmf, MetafileIsRenderedAtTheAskedSize) {
  HDC ref = GetDC(nullptr);
  HDC emfDc = CreateEnhMetaFileA(ref, nullptr, nullptr, nullptr);
  ReleaseDC(nullptr, ref);
  // A red left half and a white right half (drawn in logical units).
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT half{0, 0, 100, 100}, whole{0, 0, 200, 100};
  FillRect(emfDc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Red has to be recorded after white, because playback keeps the order and the white rectangle
  // covers both halves.
  FillRect(emfDc, &half, red);
  DeleteObject(red);
  HENHMETAFILE emf = CloseEnhMetaFile(emfDc);
  ASSERT_NE(emf, nullptr);

  // The drawing is 2 to 1 and the bitmap 5 to 4, so the picture has to be fitted to the asked
  // size.
  HBITMAP bitmap = EMFToBitmap(emf, 250, 200);
  ASSERT_NE(bitmap, nullptr);
  BITMAP info;
  ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 250);
  EXPECT_EQ(info.bmHeight, 200);
  EXPECT_EQ(info.bmBitsPixel, 32);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The colours meet near x = 125; columns 40 and 210 stay well away from any blending at that
  // edge.
  EXPECT_EQ(GetPixel(dc, 40, 100), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 210, 100), RGB(255, 255, 255));
  // The bitmap must leave the device context before it is deleted, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);

  EXPECT_EQ(EMFToBitmap(emf, 0, 200), nullptr);
  EXPECT_EQ(EMFToBitmap(nullptr, 10, 10), nullptr);
  DeleteEnhMetaFile(emf);
}

// A red left half and a white right half.
HENHMETAFILE HalfRedMetafile() {
  HDC ref = GetDC(nullptr);
  HDC emfDc = CreateEnhMetaFileA(ref, nullptr, nullptr, nullptr);
  ReleaseDC(nullptr, ref);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT half{0, 0, 100, 100}, whole{0, 0, 200, 100};
  FillRect(emfDc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(emfDc, &half, red);
  DeleteObject(red);
  // The caller owns the returned metafile and frees it with DeleteEnhMetaFile.
  return CloseEnhMetaFile(emfDc);
}

struct StoredPicture {
  int32_t width, height;
  COLORREF left, right;  // pixels read from the stored BMP bytes, at mid height
  std::string text;
};

// The valid pictures of the graph picture channel, decoded here from their BMP bytes.
std::vector<StoredPicture> GraphPictures(uint16_t app) {
  std::vector<StoredPicture> pictures;
  ZoNoraxMan* norax = Norax(0);
  ZoChannelId id(65, 0, 4, 0, 1);
  id.m_Name = "Graph picture";
  // The name is assigned after construction, so the flag is added by hand to make it part of the
  // channel match.
  id.m_nMask |= ZoChannelId::MatchName;
  uint16_t channel = norax->OpenChannel(app, id);
  if (!channel) return pictures;
  // The block is owned here and has to outlive the loop, which reads the records through a pointer
  // obtained from it.
  std::unique_ptr<ZoDataBlockBase> block(norax->GetData(app, channel, ZoRange()));
  if (!block) return pictures;
  const unsigned long count = block->GetEntryCount();
  t_picture* records = block->GetRecordArray();
  for (unsigned long i = 0; i < count && records; ++i) {
    const t_picture& r = records[i];
    // Entries marked invalid are left out, so the size of the result is the number of valid
    // pictures.
    if (!r.valid) continue;
    EXPECT_EQ(r.format, 4);  // BMP
    // The bytes are in memory, or in the swap or measurement file after a save.
    std::vector<uint8_t> bytes;
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER header;
    if (!pictureZoDataBlock::ReadPictureBytes(r, bytes) ||
        bytes.size() < sizeof file + sizeof header) {
      ADD_FAILURE() << "picture without bytes";
      continue;
    }
    // Copying avoids reading the headers in place, where the second one starts at byte 14 and is
    // not aligned for its 32-bit fields.
    std::memcpy(&file, bytes.data(), sizeof file);
    std::memcpy(&header, bytes.data() + sizeof file, sizeof header);
    EXPECT_EQ(file.bfType, 0x4D42);
    EXPECT_EQ(file.bfSize, r.size);
    EXPECT_EQ(header.biBitCount, 24);
    // BMP rows are padded to a multiple of 4 bytes: 150 pixels take 450 bytes and are stored as
    // 452, while 800 pixels fill 2400 without padding.
    const uint32_t stride = (uint32_t(header.biWidth) * 3 + 3) & ~3u;
    EXPECT_EQ(file.bfOffBits + stride * uint32_t(header.biHeight), r.size);
    auto pixel = [&](int x, int y) {  // bottom-up rows of blue, green, red
      // The row is counted from the bottom: in a picture 80 high, y = 40 is stored row 39.
      const uint8_t* p =
          bytes.data() + file.bfOffBits + stride * uint32_t(header.biHeight - 1 - y) + 3 * x;
      return RGB(p[2], p[1], p[0]);
    };
    // One fifth and four fifths of the width fall in different halves; at 150 pixels these are
    // columns 30 and 120, on either side of the edge at 75.
    pictures.push_back({header.biWidth, header.biHeight,
                        pixel(header.biWidth / 5, header.biHeight / 2),
                        pixel(header.biWidth * 4 / 5, header.biHeight / 2), r.text});
    EXPECT_EQ(r.width, header.biWidth);
    EXPECT_EQ(r.height, header.biHeight);
  }
  return pictures;
}

TEST(PlotraAddEmf, GraphPicturesAreStoredInTheMeasurementFile) {
  HENHMETAFILE emf = HalfRedMetafile();
  ASSERT_NE(emf, nullptr);
  ZoNoraxMan* norax = Norax(0);
  uint16_t app = norax->CreateMeasApp("emf");
  uint16_t values = norax->AddChannel(app, ZoChannelId(7, 0));
  ASSERT_EQ(norax->AddSegment(app, 0), 0);
  ASSERT_EQ(norax->AddSegment(app, 0), 1);
  const float v[] = {1, 2};
  norax->AppendValues(app, values, 0, v, 2);

  EXPECT_FALSE(EMFToBitmapToNorax(0xFFF0, emf, 150, 80));  // no such data
  uint16_t empty = norax->CreateMeasApp("no segments");
  EXPECT_FALSE(EMFToBitmapToNorax(empty, emf, 150, 80));  // nothing to keep it in
  norax->CloseMeasApp(empty);
  EXPECT_FALSE(EMFToBitmapToNorax(app, nullptr, 150, 80));
  // The refused calls must leave no picture behind, otherwise the count further down would not
  // start from zero.
  EXPECT_TRUE(GraphPictures(app).empty());

  ASSERT_TRUE(EMFToBitmapToNorax(app, emf, 150, 80));
  ASSERT_TRUE(EMFToBitmapToNorax(app, emf, 800, 600));
  ASSERT_TRUE(EMFToBitmapToNorax(app, emf, 150, 80));  // replaces the first one
  std::vector<StoredPicture> pictures = GraphPictures(app);
  ASSERT_EQ(pictures.size(), 2u);
  // The repeated 150x80 picture is expected last: replacing it drops the earlier one and puts the
  // new one after 800x600.
  const struct {
    int32_t width, height;
    const char* text;
  } expected[] = {{800, 600, "Graph 800x600"}, {150, 80, "Graph 150x80"}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(pictures[i].width, expected[i].width);
    EXPECT_EQ(pictures[i].height, expected[i].height);
    EXPECT_EQ(pictures[i].left, RGB(255, 0, 0)) << i;
    EXPECT_EQ(pictures[i].right, RGB(255, 255, 255)) << i;
    EXPECT_EQ(pictures[i].text, expected[i].text);
  }
  // The picture series of the measurement is not touched.
  EXPECT_EQ(norax->OpenChannel(app, ZoChannelId(65, 0, 4)), 0);
  EXPECT_TRUE(norax->IsModified(app));

  // Saved and read back with the measurement file.
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  // GetTempPathA returns a path ending in a backslash, so the file name can follow directly.
  std::string path = std::string(folder) + "plotraadd_graph_pictures.nrx";
  ASSERT_TRUE(norax->SaveMeasApp(app, path.c_str()));
  uint16_t loaded = norax->LoadMeasApp(path.c_str());
  ASSERT_NE(loaded, 0);
  // Runs all the header, size and pixel checks of GraphPictures again, this time on pictures read
  // from the file.
  std::vector<StoredPicture> reread = GraphPictures(loaded);
  ASSERT_EQ(reread.size(), 2u);
  EXPECT_EQ(reread[1].width, 150);
  EXPECT_EQ(reread[1].left, RGB(255, 0, 0));
  norax->CloseMeasApp(loaded);
  norax->CloseMeasApp(app);
  // The file is deleted only after both applications are closed, as stored picture bytes may still
  // be read from it while they are open.
  DeleteFileA(path.c_str());
  DeleteEnhMetaFile(emf);
}

}  // namespace
