// The units library's state: current units, current group, privileges.
#pragma once

#include <cstdint>
#include <map>

// Current unit index of a quantity; -1 when unknown.
int CurrentUnit(uint16_t quantity);
bool SetCurrentUnit(uint16_t quantity, int unit);
// A copy of every quantity's current unit (for the editor dialog).
std::map<uint16_t, int> CurrentUnits();
