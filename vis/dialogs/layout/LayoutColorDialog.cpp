/*
 * Wraps the Windows colour dialog for the layout pages. Choose runs it on a caller's colour, and
 * ChooseInto adds the page's part, so a confirmed colour reaches both the stored value and the
 * field.
 */
#include "LayoutColorDialog.h"

#include "ColorControl.h"

#include <commdlg.h>
#include <owl/propsheet.h>

namespace LayoutColorDialog {

void FillStandardColors(COLORREF (&table)[16]) {
  // A COLORREF holds blue in its high byte, so 0x800000 is dark blue and 0x0000FF is red.
  static const COLORREF standard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                        0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) table[i] = standard[i];
}

bool Choose(HWND owner, COLORREF& color, COLORREF* customColors) {
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner;
  cc.rgbResult = color;
  // The dialog reads and writes sixteen entries here, so the table must not be shorter.
  cc.lpCustColors = customColors;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR | CC_ANYCOLOR;
  if (!::ChooseColorA(&cc)) return false;
  color = cc.rgbResult;
  return true;
}

void ChooseInto(TPropertyPage& page, int32_t& value, k_ColorControl* field,
                COLORREF* customColors) {
  COLORREF color = COLORREF(value);
  if (!Choose(page.GetHandle(), color, customColors)) return;
  if (page.GetSheet()) page.GetSheet()->PageChanged(page);
  value = int32_t(color);
  field->SetColor(TColor(color));
}

}  // namespace LayoutColorDialog
