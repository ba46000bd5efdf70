// The quantity chooser of the table's column edit, reached through a seam so
// that the view does not depend on where the dialog lives. The dialog library
// installs its chooser once (run modally: 1 for OK, the channel id filled,
// quantity 0 meaning "no quantity"; anything else for cancel).
#pragma once

#include "PlotraExport.h"

#include <windows.h>

class ZoChannelId;

typedef int (*TableQuantityChooser)(HWND parent, ZoChannelId* channel);

// Installs the chooser (null removes it); returns the one installed before.
PLOTRA_API TableQuantityChooser SetTableQuantityChooser(TableQuantityChooser chooser);
TableQuantityChooser GetTableQuantityChooser();
