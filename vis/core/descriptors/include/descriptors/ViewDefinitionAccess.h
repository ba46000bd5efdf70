// The seam between the descriptor exports that act on open views (layout save
// of a view, position-layout save, X-axis range) and the exported view
// interface. The view interface installs its functions at library start; until
// then (and after it clears them) those exports fail as without a manager.
#pragma once

#include <cstdint>

class k_ZoVisDataFlop;

struct ViewDefinitionAccess {
  // Type word of the view, 0 for an invalid handle (VisGetType).
  std::uint32_t (*getType)(std::uint16_t handle);
  // Copies the view's current descriptor into the given one (VisGetDefinition).
  bool (*getDefinition)(std::uint16_t handle, k_ZoVisDataFlop* descriptor);
  // Hands a descriptor to the view (VisSetDefinition).
  bool (*setDefinition)(std::uint16_t handle, k_ZoVisDataFlop* descriptor, bool wait, bool show);
};

// Installs the view interface; null removes it. The table is copied.
void SetViewDefinitionAccess(const ViewDefinitionAccess* access);
