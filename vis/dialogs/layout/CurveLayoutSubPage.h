// k_NDlgSubLayout ("Layout"): symbol and line of the selected curve for the
// selected file, or of every curve of the file with their common values.
#pragma once

#include "DataSubPage.h"

#include <commctrl.h>

class k_ColorControl;
class TCheckBox;
class TEdit;
class TRadioGroup;
class TStyleComboBox;
class TSymbolComboBox;
class TUpDown;

class k_NDlgSubLayout : public k_NDlgDataSubPage {
 public:
  static constexpr int TemplateId = 18300;
  // IdSymbolColor and IdLineColor are the colour samples; the ids ending in Button belong to the
  // buttons that open the colour dialog.
  enum {
    IdLineColor = 18301,
    IdSymbol = 18302,
    IdLineStyle = 18303,
    IdSymbolColor = 18304,
    IdWidth = 18305,
    IdSize = 18306,
    IdLineGroup = 18307,
    IdFillGroup = 18308,
    IdFilled = 18309,
    IdEmpty = 18310,
    IdEmptyDot = 18311,
    IdSizeLabel = 18312,
    IdWidthUpDown = 18313,
    IdSizeUpDown = 18314,
    IdSameColor = 18315,
    IdSymbolColorButton = 18316,
    IdLineColorButton = 18317,
    IdWidthLabel = 18318,
    IdLineStyleLabel = 18319,
    IdShapeLabel = 18320,
    IdFillLabel = 18321
  };

  k_NDlgSubLayout(TWindow* parent, int pageId, k_ZoGraphBeschFlop* working, const uint16_t* handles,
                  int count);

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify* notify) override;
  // Stores size and width, the two fields where a typed number can still be waiting.
  void CommitTyped() override;

 private:
  // Must have succeeded before anything can be stored, since it sets the file and curve that Store
  // writes to.
  bool ShowCurveLayout();
  void ApplyRights();
  void Store(int field, int32_t value);
  bool PickColor(bool symbol, COLORREF& color);
  void CmSymbolColor();
  void CmLineColor();
  void EvSymbolChange();
  void EvLineStyleChange();
  LRESULT EvFillChanged(WPARAM w, LPARAM l);
  void EvSizeKillFocus();
  // The flag chooses between the two number fields: true for the line width, false for the symbol
  // size.
  void StoreTyped(bool width);
  bool StoreStep(bool width, NMUPDOWN& change);
  void EvWidthKillFocus();
  bool EvSizeDelta(NMUPDOWN& change);
  bool EvWidthDelta(NMUPDOWN& change);
  void CmSameColor();
  // Target for button clicks that need no action of their own.
  void Nothing() {}

  // The controls are created with this page as their OWL parent, which deletes its children, so
  // the class needs no destructor for them.
  k_ColorControl* m_pSymbolColor;
  k_ColorControl* m_pLineColor;
  TStyleComboBox* m_pLineStyle;
  TSymbolComboBox* m_pSymbol;
  TEdit* m_pSize;
  TEdit* m_pWidth;
  TUpDown* m_pSizeUpDown;
  TUpDown* m_pWidthUpDown;
  TCheckBox* m_pSameColor;
  TRadioGroup* m_pFill;
  DECLARE_RESPONSE_TABLE(k_NDlgSubLayout);
};
