// Step 3: a graph descriptor as a host makes one. The view library is loaded
// by name; the descriptor is built through the setter exports, written to a
// descriptor file, read into a fresh descriptor and written again. A stable
// file over a further round trip shows that what came back is what was saved.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DemoSteps.h"

namespace demo {
namespace {

using Descriptor = void*;
using CreateFn = Descriptor(WINAPI*)();
using DeleteFn = bool(WINAPI*)(Descriptor);
using FileFn = bool(WINAPI*)(const char*, Descriptor);
using TitleFn = bool(WINAPI*)(Descriptor, const char*);
using AxisCountFn = bool(WINAPI*)(Descriptor, std::int32_t, std::int32_t);
using DefaultFn = bool(WINAPI*)(Descriptor);
using InsertFn = bool(WINAPI*)(Descriptor, Descriptor);
using CurveQuantityFn = bool(WINAPI*)(Descriptor, std::int32_t, std::uint16_t, std::uint8_t,
                                      std::uint32_t);
using CurveStyleFn = bool(WINAPI*)(Descriptor, std::int32_t, std::int16_t, std::int16_t);
using CurveDefaultsFn = bool(WINAPI*)(Descriptor, std::int32_t, std::int32_t, std::int16_t,
                                      std::int16_t);

constexpr const char* kTitle = "Demo flow curve";
constexpr std::uint16_t kShearRate = 3, kShearStress = 2;

std::vector<char> BytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Contains(const std::vector<char>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

struct ViewLibrary {
  HMODULE module = nullptr;
  bool missing = false;
  template <class F>
  F Get(const char* name) {
    F fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!fn) {
      std::printf("   export %s missing\n", name);
      missing = true;
    }
    return fn;
  }
};

}  // namespace

bool RunDescriptors(const std::string& folder) {
  ViewLibrary lib;
  lib.module = LoadLibraryA("Plotra.dll");
  if (!lib.module) {
    std::printf("   Plotra.dll could not be loaded (error %lu)\n", GetLastError());
    return false;
  }
  auto create = lib.Get<CreateFn>("VISCreateZoGraphBeschFlop");
  auto destroy = lib.Get<DeleteFn>("VISDeleteZoGraphBeschFlop");
  auto write = lib.Get<FileFn>("VisSetGraficDefinitionToFile");
  auto read = lib.Get<FileFn>("VisGetGraficDefinitionFromFile");
  auto setTitle = lib.Get<TitleFn>("VISSetGraphTitle");
  auto setAxes = lib.Get<AxisCountFn>("VISSetNumberOfAxis");
  auto defaultGrid = lib.Get<DefaultFn>("VISSetDefaultGrid");
  auto createCurve = lib.Get<CreateFn>("VISCreateCurve");
  auto deleteCurve = lib.Get<DeleteFn>("VISDeleteCurve");
  auto curveQuantity = lib.Get<CurveQuantityFn>("VISSetCurveQuantity");
  auto curveStyle = lib.Get<CurveStyleFn>("VISSetCurveStyle");
  auto curveDefaults = lib.Get<CurveDefaultsFn>("VISSetCurveDefaultDependToFile");
  auto insertCurve = lib.Get<InsertFn>("VISInsertCurve");
  if (lib.missing) {
    FreeLibrary(lib.module);
    return false;
  }
  std::printf("   loaded Plotra.dll\n");

  // Shear stress over shear rate, one curve in red.
  Descriptor graph = create();
  setTitle(graph, kTitle);
  setAxes(graph, 1, 1);
  setAxes(graph, 2, 1);
  defaultGrid(graph);
  Descriptor curve = createCurve();
  curveQuantity(curve, 1, kShearRate, 0, 0);
  curveQuantity(curve, 2, kShearStress, 0, 0);
  curveStyle(curve, 0x0000FF, 1, 1);
  // Every style field set: a descriptor file never holds style 0 (reading raises it to 1).
  curveDefaults(curve, 0x0000FF, 0x0000FF, 1, 1);
  insertCurve(graph, curve);  // the graph keeps its own copy
  deleteCurve(curve);
  std::printf(
      "   graph descriptor \"%s\": 1 x axis, 1 y axis, 1 curve (shear stress over shear rate)\n",
      kTitle);

  const std::string first = folder + "\\demo_graph.gds";
  const std::string second = folder + "\\demo_graph_again.gds";
  const std::string third = folder + "\\demo_graph_third.gds";
  bool ok = write(first.c_str(), graph);
  std::printf("   saved to %s: %s (%zu bytes)\n", first.c_str(), ok ? "yes" : "no",
              BytesOf(first).size());

  // Reading sets the curve's own unset style fields (which no export reaches)
  // to their least value, so the first file may differ there; from the first
  // read on, a round trip must give the same bytes.
  Descriptor back = create();
  Descriptor again = create();
  const bool loaded = ok && read(first.c_str(), back);
  std::printf("   loaded back into a new descriptor: %s\n", loaded ? "yes" : "no");
  if (loaded && write(second.c_str(), back) && read(second.c_str(), again) &&
      write(third.c_str(), again)) {
    const std::vector<char> a = BytesOf(first), b = BytesOf(second), c = BytesOf(third);
    size_t changed = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) changed += a[i] != b[i];
    const bool titled = Contains(b, kTitle);
    std::printf("   written again: %zu bytes (%zu byte(s) set by the reader), title \"%s\" %s\n",
                b.size(), changed, kTitle, titled ? "present" : "MISSING");
    std::printf("   second round trip: %s\n", b == c ? "identical file" : "DIFFERENT file");
    ok = b == c && a.size() == b.size() && titled;
  } else {
    ok = false;
  }
  destroy(again);
  destroy(back);
  destroy(graph);
  FreeLibrary(lib.module);
  return ok;
}

}  // namespace demo
