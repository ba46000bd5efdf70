// k_DlgSegFilter ("Segments+Filter") of the table layout sheet: a tree of the
// table's data files and their segments, and the sub-pages Segments (which
// segments of the selected file the table shows) and Filter (mode and step
// of the selected segment, or of every segment of the selected file). Both
// write straight into the working copy's per-file records.
#pragma once

#include "TabCtrlPage.h"
#include "ZoSSFont.h"

#include <owl/commctrls.h>
#include <owl/controls.h>

#include <cstdint>

class k_ZoTabBeschFlop;
class TTreeWindow;
class TCheckListBox;

class k_DlgSegFilter : public TTabCtrlSheet, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 4000;
  static constexpr int MaxFiles = 32;
  enum { IdTab = 4001, IdTree = 4002 };
  enum { PageSegments = 1, PageFilter = 2 };

  k_DlgSegFilter(TPropertySheet* sheet, k_ZoTabBeschFlop* result, k_ZoTabBeschFlop* working,
                 const uint16_t* handles, int count);
  ~k_DlgSegFilter() override;

  // File (-1..31) and segment (-1 for a file node) of the tree's selection.
  void GetTreeSelection(short& file, short& segment) const;
  // The page's handle of a file index, 0 when there is none.
  uint16_t Handle(int file) const;

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;
  LRESULT EvNotify(uint id, NMHDR& info) override;

 private:
  void FillSegmentTree();
  k_ZoTabBeschFlop* m_pResult;
  k_ZoTabBeschFlop* m_pWorking;
  uint16_t m_handles[MaxFiles] = {};
  TTreeWindow* m_pTree;
};

// Decodes tree item data: file index in the high word, segment (0xFFFF for
// a file node) in the low word, both checked.
void DecodeSegmentItem(uint32_t data, short& file, short& segment);

// The Segments sub-page: a check list of the selected file's segments.
class k_DlgTabSubSegments : public TTabCtrlPage, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 18100;
  enum { IdAll = 18101, IdNone = 18102, IdList = 18103 };

  k_DlgTabSubSegments(TWindow* parent, int pageId, k_ZoTabBeschFlop* working);

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify* notify) override;
  bool QueryLeave(TPshNotify* notify) override;

 private:
  void FillSegmentList();
  void StoreSegmentList();
  void CmAll() { SetAll(false); }
  void CmNone() { SetAll(true); }
  void SetAll(bool leftOut);
  k_DlgSegFilter* m_pParentPage;
  k_ZoTabBeschFlop* m_pWorking;
  TCheckListBox* m_pList;
  short m_nFile = -1;
  short m_nSegment = -1;
  DECLARE_RESPONSE_TABLE(k_DlgTabSubSegments);
};

// The Filter sub-page: filter mode and step.
class k_DlgTabSubFilter : public TTabCtrlPage, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 18400;
  enum {
    IdModeLabel = 18401,
    IdStepLabel = 18402,
    IdMode = 18403,
    IdUpDown = 18404,
    IdStep = 18405
  };

  k_DlgTabSubFilter(TWindow* parent, int pageId, k_ZoTabBeschFlop* working);

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify* notify) override;
  // Left for another tab or tree node, after the step field accepted its text: a typed step is
  // stored now, for the file or segment it was typed for. Never keeps the sub-page.
  bool QueryLeave(TPshNotify* notify) override;

 private:
  bool ReadSelection();
  void ShowFilter();
  void StoreTypedStep();
  void EvStepKillFocus();
  bool EvStepDelta(NMUPDOWN& change);
  void StoreStep(int step);
  void StoreMode();
  k_DlgSegFilter* m_pParentPage;
  k_ZoTabBeschFlop* m_pWorking;
  short m_nFile = -1;
  short m_nSegment = -1;
  TUpDown* m_pUpDown;
  TComboBox* m_pMode;
  TEdit* m_pStep;
  DECLARE_RESPONSE_TABLE(k_DlgTabSubFilter);
};
