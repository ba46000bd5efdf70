// k_NDlgLgTx ("Legend + Text"): the legend box (shown, font size, border,
// border width and colour, background colour or transparency) and the size
// and scale mode of the graph's texts. Every change goes into the working
// copy at once.
#pragma once

#include "ZoSSFont.h"

#include <owl/commctrls.h>
#include <owl/controls.h>
#include <owl/propsheet.h>

class k_ZoGraphBeschFlop;
class k_ColorControl;
class TRadioGroup;

class k_NDlgLgTx : public TPropertyPage, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 1900;
  enum {
    IdLegendGroup = 1901,
    IdShowLegend = 1902,
    IdTextSizeLabel = 1903,
    IdTextSize = 1904,
    IdTextSizeUpDown = 1905,
    IdScaleGroup = 1906,
    IdScaleLabel = 1907,
    IdProportional = 1908,
    IdFixed = 1909,
    IdLegendSizeLabel = 1910,
    IdLegendSize = 1911,
    IdLegendSizeUpDown = 1912,
    IdBorderGroup = 1913,
    IdBorder = 1914,
    IdBorderWidthLabel = 1915,
    IdBorderWidth = 1916,
    IdBorderWidthUpDown = 1917,
    IdBorderColorButton = 1918,
    IdBorderColor = 1919,
    IdBackgroundGroup = 1920,
    IdTransparent = 1921,
    IdBackgroundColorButton = 1922,
    IdBackgroundColor = 1923
  };

  k_NDlgLgTx(TPropertySheet* sheet, k_ZoGraphBeschFlop* result, k_ZoGraphBeschFlop* working);
  ~k_NDlgLgTx() override;

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;

 private:
  // The three numbers: legend font size, border width, text font size.
  enum Number { LegendSize, BorderWidth, TextSize, NumberCount };
  void ShowValues();
  void Changed();
  int Value(Number which) const;
  void Store(Number which, int value);
  void EvShowLegend();
  void EvBorder();
  void EvTransparent();
  LRESULT EvRadioGroup(WPARAM w, LPARAM l);
  void EvLegendSizeKill() { StoreText(LegendSize); }
  void EvBorderWidthKill() { StoreText(BorderWidth); }
  void EvTextSizeKill() { StoreText(TextSize); }
  void StoreText(Number which);
  bool EvLegendSizeDelta(NMUPDOWN& n) { return StoreStep(LegendSize, n); }
  bool EvBorderWidthDelta(NMUPDOWN& n) { return StoreStep(BorderWidth, n); }
  bool EvTextSizeDelta(NMUPDOWN& n) { return StoreStep(TextSize, n); }
  bool StoreStep(Number which, NMUPDOWN& change);
  void CmBorderColor();
  void CmBackgroundColor();
  void ChooseInto(int32_t& value, k_ColorControl* field);

  k_ZoGraphBeschFlop* m_pResult;
  k_ZoGraphBeschFlop* m_pWorking;
  TCheckBox* m_pShowLegend;
  TCheckBox* m_pBorder;
  TCheckBox* m_pTransparent;
  k_ColorControl* m_pBorderColor;
  k_ColorControl* m_pBackgroundColor;
  TEdit* m_pNumber[NumberCount];
  TUpDown* m_pUpDown[NumberCount];
  TRadioGroup* m_pScale;
  DECLARE_RESPONSE_TABLE(k_NDlgLgTx);
};
