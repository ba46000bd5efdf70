// Data-reduction filter: thins a series of values in place.
//
// Modes (ZoFilterMode, 32-bit):
//   ZoFilterNone (0)     keeps every value.
//   ZoFilterLin (0x101)  keeps every step-th value: indices 0, step, 2*step, ...
//   ZoFilterLog (0x102)  keeps values at logarithmically growing distances:
//                        index i is kept when floor(step*ln(i+1)) differs from
//                        floor(step*ln(i)); index 0 is always kept. About
//                        `step` values are kept per factor e of the index.
//   ZoFilterGrad (0x103) keeps a value when it has moved away from the last
//                        kept value by at least (max - min) / step of the
//                        series (max and min over its finite values); index 0
//                        is always kept, values that are not finite never;
//                        a constant series keeps its first value only.
// With the flag set, Lin, Log and Grad also keep the last value of the series.
// A step of 0 or 1 keeps every value in every mode.
//
// State: the first Filter call after construction, SetMode or Reset decides
// which indices are kept. Later calls with the same count keep the same
// indices, so several channels of one measurement thinned one after another
// stay aligned row by row. A call with another count decides anew.
#pragma once

#include <deredi/DerediApi.h>

#include <cstdint>

using ZoFilterMode = int32_t;
constexpr ZoFilterMode ZoFilterNone = 0;
constexpr ZoFilterMode ZoFilterLin = 0x101;
constexpr ZoFilterMode ZoFilterLog = 0x102;
constexpr ZoFilterMode ZoFilterGrad = 0x103;

class ZoFilterState;

class DEREDI_API ZoFilter {
 public:
  // Mode 0, step 1, flag 1.
  ZoFilter();
  ZoFilter(ZoFilterMode mode, uint16_t step, char flag);
  ZoFilter(const ZoFilter& other);
  ZoFilter& operator=(const ZoFilter& other);
  virtual ~ZoFilter();

  // Sets all three settings and resets the state.
  void SetMode(ZoFilterMode mode, uint16_t step, char flag);
  ZoFilterMode GetMode() const { return m_Mode; }
  uint16_t GetStep() const { return m_nStep; }
  char GetFlag() const { return m_cFlag; }
  // True when the settings make Filter drop values at all.
  bool IsActive() const;

  // Forgets the kept-index decision.
  void Reset();

  // Thins data[0 .. count-1] in place: the kept values move to the front in
  // their order and count becomes their number. Returns false (data and
  // count untouched) for a null pointer with a positive count, a negative
  // count or an unknown mode.
  bool Filter(float* data, int& count);
  bool Filter(float* data, long& count);
  bool Filter(double* data, int& count);
  bool Filter(double* data, long& count);

 private:
  template <typename T>
  bool FilterValues(T* data, long& count);

  ZoFilterMode m_Mode;
  char m_cFlag;
  uint16_t m_nStep;
  ZoFilterState* m_pState;
};
