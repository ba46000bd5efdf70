/*
 * Checks a live graph window by comparing its pixels, coordinates and exported files with what the
 * transforms and the library report. The fixture tests share one scene, which is redrawn and its
 * messages pumped before each test, so a test must not leave changes behind that another depends
 * on. Positions come from the scene's data through ValueToDevice or AxisValueToDevice, and the
 * drawing is then probed at those pixels. Input goes in as window messages, and its effect is read
 * from the scene's mouse log or the selection. The page is also written to metafiles and a DIB and
 * printed to a PDF.
 */
#include "GraphTestScene.h"
#include <testing/PdfPrinter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Red is the curve's line, blue its markers and green the polyline on the logarithmic axis. The
// pixel checks tell the objects apart by these colours alone.
const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

class GraphWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene = new GraphTestScene; }
  static void TearDownTestSuite() {
    delete scene;
    scene = nullptr;
  }
  // A failed assertion here keeps the test body from running on a missing graph. The pump lets the
  // redraw reach the window before pixels are read.
  void SetUp() override {
    ASSERT_NE(scene->graph, nullptr);
    scene->graph->Redraw(false);
    GraphTestScene::pump();
  }
  static GraphTestScene* scene;
};
GraphTestScene* GraphWindow::scene = nullptr;

std::string temp(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // GetTempPathA returns the directory with its closing backslash, so the name can be appended
  // directly.
  return std::string(dir) + name;
}

}  // namespace

TEST_F(GraphWindow, FirstPaintBuildsTheGraphOnce) {
  for (int i = 0; i < 3; ++i) {
    InvalidateRect(scene->graph->GetGraphWindow(), nullptr, TRUE);
    InvalidateRect(scene->page->GetPageWindow(), nullptr, TRUE);
    GraphTestScene::pump();
  }
  // The counter belongs to the shared scene, so it also covers the redraws of tests that ran
  // earlier. Neither these nor the three repaints here may build the graph again.
  EXPECT_EQ(scene->initCalls, 1);
  EXPECT_GT(scene->endPaints, 0);  // every page paint ends with "WM_EndPaint" to the frame
  EXPECT_EQ(scene->page->GetGraph(), scene->graph);
}

// The curve is drawn where the transform puts its values: its line between two vertices, its
// markers on them, and nothing of it far away.
TEST_F(GraphWindow, CurvePassesWhereTheTransformPutsIt) {
  for (int i : {3, 8, 12, 16}) {
    double x0 = scene->xs[i], y0 = scene->ys[i], x1 = scene->xs[i + 1], y1 = scene->ys[i + 1];
    // ValueToDevice overwrites its arguments: from here on x0 and y0 are pixels, no longer values.
    ASSERT_TRUE(scene->graph->ValueToDevice(x0, y0, scene->curve));
    ASSERT_TRUE(scene->graph->ValueToDevice(x1, y1, scene->curve));
    // Tolerance 0 asks for the marker's colour at the vertex itself. The line is probed halfway
    // between two vertices, where no marker covers it.
    EXPECT_TRUE(scene->pixelNear(int(std::lround(x0)), int(std::lround(y0)), kBlue, 0)) << i;
    EXPECT_TRUE(
        scene->pixelNear(int(std::lround((x0 + x1) / 2)), int(std::lround((y0 + y1) / 2)), kRed))
        << i;
  }
  double x = 9.0, y = 10.0;  // far below the parabola
  ASSERT_TRUE(scene->graph->ValueToDevice(x, y, scene->curve));
  // No red may lie around this point, which shows that the checks above do not pass merely because
  // red is everywhere.
  EXPECT_FALSE(scene->pixelNear(int(x), int(y), kRed, 3));
}

TEST_F(GraphWindow, PolylineOnTheLogarithmicAxis) {
  k_Achse* x = scene->pair2->GetXAxis();
  k_Achse* y = scene->pair2->GetYAxis();
  double px = 5, py = 100;  // the middle vertex, one third up the log axis from 10
  ASSERT_TRUE(scene->graph->AxisValueToDevice(px, x));
  ASSERT_TRUE(scene->graph->AxisValueToDevice(py, y));
  EXPECT_TRUE(scene->pixelNear(int(std::lround(px)), int(std::lround(py)), kGreen));
  double l, t, r, b;
  scene->graph->GetPlotArea(l, t, r, b);
  RECT rc;
  GetClientRect(scene->graph->GetGraphWindow(), &rc);
  // The plot area comes as fractions of the client size. Device y grows downwards, so `bottom` is
  // the larger number.
  double top = rc.bottom * t, bottom = rc.bottom * b;
  // 100 lies two thirds up a logarithmic scale from 1 to 1000, as log10(100) / 3 = 2/3. A linear
  // scale would put it near the lower end.
  EXPECT_NEAR(py, bottom - (2.0 / 3.0) * (bottom - top), 1e-9);
}

// The wrappers' transforms (3.160's formulas over the plot fractions) and the library's
// conversions agree; log axes refuse values <= 0 and leave them.
TEST_F(GraphWindow, TransformsAgreeWithTheLibrary) {
  WGGraphDesc* g = scene->graph->GetGraphHandle();
  k_Achse* x = scene->curve->GetXAxis();
  k_Achse* y1 = scene->curve->GetYAxis();
  k_Achse* y2 = scene->pair2->GetYAxis();
  struct Case {
    k_Achse* yAxis;
    double vx, vy;
  } cases[] = {{y1, 0, 0}, {y1, 2.5, 40}, {y1, 10, 100}, {y2, 7, 1}, {y2, 3, 31.6}, {y2, 10, 1000}};
  for (const Case& c : cases) {
    // The copies are converted in place, to pixels and later back again, while c.vx and c.vy stay
    // as the reference.
    double dx = c.vx, dy = c.vy;
    ASSERT_TRUE(scene->graph->AxisValueToDevice(dx, x));
    ASSERT_TRUE(scene->graph->AxisValueToDevice(dy, c.yAxis));
    int px = 0, py = 0;
    ASSERT_TRUE(WGPhysicalUnitsToDevicePixels(g, x->GetHandle(), c.yAxis->GetHandle(), c.vx, c.vy,
                                              &px, &py));
    // The library returns whole pixels and the wrapper keeps fractions, so the two may differ by
    // up to half a pixel through rounding.
    EXPECT_LE(std::fabs(px - dx), 0.5);
    EXPECT_LE(std::fabs(py - dy), 0.5);
    ASSERT_TRUE(scene->graph->DeviceToAxisValue(dx, x));
    ASSERT_TRUE(scene->graph->DeviceToAxisValue(dy, c.yAxis));
    EXPECT_NEAR(dx, c.vx, 1e-9);
    // On the log axis an error in the pixel grows with the value, so the tolerance does too: about
    // 1e-6 at 1000. The constant part keeps it above zero for the value 0.
    EXPECT_NEAR(dy, c.vy, 1e-9 * c.vy + 1e-9);
  }
  for (double bad : {0.0, -5.0, std::nan("")}) {
    double v = bad;
    EXPECT_FALSE(scene->graph->AxisValueToDevice(v, y2));
    // NaN never compares equal, not even to itself, so only 0 and -5 can be checked for being left
    // alone.
    if (!std::isnan(bad)) EXPECT_EQ(v, bad);
  }
  // A log axis whose range has an end <= 0 refuses everything.
  k_Achse broken(0, 3, -1, 100, 0);
  // The switch to a logarithmic scale comes after construction, so this axis has a range that a
  // logarithm cannot represent. Both directions must then return false and leave v at 10.
  broken.scaleType = 1;
  double v = 10;
  EXPECT_FALSE(scene->graph->AxisValueToDevice(v, &broken));
  EXPECT_EQ(v, 10);
  EXPECT_FALSE(scene->graph->DeviceToAxisValue(v, &broken));
  EXPECT_EQ(v, 10);
}

TEST_F(GraphWindow, ClicksReachTheFrameKeysAreSwallowed) {
  HWND w = scene->graph->GetGraphWindow();
  // The log is shared with the other tests and may hold their clicks, so it is emptied before the
  // count.
  scene->mouse.clear();
  // The position is packed into lParam, x in the low word and y in the high word. Posted messages
  // are handled only in the pump below.
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(123, 234));
  PostMessageA(w, WM_RBUTTONUP, 0, MAKELPARAM(700, 5));
  GraphTestScene::pump();
  ASSERT_EQ(scene->mouse.size(), 2u);
  EXPECT_EQ(scene->mouse[0].message, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(scene->mouse[0].x, 123u);
  EXPECT_EQ(scene->mouse[0].y, 234u);
  EXPECT_EQ(scene->mouse[0].keyFlags, uint32_t(MK_LBUTTON));
  EXPECT_EQ(scene->mouse[0].blockKeyFlags, uint32_t(MK_LBUTTON));
  EXPECT_EQ(scene->mouse[1].message, UINT(WM_RBUTTONUP));
  EXPECT_EQ(scene->mouse[1].x, 700u);
  EXPECT_EQ(scene->mouse[1].y, 5u);
  // SendMessage calls the window procedure directly, so the 0 is the window's own answer. The
  // log's size afterwards shows that no key was recorded as a mouse event.
  for (UINT key : {UINT(WM_KEYDOWN), UINT(WM_CHAR), UINT(WM_KEYUP)})
    EXPECT_EQ(SendMessageA(w, key, 'A', 0), 0);
  EXPECT_EQ(scene->mouse.size(), 2u);
}

TEST_F(GraphWindow, ClickOnTheTextSelectsIt) {
  HWND w = scene->graph->GetGraphWindow();
  int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  scene->text->GetDeviceRect(x1, y1, x2, y2);
  // The corners start at -1, so this also fails if GetDeviceRect leaves them unset. Without a real
  // rectangle the click below would go to a wrong place.
  ASSERT_LT(x1, x2);
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((x1 + x2) / 2, (y1 + y2) / 2));
  GraphTestScene::pump();
  int type = 0;
  // GetSelectedObject returns the library handle and fills in `type` by reference, so the type can
  // be checked only after this call.
  EXPECT_EQ(scene->graph->GetSelectedObject(type), scene->text->GetHandle());
  EXPECT_EQ(type, WG_TEXT);
}

namespace {

// Collects the type of each record in the vector passed through lParam. Returning 1 continues the
// enumeration; 0 would stop it at the first record.
int CALLBACK countEmf(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM lp) {
  auto* types = reinterpret_cast<std::vector<DWORD>*>(lp);
  types->push_back(rec->iType);
  return 1;
}

}  // namespace

// The scene of the window as enhanced metafile (records enumerated), metafile and DIB files.
TEST_F(GraphWindow, SceneExportsAsMetafilesAndDib) {
  WGPageDesc* page = scene->page->GetPageHandle();
  std::string emfPath = temp("visgraph_scene.emf"), wmfPath = temp("visgraph_scene.wmf"),
              dibPath = temp("visgraph_scene.dib");
  // The second argument picks the file type: 2 gives a file that opens as an enhanced metafile, 0
  // one that opens as a Windows metafile.
  ASSERT_TRUE(WGSavePageMeta(page, 2, emfPath.c_str()));
  ASSERT_TRUE(WGSavePageMeta(page, 0, wmfPath.c_str()));
  ASSERT_TRUE(WGSavePageDIB(page, 2, dibPath.c_str()));

  HENHMETAFILE emf = GetEnhMetaFileA(emfPath.c_str());
  ASSERT_NE(emf, nullptr);
  std::vector<DWORD> types;
  RECT frame{0, 0, GraphTestScene::kWidth, GraphTestScene::kHeight};
  EnumEnhMetaFile(nullptr, emf, countEmf, &types, &frame);
  // The handle is released as soon as the records are counted, because the file is deleted at the
  // end of the test.
  DeleteEnhMetaFile(emf);
  // Adds up several record types, since GDI may write the same call with 16-bit or with 32-bit
  // coordinates.
  auto count = [&](std::initializer_list<DWORD> ts) {
    long n = 0;
    for (DWORD t : ts) n += long(std::count(types.begin(), types.end(), t));
    return n;
  };
  // These are lower bounds: axes, ticks and grid may add records of the same types.
  EXPECT_GE(count({EMR_POLYLINE, EMR_POLYLINE16}), 2);       // curve and polyline
  EXPECT_GE(count({EMR_RECTANGLE}), 21 + 1);                 // 21 markers, the rectangle
  EXPECT_GE(count({EMR_POLYGON, EMR_POLYGON16}), 1);         // the arrow head
  EXPECT_GE(count({EMR_EXTTEXTOUTA, EMR_EXTTEXTOUTW}), 10);  // labels, titles, texts, legend

  HMETAFILE wmf = GetMetaFileA(wmfPath.c_str());
  ASSERT_NE(wmf, nullptr);
  DeleteMetaFile(wmf);

  std::ifstream f(dibPath, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  ASSERT_GT(bytes.size(), sizeof fh + sizeof ih);
  memcpy(&fh, bytes.data(), sizeof fh);
  memcpy(&ih, bytes.data() + sizeof fh, sizeof ih);
  ASSERT_EQ(ih.biWidth, GraphTestScene::kWidth);
  // DIB rows are padded to a multiple of four bytes: a width of 101 needs 303 bytes, and (303 + 3)
  // & ~3 gives 304.
  size_t stride = size_t((ih.biWidth * 3 + 3) & ~3);
  // Rows are stored from the bottom up, so window row y is file row biHeight - 1 - y. The three
  // bytes of a pixel are blue, green, red and are swapped for RGB().
  auto at = [&](int x, int y) {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + fh.bfOffBits +
              size_t(ih.biHeight - 1 - y) * stride + size_t(x) * 3;
    return RGB(p[2], p[1], p[0]);
  };
  // The same pixels as in the window: a marker of the curve at a data point.
  double x = scene->xs[10], y = scene->ys[10];
  // ValueToDevice gives window pixels. They can index the DIB directly only because the image has
  // the same width and scale as the window.
  ASSERT_TRUE(scene->graph->ValueToDevice(x, y, scene->curve));
  EXPECT_EQ(at(int(std::lround(x)), int(std::lround(y))), kBlue);
  DeleteFileA(emfPath.c_str());
  DeleteFileA(wmfPath.c_str());
  DeleteFileA(dibPath.c_str());
}

// The page printed: one page reaches the PDF printer, with text on it.
TEST_F(GraphWindow, PagePrintsToThePdfPrinter) {
  const char* pdfDir = getenv("KANDOR_PDF_DIR");
  // An unset and an empty variable count alike as no PDF directory.
  KANDOR_NEED_PDF_PRINTER(pdfDir && *pdfDir);
  WGPageDesc* page = scene->page->GetPageHandle();
  char title[64];
  // The PDF is searched for by this title. The tick count keeps a file left by an earlier run from
  // being taken for this one.
  snprintf(title, sizeof title, "visgraphprint%lu", GetTickCount());
  lstrcpynA(page->title, title, sizeof page->title);
  ASSERT_TRUE(WGPrintPage(page));
  const std::string found = testing_pdf::WaitForPdf(title, 30000);
  ASSERT_FALSE(found.empty());
  const std::string pdf = testing_pdf::ReadPdf(found);
  const size_t pages = testing_pdf::PageCount(pdf);
  EXPECT_EQ(pages, 1u);
  // A font resource shows that text was printed as text; a page sent purely as a picture would
  // have none.
  EXPECT_NE(pdf.find("/Font"), std::string::npos);
  // A document with a different number of pages stays on disk.
  if (pages == 1) DeleteFileA(found.c_str());
}

// Selector command 900 + n of a page selects its graph number page x 16 + 60 + n.
TEST_F(GraphWindow, SelectorCommandSelectsTheGraph) {
  WGPageDesc* page = scene->page->GetPageHandle();
  WGGraphDesc* graph = scene->graph->GetGraphHandle();
  HWND pw = scene->page->GetPageWindow();
  // The first graph of a page has number page x 16 + 60, so on page 1 it would be 76.
  EXPECT_EQ(GetGrDescPtr(page->pageNumber * 16 + 60), graph);
  // Cleared first, so that the selection found afterwards can only come from the command.
  page->selectedGraph = nullptr;
  SendMessageA(pw, WM_COMMAND, MAKEWPARAM(900, 0), 0);
  EXPECT_EQ(page->selectedGraph, graph);
  SendMessageA(pw, WM_COMMAND, MAKEWPARAM(901, 0), 0);  // no second graph: selection kept
  EXPECT_EQ(page->selectedGraph, graph);
  SendMessageA(pw, WM_COMMAND, MAKEWPARAM(900, 0), 0);  // again: the (absent) edit dialog
  EXPECT_EQ(page->selectedGraph, graph);
  // The scene outlives this test, so the selection is taken back.
  page->selectedGraph = nullptr;
}
