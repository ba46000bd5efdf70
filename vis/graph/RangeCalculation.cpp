// The calculation dialog of the add-on library over the range selected on a curve: created and
// shown by the first "Calculate", fed again at every range change, deleted when the add-on
// tells the frame that the user closed it. Entries are looked up by name at each use; a missing
// library or entry leaves that step out without a message.
#include "../core/AddOnLibrary.h"
#include "GrafikDaten.h"
#include "GraphWin2D.h"

#include <units/Units.h>

#include <vector>

namespace {
using CreateFn = void*(__cdecl*)(HWND);
using ShowFn = void(__cdecl*)(void*);
using LabelFn = void(__cdecl*)(void*, const char*, const char*);
using QuantityFn = void(__cdecl*)(void*, int32_t, uint16_t, uint8_t, uint8_t, int32_t, int32_t);
using DataFn = void(__cdecl*)(void*, const double*, const double*, int32_t);
using DeleteFn = void(__cdecl*)(void*);

template <class F>
F entry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

// Unit texts are shorter than this.
constexpr int kLabelChars = 200;
}  // namespace

k_GraphWin2D::AddOnLoaderFn k_GraphWin2D::AddOnLoader = AddOnModule;

void k_GraphWin2D::CmRangeCalculate() {
  if (!RangeStartMarker || !RangeEndMarker) return;
  k_Kurve* curve = RangeMarkerCurve[1];
  if (!curve) return;
  CurveInfo info;
  if (auto it = CurveInfos.find(curve->GetTag()); it != CurveInfos.end()) info = it->second;
  char xLabel[kLabelChars] = {}, yLabel[kLabelChars] = {};
  const char* xt = UnitGetUnitText(info.quantity[0]);
  const char* yt = UnitGetUnitText(info.quantity[1]);
  lstrcpynA(xLabel, xt ? xt : "", kLabelChars);
  lstrcpynA(yLabel, yt ? yt : "", kLabelChars);
  HMODULE addOn = AddOnLoader ? AddOnLoader() : nullptr;
  if (!addOn) return;
  if (!CalculationDlg) {
    if (auto create = entry<CreateFn>(addOn, "CreateCalculationDlg"))
      CalculationDlg = create(HWindow);
    if (CalculationDlg)
      if (auto show = entry<ShowFn>(addOn, "ShowCalculationDlg")) show(CalculationDlg);
  }
  if (!CalculationDlg) return;
  if (auto labels = entry<LabelFn>(addOn, "SetCalculationDlgLabelText"))
    labels(CalculationDlg, xLabel, yLabel);
  if (auto quantity = entry<QuantityFn>(addOn, "SetCalculationQuantity"))
    quantity(CalculationDlg, 0, info.quantity[0], info.selector1[0], info.selector2[0],
             info.number[0], 0);
  // Both ends must lie inside the data set the curve holds now.
  k_Daten* data = curve->GetData();
  const double* xs = nullptr;
  const double* ys = nullptr;
  int32_t count = 0;
  if (!data || !data->GetArrays(xs, ys, count) || !xs || !ys) return;
  const int32_t first = RangeStartIndex, last = RangeEndIndex;
  if (first < 0 || last <= first || last >= count) return;
  // The add-on copies the values during the call: the arrays live only for it.
  std::vector<double> x(xs + first, xs + last + 1), y(ys + first, ys + last + 1);
  if (auto send = entry<DataFn>(addOn, "SetCalculationDlgData"))
    send(CalculationDlg, x.data(), y.data(), int32_t(x.size()));
}

bool k_GraphWin2D::DeleteCalculationDialog() {
  if (!CalculationDlg) return false;
  HMODULE addOn = AddOnLoader ? AddOnLoader() : nullptr;
  if (!addOn) return false;
  auto del = entry<DeleteFn>(addOn, "DeleteCalculationDlg");
  if (!del) return false;
  del(CalculationDlg);
  CalculationDlg = nullptr;
  return true;
}

LRESULT k_GraphWin2D::EvCalculationDlgClose(WPARAM, LPARAM) {
  DeleteCalculationDialog();
  return 0;
}
