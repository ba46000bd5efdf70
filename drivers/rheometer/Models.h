// The three rheometer models. Each driver build creates exactly one of them
// (see ModelFactory.cpp); they differ in the instrument they accept, the
// inertia default, the initialisation sequence, the limits, the
// torque/current conversion and the frequency correction tables.
#pragma once

#include "DevMv.h"

// Shared by the models: the frequency correction tables and the evaluation.
class DevMvModel : public DevMv {
 public:
  using DevMv::DevMv;
  bool GetValue(int32_t id, void* buffer, int32_t size) override;
  bool EvaluateOscillation(float torqueAmplitude, float angleAmplitude, float phase) override;
  float GetFrequencyCorrection(float frequency) override;

  // Per model: amplitude and phase correction tables (30 values each).
  virtual const float* AmplitudeTable() const = 0;
  virtual const float* PhaseTable() const = 0;
  float PhaseCorrection(float frequency) const;

 protected:
  // The common part of the models' Open: message boxes off, link,
  // identification, the model's check, "R TE", inertia.
  bool OpenModel(bool (*accepts)(uint16_t capabilities));
  virtual void SetInitialInertia() = 0;
  bool InitCommon(uint8_t flag);
  virtual bool InitSequence() = 0;
  // Conversions of the 5 Ncm and Mv30 models (calibration table).
  int32_t TableTorqueToCurrent(float torque);
  float TableCurrentToTorque(int32_t current);
  // Inertia of the 5 Ncm and Mv30 models, kept in motor constant 5 (1e-8 kg m2 units).
  void TableModelInitialInertia();
  bool TableModelSetInertia(float inertia);
};

class Mv61 : public DevMvModel {
 public:
  using DevMvModel::DevMvModel;
  bool Open() override;
  // The 1 Ncm model converts by formula: no calibration file needed.
  bool Init(uint8_t flag) override {
    m_conversionReady = true;
    return InitCommon(flag);
  }
  bool GetLimit(int32_t type, float* lower, float* upper) override;
  bool SetInertia(float inertia) override;
  int32_t TorqueToCurrent(float torque) override;
  float CurrentToTorque(int32_t current) override;
  const float* AmplitudeTable() const override;
  const float* PhaseTable() const override;

 protected:
  void SetInitialInertia() override;
  bool InitSequence() override;
};

class Mv65 : public DevMvModel {
 public:
  using DevMvModel::DevMvModel;
  bool Open() override;
  bool Init(uint8_t flag) override { return InitCommon(flag); }
  bool GetLimit(int32_t type, float* lower, float* upper) override;
  bool SetInertia(float inertia) override;
  int32_t TorqueToCurrent(float torque) override { return TableTorqueToCurrent(torque); }
  float CurrentToTorque(int32_t current) override { return TableCurrentToTorque(current); }
  const float* AmplitudeTable() const override;
  const float* PhaseTable() const override;

 protected:
  void SetInitialInertia() override;
  bool InitSequence() override;
};

class Mv30 : public DevMvModel {
 public:
  Mv30(DeviceDescriptor* descriptor);
  Mv30(DeviceDescriptor* descriptor, uint16_t remoteChannel);
  bool Open() override;
  bool Init(uint8_t flag) override { return InitCommon(flag); }
  bool GetLimit(int32_t type, float* lower, float* upper) override;
  bool SetInertia(float inertia) override;
  int32_t TorqueToCurrent(float torque) override { return TableTorqueToCurrent(torque); }
  float CurrentToTorque(int32_t current) override { return TableCurrentToTorque(current); }
  const float* AmplitudeTable() const override;
  const float* PhaseTable() const override;

 protected:
  void SetInitialInertia() override;
  bool InitSequence() override;
};

// One row of a model's limit table: the lower and upper limit of a type.
struct ModelLimit {
  int32_t type;
  float lower, upper;
};
// The row of `type` in the table; false when the table has none.
bool LimitFromTable(const ModelLimit* table, size_t count, int32_t type, float* lower,
                    float* upper);
// Limits shared by the models (types 2, 3, 8 to 11, 16 to 18, 21, 22).
bool CommonLimit(int32_t type, float* lower, float* upper);
