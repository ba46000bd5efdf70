// Commands of the graph frame's menus: axis scaling and number format, units, free texts and
// marker labels, range selection switches.
#include "../core/VisBaseObject.h"
#include "../core/VisExports.h"
#include "GrafikDaten.h"
#include "GrafikShapes.h"
#include "GraphWin2D.h"

#include <ZoSSFont.h>
#include <language/Language.h>
#include <units/Units.h>

#include <cstring>
#include <memory>
#include <string>

namespace {
// Texts of more characters do not fit the dialog's buffer.
constexpr size_t kMaxTextChars = 1022;
// The single character that stands for an empty text.
constexpr char kEmptyText = char(0x80);

void tooLong() {
  MessageBoxA(nullptr, LangGetText("Text too long", 1), LangGetText("Graphics", 1),
              MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}

// Turns the one-character placeholder back into an empty string, so that the edit field opens
// blank.
std::string shown(const std::string& text) {
  return text.size() == 1 && text[0] == kEmptyText ? std::string() : text;
}

// Dialogs hang on the parent window when there is one, otherwise on the frame itself.
HWND parentWindowOf(const k_GraphWin2D& f) {
  return f.ParentWindow ? f.ParentWindow->GetHandle() : f.GetHandle();
}
// The text dialog starts from what a text object shows: its text, look and relation.
void fillFromText(k_GraphTextDialog& d, const k_Text& t, const char* face, POINT at) {
  // Angles are kept in tenths of a degree but edited in whole degrees: 450 becomes 45 here, and
  // the commands multiply by 10 on the way back. CurveIndex is the Y axis id minus one, so axis 2
  // gives 1 and a text without a relation gives -1.
  d.DialogPos = at;
  lstrcpynA(d.EditText, shown(t.text).c_str(), sizeof d.EditText);
  d.TextSize = t.fontSize;
  d.TextAngle = int32_t(t.textOrientation * 0.1);
  d.TextColor = COLORREF(t.textColour);
  d.StyleFlags = t.styleFlags;
  lstrcpynA(d.FaceName, face, sizeof d.FaceName);
  const bool related = t.coordMode > 0;
  d.RelativeTo = related ? 1 : 0;
  d.CurveIndex = (related && t.yAxis ? t.yAxis->kind : 0) - 1;
}

}  // namespace

namespace {
bool queueToView(uint16_t handle, uint16_t code, void* data, uint32_t size) {
  return VisSetValue(handle, code, data, size, false);
}
}  // namespace

// Values leave the frame through this replaceable pointer. With a null pointer they are dropped
// silently.
k_GraphWin2D::ValueSinkFn k_GraphWin2D::ValueSink = queueToView;

void k_GraphWin2D::queueValue(uint16_t code, const void* data, uint32_t size, uint16_t handle) {
  if (ValueSink) ValueSink(handle, code, const_cast<void*>(data), size);
}

// ---- axis commands ----

namespace {
// Sets autoScale to 1 before the record is built, so switching the scale type or the number format
// also puts the axis back on automatic scaling. Code 1204 carries the record and 1203 follows it
// without data, so their order matters.
void sendAxisChange(k_GraphWin2D& f) {
  f.AxisMenuContext.autoScale = 1;
  const AxisMenuContextRecord& c = f.AxisMenuContext;
  AxisChangeRecord r{double(c.axisIndex), double(c.logarithmic),   double(c.autoScale), c.rangeMin,
                     c.rangeMax,          double(c.exponentFormat)};
  if (k_GraphWin2D::ValueSink) {
    k_GraphWin2D::ValueSink(uint16_t(f.ViewHandle), 1204, &r, sizeof r);
    k_GraphWin2D::ValueSink(uint16_t(f.ViewHandle), 1203, nullptr, 0);
  }
}
}  // namespace

void k_GraphWin2D::CmAxisLogLin() {
  // Toggled before sending, because the record must carry the new state.
  AxisMenuContext.logarithmic = !AxisMenuContext.logarithmic;
  sendAxisChange(*this);
}

void k_GraphWin2D::CmAxisAutoScale() { sendAxisChange(*this); }

void k_GraphWin2D::CmAxisNumberFormat() {
  AxisMenuContext.exponentFormat = !AxisMenuContext.exponentFormat;
  sendAxisChange(*this);
}

void k_GraphWin2D::CmSelectUnits() {
  UnitDialogBusy = 1;
  bool changed = false;
  int32_t axis = AxisMenuContext.axisIndex;
  // The index is checked before it reaches AxisQuantities. One dialog opens for each nonzero
  // quantity of the axis, and several accepted dialogs still lead to a single 1206.
  if (axis >= 0 && axis <= 4)
    for (uint16_t q : AxisQuantities[axis])
      if (q != 0 && UnitOpenSelectUnitDlg(q, parentWindowOf(*this))) changed = true;
  UnitDialogBusy = 0;
  if (changed) queueValue(1206, nullptr, 0, 0);
}

void k_GraphWin2D::CmEditUnits() {
  if (UnitEdit(parentWindowOf(*this))) queueValue(1206, nullptr, 0, 0);
}

// ---- texts ----

void k_GraphWin2D::CmAddText(bool fromClipboard) {
  if (TextDialog || layoutDialogOpen()) return;
  auto create = GetGraphFrameHooks().CreateTextDialog;
  if (!create) return;
  std::string text;
  if (fromClipboard) {
    if (OpenClipboard(HWindow)) {
      HANDLE h = GetClipboardData(CF_TEXT);
      const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
      if (p) {
        // The count stops one past the limit: 1022 characters pass, while 1023 or more are all
        // reported as too long.
        size_t n = strnlen(p, kMaxTextChars + 1);
        if (n > kMaxTextChars) {
          // The clipboard is released before the modal message, which would otherwise keep other
          // programs from using it.
          GlobalUnlock(h);
          CloseClipboard();
          tooLong();
          return;
        }
        text.assign(p, n);
        GlobalUnlock(h);
      }
      CloseClipboard();
    }
  } else {
    text = "Text " + std::to_string(LastTextId);
  }
  TextDialog = create(ParentWindow, GetModule());
  if (!TextDialog) return;
  char names[4][256] = {};
  int32_t ids[4];
  GetAxisCurveNames(names, ids);
  TextDialog->SetCurveNames(names, ids);
  TextDialog->DialogPos = POINT{LastMousePos[0], LastMousePos[1]};
  // Read before the dialog runs, so the text lands where the command was given and not where the
  // pointer stands on OK. Without a graph it stays at 0, 0.
  double nx = 0, ny = 0;
  if (m_pGraph && m_pGraph->GetGraphHandle())
    WGGetMousePosNorm(m_pGraph->GetGraphHandle(), &nx, &ny);
  lstrcpynA(TextDialog->EditText, text.c_str(), sizeof TextDialog->EditText);
  TextDialog->TextSize = 20;
  TextDialog->TextAngle = 0;
  lstrcpynA(TextDialog->FaceName, DialogFont->GetFaceName(true), sizeof TextDialog->FaceName);
  TextDialog->StyleFlags = 0;
  TextDialog->TextColor = 0;
  TextDialog->RelativeTo = 0;
  TextDialog->CurveIndex = FirstYAxisId() - 1;
  // The frame may clear TextDialog during Execute, so this second pointer is what remains to
  // delete the dialog with.
  k_GraphTextDialog* running = TextDialog;
  TextDialogRunning = 1;
  int result = running->Execute();
  TextDialogRunning = 0;
  k_GraphTextDialog* dialog = TextDialog;
  if (!dialog) {  // ended by the frame meanwhile: deleted here, after its modal loop
    delete running;
    return;
  }
  bool added = false;
  if (result == IDOK) {
    if (strnlen(dialog->EditText, sizeof dialog->EditText) > kMaxTextChars) {
      tooLong();
    } else {
      int32_t yId = 0;
      // The position stays normalized unless a relation was chosen and both axes exist. With
      // CurveIndex 1 the text is tied to Y axis 2, and its position is converted to the units of
      // that axis.
      double x = nx, y = ny;
      k_Achse* xAxis = FindAxis(0);
      k_Achse* yAxis = FindAxis(dialog->CurveIndex + 1);
      if (dialog->RelativeTo == 1 && xAxis && yAxis && m_pGraph) {
        WGNormalizedUnitsToPhysicalUnits(m_pGraph->GetGraphHandle(), xAxis->GetHandle(),
                                         yAxis->GetHandle(), nx, ny, &x, &y);
        yId = dialog->CurveIndex + 1;
      }
      // Related texts sit on X axis 0, whose id is 0: the Y id tells the relation.
      added = AddText(dialog->EditText, x, y, 1, 0, yId, dialog->TextAngle * 10, dialog->StyleFlags,
                      dialog->TextSize, dialog->FaceName, dialog->TextColor, 0);
    }
  }
  // The member is cleared before the delete, so it does not point at a deleted dialog.
  TextDialog = nullptr;
  delete dialog;
  if (!added) return;
  // The new text is created on the current graph straight away instead of waiting for the next
  // build.
  if (k_Text* t = FindText(LastTextId)) {
    if (m_pGraph && m_pGraph->GetGraphHandle()) {
      HWND w = m_pGraph->GetGraphWindow();
      HDC dc = w ? ::GetDC(w) : nullptr;
      t->mapGraph = true;
      t->Create(m_pGraph->GetGraphHandle(), dc);
    }
  }
  queueValue(1201, nullptr, 0, uint16_t(ViewHandle));
  queueValue(1203, nullptr, 0, uint16_t(ViewHandle));
}

// Edits the selected text in place. Like CmAddText it keeps a second pointer to the dialog,
// because the member can be cleared while the modal loop runs.
void k_GraphWin2D::CmEditText() {
  if (TextDialog || layoutDialogOpen()) return;
  k_Text* t = FindText(SelectedTextId);
  auto create = GetGraphFrameHooks().CreateTextDialog;
  if (!t || !create) return;
  TextDialog = create(ParentWindow, GetModule());
  if (!TextDialog) return;
  char names[4][256] = {};
  int32_t ids[4];
  GetAxisCurveNames(names, ids);
  TextDialog->SetCurveNames(names, ids);
  fillFromText(*TextDialog, *t, t->faceName, POINT{LastMousePos[0], LastMousePos[1]});
  const bool related = t->coordMode > 0;
  // The text with tag 1 may not change its relation.
  TextDialog->FixedRelation = t->tag == 1 ? 1 : 0;
  k_GraphTextDialog* running = TextDialog;
  TextDialogRunning = 1;
  int result = running->Execute();
  TextDialogRunning = 0;
  k_GraphTextDialog* dialog = TextDialog;
  if (!dialog) {  // ended by the frame meanwhile: deleted here, after its modal loop
    delete running;
    return;
  }
  TextDialog = nullptr;
  // Text that is too long is handled as a cancel, leaving the old text and look untouched.
  if (result == IDOK && strnlen(dialog->EditText, sizeof dialog->EditText) > kMaxTextChars) {
    tooLong();
    result = IDCANCEL;
  }
  if (result == IDOK) {
    WGGraphDesc* g = m_pGraph ? m_pGraph->GetGraphHandle() : nullptr;
    k_Achse* x0 = FindAxis(0);
    // Normalized coordinates are the common ground between relations. A text moving from Y axis 1
    // to Y axis 2 is converted from the first axis's units to normalized ones and then to the
    // second's, so it keeps its place on screen while its stored numbers change.
    double nx = t->x, ny = t->y;
    if (related && g && x0 && t->yAxis)
      WGPhysicalUnitsToNormalizedUnits(g, x0->GetHandle(), t->yAxis->GetHandle(), t->x, t->y, &nx,
                                       &ny);
    if (dialog->RelativeTo == 1) {
      k_Achse* y = FindAxis(dialog->CurveIndex + 1);
      if (x0 && y) {
        double px = nx, py = ny;
        if (g)
          WGNormalizedUnitsToPhysicalUnits(g, x0->GetHandle(), y->GetHandle(), nx, ny, &px, &py);
        // Axes and mode are set before Move, so that the coordinates are taken in the units of the
        // new relation.
        t->xAxis = x0;
        t->yAxis = y;
        t->coordMode = 1;
        t->Move(px, py, true);
      }
    } else if (related) {
      t->coordMode = 0;
      t->Move(nx, ny, true);
    }
    t->ChangeText(dialog->EditText, dialog->FaceName, dialog->TextSize, dialog->TextAngle * 10,
                  dialog->StyleFlags, int32_t(dialog->TextColor), true);
    queueValue(1201, nullptr, 0, uint16_t(ViewHandle));
    queueValue(1203, nullptr, 0, uint16_t(ViewHandle));
  }
  delete dialog;
}

void k_GraphWin2D::CmDeleteText() {
  // Text 1 is blanked but stays in the list, so FindText(1) still finds it afterwards.
  if (SelectedTextId == 1) {
    if (k_Text* t = FindText(1))
      t->ChangeText("", DialogFont->GetFaceName(true), 12, 0, 0, 0, true);
    queueValue(1201, nullptr, 0, uint16_t(ViewHandle));
    return;
  }
  ListNode* prev = nullptr;
  ListNode* n = TextList;
  for (; n; prev = n, n = n->next) {
    auto* t = static_cast<k_Text*>(static_cast<k_GrafikObjekt*>(n->object));
    if (t && t->tag == SelectedTextId) break;
  }
  // The node is still linked during the redraw below. Its pointer is cleared first because list
  // walks such as InitGraphObjects skip empty nodes but would use a deleted object.
  if (n) {
    delete static_cast<k_GrafikObjekt*>(n->object);
    n->object = nullptr;
  }
  // The redraw happens even when no text matched; only the unlinking and the notice depend on a
  // match.
  RedrawGraph(0);
  if (!n) return;
  (prev ? prev->next : TextList) = n->next;
  delete n;
  queueValue(1201, nullptr, 0, uint16_t(ViewHandle));
}

void k_GraphWin2D::CmEditMarkerLabel() {
  // Not over another text dialog, and not while the layout dialog is open (it comes forward).
  if (TextDialog || MarkerDialogRunning || layoutDialogOpen()) return;
  // The cast also gives null when there is no current marker or it is of another kind, and the
  // command then does nothing.
  auto* label = dynamic_cast<k_GraphMarkerLabel*>(CurrentMarker);
  k_Text* t = label ? label->GetLabelText() : nullptr;
  auto create = GetGraphFrameHooks().CreateTextDialog;
  if (!t || !create) return;
  // A dialog of its own, without owner: only the look of the label can change.
  std::unique_ptr<k_GraphTextDialog> dialog(create(nullptr, GetModule()));
  if (!dialog) return;
  char names[4][256] = {};
  int32_t ids[4];
  GetAxisCurveNames(names, ids);
  dialog->SetCurveNames(names, ids);
  fillFromText(*dialog, *t, label->GetFontName(), POINT{LastMousePos[0], LastMousePos[1]});
  // The text itself is read-only here, and ChangeText below is given the label's existing text.
  dialog->FixedRelation = 1;
  dialog->ReadOnlyText = 1;
  MarkerDialogRunning = 1;
  const int result = dialog->Execute();
  MarkerDialogRunning = 0;
  if (result != IDOK) return;
  // The relation is the dialog's: on X axis 0 and the chosen Y axis, or on the page. The label
  // is put again where it stands, in the units of its relation, without a redraw.
  WGGraphDesc* g = m_pGraph ? m_pGraph->GetGraphHandle() : nullptr;
  k_Achse* x0 = FindAxis(0);
  const bool related = t->coordMode > 0;
  // As in CmEditText, the position passes through normalized coordinates, so that a change of axis
  // does not shift the label.
  double nx = t->x, ny = t->y;
  if (related && g && x0 && t->yAxis)
    WGPhysicalUnitsToNormalizedUnits(g, x0->GetHandle(), t->yAxis->GetHandle(), t->x, t->y, &nx,
                                     &ny);
  double px = nx, py = ny;
  k_Achse* y = dialog->RelativeTo == 1 ? FindAxis(dialog->CurveIndex + 1) : nullptr;
  if (y && x0) {
    if (g) WGNormalizedUnitsToPhysicalUnits(g, x0->GetHandle(), y->GetHandle(), nx, ny, &px, &py);
    t->xAxis = x0;
    t->yAxis = y;
    t->coordMode = 1;
  } else if (dialog->RelativeTo != 1) {
    t->yAxis = nullptr;
    t->coordMode = 0;
  }
  t->Move(px, py, false);
  t->ChangeText(t->text.c_str(), dialog->FaceName, dialog->TextSize, dialog->TextAngle * 10,
                dialog->StyleFlags, int32_t(dialog->TextColor), true);
  // The look is stored in the label as well as in its text: the next edit takes the face name from
  // the label, not from the text.
  label->SetLabelStyle(dialog->TextSize, int32_t(dialog->TextColor), dialog->StyleFlags);
  label->SetFontName(dialog->FaceName);
  queueValue(1201, nullptr, 0, uint16_t(ViewHandle));
  queueValue(1203, nullptr, 0, uint16_t(ViewHandle));
}

// ---- range selection switches ----

void k_GraphWin2D::CmRangeActive() {
  if (!RangeSelectActive) {
    RangeSelectActive = 1;
  } else {
    RangeSelectActive = 0;
    ClearRangeSelect(true);
  }
}

void k_GraphWin2D::CmRangeDelete() { ClearRangeSelect(true); }
