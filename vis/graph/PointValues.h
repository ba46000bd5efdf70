// Two small value types of the graph layer: a point or vector of three floats, and a set of
// 32 bits (the Y axes a graph view has made).
#pragma once

#include "../core/PlotraExport.h"

#include <cstdint>

class PLOTRA_API k_BitSet32 {
 public:
  k_BitSet32() = default;
  void Set(int n) { m_bits |= 1u << (unsigned(n) % 32u); }
  bool IsSet(int n) const { return (m_bits >> (unsigned(n) % 32u)) & 1u; }

 private:
  uint32_t m_bits = 0;
};

class PLOTRA_API k_Point3D {
 public:
  k_Point3D() = default;
  k_Point3D(float x, float y) : x(x), y(y), z(0) {}
  void Set(float nx, float ny) {
    x = nx;
    y = ny;
  }
  float Length() const;
  k_Point3D operator+(const k_Point3D& o) const { return k_Point3D(x + o.x, y + o.y, z + o.z); }
  k_Point3D operator-(const k_Point3D& o) const { return k_Point3D(x - o.x, y - o.y, z - o.z); }

  float x = 0, y = 0, z = 0;

 private:
  k_Point3D(float x, float y, float z) : x(x), y(y), z(z) {}
};
