// Data refresh and stored-marker objects of the graph view.
#include "VisGraph2D.h"

bool k_VisGraph2D::ReconnectData() { return true; }
bool k_VisGraph2D::RefreshCurveData() { return false; }
bool k_VisGraph2D::UpdateMarkers(bool force) {
  (void)force;
  return false;
}
void k_VisGraph2D::AddFileMarkers(uint16_t measApp) { (void)measApp; }
void k_VisGraph2D::ClearObjects() {}
void k_VisGraph2D::DeleteKeptObjects() {}
