// k_DlgDataSelect: the user chooses one curve of a graph layout in one of
// several measurement files, with its segments, x range and data filter. It
// edits a copy of the caller's k_ZoDataDescPair and writes it back on OK only.
// Built into Plotra (template 14000, controls 14003..14021) and into Wendo
// (template 3100, controls 3103..3121) from this one source: the build sets
// KANDOR_DATASELECT_TEMPLATE, the controls lie at fixed offsets from it.
#pragma once

#include "CheckListBox.h"
#include "DataDesc.h"
#include "ZoSSFont.h"

#include <owl/commctrls.h>
#include <owl/controls.h>
#include <owl/dialog.h>
#include <owl/gdiobject.h>

#include <cstdint>
#include <memory>
#include <vector>

#ifndef KANDOR_DATASELECT_TEMPLATE
#define KANDOR_DATASELECT_TEMPLATE 14000
#endif

class k_ZoVisDataFlop;
struct t_unitquantity;

class k_DlgDataSelect : public TDialog, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = KANDOR_DATASELECT_TEMPLATE;
  enum {
    IdStepSpin = TemplateId + 3,
    IdStep = TemplateId + 4,
    IdFilterMode = TemplateId + 5,
    IdFilterGroup = TemplateId + 6,
    IdUpperBound = TemplateId + 7,
    IdLowerBound = TemplateId + 8,
    IdTotalRange = TemplateId + 9,
    IdRangeGroup = TemplateId + 10,
    IdSegments = TemplateId + 11,
    IdSegmentGroup = TemplateId + 12,
    IdAvailableLabel = TemplateId + 13,
    IdRangeLabel = TemplateId + 14,
    IdFunctionLabel = TemplateId + 15,
    IdSelectedLabel = TemplateId + 16,
    IdModeLabel = TemplateId + 17,
    IdStepLabel = TemplateId + 18,
    IdTree = TemplateId + 19,
    IdYQuantity = TemplateId + 20,
    IdXQuantity = TemplateId + 21,
  };
  static constexpr int MaxFiles = 32;
  static constexpr int MaxSegments = 1024;  // what the segment mask can describe

  // The descriptor, pair and handles stay the caller's; the pair changes on OK only.
  k_DlgDataSelect(TWindow* parent, k_ZoVisDataFlop* data, k_ZoDataDescPair& pair,
                  const uint16_t* handles, int count, TModule* module = nullptr);
  ~k_DlgDataSelect() override;
  bool EvInitDialog(HWND focus) override;

  uint16_t GetChosenFile() const { return m_nChosenFile; }
  const k_ZoDataDescPair& GetEditedPair() const { return m_Pair; }

 protected:
  void FillControls();
  void FillQuantityCombo(TComboBox* combo);
  void FillTree();
  void FillSegments();
  void FillFilterModes();
  void ShowSelection();
  void SelectCurrent();
  int FindQuantity(TComboBox* combo, const ZoChannelId& channel) const;
  void ReadSegments();

  void CmOk();
  void EvTreeSelChanged(NMTREEVIEWA& info);
  void LbnSegmentsChanged() { ReadSegments(); }
  void BnTotalRange();
  void EnUpperKillFocus() { ReadBound(IdUpperBound, 1); }
  void EnLowerKillFocus() { ReadBound(IdLowerBound, 0); }
  void ReadBound(int id, int16_t bound);
  void CbnFilterMode();
  void EnStepKillFocus();
  bool UdnStepDelta(NMUPDOWN& info);
  void EnableStep(bool enable);

 private:
  k_ZoVisDataFlop* m_pData;  // owned copy
  k_ZoDataDescPair m_Pair;
  k_ZoDataDescPair* m_pCallerPair;
  uint16_t m_Handles[MaxFiles] = {};
  int m_nFileCount;
  t_unitquantity* m_pQuantities = nullptr;
  int m_nQuantityCount = 0;
  uint16_t m_nChosenFile = 0;
  int m_nFileNodes = 0;

  TComboBox* m_pXQuantity;
  TComboBox* m_pYQuantity;
  TCheckListBox* m_pSegments;
  TCheckBox* m_pTotalRange;
  TEdit* m_pUpper;
  TEdit* m_pLower;
  TComboBox* m_pFilterMode;
  TEdit* m_pStep;
  TUpDown* m_pStepSpin;
  std::vector<std::unique_ptr<TCheckListBoxItem>> m_SegmentItems;
  int m_nShownSegments = 0;

  DECLARE_RESPONSE_TABLE(k_DlgDataSelect);
};

// Runs the dialog modally on a window of the host; true when the run ended
// with a non-zero code (OK or Cancel), false when the dialog could not run.
bool RunDataSelectDialog(HWND owner, k_ZoVisDataFlop* data, k_ZoDataDescPair& pair,
                         const uint16_t* handles, int count, TModule* module);
