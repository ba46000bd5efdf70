/*
 * Holds the library's single copy of the view callbacks; installing null clears every pointer.
 */
#include "descriptors/ViewDefinitionAccess.h"

#include "ViewAccessState.h"

namespace {
ViewDefinitionAccess g_access{};
}

void SetViewDefinitionAccess(const ViewDefinitionAccess* access) {
  g_access = access ? *access : ViewDefinitionAccess{};
}

const ViewDefinitionAccess& CurrentViewDefinitionAccess() { return g_access; }
