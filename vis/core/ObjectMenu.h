// The commands of the views' context menus and toolbars: every view window hands the chosen
// command to OnViewMenuCallback, which carries it out through the manager (loading and saving
// layout templates, the layout dialog, printing, copying) or passes it to the view as a value
// code. The windows call it from their own message handling, that is on the worker thread.
#pragma once

#include "PlotraExport.h"

#include <cstdint>
#include <string>

class TPlotra;

// Command ids handled here; the high word of the command value is an argument (the dialog page
// of ObjectMenuLayoutAtPage).
enum ObjectMenuCommand : uint16_t {
  ObjectMenuClose = 0,
  ObjectMenuLoadTemplate = 32001,
  ObjectMenuSaveTemplate = 32002,
  ObjectMenuLayout = 32003,
  ObjectMenuNothing = 32004,
  ObjectMenuPrint = 32005,
  ObjectMenuCopy = 32006,
  ObjectMenuRestore = 32010,
  ObjectMenuLayoutAtPage = 32300,
};

// Hands the command to OnObjectMenuCommand when the manager exists; always 0.
PLOTRA_API int OnViewMenuCallback(uint16_t handle, uint32_t command);

// Carries a command out: 0 after command 0, 2 after a refused template command, 1 otherwise.
PLOTRA_API int OnObjectMenuCommand(TPlotra* manager, uint16_t handle, uint32_t command);
