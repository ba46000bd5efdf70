// Value codes, context menu and data update of the graph view.
#include "VisGraph2D.h"

bool k_VisGraph2D::AddToContextMenu(unsigned flags, const char* text, unsigned id) {
  (void)flags;
  (void)text;
  (void)id;
  return false;
}
bool k_VisGraph2D::RemoveFromContextMenu(unsigned id) {
  (void)id;
  return false;
}
bool k_VisGraph2D::EnableContextMenuItem(unsigned id) {
  (void)id;
  return false;
}
bool k_VisGraph2D::DisableContextMenuItem(unsigned id) {
  (void)id;
  return false;
}
bool k_VisGraph2D::SetValue(uint16_t code, void* data, uint32_t size) {
  (void)code;
  (void)data;
  (void)size;
  return false;
}
bool k_VisGraph2D::GetValue(uint16_t code, void* data, uint32_t size) {
  (void)code;
  (void)data;
  (void)size;
  return false;
}
bool k_VisGraph2D::UpdateData() { return false; }
bool k_VisGraph2D::SetUseZoomRange(k_ZoGraphBeschFlop* d, bool use) {
  (void)d;
  (void)use;
  return false;
}
bool k_VisGraph2D::ShowLayoutDialog() { return false; }
bool k_VisGraph2D::HasMarkers() { return false; }
