// The view factory: builds a view object by its type bit. Each view kind
// registers its constructor when it is linked into the library; a type bit
// without a registered kind builds nothing, exactly like an unknown type.
#pragma once

#include "CommandRecords.h"
#include "PlotraExport.h"

#include <windows.h>

#include <cstdint>
#include <string>

class k_VisBaseObject;
class TWindow;

// (measurement-application list taken over by the view, parent window or null,
// context-menu callback, view handle, caption). Returns the view or null.
typedef k_VisBaseObject* (*ViewConstructor)(uint16_t* measApps, TWindow* parent,
                                            ViewMenuCallback menuCallback, uint16_t handle,
                                            const char* caption);

// Registers (or, with null, removes) the constructor of one view type bit.
PLOTRA_API void RegisterViewKind(uint16_t typeBit, ViewConstructor constructor);

// The charting host's initialisation (WGInit: module instance, 0), called once
// before the first graph view of the process. Installed by the graph views.
typedef void (*ChartingInitializer)(HINSTANCE instance, int value);
PLOTRA_API void SetChartingInitializer(ChartingInitializer init);

// The caption a view of this type gets: "Graph %d : %s", "Data Sheet %d : %s"
// and their title-less forms for graph and table, the title for the others;
// cut to 399 characters.
PLOTRA_API std::string ViewCaption(uint16_t type, uint16_t handle, const char* title);

// Builds the view for `type`; null when the type has no view class (the list
// then stays with the caller).
k_VisBaseObject* CreateViewObject(uint16_t type, uint16_t* measApps, TWindow* parent,
                                  ViewMenuCallback menuCallback, uint16_t handle,
                                  const char* title);
