// Value arrays, curves, curve names and the legend of the graph view.
#include "VisGraph2D.h"

bool k_VisGraph2D::CreateCurves(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::CreateLegend(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::AllocDataArrays(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::LoadCurveData(k_ZoGraphBeschFlop* d) {
  (void)d;
  return false;
}
bool k_VisGraph2D::SetCurveName(int index, const char* text) {
  (void)index;
  (void)text;
  return false;
}
