// The table of quantities, units and quantity groups.
#pragma once

#include <cstdint>

struct UnitDef {
  const char* text;
  double factor;  // base = current * factor + offset
  double offset;
};

struct QuantityDef {
  uint16_t number;
  const char* name;
  const char* symbol;
  unsigned groups;  // bit g: member of group g (bit 0, "All quantities", is implied)
  int defaultUnit;
  const UnitDef* units;
  int unitCount;
};

// Null for an unknown quantity number.
const QuantityDef* FindQuantity(uint16_t number);
const QuantityDef* QuantityAt(int index);
int QuantityCount();

const char* GroupName(int group);
int GroupCount();

// A unit text that stands for "no unit".
bool IsDimensionless(const char* unitText);
