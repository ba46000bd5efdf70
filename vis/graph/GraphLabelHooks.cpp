#include "GraphLabelHooks.h"

#include "ExtendedMarker.h"

namespace {
k_GraphMarkerLabel* makeGraphMarkerLabel(k_VisObjectMarker* overlay) {
  return new k_ExtendedMarker(overlay);
}

GraphFrameHooks libraryHooks() {
  GraphFrameHooks h;
  h.CreateGraphMarkerLabel = makeGraphMarkerLabel;
  return h;
}

GraphFrameHooks hooks = libraryHooks();
}  // namespace

void SetGraphFrameHooks(const GraphFrameHooks& h) { hooks = h; }
const GraphFrameHooks& GetGraphFrameHooks() { return hooks; }
void RestoreLibraryGraphFrameHooks() { hooks = libraryHooks(); }
