// Units library: physical quantities, their units and conversions.
//
// Quantities are numbered (the quantity number of a channel id). Every known
// quantity has a base unit, in which the data library stores its values, and
// a current unit chosen by the user; a unit converts as
//     base = current * factor + offset
// and a difference (the relative conversions) as base = current * factor.
// Temperature (quantity 4) has kelvin as base and K, degrees C and F as units.
// The table of quantities, groups and units is in UnitTable.cpp.
//
// Texts returned by these functions live in a buffer of the calling thread
// that the next call of that thread overwrites; copy them at once.
// Unknown quantities: conversions return false (the result untouched),
// UnitGetUnitText and UnitGetSymbol return "(?)".
#pragma once

#include <windows.h>

#include <cstdint>

#ifdef UNITS_BUILD
#define UNITS_API __declspec(dllexport)
#else
#define UNITS_API __declspec(dllimport)
#endif

// One quantity of a group, 82 bytes, fixed little-endian layout.
#pragma pack(push, 1)
struct t_unitquantity {
  uint32_t recordSize;     // 0: 82
  uint16_t quantity;       // 4: quantity number
  uint32_t subQuantity;    // 6: sub-quantity (0 here)
  uint16_t groupIndex;     // 10: first group the quantity belongs to
  uint16_t qualifierWord;  // 12: channel index to match (0)
  uint8_t qualifierByte;   // 14: second selector to match (0)
  uint8_t reserved;        // 15
  uint32_t qualifierLong;  // 16: channel class to match (4)
  char unitText[21];       // 20: current unit text
  char symbol[20];         // 41: symbol
  char name[21];           // 61: display name
};
#pragma pack(pop)
static_assert(sizeof(t_unitquantity) == 82);

// ---- Conversions: base unit -> current unit ----
UNITS_API bool UnitGetCurrent(unsigned short quantity, float value, float* result);
UNITS_API bool UnitGetCurrent(unsigned short quantity, float value, float& result);
UNITS_API bool UnitGetCurrent(unsigned short quantity, double value, double* result);
UNITS_API bool UnitGetCurrent(unsigned short quantity, double value, double& result);
// count values; results may be the values array itself.
UNITS_API bool UnitGetCurrent(unsigned short quantity, const double* values, double* results,
                              int count);
// ---- current unit -> base unit ----
UNITS_API bool UnitGetBase(unsigned short quantity, float value, float* result);
UNITS_API bool UnitGetBase(unsigned short quantity, float value, float& result);
UNITS_API bool UnitGetBase(unsigned short quantity, double value, double* result);
UNITS_API bool UnitGetBase(unsigned short quantity, double value, double& result);
UNITS_API bool UnitGetBase(unsigned short quantity, const double* values, double* results,
                           int count);
// ---- Differences (no offsets) ----
UNITS_API bool UnitGetCurrentRel(unsigned short quantity, float value, float* result);
UNITS_API bool UnitGetCurrentRel(unsigned short quantity, float value, float& result);
UNITS_API bool UnitGetCurrentRel(unsigned short quantity, double value, double* result);
UNITS_API bool UnitGetCurrentRel(unsigned short quantity, double value, double& result);
UNITS_API bool UnitGetBaseRel(unsigned short quantity, float value, float* result);
UNITS_API bool UnitGetBaseRel(unsigned short quantity, float value, float& result);
UNITS_API bool UnitGetBaseRel(unsigned short quantity, double value, double* result);
UNITS_API bool UnitGetBaseRel(unsigned short quantity, double value, double& result);

// ---- Texts ----
// Text of the current unit, "(?)" for an unknown quantity.
UNITS_API const char* UnitGetUnitText(unsigned short quantity);
// As UnitGetUnitText, but empty for a quantity without unit (dimensionless).
UNITS_API const char* UnitGetUnitTextEx(unsigned short quantity);
// Symbol of a channel's quantity: the quantity's symbol, followed by "_<n>"
// when the channel index (qualifierWord) n is above 0. The sub-quantity,
// class, qualifier byte and flags do not change it. "(?)" when unknown.
UNITS_API const char* UnitGetSymbol(unsigned short quantity, int subQuantity,
                                    unsigned long qualifierLong, unsigned short qualifierWord,
                                    unsigned char qualifierByte, int flags);
// Display name of a quantity, "(?)" when unknown.
UNITS_API const char* UnitGetQuantityName(unsigned short quantity);
// 1: symbols are plain text (this library has no symbol font); 0 would ask
// for the symbol font.
UNITS_API int UnitGetMode(int which);

// ---- Quantity lists ----
// Every quantity / the quantities of the current group (filter). The array
// belongs to the caller, who releases it with UnitDeleteArray. False (and
// null, 0) when there is nothing to return.
UNITS_API bool UnitGetAllQuantities(t_unitquantity** records, int* count);
UNITS_API bool UnitGetAllFilterQuantities(t_unitquantity** records, int* count);
UNITS_API void UnitDeleteArray(t_unitquantity* records);
// Group names, each ended by a zero byte, the list ended by an empty name;
// names that do not fit into size bytes are left out. Returns the number of
// names written.
UNITS_API int UnitGetFilterEntries(char* buffer, int size);
UNITS_API int UnitGetFilterIndex();
// True when the current group changed; false for an index out of range or
// the current one.
UNITS_API bool UnitSetFilterIndex(int index);

// ---- Rights ----
// Bits: 0x01 edit quantities and units (UnitEdit), 0x10 choose a unit
// (UnitOpenSelectUnitDlg). All are held until the host sets others.
UNITS_API bool UnitHasPrivilege(unsigned long bits);
UNITS_API void UnitSetPrivileges(unsigned long bits);

// ---- Current units ----
// Number of units of a quantity (0 when unknown), their texts, and the index
// of the current one (-1 when unknown).
UNITS_API int UnitGetUnitCount(unsigned short quantity);
UNITS_API const char* UnitGetUnitName(unsigned short quantity, int unit);
UNITS_API int UnitGetCurrentUnit(unsigned short quantity);
UNITS_API bool UnitSetCurrentUnit(unsigned short quantity, int unit);

// ---- Dialogs (modal, owned by owner) ----
// The user picks the current unit of one quantity; true when it changed.
UNITS_API bool UnitOpenSelectUnitDlg(unsigned short quantity, HWND owner);
// The user picks current units for any quantities; true when any changed.
UNITS_API bool UnitEdit(HWND owner);
