/*
 * Copies a curve with its X and Y values: copy constructor and assignment let k_Curve copy the
 * base part before the two value members.
 */
#include "descriptors/Freehand.h"

KANDOR_DEFINE_COLLECTABLE(k_Freehand, descriptor_ids::Freehand, new k_Freehand())

k_Freehand::k_Freehand() { SetDefaultValues(); }

k_Freehand::k_Freehand(const k_Freehand& other)
    : k_Curve(other), m_XValues(other.m_XValues), m_YValues(other.m_YValues) {}

k_Freehand::~k_Freehand() = default;

k_Freehand& k_Freehand::operator=(const k_Freehand& other) {
  if (this == &other) return *this;
  k_Curve::operator=(other);
  m_XValues = other.m_XValues;
  m_YValues = other.m_YValues;
  return *this;
}
