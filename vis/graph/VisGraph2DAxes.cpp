// Axes, grids, axis titles, title, version line and free texts of the graph view.
#include "VisGraph2D.h"

bool k_VisGraph2D::CreateAxes(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::CreateGrids(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::SetTitleFontSize(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::CreateVersionLine(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::CreateTitle(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::CreateTexts(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::CreateAxisTexts(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
