/*
 * Pairs a segment number with a filter and stores both as a fixed-size record, the segment first.
 * Saving and restoring must keep the same field order.
 */
#include "descriptors/SegFilter.h"

#include "RecordIO.h"

using namespace record_io;

KANDOR_DEFINE_COLLECTABLE(k_SegFilter, descriptor_ids::SegFilter, new k_SegFilter())

k_SegFilter::k_SegFilter() : m_nSegment(-1), m_Filter(ZoFilterNone, 1, 1) { SetDefaultValues(); }

// The members get a valid start here and the assignment operator does the copying, so a new field
// needs adding there.
k_SegFilter::k_SegFilter(const k_SegFilter& other) : RWCollectable(other), m_nSegment(-1) {
  *this = other;
}

k_SegFilter::~k_SegFilter() { m_Filter.Reset(); }

k_SegFilter& k_SegFilter::operator=(const k_SegFilter& other) {
  m_nSegment = other.m_nSegment;
  m_Filter.Reset();
  m_Filter.SetMode(other.m_Filter.GetMode(), other.m_Filter.GetStep(), other.m_Filter.GetFlag());
  return *this;
}

// Resets the segment alone; the filter keeps its setting.
void k_SegFilter::SetDefaultValues() { m_nSegment = -1; }

// Ten bytes are the 4-byte segment plus the 6-byte filter that saveGuts writes.
RWspace k_SegFilter::binaryStoreSize() const { return RWCollectable::binaryStoreSize() + 10; }

void k_SegFilter::saveGuts(RWFile& file) const {
  RWCollectable::saveGuts(file);
  putI32(file, m_nSegment);
  putFilter(file, m_Filter);
}

void k_SegFilter::restoreGuts(RWFile& file) {
  RWCollectable::restoreGuts(file);
  m_nSegment = getI32(file);
  getFilter(file, m_Filter);
}
