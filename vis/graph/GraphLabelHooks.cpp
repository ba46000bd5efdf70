#include "GraphLabelHooks.h"

namespace {
GraphFrameHooks hooks;
}

void SetGraphFrameHooks(const GraphFrameHooks& h) { hooks = h; }
const GraphFrameHooks& GetGraphFrameHooks() { return hooks; }
