/*
 * Computes the Euclidean length of a point from all three coordinates.
 */
#include "PointValues.h"

#include <cmath>

float k_Point3D::Length() const {
  float sum = x * x + y * y + z * z;
  return sum < 0 ? 0.0f : std::sqrt(sum);
}
