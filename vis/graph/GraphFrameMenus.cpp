/*
 * Builds the graph frame's popup menus once, adjusts them to the frame's state just before one is
 * shown, and destroys them at the end. The handles live in the frame: Build fills them, Prepare
 * and TrackContextMenu change entries in place, and Release clears them. Build must therefore run
 * before a menu is tracked. TrackContextMenu is the way in for a click: it prepares the menus,
 * gives way to an open layout dialog for the axis and text menus, and then shows the menu picked
 * by number.
 */
#include "GraphFrameMenus.h"

#include "../core/LayoutDialogs.h"
#include "../core/LibrarySettings.h"
#include "../core/VisBaseObject.h"
#include "GraphWin2D.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>

namespace {
const char* text(const char* key, int flag = 1) { return LangGetText(key, flag); }

// Placed in front of the "Add text" entry, so the image entry returns to the position Build gave
// it.
void insertImageEntry(k_GraphWin2D& f) {
  InsertMenuA(f.MainMenu, CM_ADD_TEXT, MF_BYCOMMAND | MF_STRING, CM_SHOW_IMAGE,
              text("Show corresponding image"));
}

void enable(HMENU menu, unsigned id, bool on) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void check(HMENU menu, unsigned id, bool on) {
  CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// One end marker is enough, and so is an operation in progress (0 or above) without a marker.
bool hasRangeMarker(const k_GraphWin2D& f) {
  return f.RangeStartMarker || f.RangeEndMarker || f.RangeOperation >= 0;
}
}  // namespace

namespace GraphFrameMenus {

void Build(k_GraphWin2D& f) {
  f.MainMenu = CreatePopupMenu();
  f.SaveMenu = CreatePopupMenu();
  f.AxisMenu = CreatePopupMenu();
  f.TextMenu = CreatePopupMenu();
  f.RangeMenu = CreatePopupMenu();
  f.MarkerMenu = CreatePopupMenu();
  HMENU m = f.MainMenu;
  AppendMenuA(m, MF_STRING, CM_LOAD_TEMPLATE, text("Load template"));
  AppendMenuA(m, MF_STRING, CM_SAVE_TEMPLATE, text("Save as template"));
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, CM_PRINT, text("Print"));
  AppendMenuA(m, MF_STRING, CM_PRINT_GRAPH, text("Print graph only"));
  AppendMenuA(m, MF_STRING, CM_COPY, text("Copy"));
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, CM_RESTORE_SCALING, text("Restore scaling"));
  AppendMenuA(m, MF_STRING, CM_CROSS_HAIR, text("Cross hair"));
  AppendMenuA(m, MF_STRING, CM_SHOW_IMAGE, text("Show corresponding image"));
  AppendMenuA(m, MF_STRING, CM_ADD_TEXT, text("Add text ..."));
  AppendMenuA(m, MF_STRING, CM_ADD_CLIPBOARD_TEXT, text("Add clipboard text ..."));
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, CM_GRAPH_LAYOUT, text("Graph layout ..."));

  AppendMenuA(f.SaveMenu, MF_STRING, CM_SAVE_WMF, text("as Meta file (*.wmf)", 0));
  AppendMenuA(f.SaveMenu, MF_STRING, CM_SAVE_EMF, text("as Enhanced Meta file (*.emf)", 0));
  AppendMenuA(f.SaveMenu, MF_STRING, CM_SAVE_DIB, text("as Device Independent Bitmap (*.dib)", 0));
  // Inserting before "Copy" puts the submenu after "Print graph only". The range submenu, inserted
  // the same way later, lands between "Save" and "Copy".
  InsertMenuA(m, CM_COPY, MF_BYCOMMAND | MF_POPUP | MF_STRING, UINT_PTR(f.SaveMenu), text("Save"));

  AppendMenuA(f.AxisMenu, MF_STRING, CM_AXIS_LOGLIN, text("Log scale"));
  AppendMenuA(f.AxisMenu, MF_STRING, CM_AXIS_NUMBERFORMAT, text("Exponential format"));

  AppendMenuA(f.TextMenu, MF_STRING, CM_EDIT_TEXT, text("Edit"));
  AppendMenuA(f.TextMenu, MF_STRING, CM_DELETE_TEXT, text("Delete"));

  AppendMenuA(f.RangeMenu, MF_STRING, CM_RANGE_ACTIVE, text("Active"));
  AppendMenuA(f.RangeMenu, MF_STRING, CM_RANGE_DELETE, text("Delete"));
  AppendMenuA(f.RangeMenu, MF_STRING, CM_RANGE_CALCULATE, text("Calculate"));
  // When range selection is not allowed, the range menu stays outside the main menu and has to be
  // destroyed separately.
  if (k_GraphWin2D::RangeSelectAllowed)
    InsertMenuA(m, CM_COPY, MF_BYCOMMAND | MF_POPUP | MF_STRING, UINT_PTR(f.RangeMenu),
                text("Range select"));

  AppendMenuA(f.MarkerMenu, MF_STRING, CM_EDIT_MARKER_LABEL, text("Edit"));
}

void Release(k_GraphWin2D& f) {
  // The save and range menus are destroyed with the main menu when they hang in it.
  bool rangeInMain = k_GraphWin2D::RangeSelectAllowed;
  // DestroyMenu takes attached submenus with it, so destroying those again would use dead handles.
  // This relies on RangeSelectAllowed having the same value as during Build.
  if (f.MainMenu) DestroyMenu(f.MainMenu);
  if (!rangeInMain && f.RangeMenu) DestroyMenu(f.RangeMenu);
  for (HMENU* menu : {&f.AxisMenu, &f.TextMenu, &f.MarkerMenu})
    if (*menu) DestroyMenu(*menu);
  // With all handles null, a second Release does nothing.
  f.MainMenu = f.SaveMenu = f.RangeMenu = f.AxisMenu = f.TextMenu = f.MarkerMenu = nullptr;
}

void Prepare(k_GraphWin2D& f, int which) {
  HMENU m = f.MainMenu;
  // Each entry depends on its own bit. With rights 0x1001, saving a template and the layout are
  // available while loading a template is greyed.
  enable(m, CM_LOAD_TEMPLATE, (RightsGraph & 0x4000) != 0);
  enable(m, CM_SAVE_TEMPLATE, (RightsGraph & 0x1000) != 0);
  enable(m, CM_GRAPH_LAYOUT, (RightsGraph & 0x0001) != 0);
  // The entry follows the status bar both ways: it comes back with the bar.
  enable(m, CM_CROSS_HAIR, f.StatusBarEnabled);
  // The remaining state is refreshed only for the main menu, which is number 0.
  if (which != 0) return;
  // Removed first and put back only if the view found its channel, so the entry cannot appear
  // twice. Its check mark is set further down because a newly inserted entry starts unchecked.
  RemoveMenu(m, CM_SHOW_IMAGE, MF_BYCOMMAND);
  if (f.View && f.View->m_bChannelFound) insertImageEntry(f);
  check(m, CM_CROSS_HAIR, f.CrossHairOn);
  check(f.RangeMenu, CM_RANGE_ACTIVE, f.RangeSelectActive);
  check(m, CM_SHOW_IMAGE, f.ShowImageOn);
  // Same pattern as above: Build has already added both entries, so they are taken out before
  // being appended again.
  RemoveMenu(f.RangeMenu, CM_RANGE_DELETE, MF_BYCOMMAND);
  RemoveMenu(f.RangeMenu, CM_RANGE_CALCULATE, MF_BYCOMMAND);
  if (hasRangeMarker(f)) {
    AppendMenuA(f.RangeMenu, MF_STRING, CM_RANGE_DELETE, text("Delete"));
    AppendMenuA(f.RangeMenu, MF_STRING, CM_RANGE_CALCULATE, text("Calculate"));
  }
  // Stays false when the clipboard cannot be opened, which greys the entry.
  bool clipText = false;
  if (OpenClipboard(f.GetHandle())) {
    clipText = IsClipboardFormatAvailable(CF_TEXT) != 0;
    CloseClipboard();
  }
  enable(m, CM_ADD_CLIPBOARD_TEXT, clipText);
}

void ClearOldZoom(k_ZoGraphBeschFlop* d) {
  if (d) d->SetOldZoomPosible(false);
}

}  // namespace GraphFrameMenus

// The save menu has no number since it is reached through the main menu. The frame keeps ownership
// of the returned handle, and an unknown number gives null.
HMENU k_GraphWin2D::GetMenuOf(int which) const {
  switch (which) {
    case 0:
      return MainMenu;
    case 1:
      return AxisMenu;
    case 2:
      return TextMenu;
    case 3:
      return RangeMenu;
    case 4:
      return MarkerMenu;
    default:
      return nullptr;
  }
}

// More than a query: an open dialog is also shown through its hook. Commands use the result to
// back out, so the user sees the dialog that holds them up.
bool k_GraphWin2D::layoutDialogOpen() {
  if (!View || View->m_nDlgHandle == 0) return false;
  if (LayoutDialogs().Show) LayoutDialogs().Show(View->m_nDlgHandle);
  return true;
}

k_ZoGraphBeschFlop* k_GraphWin2D::graphDescriptor() const {
  // The cast below is valid only for data of kind 1; other kinds, or a missing view or data, give
  // null.
  if (!View || !View->m_pVisData || View->m_pVisData->m_Kind != 1) return nullptr;
  return static_cast<k_ZoGraphBeschFlop*>(View->m_pVisData);
}

void k_GraphWin2D::TrackContextMenu(TWindow* owner, int x, int y, int which) {
  GraphFrameMenus::Prepare(*this, which);
  // The chosen command is sent to this window, which is the frame when no owner is given.
  HWND ownerWindow = owner ? owner->GetHandle() : HWindow;
  UINT flags = TPM_LEFTALIGN | TPM_LEFTBUTTON;
  if (which == 1 || which == 2) {
    if (layoutDialogOpen()) return;
  }
  if (which == 1) {
    // The entry names the state the command leads to: a logarithmic axis offers "Lin scale". The
    // id stays the same, so the handler does not change.
    ModifyMenuA(AxisMenu, CM_AXIS_LOGLIN, MF_BYCOMMAND | MF_STRING, CM_AXIS_LOGLIN,
                LangGetText(AxisMenuContext.logarithmic ? "Lin scale" : "Log scale", 1));
    ModifyMenuA(
        AxisMenu, CM_AXIS_NUMBERFORMAT, MF_BYCOMMAND | MF_STRING, CM_AXIS_NUMBERFORMAT,
        LangGetText(AxisMenuContext.exponentFormat ? "Floating point format" : "Exponential format",
                    1));
    // Offered only while automatic scaling is off. TrackPopupMenu returns once the menu has
    // closed, and the entry is then removed so that the next opening does not show it twice.
    bool appended = !AxisMenuContext.autoScale;
    if (appended) AppendMenuA(AxisMenu, MF_STRING, CM_AXIS_AUTOSCALE, LangGetText("Auto scale", 1));
    // For axis 0 the menu opens 20 pixels higher, but only if y is above 25: 100 becomes 80 and 26
    // becomes 6, while 25 stays as it is. The shift therefore cannot make y negative.
    int showY = (AxisMenuContext.axisIndex == 0 && y > 25) ? y - 20 : y;
    TrackPopupMenu(AxisMenu, flags, x, showY, 0, ownerWindow, nullptr);
    if (appended) RemoveMenu(AxisMenu, CM_AXIS_AUTOSCALE, MF_BYCOMMAND);
    return;
  }
  HMENU menu = GetMenuOf(which);
  if (menu) TrackPopupMenu(menu, flags, x, y, 0, ownerWindow, nullptr);
}
