// The graph frame's context menus: building them, the enabling rules applied at each showing,
// and the tracking of a popup.
#pragma once

#include "../core/PlotraExport.h"

class k_GraphWin2D;
class k_ZoGraphBeschFlop;

namespace GraphFrameMenus {
// Builds the main, save, axis, text, range and marker menus of a new frame.
PLOTRA_API void Build(k_GraphWin2D& frame);
PLOTRA_API void Release(k_GraphWin2D& frame);
// Applies the enabling rules of popup `which` without showing it.
PLOTRA_API void Prepare(k_GraphWin2D& frame, int which);
// "Restore scaling": no zoom state is left to restore.
PLOTRA_API void ClearOldZoom(k_ZoGraphBeschFlop* descriptor);
}  // namespace GraphFrameMenus
