/*
 * Lets the host create, fill and delete overlay objects through plain C calls and hang them into
 * graphs. Setters and typed deletes first compare the object's type code with the one they expect
 * and answer false on a mismatch. Calls that take a view handle fetch the definition into a local
 * descriptor, change its overlay list, hand it back and then empty the local list, in that order.
 * The descriptor call edits the caller's descriptor in place.
 */
#include "VisObjectExports.h"

#include "VisExports.h"
#include "WorkerMessageBox.h"

#include <descriptors/GraphDescriptor.h>

#include <new>

namespace {

constexpr uint8_t kGraphKind = 1;

// Compares the type code for equality, not as a bit mask, so a VisObjectMarkerExtendedType object
// (8) is refused where VisObjectMarkerType (4) is asked for. Null gives null. With T = k_VisObject
// it serves as a check alone.
template <class T>
T* As(k_VisObject* object, uint16_t type) {
  return object && object->GetType() == type ? static_cast<T*>(object) : nullptr;
}

// Replaces the overlay list by the non-null entries of objects, in order.
void ReplaceOverlays(k_ZoGraphBeschFlop& graph, k_VisObject** objects, int16_t count) {
  while (!graph.m_VisObjects.isEmpty())
    graph.m_VisObjects.removeAt(graph.m_VisObjects.entries() - 1);
  // A null array or a count of zero or less adds nothing and leaves the list empty; {a, null, b}
  // with count 3 gives a, b.
  for (int16_t i = 0; objects && i < count; ++i)
    if (objects[i]) graph.InsertVisObject(objects[i]);
}

bool DeleteOf(k_VisObject* object, uint16_t type) {
  if (!As<k_VisObject>(object, type)) return false;
  delete object;
  return true;
}

bool SetQuantitiesOf(k_VisObject* object, uint16_t type, uint16_t xq, uint16_t yq, uint8_t xs,
                     uint8_t ys) {
  if (!As<k_VisObject>(object, type)) return false;
  // Only quantity and sub-quantity are set here; whatever else ZoChannelId holds keeps its
  // default-constructed value.
  ZoChannelId x, y;
  x.m_nQuantity = xq;
  x.m_nSubQuantity = xs;
  y.m_nQuantity = yq;
  y.m_nSubQuantity = ys;
  object->SetQuantities(x, y);
  return true;
}

}  // namespace

extern "C" {

void WINAPI VisInsertVisObjectInGrafic(k_VisObject** objects, int16_t count, uint16_t handle,
                                       bool show) {
  k_ZoGraphBeschFlop graph;
  if (!VisGetDefinition(handle, &graph)) return;
  ReplaceOverlays(graph, objects, count);
  VisSetDefinition(handle, &graph, true, show);
  graph.m_VisObjects.clear();  // the objects stay the host's
}

void WINAPI VisInsertVisObjectInGraficBesch(k_VisObject** objects, int16_t count,
                                            k_ZoGraphBeschFlop* descriptor, uint32_t) {
  // Null is ignored silently, while another kind of descriptor brings up a message box; neither is
  // changed.
  if (!descriptor) return;
  if (descriptor->m_Kind != kGraphKind) {
    ShowLibraryMessageBox("keine VisGraficDefinition !!!!!!!!", "VisInsertVisObjectInGraficBesch",
                          MB_OK | MB_TOPMOST);
    return;
  }
  ReplaceOverlays(*descriptor, objects, count);
}

void WINAPI VisRemoveVisObjectFromGrafic(k_VisObject* object, uint16_t handle, bool show) {
  k_ZoGraphBeschFlop graph;
  if (!VisGetDefinition(handle, &graph)) return;
  // The definition is set again only when the object was in the list, so a miss leaves the view
  // alone.
  if (graph.m_VisObjects.remove(object)) VisSetDefinition(handle, &graph, true, show);
  // Needed on a miss too: the local copy still points at the view's other overlays, which belong
  // to the host.
  graph.m_VisObjects.clear();
}

// Takes every kind, unlike the typed deletes, since the base destructor is virtual; null does
// nothing.
void WINAPI VisDestroyVisObject(k_VisObject* object) { delete object; }

// A failed allocation becomes a null return, so no std::bad_alloc from it crosses the C interface.
k_VisObjectMarker* WINAPI VISMarkerCreate() { return new (std::nothrow) k_VisObjectMarker; }
k_VisObjectArrayPair* WINAPI VISArrayPairCreate() {
  return new (std::nothrow) k_VisObjectArrayPair;
}
k_VisObjectFunction* WINAPI VISFunctionCreate() { return new (std::nothrow) k_VisObjectFunction; }

bool WINAPI VISMarkerDelete(k_VisObject* o) { return DeleteOf(o, VisObjectMarkerType); }
bool WINAPI VISArrayPairDelete(k_VisObject* o) { return DeleteOf(o, VisObjectArrayPairType); }
bool WINAPI VISFunctionDelete(k_VisObject* o) { return DeleteOf(o, VisObjectFunctionType); }

bool WINAPI VISMarkerSetText(k_VisObject* o, const char* text) {
  if (!As<k_VisObject>(o, VisObjectMarkerType)) return false;
  o->SetText(text);
  return true;
}

bool WINAPI VISFunctionSetText(k_VisObject* o, const char* text) {
  if (!As<k_VisObject>(o, VisObjectFunctionType)) return false;
  o->SetText(text);
  return true;
}

bool WINAPI VISMarkerSetInfo(k_VisObject* o, const char* text) {
  if (!As<k_VisObject>(o, VisObjectMarkerType)) return false;
  o->SetInfo(text);
  return true;
}

bool WINAPI VISMarkerFlags(k_VisObject* o, uint32_t bits) {
  if (!As<k_VisObject>(o, VisObjectMarkerType)) return false;
  o->SetFlags(bits);
  return true;
}

bool WINAPI VISFunctionSetFlags(k_VisObject* o, uint32_t bits) {
  if (!As<k_VisObject>(o, VisObjectFunctionType)) return false;
  o->SetFlags(bits);
  return true;
}

bool WINAPI VISMarkerSetQuantities(k_VisObject* o, uint16_t xq, uint16_t yq, uint8_t xs,
                                   uint8_t ys) {
  return SetQuantitiesOf(o, VisObjectMarkerType, xq, yq, xs, ys);
}

bool WINAPI VISFunctionSetQuantities(k_VisObject* o, uint16_t xq, uint16_t yq, uint8_t xs,
                                     uint8_t ys) {
  return SetQuantitiesOf(o, VisObjectFunctionType, xq, yq, xs, ys);
}

bool WINAPI VISMarkerSetData(k_VisObject* o, float x, float y) {
  auto* marker = As<k_VisObjectMarker>(o, VisObjectMarkerType);
  return marker && marker->SetData(x, y);
}

bool WINAPI VISMarkerSetGrafikPos(k_VisObject* o, int32_t x, int32_t y) {
  auto* marker = As<k_VisObjectMarker>(o, VisObjectMarkerType);
  return marker && marker->SetGrafikPos(x, y);
}

bool WINAPI VISFunctionSetCallCount(k_VisObject* o, int32_t count) {
  auto* function = As<k_VisObjectFunction>(o, VisObjectFunctionType);
  if (!function) return false;
  function->SetFknCallCount(count);
  return true;
}

bool WINAPI VISFunctionSetFnucPointer(k_VisObject* o, VisObjectFunctionPtr fn, void* user) {
  auto* function = As<k_VisObjectFunction>(o, VisObjectFunctionType);
  return function && function->SetFnPointer(fn, user);
}

bool WINAPI VISFunctionSetStyle(k_VisObject* o, uint32_t lineColor, int16_t lineStyle,
                                int16_t lineWidth, uint32_t symbolColor, int16_t symbolShape,
                                int16_t symbolSize, int16_t fillStyle) {
  if (!As<k_VisObject>(o, VisObjectFunctionType)) return false;
  // The values follow the field order of t_linedef, not that of the parameters. The last is 1 for
  // a nonzero symbol colour and 0 for colour 0.
  t_linedef def{
      int32_t(lineColor), int32_t(symbolColor),     symbolShape, symbolSize, fillStyle, lineStyle,
      lineWidth,          uint8_t(symbolColor != 0)};
  o->SetLineDef(def);
  return true;
}

}  // extern "C"

bool ResetCurveSegments(k_ZoVisDataFlop* descriptor) {
  if (!descriptor || descriptor->m_Kind != kGraphKind) return false;
  auto* graph = static_cast<k_ZoGraphBeschFlop*>(descriptor);
  // Other segment settings stay: curves with 2, 1, 3 end as 1, 1, 3. The result is true even if no
  // curve had 2.
  for (size_t i = 0; i < graph->m_Curves.entries(); ++i)
    if (graph->m_Curves(i).m_nSegment == 2) graph->m_Curves(i).SetSegment(1);
  return true;
}
