/*
 * Stores float entries in one contiguous vector and answers the base class's entry calls from it.
 * Entries arrive through Append or restoreGuts; when new memory is needed, both reserve it, have
 * its pages supplied and only then fill it, so the order of those calls matters. An index past the
 * end yields the no-value NaN on reading and false on writing.
 */
#include <norax/ZoFloatBlock.h>

#include <rw/pages.h>
#include <rw/rwfile.h>

#include <algorithm>
#include <cstring>

ZoFloatBlock::ZoFloatBlock() = default;

ZoFloatBlock::ZoFloatBlock(const float* values, unsigned long count) { Append(values, count); }

RWCollectable* ZoFloatBlock::newSpecies() const { return new ZoFloatBlock(); }

RWCollectable* ZoFloatBlock::copy() const { return new ZoFloatBlock(*this); }

RWClassID ZoFloatBlock::isA() const { return ClassId; }

RWspace ZoFloatBlock::binaryStoreSize() const {
  return ZoDataBlockBase::binaryStoreSize() + 4 + 4 * RWspace(m_Values.size());
}

void ZoFloatBlock::restoreGuts(RWFile& file) {
  ZoDataBlockBase::restoreGuts(file);
  unsigned int count = 0;
  if (file.Error() || !file.Read(count)) return;
  // The count is checked against the bytes left, so a damaged count does not lead to a huge
  // allocation.
  if (count > file.RemainingBytes() / 4) {
    file.SetError();
    return;
  }
  std::vector<float> values;
  values.reserve(count);
  RWSupplyPages(values.data(), size_t(count) * sizeof(float));
  values.resize(count);
  if (count && !file.Read(values.data(), count)) return;
  // Swapped in only after a full read; a failure keeps the old values.
  m_Values.swap(values);
}

void ZoFloatBlock::saveGuts(RWFile& file) const {
  ZoDataBlockBase::saveGuts(file);
  file.Write(static_cast<unsigned int>(m_Values.size()));
  if (!m_Values.empty()) file.Write(m_Values.data(), m_Values.size());
}

unsigned long ZoFloatBlock::GetEntryCount() const {
  return static_cast<unsigned long>(m_Values.size());
}

unsigned long ZoFloatBlock::GetEntrySize() const { return 4; }

double ZoFloatBlock::GetEntryValue(unsigned long index) const {
  if (index >= m_Values.size()) return ZoNoValueDouble();
  return m_Values[index];
}

bool ZoFloatBlock::SetEntryValue(unsigned long index, const void* value) {
  if (!value || index >= m_Values.size()) return false;
  std::memcpy(&m_Values[index], value, 4);
  return true;
}

void ZoFloatBlock::Append(const float* values, unsigned long count) {
  if (!values || !count) return;
  const size_t size = m_Values.size();
  // A full block of 100 that takes 10 more gets room for max(110, 150) = 150, which keeps repeated
  // small appends cheap. The source must not lie in this block, since growing frees the old array.
  if (size + count > m_Values.capacity()) {
    // Grown by half again at least, into memory whose pages come in one go.
    std::vector<float> larger;
    larger.reserve(std::max<size_t>(size + count, size + size / 2));
    RWSupplyPages(larger.data(), larger.capacity() * sizeof(float));
    larger.assign(m_Values.begin(), m_Values.end());
    m_Values.swap(larger);
  }
  m_Values.insert(m_Values.end(), values, values + count);
}
