// The colour dialog of the layout pages: initial colour, fully open, solid
// colours only, any colour, with a table of custom colours that the page
// keeps for the life of the library.
#pragma once

#include <windows.h>

namespace LayoutColorDialog {
// The sixteen colours a custom colour table starts with.
void FillStandardColors(COLORREF (&table)[16]);
// True and the chosen colour in `color` on OK; false and `color` untouched on cancel.
bool Choose(HWND owner, COLORREF& color, COLORREF* customColors);
}  // namespace LayoutColorDialog
