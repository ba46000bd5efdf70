// k_NDlgScaling ("Scaling"): per axis in use, its scale mode, range, scale
// type, label notation, colour and short title, and whether the Y axes are
// connected. Every change goes into the working copy at once.
#pragma once

#include "ZoSSFont.h"

#include <owl/controls.h>
#include <owl/propsheet.h>

class k_ZoGraphBeschFlop;
class k_ColorControl;
class TRadioGroup;
struct t_AxisDef;

class k_NDlgScaling : public TPropertyPage, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 1100;
  enum {
    IdAxisList = 1101,
    IdColorButton = 1102,
    IdTypeGroup = 1103,
    IdLin = 1104,
    IdLog = 1105,
    IdModeGroup = 1106,
    IdAuto = 1107,
    IdSemiAuto = 1108,
    IdRangeGroup = 1109,
    IdMinLabel = 1110,
    IdMaxLabel = 1111,
    IdMin = 1112,
    IdMax = 1113,
    IdNotationGroup = 1114,
    IdFloat = 1115,
    IdExp = 1116,
    IdManual = 1117,
    IdColor = 1118,
    IdShortTitle = 1119,
    IdTitleGroup = 1120,
    IdColorGroup = 1121,
    IdConnectGroup = 1122,
    IdConnectLeft = 1123,
    IdConnectRight = 1124,
    IdTimeFormat = 1125
  };

  k_NDlgScaling(TPropertySheet* sheet, k_ZoGraphBeschFlop* result, k_ZoGraphBeschFlop* working);
  ~k_NDlgScaling() override;

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify& notify) override;
  bool KillActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;

 private:
  void FillAxisList();
  void ShowSelectedAxis();
  void EnableRange();
  t_AxisDef* SelectedAxis();
  void EvAxisSelected();
  LRESULT EvRadioGroup(WPARAM w, LPARAM l);
  void EvMinUpdate() { StoreRange(true); }
  void EvMaxUpdate() { StoreRange(false); }
  void StoreRange(bool min);
  void EvShortTitle();
  void EvConnectLeft();
  void EvConnectRight();
  void CmColor();

  TListBox* m_pAxes;
  k_ColorControl* m_pColor;
  TStatic* m_pMinLabel;
  TStatic* m_pMaxLabel;
  TEdit* m_pMin;
  TEdit* m_pMax;
  TRadioGroup* m_pMode;
  TRadioGroup* m_pType;
  TRadioGroup* m_pNotation;
  TCheckBox* m_pShortTitle;
  TCheckBox* m_pConnectLeft;
  TCheckBox* m_pConnectRight;
  k_ZoGraphBeschFlop* m_pResult;
  k_ZoGraphBeschFlop* m_pWorking;
  bool m_bShowing = false;  // fields written by the page itself store nothing
  int m_nShownLine = -1;    // the axis list's line whose axis the fields show
  DECLARE_RESPONSE_TABLE(k_NDlgScaling);
};
