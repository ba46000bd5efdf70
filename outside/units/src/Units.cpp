/*
 * Converts values between base and current units and keeps the state this needs: the current unit
 * of each quantity, the selected group, the privileges and the texts built at run time. A
 * conversion finds the quantity in the table, reads its current unit index from an atomic array
 * and applies that unit's factor and offset. The array is filled once, on first use, from the
 * table and units.ini; whatever reads or sets it has to call Loaded() first. Group, privileges and
 * built texts are guarded by one mutex, which conversions never take.
 */
#include <units/Units.h>

#include "UnitState.h"
#include "UnitTable.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

namespace {

const char kUnknown[] = "(?)";

// Guards g_Filter, g_Privileges and g_Interned. Take it through Locked(), and do not call another
// function that locks while holding it: std::mutex is not recursive.
std::mutex g_Lock;
std::once_flag g_Loaded;
// Current unit per quantity, by the quantity's place in the table. Atomic, so
// that a conversion reads it without the lock: a sheet converts millions of
// values and other threads convert at the same time.
constexpr int kMaxQuantities = 256;
std::atomic<int> g_Current[kMaxQuantities];
// Index of the current group; 0 stands for all quantities that belong to some group.
int g_Filter = 0;
unsigned long g_Privileges = 0xFFFFFFFFul;
std::set<std::string> g_Interned;  // texts built here stay valid for the process

// Returns the folder of the module holding this code, with its trailing separator, or an empty
// string when the path cannot be read or does not fit into MAX_PATH.
std::string ModuleFolder() {
  HMODULE self = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&ModuleFolder), &self);
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  std::string folder(path, n < MAX_PATH ? n : 0);
  size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// Defaults from the table, then "units.ini" next to the library: section
// "Units", key = quantity number, value = unit text.
void LoadDefaults() {
  std::string ini = ModuleFolder() + "units.ini";
  for (int i = 0; i < QuantityCount(); ++i) {
    const QuantityDef* q = QuantityAt(i);
    int unit = q->defaultUnit;
    char key[16], text[64] = {};
    std::snprintf(key, sizeof key, "%u", unsigned(q->number));
    GetPrivateProfileStringA("Units", key, "", text, sizeof text, ini.c_str());
    // An empty or missing entry keeps the default, and so does a text that matches no unit of the
    // quantity. The comparison is exact, so an entry 4=K selects kelvin but 4=k changes nothing.
    for (int u = 0; text[0] && u < q->unitCount; ++u)
      if (std::strcmp(q->units[u].text, text) == 0) unit = u;
    g_Current[i].store(unit);
  }
}

// The first caller loads while others arriving meanwhile wait. LoadDefaults must therefore not use
// anything that calls Loaded() itself, such as CurrentUnit.
void Loaded() { std::call_once(g_Loaded, LoadDefaults); }

// q must point into the quantity table, since the subtraction gives its row number there. The
// result is a valid index into g_Current, or -1.
int PlaceOf(const QuantityDef* q) {
  int place = int(q - QuantityAt(0));
  return place >= 0 && place < kMaxQuantities ? place : -1;
}

// Loads the defaults before taking the lock, so the file is not read with g_Lock held. The lock
// lasts as long as the returned object.
std::unique_lock<std::mutex> Locked() {
  Loaded();
  return std::unique_lock<std::mutex>(g_Lock);
}

// Null for an unknown quantity.
const UnitDef* Current(uint16_t quantity) {
  const QuantityDef* q = FindQuantity(quantity);
  int place = q ? PlaceOf(q) : -1;
  if (place < 0) return nullptr;
  Loaded();
  // The index needs no check because SetCurrentUnit rejects values outside the unit list. Relaxed
  // order is enough: the index is all that changes, the unit tables it points into are constant.
  return &q->units[g_Current[place].load(std::memory_order_relaxed)];
}

// Converts count values with one unit, looked up once; no-value patterns
// are converted like any other value (the callers keep them apart).
bool ConvertArray(uint16_t quantity, const double* values, double* results, int count,
                  bool toBase) {
  // Null arrays are accepted when count is 0.
  if (count < 0 || (count > 0 && (!values || !results))) return false;
  const UnitDef* u = Current(quantity);
  if (!u) return false;
  // Taken once for the whole call, so a unit change on another thread cannot leave an array in two
  // units.
  const double factor = u->factor, offset = u->offset;
  // The base unit needs no arithmetic. memmove rather than memcpy, because the two arrays may
  // overlap.
  if (factor == 1 && offset == 0) {
    if (results != values && count > 0)
      std::memmove(results, values, sizeof(double) * size_t(count));
    return true;
  }
  if (toBase)
    for (int i = 0; i < count; ++i) results[i] = values[i] * factor + offset;
  else
    for (int i = 0; i < count; ++i) results[i] = (values[i] - offset) / factor;
  return true;
}

// Calculates in double and narrows to T at the end, so float callers lose precision only once.
// relative drops the offset: in degrees F a difference of 10 K becomes 10 / (5/9) = 18, while the
// value 300 K becomes 80.33.
template <typename T>
bool ToCurrent(uint16_t quantity, T value, T* result, bool relative) {
  const UnitDef* u = Current(quantity);
  if (!u || !result) return false;
  double base = double(value);
  *result = T(relative ? base / u->factor : (base - u->offset) / u->factor);
  return true;
}

// Inverse of ToCurrent. When it returns false, the result is left untouched.
template <typename T>
bool ToBase(uint16_t quantity, T value, T* result, bool relative) {
  const UnitDef* u = Current(quantity);
  if (!u || !result) return false;
  double current = double(value);
  *result = T(relative ? current * u->factor : current * u->factor + u->offset);
  return true;
}

// Returns a pointer that stays valid while further texts are added, because a std::set does not
// move its elements and nothing is erased here. A repeated text gives the same pointer again. May
// throw when memory runs out.
const char* Intern(const std::string& text) {
  auto lock = Locked();
  return g_Interned.insert(text).first->c_str();
}

// Group 0 takes every quantity with any group bit, so Picture (no bits) is left out. Otherwise bit
// number group decides.
bool InGroup(const QuantityDef& q, int group) {
  return group == 0 ? q.groups != 0 : (q.groups >> group) & 1u;
}

// Counts first, then fills. Both passes must apply the same test, or the array would not match its
// count. For group 3 they find Temperature and Time, so n is 2. The outputs are cleared up front,
// so a failure leaves null and 0.
bool Records(int group, bool every, t_unitquantity** records, int* count) {
  if (!records || !count) return false;
  *records = nullptr;
  *count = 0;
  int n = 0;
  for (int i = 0; i < QuantityCount(); ++i) n += every || InGroup(*QuantityAt(i), group) ? 1 : 0;
  if (n == 0) return false;
  auto* out = new (std::nothrow) t_unitquantity[n];
  if (!out) return false;
  // Fields not set below, such as subQuantity and qualifierWord, stay 0.
  std::memset(out, 0, sizeof(t_unitquantity) * size_t(n));
  int k = 0;
  for (int i = 0; i < QuantityCount(); ++i) {
    const QuantityDef& q = *QuantityAt(i);
    if (!every && !InGroup(q, group)) continue;
    t_unitquantity& r = out[k++];
    r.recordSize = sizeof(t_unitquantity);
    r.quantity = q.number;
    r.qualifierLong = 4;
    // The lowest group bit wins, and group 0 is not considered: Temperature, in groups 3 and 4,
    // gets 3. A quantity without groups keeps 0.
    for (int g = 1; g < GroupCount(); ++g)
      if ((q.groups >> g) & 1u) {
        r.groupIndex = uint16_t(g);
        break;
      }
    // snprintf cuts a text that is too long and still ends it with a zero: 20 characters fit here,
    // 19 in the symbol.
    std::snprintf(r.unitText, sizeof r.unitText, "%s", UnitGetUnitText(q.number));
    std::snprintf(r.symbol, sizeof r.symbol, "%s", q.symbol);
    std::snprintf(r.name, sizeof r.name, "%s", q.name);
  }
  *records = out;
  *count = n;
  return true;
}

}  // namespace

int CurrentUnit(uint16_t quantity) {
  const QuantityDef* q = FindQuantity(quantity);
  int place = q ? PlaceOf(q) : -1;
  if (place < 0) return -1;
  Loaded();
  return g_Current[place].load();
}

// This range check is what allows Current to index the unit list unchecked. Setting the unit
// already in use also returns true.
bool SetCurrentUnit(uint16_t quantity, int unit) {
  const QuantityDef* q = FindQuantity(quantity);
  int place = q ? PlaceOf(q) : -1;
  if (place < 0 || unit < 0 || unit >= q->unitCount) return false;
  Loaded();
  g_Current[place].store(unit);
  return true;
}

// Each entry is read on its own, so a change made on another thread during the loop may or may not
// be included.
std::map<uint16_t, int> CurrentUnits() {
  Loaded();
  std::map<uint16_t, int> units;
  for (int i = 0; i < QuantityCount() && i < kMaxQuantities; ++i)
    units[QuantityAt(i)->number] = g_Current[i].load();
  return units;
}

// ---- Conversions ----

bool UnitGetCurrent(unsigned short q, float v, float* r) { return ToCurrent(q, v, r, false); }
bool UnitGetCurrent(unsigned short q, float v, float& r) { return ToCurrent(q, v, &r, false); }
bool UnitGetCurrent(unsigned short q, double v, double* r) { return ToCurrent(q, v, r, false); }
bool UnitGetCurrent(unsigned short q, double v, double& r) { return ToCurrent(q, v, &r, false); }
bool UnitGetBase(unsigned short q, float v, float* r) { return ToBase(q, v, r, false); }
bool UnitGetBase(unsigned short q, float v, float& r) { return ToBase(q, v, &r, false); }
bool UnitGetBase(unsigned short q, double v, double* r) { return ToBase(q, v, r, false); }
bool UnitGetBase(unsigned short q, double v, double& r) { return ToBase(q, v, &r, false); }
// The last argument, true, selects the conversion of differences.
bool UnitGetCurrentRel(unsigned short q, float v, float* r) { return ToCurrent(q, v, r, true); }
bool UnitGetCurrentRel(unsigned short q, float v, float& r) { return ToCurrent(q, v, &r, true); }
bool UnitGetCurrentRel(unsigned short q, double v, double* r) { return ToCurrent(q, v, r, true); }
bool UnitGetCurrentRel(unsigned short q, double v, double& r) { return ToCurrent(q, v, &r, true); }
bool UnitGetBaseRel(unsigned short q, float v, float* r) { return ToBase(q, v, r, true); }
bool UnitGetBaseRel(unsigned short q, float v, float& r) { return ToBase(q, v, &r, true); }
bool UnitGetBaseRel(unsigned short q, double v, double* r) { return ToBase(q, v, r, true); }
bool UnitGetBaseRel(unsigned short q, double v, double& r) { return ToBase(q, v, &r, true); }

bool UnitGetCurrent(unsigned short q, const double* values, double* results, int count) {
  return ConvertArray(q, values, results, count, false);
}

bool UnitGetBase(unsigned short q, const double* values, double* results, int count) {
  return ConvertArray(q, values, results, count, true);
}

// ---- Texts ----

const char* UnitGetUnitText(unsigned short quantity) {
  const UnitDef* u = Current(quantity);
  return u ? u->text : kUnknown;
}

// An unknown quantity still gives "(?)"; only a known one without unit gives the empty text.
const char* UnitGetUnitTextEx(unsigned short quantity) {
  const UnitDef* u = Current(quantity);
  if (!u) return kUnknown;
  return IsDimensionless(u->text) ? "" : u->text;
}

const char* UnitGetSymbol(unsigned short quantity, int, unsigned long, unsigned short qualifierWord,
                          unsigned char, int) {
  const QuantityDef* q = FindQuantity(quantity);
  if (!q) return kUnknown;
  if (qualifierWord == 0) return q->symbol;
  try {
    // Quantity 4 with channel index 2 gives "T_2". If building or storing the text fails, the
    // plain symbol is returned instead of letting the exception leave the library.
    return Intern(std::string(q->symbol) + "_" + std::to_string(qualifierWord));
  } catch (...) {
    return q->symbol;
  }
}

const char* UnitGetQuantityName(unsigned short quantity) {
  const QuantityDef* q = FindQuantity(quantity);
  return q ? q->name : kUnknown;
}

int UnitGetMode(int) { return 1; }

// ---- Quantity lists ----

bool UnitGetAllQuantities(t_unitquantity** records, int* count) {
  return Records(0, true, records, count);
}

bool UnitGetAllFilterQuantities(t_unitquantity** records, int* count) {
  int group;
  {
    auto lock = Locked();
    // Copied under the lock, which is released before the records are built.
    group = g_Filter;
  }
  return Records(group, false, records, count);
}

// Releases in the module that allocated with new[], so callers need not share its heap. Null is
// allowed.
void UnitDeleteArray(t_unitquantity* records) { delete[] records; }

int UnitGetFilterEntries(char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  int used = 0, written = 0;
  for (int g = 0; g < GroupCount(); ++g) {
    int length = int(std::strlen(GroupName(g))) + 1;
    // "All quantities" takes 15 bytes and the closing zero one more, so with size 15 no name is
    // written and the buffer holds just the empty name. All five names need 57 bytes.
    if (used + length + 1 > size)  // room for the closing empty name
      break;
    std::memcpy(buffer + used, GroupName(g), size_t(length));
    used += length;
    ++written;
  }
  buffer[used] = '\0';
  return written;
}

int UnitGetFilterIndex() {
  auto lock = Locked();
  return g_Filter;
}

bool UnitSetFilterIndex(int index) {
  if (index < 0 || index >= GroupCount()) return false;
  auto lock = Locked();
  if (index == g_Filter) return false;
  g_Filter = index;
  return true;
}

// ---- Rights ----

bool UnitHasPrivilege(unsigned long bits) {
  auto lock = Locked();
  // Every requested bit must be held: 0x11 needs both rights. With bits 0 the answer is true.
  return (g_Privileges & bits) == bits;
}

void UnitSetPrivileges(unsigned long bits) {
  auto lock = Locked();
  g_Privileges = bits;
}

// ---- Current units ----

int UnitGetUnitCount(unsigned short quantity) {
  const QuantityDef* q = FindQuantity(quantity);
  return q ? q->unitCount : 0;
}

const char* UnitGetUnitName(unsigned short quantity, int unit) {
  const QuantityDef* q = FindQuantity(quantity);
  return q && unit >= 0 && unit < q->unitCount ? q->units[unit].text : kUnknown;
}

int UnitGetCurrentUnit(unsigned short quantity) { return CurrentUnit(quantity); }

bool UnitSetCurrentUnit(unsigned short quantity, int unit) {
  return SetCurrentUnit(quantity, unit);
}
