// Quantities, their units and the quantity groups.
//
// Each unit converts as base = current * factor + offset. Quantity numbers are
// those the measurement data uses; 60 to 63 are derived quantities that the
// callers handle themselves and are deliberately not listed.
#include "UnitTable.h"

#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The bit position is the group's index in kGroups, so Oscillation (bit 2) is entry 2 there. Table
// rows need not set All: InGroup puts every quantity with at least one bit into group 0.
enum Group : unsigned {
  All = 1u << 0,
  Rotation = 1u << 1,
  Oscillation = 1u << 2,
  Temperature = 1u << 3,
  General = 1u << 4,
  Hidden = 0,  // only in the list of every quantity
};

// The index is the filter index callers use. Keep the order in step with the bits of Group.
const char* const kGroups[] = {"All quantities", "Rotation", "Oscillation", "Temperature",
                               "General"};

// Units are referred to by index (defaultUnit, UnitSetCurrentUnit), so inserting one before others
// shifts their meaning. Case matters in the texts: "mPa" is 1e-3 here, while "MPa" in kModulus is
// 1e6.
const UnitDef kStress[] = {{"Pa", 1, 0}, {"kPa", 1e3, 0}, {"mPa", 1e-3, 0}, {"dyn/cm2", 0.1, 0}};
const UnitDef kRate[] = {{"1/s", 1, 0}, {"1/min", 1.0 / 60, 0}};
// The offset is the kelvin value at 0 of the unit. For degrees F it is 273.15 - 17.78 = 255.37, so
// 80.33 gives 80.33 * 5/9 + 255.37 = 300 K. The literals are split after \xB0 because C and F are
// hex digits and would otherwise become part of the escape.
const UnitDef kTemperature[] = {{"K", 1, 0},
                                {"\xB0"
                                 "C",
                                 1, 273.15},
                                {"\xB0"
                                 "F",
                                 5.0 / 9.0, 273.15 - 32 * 5.0 / 9.0}};
const UnitDef kForce[] = {{"N", 1, 0}, {"mN", 1e-3, 0}, {"kN", 1e3, 0}};
const UnitDef kTime[] = {{"s", 1, 0}, {"min", 60, 0}, {"h", 3600, 0}, {"ms", 1e-3, 0}};
// The base is rad/s, so 60 1/min and 1 1/s both give 2 pi, about 6.283. The same text "1/s" has
// factor 1 in kRate.
const UnitDef kAngular[] = {{"rad/s", 1, 0}, {"1/min", 2 * kPi / 60, 0}, {"1/s", 2 * kPi, 0}};
const UnitDef kTorque[] = {{"Nm", 1, 0}, {"mNm", 1e-3, 0}, {"\xB5Nm", 1e-6, 0}, {"Ncm", 1e-2, 0}};
const UnitDef kStrain[] = {{"1", 1, 0}, {"%", 0.01, 0}};
const UnitDef kViscosity[] = {{"Pa s", 1, 0}, {"mPa s", 1e-3, 0}, {"P", 0.1, 0}};
const UnitDef kModulus[] = {{"Pa", 1, 0}, {"kPa", 1e3, 0}, {"MPa", 1e6, 0}};
const UnitDef kNone[] = {{"-", 1, 0}};
const UnitDef kFrequency[] = {{"Hz", 1, 0}, {"rad/s", 1 / (2 * kPi), 0}};
// The base is 1/min here, not 1/s: 2 1/s is stored as 120.
const UnitDef kSpeed[] = {{"1/min", 1, 0}, {"1/s", 60, 0}};
const UnitDef kLength[] = {{"m", 1, 0}, {"mm", 1e-3, 0}, {"\xB5m", 1e-6, 0}};
const UnitDef kPressure[] = {
    {"Pa", 1, 0}, {"kPa", 1e3, 0}, {"bar", 1e5, 0}, {"psi", 6894.757293168, 0}};
const UnitDef kVoltage[] = {{"V", 1, 0}, {"mV", 1e-3, 0}};
const UnitDef kCurrent[] = {{"A", 1, 0}, {"mA", 1e-3, 0}};
const UnitDef kPercent[] = {{"%", 1, 0}};

// Fills the last two members, units and unitCount. The argument must be an array; with a pointer,
// sizeof would give a wrong count.
#define UNITS(u) u, int(sizeof u / sizeof u[0])

// A row's position is also its slot in the current units kept by Units.cpp, which has room for
// 256. Numbers must be unique, since FindQuantity returns the first match, and defaultUnit must be
// a valid index into the row's units because it is used unchecked. Torque, for example, starts
// with index 1, mNm.
const QuantityDef kQuantities[] = {
    {2, "Shear stress", "Tau", Rotation | Oscillation, 0, UNITS(kStress)},
    {3, "Shear rate", "D", Rotation, 0, UNITS(kRate)},
    {4, "Temperature", "T", Temperature | General, 1, UNITS(kTemperature)},
    {5, "Normal force", "FN", Rotation | Oscillation, 0, UNITS(kForce)},
    {7, "Time", "t", Rotation | Oscillation | Temperature | General, 0, UNITS(kTime)},
    {13, "Angular velocity", "Omega", Rotation | Oscillation, 0, UNITS(kAngular)},
    {14, "Torque", "M", Rotation | Oscillation, 1, UNITS(kTorque)},
    {16, "Deformation", "Gamma", Oscillation, 0, UNITS(kStrain)},
    {17, "Viscosity", "Eta", Rotation, 1, UNITS(kViscosity)},
    {18, "Storage modulus", "G'", Oscillation, 0, UNITS(kModulus)},
    {19, "Loss modulus", "G''", Oscillation, 0, UNITS(kModulus)},
    {20, "Complex modulus", "|G*|", Oscillation, 0, UNITS(kModulus)},
    {21, "Complex viscosity", "|Eta*|", Oscillation, 0, UNITS(kViscosity)},
    {22, "Loss factor", "tan d", Oscillation, 0, UNITS(kNone)},
    {23, "Frequency", "f", Oscillation, 0, UNITS(kFrequency)},
    {24, "Speed", "n", Rotation, 0, UNITS(kSpeed)},
    {25, "Gap", "h", General, 1, UNITS(kLength)},
    {29, "Pressure", "p", General, 2, UNITS(kPressure)},
    {42, "Voltage", "U", General, 0, UNITS(kVoltage)},
    {48, "Current", "I", General, 1, UNITS(kCurrent)},
    {55, "Relative humidity", "RH", General, 0, UNITS(kPercent)},
    {57, "Force", "F", General, 0, UNITS(kForce)},
    {58, "Length", "L", General, 1, UNITS(kLength)},
    {65, "Picture", "Pic", Hidden, 0, UNITS(kNone)},
};

}  // namespace

// The result points into kQuantities, which lets callers derive the row's position from it.
const QuantityDef* FindQuantity(uint16_t number) {
  for (const QuantityDef& q : kQuantities)
    if (q.number == number) return &q;
  return nullptr;
}

const QuantityDef* QuantityAt(int index) {
  return index >= 0 && index < QuantityCount() ? &kQuantities[index] : nullptr;
}

int QuantityCount() { return int(sizeof kQuantities / sizeof kQuantities[0]); }

const char* GroupName(int group) {
  return group >= 0 && group < GroupCount() ? kGroups[group] : nullptr;
}

int GroupCount() { return int(sizeof kGroups / sizeof kGroups[0]); }

// Compares whole texts, so "1/s" and "%" count as real units.
bool IsDimensionless(const char* unitText) {
  return std::strcmp(unitText, "-") == 0 || std::strcmp(unitText, "1") == 0;
}
