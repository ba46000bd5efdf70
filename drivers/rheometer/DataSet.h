// Measurement data set: what one acquisition produced, handed to the host by
// DevGetData. The device object keeps two: the published set and the
// oscillation working set that the poll fills block by block.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

namespace rheo {

// A value that was not measured.
constexpr float kMissing = 3.4028235e38f;
// The value of the text "-NAN": a rejected or missing oscillation value.
inline float MinusNan() { return -std::numeric_limits<float>::quiet_NaN(); }

inline bool IsMissing(float v) { return v == kMissing; }

constexpr int kMaxBlocks = 100;

// Scatter slots, in the order of the data set's scatter array.
enum Scatter {
  kScAngle,
  kScOscValue,
  kScSpeed,
  kScTorque,
  kScTemp0,
  kScTemp1,
  kScMotorTemp,
  kScTemp2,
  kScGap,
  kScNormalForce,
  kScAnalog2,
  kScatterCount
};

// Scatter slots of the oscillation results.
enum ResultScatter {
  kRsRawPhase,
  kRsPhase,
  kRsStress,
  kRsStrain,
  kRsStorage,
  kRsLoss,
  kResultScatterCount
};

class t_corrdataset {
 public:
  t_corrdataset();
  virtual ~t_corrdataset();
  t_corrdataset(const t_corrdataset&) = delete;
  t_corrdataset& operator=(const t_corrdataset&) = delete;

  // Frees the raw-data arrays (and forgets them).
  void FreeArrays();
  // Copies every field of `other`, the array pointers included; the arrays
  // then belong to this set (the caller clears them in `other`).
  void TakeFrom(const t_corrdataset& other);

  std::atomic<bool> newData{false};
  uint32_t state = 0;
  uint32_t checkFlags = 0;
  uint32_t reserved0 = 0;
  int32_t minusOne = -1;
  float torque = kMissing;
  float speed = kMissing;
  float time = kMissing;
  float angle = kMissing;
  float oscValue = kMissing;
  float acceleration = kMissing;
  float temp0 = kMissing;
  float temp1 = kMissing;
  float motorTemp = kMissing;
  float temp2 = kMissing;
  float gap = kMissing;
  float normalForce = kMissing;
  float analog2 = kMissing;
  uint32_t reservedWords[10] = {};
  float scatter[kScatterCount];
  float frequency = kMissing;
  float rawPhase = kMissing;
  float phase = kMissing;  // not missing: an oscillation result exists
  float stress = kMissing;
  float strain = kMissing;
  float storage = kMissing;
  float loss = kMissing;
  int32_t points = 0;
  uint16_t blocks = 0;
  float* first[kMaxBlocks] = {};
  float* second[kMaxBlocks] = {};
  float resultScatter[kResultScatterCount];
  struct ResultObject {
    virtual ~ResultObject() = default;
  };
  ResultObject* result = nullptr;
  void* reservedPointer = nullptr;
  uint32_t furtherResults[6] = {};
};

}  // namespace rheo
