// ZoFloatBlock: a data block of 32-bit float values in the base unit of the
// channel's quantity (class id 1103, factory name "ZoFloatBlock"). Missing
// values hold the float "+NAN" mark, which widens to the double mark.
//
// Own part after the base part: u32 count, count floats.
#pragma once

#include <norax/ZoDataBlockBase.h>

#include <vector>

class NORAX_API ZoFloatBlock : public ZoDataBlockBase {
 public:
  static constexpr RWClassID ClassId = 1103;
  static RWClassID classIsA() noexcept { return ClassId; }

  ZoFloatBlock();
  ZoFloatBlock(const float* values, unsigned long count);

  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  RWClassID isA() const override;
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;

  unsigned long GetEntryCount() const override;
  unsigned long GetEntrySize() const override;  // 4
  double GetEntryValue(unsigned long index) const override;
  // Reads a 32-bit float at value.
  bool SetEntryValue(unsigned long index, const void* value) override;

  void Append(const float* values, unsigned long count);
  const float* Values() const { return m_Values.data(); }

 private:
  std::vector<float> m_Values;
};
