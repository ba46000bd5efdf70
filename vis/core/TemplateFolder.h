// The one folder of the user's layout templates: the views' "Load template" and "Save as
// template" commands open their file dialogs in it, and the layout sheet's Templates page lists
// it, so a template saved in one place is offered by the other.
#pragma once

#include "PlotraExport.h"

#include <string>

// The "Template" value of the user's "Path" key where it is set, else the library's "TEMPLATES"
// folder; always ending in a backslash.
PLOTRA_API std::string TemplateFolder();
