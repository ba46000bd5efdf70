/*
 * Supplies what data blocks have in common whatever their entries are: a stored status, minimum,
 * maximum and pending count, a lock, and a NaN mark for entries without a value. The entry
 * accessors here behave like an empty block that cannot be written. Comparison and UpdateMinMax
 * are built on GetEntryCount and GetEntryValue, so a derived class makes them work by overriding
 * those two. The lock belongs to one object and is not copied.
 */
#include <norax/ZoDataBlockBase.h>

#include "BlockLock.h"

#include <rw/rwfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

class ZoBlockLock : public OwnerLock {};

namespace {

double Parse(const char* text) { return std::strtod(text, nullptr); }

}  // namespace

// The two NaNs are parsed once and then reused, so a given sign has the same bit pattern in each
// call, which the byte comparisons below rely on.
double ZoNoValueDouble(bool negative) {
  static const double plus = Parse("+NAN");
  static const double minus = Parse("-NAN");
  return negative ? minus : plus;
}

float ZoNoValueFloat(bool negative) { return static_cast<float>(ZoNoValueDouble(negative)); }

bool ZoIsNoValueDouble(const void* value) {
  if (!value) return false;
  double plus = ZoNoValueDouble(false), minus = ZoNoValueDouble(true);
  // A NaN is unequal to itself under ==, so the bytes are compared. A NaN with other payload bits
  // is not taken for the no-value mark.
  return std::memcmp(value, &plus, 8) == 0 || std::memcmp(value, &minus, 8) == 0;
}

bool ZoIsNoValueFloat(const void* value) {
  if (!value) return false;
  float plus = ZoNoValueFloat(false), minus = ZoNoValueFloat(true);
  return std::memcmp(value, &plus, 4) == 0 || std::memcmp(value, &minus, 4) == 0;
}

ZoDataBlockBase::ZoDataBlockBase()
    : ZoErrorHandler("ZoDataBlockBase"),
      m_dMinimum(0),
      m_dMaximum(0),
      m_nPendingEntries(0),
      m_pLock(new ZoBlockLock) {}

// The copy gets a lock of its own; sharing the pointer would delete it twice.
ZoDataBlockBase::ZoDataBlockBase(const ZoDataBlockBase& other)
    : RWCollectable(other),
      ZoErrorHandler(other),
      ZoStatus(other),
      m_dMinimum(other.m_dMinimum),
      m_dMaximum(other.m_dMaximum),
      m_nPendingEntries(other.m_nPendingEntries),
      m_pLock(new ZoBlockLock) {}

ZoDataBlockBase& ZoDataBlockBase::operator=(const ZoDataBlockBase& other) {
  if (this != &other) {
    ZoErrorHandler::operator=(other);
    ZoStatus::operator=(other);
    m_dMinimum = other.m_dMinimum;
    m_dMaximum = other.m_dMaximum;
    m_nPendingEntries = other.m_nPendingEntries;
  }
  return *this;
}

ZoDataBlockBase::~ZoDataBlockBase() { delete m_pLock; }

RWspace ZoDataBlockBase::binaryStoreSize() const { return BasePartSize; }

void ZoDataBlockBase::restoreGuts(RWFile& file) {
  unsigned short version = 0, status = 0;
  double minimum = 0, maximum = 0;
  unsigned int pending = 0;
  bool ok = file.Read(version) && file.Read(status) && file.Read(minimum) && file.Read(maximum) &&
            file.Read(pending);
  // The fields are taken over only after the whole base part was read, so a failed read changes
  // none of them.
  if (!ok || version == 0 || version > 1) {
    file.SetError();
    return;
  }
  m_nStatus = status;
  m_dMinimum = minimum;
  m_dMaximum = maximum;
  m_nPendingEntries = pending;
}

void ZoDataBlockBase::restoreGuts(RWvistream&) {}

void ZoDataBlockBase::saveGuts(RWFile& file) const {
  file.Write(static_cast<unsigned short>(1));
  file.Write(static_cast<unsigned short>(m_nStatus));
  file.Write(m_dMinimum);
  file.Write(m_dMaximum);
  file.Write(static_cast<unsigned int>(m_nPendingEntries));
}

void ZoDataBlockBase::saveGuts(RWvostream&) const {}

bool ZoDataBlockBase::AppendPictures(t_picture*, unsigned long) { return false; }

bool ZoDataBlockBase::ClearPictures() { return false; }

unsigned long ZoDataBlockBase::GetEntryCount() const { return 0; }

t_picture* ZoDataBlockBase::GetRecordArray() { return nullptr; }

unsigned long ZoDataBlockBase::GetEntrySize() const { return 0; }

double ZoDataBlockBase::GetEntryValue(unsigned long) const { return ZoNoValueDouble(); }

bool ZoDataBlockBase::SwapOut() { return true; }

bool ZoDataBlockBase::SetEntryValue(unsigned long, const void*) { return false; }

// A no-value entry equals nothing, not even itself, because NaN compares false.
bool ZoDataBlockBase::IsEqualEntry(uint32_t a, uint32_t b) const {
  return GetEntryValue(a) == GetEntryValue(b);
}

bool ZoDataBlockBase::IsLessEntry(uint32_t a, uint32_t b) const {
  return GetEntryValue(a) < GetEntryValue(b);
}

bool ZoDataBlockBase::Lock(unsigned long timeoutMs) { return m_pLock->Lock(timeoutMs); }

bool ZoDataBlockBase::Unlock() { return m_pLock->Unlock(); }

bool ZoDataBlockBase::CanLock() const { return m_pLock->IsFreeForMe(); }

bool ZoDataBlockBase::IsLocked() const { return m_pLock->IsLocked(); }

void ZoDataBlockBase::UpdateMinMax() {
  bool any = false;
  double lo = 0, hi = 0;
  unsigned long n = GetEntryCount();
  for (unsigned long i = 0; i < n; ++i) {
    double v = GetEntryValue(i);
    if (!std::isfinite(v)) continue;
    // The first finite value sets both limits; without the flag {3, 5} would keep the minimum 0.
    // With 3, NaN and -1 the result is -1 and 3, and with no finite value both end as 0.
    if (!any || v < lo) lo = v;
    if (!any || v > hi) hi = v;
    any = true;
  }
  m_dMinimum = lo;
  m_dMaximum = hi;
}
