// Overlay objects drawn into the graph view.
#include "VisGraph2D.h"

bool k_VisGraph2D::CreateOverlays(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::DrawMarkerObject(k_ZoGraphBeschFlop* d, int k) {
  (void)d;
  (void)k;
  return false;
}
bool k_VisGraph2D::DrawExtendedMarker(k_VisObjectMarkerExtended* object, k_ZoGraphBeschFlop* d,
                                      int k) {
  (void)object;
  (void)d;
  (void)k;
  return false;
}
bool k_VisGraph2D::DrawFunctionObject(k_ZoGraphBeschFlop* d, int k) {
  (void)d;
  (void)k;
  return false;
}
bool k_VisGraph2D::DrawArrayPairObject(k_ZoGraphBeschFlop* d, int k) {
  (void)d;
  (void)k;
  return false;
}
void k_VisGraph2D::FindObjectAxes(k_ZoGraphBeschFlop* d, int k, int32_t& xAxis, int32_t& yAxis) {
  (void)d;
  (void)k;
  (void)xAxis;
  (void)yAxis;
}
void k_VisGraph2D::FindMarkerAxes(k_VisObjectMarkerExtended* object, k_ZoGraphBeschFlop* d,
                                  int32_t& xAxis, int32_t& yAxis) {
  (void)object;
  (void)d;
  (void)xAxis;
  (void)yAxis;
}
void k_VisGraph2D::FindChannelAxes(const ZoChannelId& xChannel, const ZoChannelId& yChannel,
                                   k_ZoGraphBeschFlop* d, int32_t& xAxis, int32_t& yAxis) {
  (void)xChannel;
  (void)yChannel;
  (void)d;
  (void)xAxis;
  (void)yAxis;
}
