// k_ColorControl: an owner-drawn static of a dialog resource (SS_OWNERDRAW)
// that shows one solid colour. TOwnButtonGadget: a button gadget whose glyph
// comes from a module given at construction.
#pragma once

#include <owl/controls.h>
#include <owl/gadgets.h>

class k_ColorControl : public TControl {
 public:
  k_ColorControl(TWindow* parent, int resourceId, TColor color = TColor(0),
                 TModule* module = nullptr);
  ~k_ColorControl() override;

  // Stores the colour and repaints the whole field.
  void SetColor(TColor color);
  TColor GetColor() const { return m_Color; }

  // Fills the item rectangle with the colour: no border, no focus mark.
  void DrawItem(DRAWITEMSTRUCT& drawInfo) override;

 private:
  TColor m_Color;
};

class TOwnButtonGadget : public TButtonGadget {
 public:
  // glyphModule null: the module of the gadget's window.
  TOwnButtonGadget(TResId glyphResId, int id, TType type = Command, bool enabled = false,
                   TState state = Up, bool repeat = false, TModule* glyphModule = nullptr);

 protected:
  // The glyph from the glyph module, its interface colours mapped (all four).
  TDib* GetGlyphDib() override;

 private:
  TModule* m_pGlyphModule;
};
