// The two unit dialogs: choosing the current unit of one quantity, and
// editing the current units of every quantity.
#include <units/Units.h>

#include "UnitDialogIds.h"
#include "UnitState.h"
#include "UnitTable.h"

#include <language/Language.h>

#include <map>

namespace {

// Finds the module that holds this code by asking which one the address of Module() lies in. The
// dialog templates are looked up there, so they are found whichever program has loaded the
// library. The flag leaves the reference count alone, so nobody has to release the handle.
HINSTANCE Module() {
  HMODULE self = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&Module), &self);
  return self;
}

void Translate(HWND dialog, int id, const char* english) {
  SetDlgItemTextA(dialog, id, LangGetText(english, 1));
}

// Shared by UnitOpenSelectUnitDlg and SelectProc. chosen holds the current unit on entry and the
// picked one after OK, both as an index into quantity->units.
struct SelectState {
  const QuantityDef* quantity;
  int chosen;
};

INT_PTR CALLBACK SelectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<SelectState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<SelectState*>(lParam);
      // Later messages carry no pointer to the state, so it is kept in the dialog itself and read
      // back at the top of each call. Until this has run, state is null.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, LangGetText("Select unit", 1));
      Translate(dialog, IDOK, "Ok");
      Translate(dialog, IDCANCEL, "Cancel");
      SetDlgItemTextA(dialog, IDC_SELECT_QUANTITY, LangGetText(state->quantity->name, 1));
      HWND list = GetDlgItem(dialog, IDC_SELECT_LIST);
      // Units are added in table order and the row number is later used as the unit index, so the
      // list must keep insertion order; a sorted list box would select the wrong unit.
      for (int u = 0; u < state->quantity->unitCount; ++u)
        SendMessageA(list, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(state->quantity->units[u].text));
      SendMessageA(list, LB_SETCURSEL, WPARAM(state->chosen), 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SELECT_LIST:
          // Of the list's notifications only a double click counts, and it falls through to act
          // like OK.
          if (HIWORD(wParam) != LBN_DBLCLK) return FALSE;
          [[fallthrough]];
        case IDOK: {
          LRESULT selected = SendDlgItemMessageA(dialog, IDC_SELECT_LIST, LB_GETCURSEL, 0, 0);
          // Without a selected row, chosen keeps the unit the dialog opened with, which the caller
          // treats as no change.
          if (selected != LB_ERR) state->chosen = int(selected);
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Working copy of the editor: units maps quantity numbers to unit indices, shown is the quantity
// whose units fill the combo box. Zero means none, which works because no quantity in the table
// has number 0.
struct EditState {
  std::map<uint16_t, int> units;
  uint16_t shown = 0;
};

// Refills the combo box for the selected quantity. It preselects from the working copy, not from
// the library, so a choice made earlier in the same dialog reappears when the user returns to that
// quantity.
void ShowUnitsOf(HWND dialog, EditState* state) {
  HWND list = GetDlgItem(dialog, IDC_EDIT_QUANTITIES);
  HWND combo = GetDlgItem(dialog, IDC_EDIT_UNIT);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR) {
    state->shown = 0;
    return;
  }
  // The quantity number comes from the row's item data, since rows do not match table positions:
  // quantities with a single unit are left out.
  auto number = uint16_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(row), 0));
  const QuantityDef* q = FindQuantity(number);
  if (!q) return;
  state->shown = number;
  for (int u = 0; u < q->unitCount; ++u)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(q->units[u].text));
  SendMessageA(combo, CB_SETCURSEL, WPARAM(state->units[number]), 0);
}

INT_PTR CALLBACK EditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<EditState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<EditState*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, LangGetText("Quantities / Units", 1));
      Translate(dialog, IDC_EDIT_UNIT_LABEL, "Unit");
      Translate(dialog, IDOK, "Ok");
      Translate(dialog, IDCANCEL, "Cancel");
      HWND list = GetDlgItem(dialog, IDC_EDIT_QUANTITIES);
      for (int i = 0; i < QuantityCount(); ++i) {
        const QuantityDef* q = QuantityAt(i);
        if (q->unitCount < 2) continue;  // nothing to choose
        LRESULT row =
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LangGetText(q->name, 1)));
        // Attached to the row that LB_ADDSTRING returned, so number and name stay together even if
        // the list sorts its translated names.
        SendMessageA(list, LB_SETITEMDATA, WPARAM(row), LPARAM(q->number));
      }
      SendMessageA(list, LB_SETCURSEL, 0, 0);
      // Setting the selection by message sends no LBN_SELCHANGE, so the combo box has to be filled
      // here for the first row.
      ShowUnitsOf(dialog, state);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_EDIT_QUANTITIES:
          if (HIWORD(wParam) == LBN_SELCHANGE) ShowUnitsOf(dialog, state);
          return TRUE;
        case IDC_EDIT_UNIT:
          if (HIWORD(wParam) == CBN_SELCHANGE && state->shown) {
            LRESULT unit = SendDlgItemMessageA(dialog, IDC_EDIT_UNIT, CB_GETCURSEL, 0, 0);
            // Only the working copy changes here; nothing reaches the library before OK.
            if (unit != CB_ERR) state->units[state->shown] = int(unit);
          }
          return TRUE;
        case IDOK:
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

bool UnitOpenSelectUnitDlg(unsigned short quantity, HWND owner) {
  try {
    const QuantityDef* q = FindQuantity(quantity);
    if (!q || !UnitHasPrivilege(0x10)) return false;
    // The state can live on the stack because the dialog is modal: DialogBoxParamA returns only
    // after it has closed.
    SelectState state{q, CurrentUnit(quantity)};
    INT_PTR result = DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_SELECT_UNIT), owner, SelectProc,
                                     reinterpret_cast<LPARAM>(&state));
    // Cancel and a dialog that could not be created both give a result other than IDOK. Confirming
    // the unit already in use also counts as no change.
    if (result != IDOK || state.chosen == CurrentUnit(quantity)) return false;
    return SetCurrentUnit(quantity, state.chosen);
  } catch (...) {
    return false;
  }
}

bool UnitEdit(HWND owner) {
  try {
    if (!UnitHasPrivilege(0x01)) return false;
    EditState state;
    state.units = CurrentUnits();
    INT_PTR result = DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_EDIT_UNITS), owner, EditProc,
                                     reinterpret_cast<LPARAM>(&state));
    if (result != IDOK) return false;
    bool changed = false;
    // Only units that differ from the current one are stored, so OK without any edit returns
    // false.
    for (const auto& [quantity, unit] : state.units)
      if (unit != CurrentUnit(quantity) && SetCurrentUnit(quantity, unit)) changed = true;
    return changed;
  } catch (...) {
    return false;
  }
}
