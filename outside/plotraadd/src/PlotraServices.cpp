#include "PlotraServices.h"

#include <windows.h>

namespace {

// Plotra's C++ exports by their names in its export table.
const char kChartingTop[] = "_Z11ChartingTopv";
const char kChartingInit[] = "_Z6WGInitP11HINSTANCE__i";

template <typename F>
F PlotraEntry(HMODULE plotra, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(plotra, name)));
}

}  // namespace

WGTopDesc* PlotraChartingTop() {
  HMODULE plotra = GetModuleHandleA("Plotra.dll");
  if (!plotra) return nullptr;
  auto top = PlotraEntry<WGTopDesc* (*)()>(plotra, kChartingTop);
  auto init = PlotraEntry<void (*)(HINSTANCE, int)>(plotra, kChartingInit);
  if (!top || !init) return nullptr;
  // Plotra's own initialisation, as before its first graph view.
  if (!top() || !top()->initialised) init(plotra, 0);
  WGTopDesc* result = top();
  return result && result->initialised ? result : nullptr;
}
