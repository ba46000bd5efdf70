/*
 * Holds the one table of factory functions through which labels, text dialogs and the axis pop-up
 * are made. It is filled with the functions below at program start, replaced as a whole by
 * SetGraphFrameHooks and refilled by RestoreLibraryGraphFrameHooks.
 */
#include "GraphLabelHooks.h"

#include "ExtendedMarker.h"
#include "AxisPopUpDlg.h"
#include "EditTextDlg.h"
#include "ExtendedZoMarker.h"

namespace {
k_GraphMarkerLabel* makeGraphMarkerLabel(k_VisObjectMarker* overlay) {
  return new k_ExtendedMarker(overlay);
}

k_DataMarkerLabel* makeDataMarkerLabel(k_VisObjectMarkerExtended* overlay) {
  return new k_ExtendedZoMarker(overlay);
}

k_GraphTextDialog* makeTextDialog(TWindow* owner, TModule*) { return new TEditTextDlg(owner); }

bool runAxisPopUp(TWindow* owner, TModule*, double& value, int32_t format, POINT pos) {
  TAxisPopUpDlg dialog(owner);
  dialog.Value = value;
  dialog.ValueFormat = format;
  dialog.DialogPos = pos;
  // On any result but IDOK the caller's value stays unchanged.
  if (dialog.Execute() != IDOK) return false;
  value = dialog.Value;
  return true;
}

GraphFrameHooks libraryHooks() {
  GraphFrameHooks h;
  h.CreateGraphMarkerLabel = makeGraphMarkerLabel;
  h.CreateDataMarkerLabel = makeDataMarkerLabel;
  h.CreateTextDialog = makeTextDialog;
  h.RunAxisPopUp = runAxisPopUp;
  return h;
}

GraphFrameHooks hooks = libraryHooks();
}  // namespace

// Null entries are copied too, so to replace a single hook, start from a copy of
// GetGraphFrameHooks().
void SetGraphFrameHooks(const GraphFrameHooks& h) { hooks = h; }
const GraphFrameHooks& GetGraphFrameHooks() { return hooks; }
void RestoreLibraryGraphFrameHooks() { hooks = libraryHooks(); }
