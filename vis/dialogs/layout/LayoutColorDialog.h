// The colour dialog of the layout pages: initial colour, fully open, solid
// colours only, any colour, with a table of custom colours that the page
// keeps for the life of the library.
#pragma once

#include <windows.h>

#include <cstdint>

class TPropertyPage;
class k_ColorControl;

namespace LayoutColorDialog {
// The sixteen colours a custom colour table starts with.
void FillStandardColors(COLORREF (&table)[16]);
// True and the chosen colour in `color` on OK; false and `color` untouched on cancel.
bool Choose(HWND owner, COLORREF& color, COLORREF* customColors);
// The dialog over `page` for a stored colour value: on OK the page is marked changed, the
// choice goes into `value` and `field` shows it; on cancel nothing changes.
void ChooseInto(TPropertyPage& page, int32_t& value, k_ColorControl* field, COLORREF* customColors);

struct CustomColorTable {
  CustomColorTable() { FillStandardColors(colors); }
  COLORREF colors[16];
};

// The custom colour table of one kind of page, kept while the library is loaded, so a colour
// defined once is offered again on that page in a later sheet.
template <typename Page>
COLORREF* CustomColorsOf() {
  static CustomColorTable table;
  return table.colors;
}
}  // namespace LayoutColorDialog
