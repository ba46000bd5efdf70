// How the views reach the layout dialogs (DlgRun and the calls the worker
// polls). The dialog runner installs its functions when it is loaded; until
// then no dialog opens: Run gives slot 0 and IsFinished -1.
#pragma once

#include "PlotraExport.h"

#include <cstdint>

class k_ZoVisDataFlop;

struct LayoutDialogServices {
  // Opens the layout sheet for a graph or table descriptor; slot 1..9, 0 when none free.
  uint16_t (*Run)(k_ZoVisDataFlop* descriptor, uint16_t* measApps, int32_t count);
  // -1 while open or for an unused slot; otherwise the sheet's end code (1 = OK).
  int (*IsFinished)(uint16_t slot);
  // Assigns the working copy into the descriptor and frees the slot.
  bool (*GetData)(uint16_t slot, k_ZoVisDataFlop* descriptor);
  // Presses a property-sheet button (5 = cancel).
  bool (*Finish)(uint16_t slot, int button);
  // Cancels a running dialog and frees the slot.
  bool (*Close)(uint16_t slot);
  // Brings the sheet to the front; 0, or -1 for an unused slot.
  int (*Show)(uint16_t slot);
};

PLOTRA_API void SetLayoutDialogServices(const LayoutDialogServices& services);
PLOTRA_API const LayoutDialogServices& LayoutDialogs();
