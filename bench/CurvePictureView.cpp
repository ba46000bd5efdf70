// Whole-process benchmark, the user's way to a picture of a curve: the values
// go into measurement data, a graph view shows them, its enhanced metafile is
// drawn at 1600 x 1200 and written as a PNG. The reference programs (gnuplot,
// matplotlib) read the same file and write a PNG of the same size.
//
//   curve_picture_view.exe <values.bin> <picture.png> [products]
//
// Prints the time of each step on stderr; exits 0 when the picture was written. With "products"
// the view's other picture products are made too, each with its time: the standard metafile and
// the 800 x 600 bitmap code, each drawn at 1600 x 1200 and written as <picture>_wmf.png and
// <picture>_bitmap.png, and the printout on the default printer.
#include <descriptors/DescriptorExports.h>
#include <descriptors/GraphDescriptor.h>
#include <norax/ZoNoraxMan.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CurveValues.h"
#include "PngFile.h"
#include "VisExports.h"

namespace {

constexpr uint16_t kGraphView = 1;
constexpr unsigned short kQTime = 7, kQStress = 2;
constexpr unsigned int kMeasuredClass = 4;
constexpr int32_t kRed = 0x0000FF, kLinear = 0, kFixedRange = 0;
constexpr int16_t kNoSymbol = 0;

double Now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return double(c.QuadPart) / double(f.QuadPart);
}

// One curve, X and Y axis over the values' fixed ranges, no legend.
k_ZoGraphBeschFlop* Descriptor() {
  k_ZoGraphBeschFlop* d = VISCreateZoGraphBeschFlop();
  VISSetDefaultPlotArea(d);
  VISSetNumberOfAxis(d, 1, 1);
  VISSetNumberOfAxis(d, 2, 1);
  VISSetAxis(d, 1, 0, kQTime, kLinear, 0, kFixedRange, curvebench::kXMin, curvebench::kXMax, 0,
             true);
  VISSetAxis(d, 2, 0, kQStress, kLinear, 0, kFixedRange, curvebench::kYMin, curvebench::kYMax, 0,
             true);
  k_Curve* curve = VISCreateCurve();
  VISSetCurveSegments(curve, 1);
  VISSetCurveQuantity(curve, 1, kQTime, 0, kMeasuredClass);
  VISSetCurveQuantity(curve, 2, kQStress, 0, kMeasuredClass);
  VISSetCurveAxisNumber(curve, 1, 1);
  VISSetCurveAxisNumber(curve, 2, 1);
  // A line without symbols, as the reference programs draw it.
  VISSetCurveStyle(curve, kRed, 1, kNoSymbol);
  VISSetCurveDefaultDependToFile(curve, kRed, kRed, kNoSymbol, 0);
  VISInsertCurve(d, curve);
  VISDeleteCurve(curve);
  return d;
}

// Plays the metafile into a white 1600 x 1200 DIB and writes that as PNG; `played` gets the time
// the drawing took.
bool WritePicture(HENHMETAFILE emf, const std::string& path, double& played) {
  return demo::WriteDrawnPng(path, curvebench::kWidth, curvebench::kHeight, [&](void* dc) {
    RECT r = {0, 0, curvebench::kWidth, curvebench::kHeight};
    const double start = Now();
    const bool ok = PlayEnhMetaFile(static_cast<HDC>(dc), emf, &r) != 0;
    GdiFlush();
    played = Now() - start;
    return ok;
  });
}

// The view's standard metafile, its 800 x 600 bitmap (value code 1503) and its printout, each
// made and (but the printout) drawn at 1600 x 1200 into a PNG beside `picture`; the times on
// stderr. False when one of them fails.
bool WriteOtherProducts(uint16_t view, const std::string& picture) {
  const std::string base = picture.substr(0, picture.rfind('.'));
  const int w = curvebench::kWidth, h = curvebench::kHeight;
  double start = Now();
  HMETAFILE wmf = VisGetMetaFileHandle(view);  // the view keeps it
  double made = Now();
  bool ok = wmf && demo::WriteDrawnPng(base + "_wmf.png", w, h, [&](void* dc) {
              // The metafile sets its own window; the viewport is the picture.
              SetMapMode(static_cast<HDC>(dc), MM_ANISOTROPIC);
              SetViewportExtEx(static_cast<HDC>(dc), w, h, nullptr);
              return PlayMetaFile(static_cast<HDC>(dc), wmf) != 0;
            });
  std::fprintf(stderr, "product WMF: made %.3f s, drawn and written %.3f s%s\n", made - start,
               Now() - made, wmf && ok ? "" : " (failed)");

  start = Now();
  HBITMAP bitmap = nullptr;
  bool got = VisGetValue(view, 1503, &bitmap, sizeof bitmap) && bitmap;
  made = Now();
  BITMAP size = {};
  got = got && GetObjectA(bitmap, sizeof size, &size) != 0;
  got = got && demo::WriteDrawnPng(base + "_bitmap.png", w, h, [&](void* dc) {
          HDC source = CreateCompatibleDC(static_cast<HDC>(dc));
          HGDIOBJ old = SelectObject(source, bitmap);
          SetStretchBltMode(static_cast<HDC>(dc), HALFTONE);
          const bool drawn = StretchBlt(static_cast<HDC>(dc), 0, 0, w, h, source, 0, 0,
                                        size.bmWidth, size.bmHeight, SRCCOPY) != 0;
          SelectObject(source, old);
          DeleteDC(source);
          return drawn;
        });
  if (bitmap) DeleteObject(bitmap);
  std::fprintf(stderr, "product bitmap %ldx%ld: made %.3f s, drawn and written %.3f s%s\n",
               size.bmWidth, size.bmHeight, made - start, Now() - made, got ? "" : " (failed)");

  start = Now();
  const bool printed = VisPrintVisual(view);
  std::fprintf(stderr, "product printout: printed %.3f s%s\n", Now() - start,
               printed ? "" : " (failed)");
  return ok && got && printed;
}

}  // namespace

int main(int argc, char** argv) {
  const bool products = argc == 4 && std::string(argv[3]) == "products";
  if (argc != 3 && !products) {
    std::fprintf(stderr, "usage: curve_picture_view <values.bin> <picture.png> [products]\n");
    return 2;
  }
  const double start = Now();
  {
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](FILETIME f) { return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    std::fprintf(stderr, "main entered %.3f s after the process was created (unix %.3f)\n",
                 double(ticks(now) - ticks(created)) / 1e7,
                 double(ticks(now)) / 1e7 - 11644473600.0);
  }
  // Measurement data store single precision, as the instruments' channels do. One column at a
  // time goes in, through one array: fresh memory is what costs most here.
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("curve picture");
  const uint16_t xChannel = norax.AddChannel(app, ZoChannelId(kQTime, 0, kMeasuredClass));
  const uint16_t yChannel = norax.AddChannel(app, ZoChannelId(kQStress, 0, kMeasuredClass));
  const long segment = norax.AddSegment(app, 0);
  size_t points = 0;
  {
    std::vector<float> values;
    bool read = curvebench::ReadColumn(argv[1], 0, values);
    points = values.size();
    read = read && norax.AppendValues(app, xChannel, segment, values.data(), long(points));
    read = read && curvebench::ReadColumn(argv[1], 1, values) && values.size() == points &&
           norax.AppendValues(app, yChannel, segment, values.data(), long(points));
    if (!read) {
      std::fprintf(stderr, "cannot read the values of %s\n", argv[1]);
      return 1;
    }
  }
  const double read = Now();

  const uint16_t view = VisCreate(kGraphView, &app, 1, 0, "Curve picture", false);
  k_ZoGraphBeschFlop* d = Descriptor();
  const double created = Now();
  bool ok = view && VisSetDefinition(view, d, true, false);
  const double defined = Now();
  // The window gets its size before it runs, as a host places a view before showing it: the
  // graph is drawn once, at the picture's size.
  ok = ok && VisSetWndDim(view, 0, 0, curvebench::kWidth, curvebench::kHeight);
  const double sized = Now();
  ok = ok && VisRun(view, true, false);
  VISDeleteZoGraphBeschFlop(d);
  std::fprintf(stderr, "view: created %.3f s, layout set %.3f s, sized %.3f s, run %.3f s\n",
               created - read, defined - created, sized - defined, Now() - sized);
  const double shown = Now();
  HENHMETAFILE emf = ok ? VisGetEnhMetaFileHandle(view) : nullptr;
  const double made = Now();
  ENHMETAHEADER header = {};
  if (emf && GetEnhMetaFileHeader(emf, sizeof header, &header))
    std::fprintf(stderr, "metafile: %lu records, %lu bytes, bounds %ld x %ld device units\n",
                 header.nRecords, header.nBytes, header.rclBounds.right - header.rclBounds.left,
                 header.rclBounds.bottom - header.rclBounds.top);
  double played = 0;
  ok = emf && WritePicture(emf, argv[2], played);
  const double written = Now();
  std::fprintf(stderr, "picture: metafile played into the DIB %.3f s, the rest (DIB, PNG) %.3f s\n",
               played, written - made - played);
  if (emf) DeleteEnhMetaFile(emf);
  if (ok && products) ok = WriteOtherProducts(view, argv[2]);
  if (view) VisClose(view);
  norax.CloseMeasApp(app);
  std::fprintf(stderr,
               "%zu points: read %.3f s, view shown %.3f s, metafile %.3f s, drawn and written "
               "%.3f s, closed %.3f s\n",
               points, read - start, shown - read, made - shown, written - made, Now() - written);
  if (!ok) std::fprintf(stderr, "no picture written\n");
  {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    std::fprintf(
        stderr, "main left at unix %.3f\n",
        double((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 1e7 - 11644473600.0);
  }
  return ok ? 0 : 1;
}
