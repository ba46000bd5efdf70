// TEditTextDlg: edits a free text of a graph or the look of a marker label: the text, font
// face, size, colour, bold, italics and underline, and whether the text is placed relative to
// the graph or to one of its curves. A plain data carrier: the caller fills the fields, runs
// it and reads the fields back after OK (template 7140).
#pragma once

#include "../core/PlotraExport.h"
#include "GraphLabelHooks.h"

#include <owl/dialog.h>

#include <memory>

class K_ZoSSFont;
class TFont;
class TEdit;
class TUpDown;
class TCheckBox;
class TComboBox;
class TStatic;
class TRadioGroup;
class k_ColorControl;

class PLOTRA_API TEditTextDlg : public TDialog, public k_GraphTextDialog {
 public:
  enum : int {
    TemplateId = 7140,
    IdText = 7142,
    IdSize = 7144,
    IdSizeUpDown = 7145,
    IdAngle = 7147,
    IdAngleUpDown = 7148,
    IdFont = 7150,
    IdColorButton = 7151,
    IdColor = 7152,
    IdBold = 7154,
    IdItalics = 7155,
    IdUnderline = 7156,
    IdRelativeLabel = 7157,
    IdRelativeGraph = 7158,
    IdRelativeCurve = 7159,
    IdCurves = 7160,
    IdRelativeGroup = 7161,
  };
  // The face whose labels are never underlined.
  static constexpr const char* CompanyFace = "Gebr. Zolan GmbH";

  TEditTextDlg(TWindow* parent, int templateId = TemplateId);
  ~TEditTextDlg() override;

  int Execute() override { return TDialog::Execute(); }
  void Destroy(int result = IDCANCEL) override { TDialog::Destroy(result); }
  // Copies the four names (at most 99 characters each) and ids; the list ends at the first
  // negative id.
  void SetCurveNames(char names[4][256], const int32_t ids[4]) override;

  bool EvInitDialog(HWND focus) override;
  void CmOk();
  void CmColor();
  void CmStyle();
  void EvFontCloseUp();
  bool EvSizeDeltaPos(NMUPDOWN& n);
  bool EvAngleDeltaPos(NMUPDOWN& n);
  LRESULT EvRelativeTo(WPARAM w, LPARAM l);

  char* CurveNames[4];
  int32_t CurveIds[4] = {-1, -1, -1, -1};
  int32_t weight = 400;
  uint8_t italics = 0, underline = 0;

 private:
  void applyCompanyFontRule();
  void rebuildPreview();
  void readStyleBoxes();

  std::unique_ptr<K_ZoSSFont> dialogFont;
  TFont* PreviewFont = nullptr;
  TEdit* text;
  TEdit* size;
  TEdit* angle;
  TUpDown* sizeUpDown;
  TUpDown* angleUpDown;
  TCheckBox* bold;
  TCheckBox* italic;
  TCheckBox* underlined;
  TComboBox* fonts;
  TRadioGroup* relativeTo;
  TComboBox* curves;
  k_ColorControl* colour;

  DECLARE_RESPONSE_TABLE(TEditTextDlg);
};

// Moves a window of this size so that it lies on the screen: flush with the right edge, and 20
// pixels above the bottom edge when it would pass it.
PLOTRA_API POINT ClampToScreen(POINT pos, int width, int height);
// Moves the dialog `window` to `pos`, kept on the screen as ClampToScreen does; returns where it
// went.
PLOTRA_API POINT PlaceOnScreen(HWND window, POINT pos);
