// Basic types shared by the whole window class library: geometry, colours,
// resource ids and the transfer direction.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string>

using uint = unsigned int;

// Wraps the Win32 POINT, SIZE, RECT, COLORREF and resource-id values in small classes that other
// code can pass straight to the API. The geometry classes add no fields, so their layout stays
// that of the structure they derive from. Nothing checks or orders coordinates on construction; a
// rectangle stays as given until Normalize is called.
class TModule;
class TWindow;

// Direction of a data transfer between a control and a transfer buffer.
enum TTransferDirection { tdGetData, tdSetData, tdSizeData };

// Whether a wrapper deletes the handle it holds.
enum TAutoDelete { NoAutoDelete, AutoDelete };

class TPoint : public POINT {
 public:
  TPoint() { x = y = 0; }
  TPoint(int px, int py) {
    x = px;
    y = py;
  }
  TPoint(const POINT& p) {
    x = p.x;
    y = p.y;
  }
  TPoint OffsetBy(int dx, int dy) const { return TPoint(x + dx, y + dy); }
  bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const TPoint& o) const { return !(*this == o); }
};

class TSize : public SIZE {
 public:
  TSize() { cx = cy = 0; }
  TSize(int w, int h) {
    cx = w;
    cy = h;
  }
  TSize(const SIZE& s) {
    cx = s.cx;
    cy = s.cy;
  }
  bool operator==(const TSize& o) const { return cx == o.cx && cy == o.cy; }
  bool operator!=(const TSize& o) const { return !(*this == o); }
};

class TRect : public RECT {
 public:
  TRect() { left = top = right = bottom = 0; }
  TRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  TRect(const RECT& r) {
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
  }
  // The second argument is a size here, not a corner: origin (10,20) with extent (30,40) gives the
  // edges 10, 20, 40, 60.
  TRect(const TPoint& origin, const TSize& extent) {
    left = origin.x;
    top = origin.y;
    right = origin.x + extent.cx;
    bottom = origin.y + extent.cy;
  }
  TRect(const TPoint& topLeft, const TPoint& bottomRight) {
    left = topLeft.x;
    top = topLeft.y;
    right = bottomRight.x;
    bottom = bottomRight.y;
  }

  // Negative when the edges are reversed; call Normalize first if a true extent is needed.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  TSize Size() const { return TSize(Width(), Height()); }
  TPoint TopLeft() const { return TPoint(left, top); }
  TPoint BottomRight() const { return TPoint(right, bottom); }
  // Reversed edges count as empty too, so (5,5,5,5) is empty although IsNull is false for it.
  bool IsEmpty() const { return left >= right || top >= bottom; }
  bool IsNull() const { return !left && !top && !right && !bottom; }
  // The right and bottom edges lie outside, so adjoining rectangles never both claim a point; a
  // reversed rectangle contains none.
  bool Contains(const TPoint& p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }

  TRect& Set(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
    return *this;
  }
  TRect& Offset(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
  }
  TRect OffsetBy(int dx, int dy) const {
    TRect r(*this);
    return r.Offset(dx, dy);
  }
  // Moves both opposite edges, so the width grows by twice dx. Negative values shrink, and
  // shrinking too far reverses the edges.
  TRect& Inflate(int dx, int dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
    return *this;
  }
  TRect InflatedBy(int dx, int dy) const {
    TRect r(*this);
    return r.Inflate(dx, dy);
  }
  TRect& Normalize();
  TRect Normalized() const {
    TRect r(*this);
    return r.Normalize();
  }
  bool operator==(const TRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const TRect& o) const { return !(*this == o); }
  // Lets a rectangle be passed to API calls without `&`; the pointer is valid only while this
  // object lives.
  operator const RECT*() const { return this; }
  operator RECT*() { return this; }
};

// Swaps each reversed pair separately: (10,0,4,8) becomes (4,0,10,8).
inline TRect& TRect::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return *this;
}

// A colour value: an RGB triple in a COLORREF.
class TColor {
 public:
  TColor() : Value(0) {}
  TColor(COLORREF c) : Value(c) {}
  TColor(int r, int g, int b) : Value(RGB(r, g, b)) {}
  operator COLORREF() const { return Value; }
  int Red() const { return GetRValue(Value); }
  int Green() const { return GetGValue(Value); }
  int Blue() const { return GetBValue(Value); }
  // Takes the colour as it is now; a later change of the system colours does not reach the
  // returned value.
  static TColor Sys(int index) { return TColor(::GetSysColor(index)); }

  static const TColor Black, White, LtGray, Gray, LtRed, LtGreen, LtBlue;

 private:
  COLORREF Value;
};

// A resource id given either as a number or as a name.
class TResId {
 public:
  TResId() : Id(nullptr) {}
  // Only the low 16 bits survive, and id 0 becomes the null id.
  TResId(int id) : Id(MAKEINTRESOURCEA(id)) {}
  TResId(uint id) : Id(MAKEINTRESOURCEA(id)) {}
  // Keeps the pointer without copying the text, so the name must outlive this object.
  TResId(const char* name) : Id(name) {}
  operator LPCSTR() const { return Id; }
  bool IsString() const { return Id && !IS_INTRESOURCE(Id); }
  bool IsNull() const { return !Id; }
  // Yields 0 for a name as well as for the null id; use IsString to tell them apart.
  int Number() const { return IsString() ? 0 : int(reinterpret_cast<uintptr_t>(Id)); }

 private:
  LPCSTR Id;
};
