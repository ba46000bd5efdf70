// Picking the object under the mouse and highlighting it.
#include "Geometry.h"

#include <algorithm>
#include <cmath>

using namespace wct;

namespace {

// The object's box in device pixels of the graph window; false when it has none to offer.
bool deviceBox(WGGraphDesc* g, const Geometry& geo, const ChartObject& o, RECT& box) {
  double x1, y1, x2, y2;
  // These kinds are hit along their line or points, so ObjFind must get false here to reach its
  // other tests.
  if (o.type == WG_XAXIS || o.type == WG_YAXIS || o.type == WG_CURVE || o.type == WG_POLYLINE)
    return false;
  if (!WGGetObjectCoordNorm(g, o.id, &x1, &y1, &x2, &y2)) return false;
  box = RECT{DeviceInt(std::floor(geo.normX(x1))), DeviceInt(std::floor(geo.normY(y1))),
             DeviceInt(std::ceil(geo.normX(x2))), DeviceInt(std::ceil(geo.normY(y2)))};
  // One extent is enough: a level line may have no height here, and InflateRect in ObjFind then
  // makes it 4 pixels high.
  return box.right > box.left || box.bottom > box.top;
}

bool nearCurve(WGGraphDesc* g, const Geometry& geo, const ChartObject& o, int mx, int my) {
  ScaleMap xm, ym;
  if (o.type == WG_CURVE) {
    if (!ObjectMaps(g, geo, o, xm, ym)) return false;
  } else if (o.norm) {
    return false;
  } else if (!AxisIdMaps(g, geo, o.xAxis, o.yAxis, xm, ym)) {
    return false;
  }
  // A polyline carries its own points and passes id 0. For a curve, data must outlive the loop,
  // because its destructor releases the blocks xs and ys point into.
  DataView data(o.type == WG_CURVE ? o.dataSet : 0);
  const double* xs = o.type == WG_CURVE ? data.x : o.xs.data();
  const double* ys = o.type == WG_CURVE ? data.y : o.ys.data();
  int n = o.type == WG_CURVE ? data.count : int(o.xs.size());
  // Only the data points are tested, within 4 pixels each way; a click on the line between two
  // distant points does not count.
  for (int i = 0; i < n; ++i) {
    // Copies, because toDevice overwrites its argument.
    double x = xs[i], y = ys[i];
    if (xm.toDevice(x) && ym.toDevice(y) && std::fabs(x - mx) <= 4 && std::fabs(y - my) <= 4)
      return true;
  }
  return false;
}

}  // namespace

extern "C" {

int WINAPI ObjFind(HWND graphWindow) {
  WGGraphDesc* g = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(lib().lock);
    for (auto& [n, gr] : lib().graphs)
      if (gr->window == graphWindow) g = gr;
  }
  if (!g) return 0;
  // The point tested is the mouse position held in the device record, so that has to be current
  // before the call.
  WGDevDesc* dev = GetDevDesc();
  int mx = int(dev->mouseX), my = int(dev->mouseY);
  Geometry geo = WindowGeometry(g);
  int found = 0;
  // Topmost first: objects made later are drawn over earlier ones.
  for (auto it = g->state->objects.rbegin(); it != g->state->objects.rend() && !found; ++it) {
    const ChartObject& o = it->second;
    if (!o.visible) continue;
    RECT box;
    if (deviceBox(g, geo, o, box)) {
      InflateRect(&box, 2, 2);
      if (mx >= box.left && mx < box.right && my >= box.top && my < box.bottom) found = o.id;
    } else if (o.type == WG_XAXIS || o.type == WG_YAXIS) {
      ScaleMap m;
      AxisMap(geo, o, m);
      // Without a usable crossing, the axis is looked for at the bottom or left edge of the plot
      // area.
      double pos = o.type == WG_XAXIS ? geo.pb : geo.pl;
      if (o.axis.interceptSet) {
        // The crossing on the first axis of the other orientation, as drawn.
        int want = o.type == WG_XAXIS ? WG_YAXIS : WG_XAXIS;
        // The map runs in id order, so the break settles on the axis with the lowest id, even if
        // the intercept cannot be mapped on it.
        for (auto& [oid, other] : g->state->objects)
          if (other.type == want) {
            ScaleMap om = RangeMap(geo, other.axis);
            double v = o.axis.intercept;
            if (om.toDevice(v)) pos = v;
            break;
          }
      }
      if (o.type == WG_XAXIS && std::fabs(my - pos) <= 4 && mx >= geo.pl && mx <= geo.pr)
        found = o.id;
      if (o.type == WG_YAXIS && std::fabs(mx - pos) <= 4 && my >= geo.pt && my <= geo.pb)
        found = o.id;
    } else if (nearCurve(g, geo, o, mx, my)) {
      found = o.id;
    }
  }
  // A miss stores 0, which clears the earlier selection and makes HighlightObj return 0.
  g->state->selected = found;
  return found;
}

// Marks what ObjFind selected last. DrawFocusRect draws by XOR, so a second call with the same box
// removes the mark again.
int WINAPI HighlightObj(WGGraphDesc* graph) {
  if (!validGraph(graph) || !graph->window) return 0;
  ChartObject* o = findObject(graph, graph->state->selected);
  if (!o) return 0;
  Geometry geo = WindowGeometry(graph);
  RECT box;
  // Axes and curves get no box from deviceBox, so their coordinates are taken directly.
  if (!deviceBox(graph, geo, *o, box)) {
    double x1, y1, x2, y2;
    if (!WGGetObjectCoordNorm(graph, o->id, &x1, &y1, &x2, &y2)) return 0;
    box = RECT{DeviceInt(geo.normX(x1)), DeviceInt(geo.normY(y1)), DeviceInt(geo.normX(x2)),
               DeviceInt(geo.normY(y2))};
  }
  InflateRect(&box, 2, 2);
  HDC dc = GetDC(graph->window);
  DrawFocusRect(dc, &box);
  ReleaseDC(graph->window, dc);
  return 1;
}

}  // extern "C"
