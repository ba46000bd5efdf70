/*
 * Paints a field in one solid colour and loads a button's glyph from a selectable module. The
 * colour reaches the screen only through DrawItem, so SetColor stores it before asking for a
 * repaint.
 */
#include "ColorControl.h"

#include <owl/gadgets.h>

k_ColorControl::k_ColorControl(TWindow* parent, int resourceId, TColor color, TModule* module)
    : TControl(parent, resourceId, module), m_Color(color) {}

k_ColorControl::~k_ColorControl() = default;

void k_ColorControl::SetColor(TColor color) {
  m_Color = color;
  if (HWindow) ::InvalidateRect(HWindow, nullptr, TRUE);
}

void k_ColorControl::DrawItem(DRAWITEMSTRUCT& drawInfo) {
  // Made for each paint and deleted after the fill, so no GDI handle outlives the call.
  HBRUSH brush = ::CreateSolidBrush(COLORREF(m_Color));
  ::FillRect(drawInfo.hDC, &drawInfo.rcItem, brush);
  ::DeleteObject(brush);
}

TOwnButtonGadget::TOwnButtonGadget(TResId glyphResId, int id, TType type, bool enabled,
                                   TState state, bool repeat, TModule* glyphModule)
    : TButtonGadget(glyphResId, id, type, enabled, state, repeat), m_pGlyphModule(glyphModule) {}

TDib* TOwnButtonGadget::GetGlyphDib() {
  if (GetResId().IsNull()) return nullptr;
  // The module given at construction wins, then that of the gadget's window, then the default
  // module.
  HINSTANCE instance = nullptr;
  if (m_pGlyphModule)
    instance = m_pGlyphModule->GetHandle();
  else if (GetGadgetWindow() && GetGadgetWindow()->GetModule())
    instance = GetGadgetWindow()->GetModule()->GetHandle();
  else
    instance = TModule::Default().GetHandle();
  auto* dib = new TDib(instance, GetResId());
  if (!dib->IsOK()) {
    delete dib;
    return nullptr;
  }
  // Reached only with a valid bitmap; a failed load has already been deleted and reported as null.
  dib->MapUIColors(TDib::MapFace | TDib::MapText | TDib::MapShadow | TDib::MapHighlight);
  return dib;
}
