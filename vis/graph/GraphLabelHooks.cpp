#include "GraphLabelHooks.h"

#include "ExtendedMarker.h"
#include "ExtendedZoMarker.h"

namespace {
k_GraphMarkerLabel* makeGraphMarkerLabel(k_VisObjectMarker* overlay) {
  return new k_ExtendedMarker(overlay);
}

k_DataMarkerLabel* makeDataMarkerLabel(k_VisObjectMarkerExtended* overlay) {
  return new k_ExtendedZoMarker(overlay);
}

GraphFrameHooks libraryHooks() {
  GraphFrameHooks h;
  h.CreateGraphMarkerLabel = makeGraphMarkerLabel;
  h.CreateDataMarkerLabel = makeDataMarkerLabel;
  return h;
}

GraphFrameHooks hooks = libraryHooks();
}  // namespace

void SetGraphFrameHooks(const GraphFrameHooks& h) { hooks = h; }
const GraphFrameHooks& GetGraphFrameHooks() { return hooks; }
void RestoreLibraryGraphFrameHooks() { hooks = libraryHooks(); }
