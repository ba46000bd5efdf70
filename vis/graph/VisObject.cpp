/*
 * Holds the overlay objects a graph shows beside its curves: value arrays, functions sampled
 * through a callback, and markers set directly or copied from a stored marker. Coordinates are
 * kept as they were set, and the GetData methods of arrays and markers convert them on each call
 * through the quantities of the X and Y channels, so SetQuantities decides the conversion. One
 * recursive lock is shared by all objects; text and data setters take it, flag changes and graphic
 * positions do not. A stored marker is tested by CanShowMarker, then SetFromMarker copies its
 * values, so the object keeps no pointer to it.
 */
#include "VisObject.h"

#include <norax/ZoMarker.h>
#include <units/Units.h>

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Held by the host's setters and by the worker while it reads objects for a
// graph; recursive, so a function object may be sampled under it.
CRITICAL_SECTION* ObjectLock() {
  static CRITICAL_SECTION* lock = [] {
    // Never deleted, so an object destroyed during program shutdown can still enter the lock.
    auto* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    return cs;
  }();
  return lock;
}

struct Guard {
  Guard() { k_VisObject::Lock(); }
  ~Guard() { k_VisObject::Unlock(); }
};

// Cuts the text to fit and keeps the closing zero: a 32-character target takes at most 31
// characters. Null is stored as an empty text.
template <size_t N>
void CopyText(char (&target)[N], const char* text) {
  std::snprintf(target, N, "%s", text ? text : "");
}

ZoChannelId DefaultOverlayChannel() {
  ZoChannelId id;
  id.m_nSubQuantity = 254;
  return id;
}

// The marker types that a graph accepts. SetFromMarker relies on this list too, so a type added
// here also gets its position from the marker's first row.
bool GraphType(int type) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 50:
    case 51:
    case 52:
    case 100:
    case 101:
    case 110:
    case 111:
    case 150:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- k_VisObject ----

k_VisObject::k_VisObject()
    : m_XChannel(DefaultOverlayChannel()),
      m_YChannel(DefaultOverlayChannel()),
      m_LineDef{RGB(0, 255, 0), 0, 0, 6, 1, 0, 1, 1} {}

k_VisObject::~k_VisObject() = default;

void k_VisObject::Lock() { EnterCriticalSection(ObjectLock()); }
void k_VisObject::Unlock() { LeaveCriticalSection(ObjectLock()); }

void k_VisObject::SetText(const char* text) {
  Guard g;
  CopyText(m_Text, text);
}
// Returns the object's own buffer without locking; a caller that must not meet a setter halfway
// holds Lock() while it uses the text.
const char* k_VisObject::GetText() const { return m_Text; }
void k_VisObject::SetInfo(const char* text) {
  Guard g;
  CopyText(m_Info, text);
}
const char* k_VisObject::GetInfo() const { return m_Info; }
uint16_t k_VisObject::GetType() const { return VisObjectBase; }
void k_VisObject::SetFlags(unsigned long bits) { m_nFlags |= uint32_t(bits); }
void k_VisObject::ClearFlag(unsigned long bits) { m_nFlags &= ~uint32_t(bits); }
// One matching bit is enough: flags 1 tested with bits 3 give true.
bool k_VisObject::CheckFlag(unsigned long bits) const { return (m_nFlags & bits) != 0; }
unsigned long k_VisObject::GetFlags() const { return m_nFlags; }
void k_VisObject::SetLineDef(const t_linedef& def) {
  Guard g;
  m_LineDef = def;
}
const t_linedef& k_VisObject::GetLineDef() const { return m_LineDef; }
// Takes over only quantity and subquantity; the other fields of both channels keep their values.
void k_VisObject::SetQuantities(ZoChannelId x, ZoChannelId y) {
  Guard g;
  m_XChannel.m_nQuantity = x.m_nQuantity;
  m_XChannel.m_nSubQuantity = x.m_nSubQuantity;
  m_YChannel.m_nQuantity = y.m_nQuantity;
  m_YChannel.m_nSubQuantity = y.m_nSubQuantity;
}
void k_VisObject::GetQuantities(unsigned short& x, unsigned short& y) const {
  x = m_XChannel.m_nQuantity;
  y = m_YChannel.m_nQuantity;
}
void k_VisObject::GetSubQuantities(unsigned char& x, unsigned char& y) const {
  x = m_XChannel.m_nSubQuantity;
  y = m_YChannel.m_nSubQuantity;
}

// ---- k_VisObjectArrayPair ----

k_VisObjectArrayPair::k_VisObjectArrayPair() { m_nFlags = VisFlagLegend; }
k_VisObjectArrayPair::~k_VisObjectArrayPair() { Clear(); }
uint16_t k_VisObjectArrayPair::GetType() const { return VisObjectArrayPairType; }

// Frees the stored and the converted arrays and drops both data flags, while other flags such as
// the legend flag stay. Pointers handed out by GetData end here.
bool k_VisObjectArrayPair::Clear() {
  Guard g;
  m_nCount = 0;
  for (float** p : {&m_pXf, &m_pYf, &m_pXfCur, &m_pYfCur}) {
    delete[] * p;
    *p = nullptr;
  }
  for (double** p : {&m_pXd, &m_pYd, &m_pXdCur, &m_pYdCur}) {
    delete[] * p;
    *p = nullptr;
  }
  ClearFlag(VisFlagFloatData | VisFlagDoubleData);
  return true;
}

// Allocates a stored array and a second one of equal length for converted values; without a source
// both are zeroed. The old pointers are overwritten, so Clear must have run first.
template <class T>
static void Fill(T*& base, T*& current, const T* values, unsigned long n) {
  base = new T[n];
  current = new T[n];
  if (values) {
    std::memcpy(base, values, n * sizeof(T));
    std::memcpy(current, values, n * sizeof(T));
  } else {
    std::memset(base, 0, n * sizeof(T));
    std::memset(current, 0, n * sizeof(T));
  }
}

bool k_VisObjectArrayPair::SetData(double* x, double* y, unsigned long n) {
  Guard g;
  Clear();
  m_nCount = uint32_t(n);
  // Set even for n = 0: the object then counts as double data with null arrays, and the float
  // GetData refuses it.
  SetFlags(VisFlagDoubleData);
  if (n > 0) {
    Fill(m_pXd, m_pXdCur, x, n);
    Fill(m_pYd, m_pYdCur, y, n);
  }
  return true;
}

bool k_VisObjectArrayPair::SetData(float* x, float* y, unsigned long n) {
  Guard g;
  Clear();
  m_nCount = uint32_t(n);
  SetFlags(VisFlagFloatData);
  if (n > 0) {
    Fill(m_pXf, m_pXfCur, x, n);
    Fill(m_pYf, m_pYfCur, y, n);
  }
  return true;
}

// Refuses float data, but an object without data succeeds with null arrays and a count of 0. The
// arrays returned still belong to the object and last until the next Clear or SetData, so a reader
// holds Lock() while using them.
bool k_VisObjectArrayPair::GetData(double** x, double** y, unsigned long* n) {
  Guard g;
  if (CheckFlag(VisFlagFloatData)) return false;
  for (uint32_t i = 0; i < m_nCount; ++i) {
    // Conversion starts from the stored value each time, so repeated calls do not convert twice
    // and a changed unit takes effect. If it fails, the stored value is used.
    if (!UnitGetCurrent(m_XChannel.m_nQuantity, m_pXd[i], &m_pXdCur[i])) m_pXdCur[i] = m_pXd[i];
    if (!UnitGetCurrent(m_YChannel.m_nQuantity, m_pYd[i], &m_pYdCur[i])) m_pYdCur[i] = m_pYd[i];
  }
  if (x) *x = m_pXdCur;
  if (y) *y = m_pYdCur;
  if (n) *n = m_nCount;
  return true;
}

bool k_VisObjectArrayPair::GetData(float** x, float** y, unsigned long* n) {
  Guard g;
  if (CheckFlag(VisFlagDoubleData)) return false;
  for (uint32_t i = 0; i < m_nCount; ++i) {
    if (!UnitGetCurrent(m_XChannel.m_nQuantity, m_pXf[i], &m_pXfCur[i])) m_pXfCur[i] = m_pXf[i];
    if (!UnitGetCurrent(m_YChannel.m_nQuantity, m_pYf[i], &m_pYfCur[i])) m_pYfCur[i] = m_pYf[i];
  }
  if (x) *x = m_pXfCur;
  if (y) *y = m_pYfCur;
  if (n) *n = m_nCount;
  return true;
}

// ---- k_VisObjectFunction ----

k_VisObjectFunction::k_VisObjectFunction() { m_nFlags = VisFlagLegend; }
uint16_t k_VisObjectFunction::GetType() const { return VisObjectFunctionType; }
bool k_VisObjectFunction::Clear() { return true; }
void k_VisObjectFunction::SetFknCallCount(int count) { m_nCallCount = count; }
int k_VisObjectFunction::GetFknCallCount() const { return m_nCallCount; }

// The user pointer is only handed back to the callback and is not freed here.
bool k_VisObjectFunction::SetFnPointer(VisObjectFunctionPtr function, void* user) {
  Guard g;
  m_pFunction = function;
  m_pUser = user;
  return true;
}

bool k_VisObjectFunction::GetData(float x, float* y) {
  Guard g;
  if (!m_pFunction || !y) return false;
  // The callback runs with the lock held; since the lock is recursive, it may call locking setters
  // on the same thread.
  return m_pFunction(m_pUser, x, y);
}

// Samples through the float version, so x and y have float precision. On failure *y is left
// untouched.
bool k_VisObjectFunction::GetData(double x, double* y) {
  float result = 0;
  if (!y || !GetData(float(x), &result)) return false;
  *y = result;
  return true;
}

// ---- k_VisObjectMarker ----

uint16_t k_VisObjectMarker::GetType() const { return VisObjectMarkerType; }

bool k_VisObjectMarker::SetData(float x, float y) {
  Guard g;
  m_fX = x;
  m_fY = y;
  return true;
}

bool k_VisObjectMarker::GetData(float* x, float* y) {
  Guard g;
  // Preset with the stored values, which remain if the conversion writes nothing.
  float cx = m_fX, cy = m_fY;
  UnitGetCurrent(m_XChannel.m_nQuantity, m_fX, &cx);
  UnitGetCurrent(m_YChannel.m_nQuantity, m_fY, &cy);
  if (x) *x = cx;
  if (y) *y = cy;
  return true;
}

bool k_VisObjectMarker::GetData(double* x, double* y) {
  float fx = 0, fy = 0;
  GetData(&fx, &fy);
  if (x) *x = fx;
  if (y) *y = fy;
  return true;
}

bool k_VisObjectMarker::SetGrafikPos(int x, int y) {
  m_nPosX = x;
  m_nPosY = y;
  m_bPosSet = true;
  return true;
}

// The coordinates are written even when the result is false; after ResetGrafik they are the old
// ones, so the caller must check the result.
bool k_VisObjectMarker::GetGrafikPos(int& x, int& y) {
  x = m_nPosX;
  y = m_nPosY;
  return m_bPosSet;
}

bool k_VisObjectMarker::ResetGrafik() {
  m_bPosSet = false;
  return true;
}

bool k_VisObjectMarker::SetFontName(const char* name) {
  Guard g;
  CopyText(m_FontName, name);
  return true;
}

const char* k_VisObjectMarker::GetFontName() const { return m_FontName; }

// ---- k_VisObjectMarkerExtended ----

uint16_t k_VisObjectMarkerExtended::GetType() const { return VisObjectMarkerExtendedType; }

bool k_VisObjectMarkerExtended::SetData(float x, float y) {
  Guard g;
  m_fX = x;
  m_fY = y;
  return true;
}

// Copies a stored marker into this object. The setters called here take the lock again, which
// works because it is recursive.
bool k_VisObjectMarkerExtended::SetFromMarker(ZoMarker* marker) {
  if (!marker) return false;
  Guard g;
  m_nMarkerId = marker->GetId();
  const int type = marker->GetType();
  // Type 150 is kept as 250. A type outside the graph list leaves the special type as it was.
  if (type == 150)
    m_nSpecialType = 250;
  else if (GraphType(type))
    m_nSpecialType = type;

  const bool hasY = marker->GetYChannelCount() > 0;
  // Without a Y channel the Y side gets the quantities of a default channel.
  SetQuantities(marker->GetXChannel(), hasY ? marker->GetYChannel(0) : ZoChannelId());

  const bool hasRow = marker->GetRowCount() > 0;
  if (type >= 1 && type <= 3) {
    // Types 1 to 3 need only an X value: a row with X 5 and no Y channel gives the position (5,
    // 1).
    if (hasRow) SetData(marker->GetXEntry(0), hasY ? marker->GetYEntry(0, 0) : 1.0f);
  } else if (type != 150 && GraphType(type)) {
    if (hasRow && hasY) SetData(marker->GetXEntry(0), marker->GetYEntry(0, 0));
  }
  m_bDisplay = marker->IsVisible();
  SetInfo(marker->GetText());

  m_nFontSize = marker->GetLabelValue(ZoMarker::TextSize);
  m_nTextColor = marker->GetLabelValue(ZoMarker::TextColor);
  m_nLabelPosition = marker->GetLabelValue(ZoMarker::TextPosition);
  m_nLineColor = marker->GetLabelValue(ZoMarker::LineColor);
  m_nLineWidth = marker->GetLabelValue(ZoMarker::LineWidth);
  m_nLineStyle = marker->GetLabelValue(ZoMarker::LineStyle);
  m_nSymbolColor = marker->GetLabelValue(ZoMarker::SymbolColor);
  m_nSymbolSize = marker->GetLabelValue(ZoMarker::SymbolSize);
  m_nSymbolType = marker->GetLabelValue(ZoMarker::Symbol);

  const int s = m_nSpecialType;
  // The whole chain of tests is the condition, and it uses the mapped type: 2 and 110 give kind 2,
  // while 50 and a marker of type 150, now 250, give kind 1.
  m_nLabelKind = (s >= 1 && s <= 3) || s == 100 || s == 101 || s == 110 || s == 111 ? 2 : 1;
  return true;
}

void k_VisObjectMarkerExtended::SetSpecialType(int type) { m_nSpecialType = type; }
int k_VisObjectMarkerExtended::GetSpecialType() const { return m_nSpecialType; }
bool k_VisObjectMarkerExtended::CanInsert(ZoMarker* marker) { return CanShowMarker(marker); }
// True for every special type except 1 to 3, the same types that SetFromMarker accepts without a Y
// value.
bool k_VisObjectMarkerExtended::IsSpecialYAxis() const {
  return !(m_nSpecialType >= 1 && m_nSpecialType <= 3);
}

bool k_VisObjectMarkerExtended::GetData(float* x, float* y) {
  Guard g;
  float cx = m_fX, cy = m_fY;
  UnitGetCurrent(m_XChannel.m_nQuantity, m_fX, &cx);
  UnitGetCurrent(m_YChannel.m_nQuantity, m_fY, &cy);
  if (x) *x = cx;
  if (y) *y = cy;
  return true;
}

bool k_VisObjectMarkerExtended::GetData(double* x, double* y) {
  // Goes through the float version, so the results carry float precision only.
  float fx = 0, fy = 0;
  GetData(&fx, &fy);
  if (x) *x = fx;
  if (y) *y = fy;
  return true;
}

bool k_VisObjectMarkerExtended::SetGrafikPos(int x, int y) {
  m_nPosX = x;
  m_nPosY = y;
  m_bPosSet = true;
  return true;
}

bool k_VisObjectMarkerExtended::GetGrafikPos(int& x, int& y) {
  x = m_nPosX;
  y = m_nPosY;
  return m_bPosSet;
}

bool k_VisObjectMarkerExtended::ResetGrafik() {
  m_bPosSet = false;
  return true;
}

bool k_VisObjectMarkerExtended::SetFontName(const char* name) {
  Guard g;
  CopyText(m_FontName, name);
  return true;
}

const char* k_VisObjectMarkerExtended::GetFontName() const { return m_FontName; }

// ---- free functions ----

bool IsGraphMarkerType(const ZoMarker* marker) { return marker && GraphType(marker->GetType()); }

bool CanShowMarker(const ZoMarker* marker) {
  // The null test must come first, since IsVisible is called on the marker. Hidden markers are
  // rejected whatever their type.
  return marker && marker->IsVisible() && IsGraphMarkerType(marker);
}
