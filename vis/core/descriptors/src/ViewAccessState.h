#pragma once

#include "descriptors/ViewDefinitionAccess.h"

// The installed view interface; every function pointer may be null.
const ViewDefinitionAccess& CurrentViewDefinitionAccess();
