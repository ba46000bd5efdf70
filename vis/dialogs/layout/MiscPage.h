// k_NDlgMisc ("Grid + Graph"): the X grid and the grid of one Y axis with
// their colours and minor grids, the plot area's margins and the colours of
// the plot and frame areas. Every change goes into the working copy at once.
#pragma once

#include "ZoSSFont.h"

#include <owl/commctrls.h>
#include <owl/controls.h>
#include <owl/propsheet.h>

class k_ZoGraphBeschFlop;
class k_ColorControl;
class TRadioGroup;

class k_NDlgMisc : public TPropertyPage, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 1400;
  enum {
    IdXGridColor = 1401,
    IdYGridColor = 1402,
    IdXGrid = 1403,
    IdXMinor = 1404,
    IdXColorButton = 1405,
    // IdY1 to IdY4 must stay consecutive and in this order, because the page enables and disables
    // them in a loop from the first to the last.
    IdY1 = 1406,
    IdY2 = 1407,
    IdY3 = 1408,
    IdY4 = 1409,
    IdYColorButton = 1410,
    IdYMinor = 1411,
    IdPlotColorButton = 1412,
    IdGridGroup = 1413,
    IdGraphGroup = 1414,
    IdYEnable = 1415,
    IdFrameColor = 1416,
    IdPlotColor = 1417,
    IdFrameColorButton = 1418,
    IdPlotAreaGroup = 1430,
    // Four consecutive ids, 1431 to 1434, in the order left, top, right, bottom.
    IdLeftLabel = 1431,
    IdLeft = 1435,        // .. 1438: left, top, right, bottom
    IdLeftUpDown = 1439,  // .. 1442
    IdFrameGroup = 1443
  };

  k_NDlgMisc(TPropertySheet* sheet, k_ZoGraphBeschFlop* result, k_ZoGraphBeschFlop* working);
  ~k_NDlgMisc() override;

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;

 private:
  void ShowValues();
  void ApplyRights();
  void Changed();
  // The side runs from 0 to 3 in the order of the ids from IdLeft on.
  float& Margin(int side);
  void EvXGrid();
  void EvXMinor();
  void EvYMinor();
  void EvYEnable();
  LRESULT EvRadioGroup(WPARAM w, LPARAM l);
  // Leaving a margin field stores its text; the number is the side that Margin expects.
  void EvLeftKill() { StoreMarginText(0); }
  void EvTopKill() { StoreMarginText(1); }
  void EvRightKill() { StoreMarginText(2); }
  void EvBottomKill() { StoreMarginText(3); }
  void StoreMarginText(int side);
  // The result goes back to the up-down control: false lets it carry out the step.
  bool EvLeftDelta(NMUPDOWN& n) { return StoreMarginStep(0, n); }
  bool EvTopDelta(NMUPDOWN& n) { return StoreMarginStep(1, n); }
  bool EvRightDelta(NMUPDOWN& n) { return StoreMarginStep(2, n); }
  bool EvBottomDelta(NMUPDOWN& n) { return StoreMarginStep(3, n); }
  bool StoreMarginStep(int side, NMUPDOWN& change);
  void CmXColor();
  void CmYColor();
  void CmPlotColor();
  void CmFrameColor();
  void ChooseInto(int32_t& value, k_ColorControl* field);

  // Written only in Apply, so until then the page's changes exist in the working descriptor alone.
  k_ZoGraphBeschFlop* m_pResult;
  // Must outlive the page, as the handlers write through this pointer without a null check.
  k_ZoGraphBeschFlop* m_pWorking;
  // Its value is the axis number, 1 to 4.
  TRadioGroup* m_pYAxis;
  TCheckBox* m_pXGrid;
  TCheckBox* m_pXMinor;
  TCheckBox* m_pYMinor;
  TCheckBox* m_pYEnable;
  k_ColorControl* m_pXColor;
  k_ColorControl* m_pYColor;
  k_ColorControl* m_pPlotColor;
  k_ColorControl* m_pFrameColor;
  // Indexed by side like m_pMarginUpDown, so the same index gives a field and the up-down that
  // belongs to it.
  TEdit* m_pMargin[4];
  TUpDown* m_pMarginUpDown[4];
  DECLARE_RESPONSE_TABLE(k_NDlgMisc);
};
