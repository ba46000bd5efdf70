// Owner-drawn combo boxes of the layout pages: line styles, curve symbols and
// colours shown as what they are rather than by name. The controls in the
// dialog resources carry an owner-draw style; the parent's WM_DRAWITEM for a
// control reaches its own EvDrawItem.
#pragma once

#include <owl/controls.h>

// Common base: a transfer that carries every item with its data.
class TOwnComboBox : public TComboBox {
 public:
  using TComboBox::TComboBox;
  ~TOwnComboBox() override;
  // buffer is a TComboBoxData; returns its size.
  uint Transfer(void* buffer, TTransferDirection direction) override;
};

// Items: a colour swatch and a name; the item data is the COLORREF.
class TColorComboBox : public TOwnComboBox {
 public:
  using TOwnComboBox::TOwnComboBox;
  void EvDrawItem(uint ctrlId, DRAWITEMSTRUCT& drawInfo);
  DECLARE_RESPONSE_TABLE(TColorComboBox);
};

// Items: a horizontal line in the pen style of the item data (PS_SOLID .. PS_NULL).
class TStyleComboBox : public TOwnComboBox {
 public:
  using TOwnComboBox::TOwnComboBox;
  void EvDrawItem(uint ctrlId, DRAWITEMSTRUCT& drawInfo);
  DECLARE_RESPONSE_TABLE(TStyleComboBox);
};

// Items: a symbol glyph and its name; the item data is the symbol id
// (FirstSymbolId + cell of the glyph strip).
class TSymbolComboBox : public TOwnComboBox {
 public:
  static constexpr int GlyphStripId = 13000;
  static constexpr int FirstSymbolId = 12100;  // also the string ids of the names
  static constexpr int SymbolCount = 10;

  TSymbolComboBox(TWindow* parent, int resourceId, uint textLimit = 0, TModule* module = nullptr);
  TSymbolComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style,
                  uint textLimit = 0, TModule* module = nullptr);
  ~TSymbolComboBox() override;
  void EvDrawItem(uint ctrlId, DRAWITEMSTRUCT& drawInfo);
  HBITMAP GetGlyphStrip() const { return m_hGlyphs; }

 private:
  void LoadGlyphs();
  HBITMAP m_hGlyphs = nullptr;  // owned
  DECLARE_RESPONSE_TABLE(TSymbolComboBox);
};
