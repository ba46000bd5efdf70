// DevMeas: the measuring-device layer of the rheometer drivers. It keeps the
// shared state (data sets, conditions, lift, oscillation members, sensor
// record) and implements what does not depend on the instrument's protocol;
// the rheometer class DevMv and the model classes override its hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "DataSet.h"
#include "DevBase.h"
#include "HeldCopy.h"
#include "JobLayer.h"
#include "SensorRecord.h"
#include "StopCount.h"

class TNote;

// Rheometer bits of the device state word.
namespace rstate {
constexpr uint32_t kControlMask = 0x0F;
constexpr uint32_t kControlledRate = 0x1;
constexpr uint32_t kControlledStress = 0x2;
constexpr uint32_t kControlledDeformation = 0x4;
constexpr uint32_t kWaveCapture = 0x10;
constexpr uint32_t kOscillating = 0x40;
constexpr uint32_t kBlockRunning = 0x400;
constexpr uint32_t kTorqueAtLower = 0x40000;
constexpr uint32_t kTorqueAtUpper = 0x80000;
constexpr uint32_t kLiftInPosition = 0x100000;
constexpr uint32_t kLiftLocked = 0x200000;
constexpr uint32_t kTimeReset = 0x04000000;
constexpr uint32_t kRunActive = 0x20000000;
constexpr uint32_t kAlarmHandling = 0x40000000;
}  // namespace rstate

// Quantity of a software ramp segment, in the flags' device-class bits.
constexpr uint32_t kRampSpeed = 0x00010000;
constexpr uint32_t kRampTorque = 0x00020000;

// Host's multiwave parameter record (DevSetMultiWave / DevGetMultiWaveParms);
// the list pointer is pointer-sized.
#pragma pack(push, 1)
struct MultiWaveRecord {
  uint32_t reserved0;
  uint32_t word;
  int16_t shortValue;
  float step;
  float start;
  float end;
  int32_t count;
  int16_t spacing;
  float* list;
};
#pragma pack(pop)
static_assert(sizeof(MultiWaveRecord) == 28 + sizeof(void*));

class t_mwaveparms {
 public:
  virtual ~t_mwaveparms() { delete[] list; }
  uint32_t word = 0;
  int16_t shortValue = 0;
  float step = 0.1f;
  float start = 0.0f;
  float end = 0.0f;
  int32_t count = 0;
  int16_t spacing = 1;
  float* list = nullptr;
};

class DevMeas : public DevBase, public JobDevice {
 public:
  // Sliding window of (x, y) points with the running sums of a least-squares fit.
  class k_buffer {
   public:
    static constexpr int kMax = 100;
    explicit k_buffer(int capacity);
    virtual ~k_buffer() = default;
    void Resize(int capacity);
    // The window the poll chooses by the speed of a fit: a change empties
    // the buffer, as Resize does, but for the first choice after it was
    // emptied: a fit that has just begun keeps its readings whatever window
    // the stretch before it left, as long as they fit.
    void SetWindow(int capacity);
    void Clear();
    void SetSpacing(float spacing) { m_spacing = spacing; }
    void Add(double x, double y);
    bool Fit(double* first, double* second, int order);
    bool Fit(float* first, float* second, int order);
    int Count() const { return m_count; }
    double LastX() const { return m_count > 0 ? m_originX + m_x[m_count - 1] : 0.0; }
    int Capacity() const { return m_capacity; }
    float Spacing() const { return m_spacing; }

   private:
    // Moves the origin to the oldest point and sums the points anew.
    void Rebase();
    void AddTerms(double x, double y, double sign);

    int m_capacity;
    int m_count = 0;
    bool m_windowed = false;  // SetWindow chose the window since the buffer was emptied
    float m_spacing = 0.0f;
    // The points are held relative to an origin near them (an hour's time
    // and thousands of radians would leave the sums too few digits for the
    // small changes a fit looks for); the origin follows the window.
    double m_originX = 0.0;
    double m_originY = 0.0;
    int m_addsSinceRebase = 0;
    double m_x[kMax] = {};
    double m_y[kMax] = {};
    double m_sums[7] = {};
  };

  explicit DevMeas(DeviceDescriptor* descriptor);
  DevMeas(DeviceDescriptor* descriptor, uint16_t remoteChannel);
  ~DevMeas() override;

  // --- DevBase overrides ---
  void Supervise() override;
  bool SetValue(int32_t id, void* data, int32_t size) override;
  bool GetValue(int32_t id, void* buffer, int32_t size) override;
  bool ResetTime() override;
  bool GetTemp(float* kelvin, uint16_t channel, uint8_t flag) override;
  void GetData(DevGetDataRecord* record) override;
  uint32_t GetDeviceFlags() override;
  bool SetRampStepValue(float value) override;
  bool GetInfoLine(char* buffer, int32_t capacity, int32_t type) override;

  // --- measuring operations ---
  // Time and angle in double precision: the fit looks for small changes of
  // an angle that grows without end over a long run.
  virtual bool DeriveValues(uint32_t state, float* speed, float* torque, double time, double angle,
                            float* acceleration);
  virtual void ClearRegression();
  virtual uint32_t SpareQuery() { return 1; }
  virtual bool SetInertia(float) { return false; }
  virtual bool GetInertia(float*) { return false; }
  virtual bool SetTorque(float torque, uint8_t resetFlag);
  virtual bool SetTorqueCond(float torque, int32_t mode, float tolerance);
  virtual bool GetTorque(float* torque, uint8_t filter);
  virtual bool GetTorqueCondTime(uint32_t* state, float* time);
  virtual bool SetOmega(float speed, uint8_t resetFlag);
  virtual bool SetOmegaCond(float speed, int32_t mode, float tolerance);
  virtual bool GetOmega(float* speed, uint8_t filter);
  virtual bool GetOmegaCondTime(uint32_t* state, float* time);
  virtual bool ResetAngle();
  virtual bool SetAngle(float angle, int16_t argument, float a, float b, uint8_t flag);
  virtual bool SetAngleCond(float angle, int16_t argument, int32_t mode, float tolerance);
  virtual bool GetAngle(float* angle);
  virtual bool GetAngleCondTime(uint32_t* state, float* time);
  virtual bool SetGapCond(float gap, int32_t mode, float tolerance);
  virtual bool GetGapCondTime(uint32_t* state, float* time);
  virtual bool SetNForceCond(float force, int32_t mode, float tolerance);
  virtual bool GetNForceCondTime(uint32_t* state, float* time);
  virtual bool SetAxial(float value);
  virtual bool GetCurrentWave(float** values, int32_t* count);
  virtual bool ReapplyGap();
  virtual bool ResetNForce();
  // Entries of the General page's lists and its line parameters.
  virtual bool GetPortList(std::vector<std::string>* list);
  virtual bool GetBaudList(std::vector<std::string>* list);
  virtual bool GetDefaultBaud(std::vector<std::string>* list);
  virtual bool GetLineParams(uint8_t* block);
  virtual bool GetMotorTemp(float* kelvin);
  virtual bool MotorStop();
  virtual bool SetDilvex(uint8_t on);
  virtual bool SetTrigger(uint8_t on, float duration, float delay);
  virtual bool TriggerOutput(bool) { return false; }

  // Lift module.
  virtual bool LiftLock(uint8_t on);
  virtual bool LiftToMaxDist();
  virtual bool LiftToMaxDistCtrl(int32_t timeoutSeconds);
  virtual bool LiftToMaxDistFlags(uint32_t) { return false; }
  virtual bool LiftToContact();
  virtual bool LiftToContactCtrl(int32_t timeoutSeconds);
  virtual bool LiftToContactFlags(uint32_t) { return false; }
  virtual bool LiftToZeroPointCtrl(int32_t timeoutSeconds);
  virtual bool LiftToMeasurePosCtrl(int16_t mode, float value, int32_t timeoutSeconds,
                                    uint32_t options, float tensionLimit);
  virtual bool LiftStop();
  virtual bool OnGapReached() { return LiftStop(); }
  virtual bool LiftSetZero();
  virtual bool LiftSetSpeed(float metresPerSecond);
  virtual bool LiftSetSpeedLevel(uint16_t level);
  virtual bool LiftAdaptSpeed(bool reset);
  virtual bool LiftSetTension(float value);
  virtual bool LiftGetStatus(uint32_t* status);
  // One status read; `word` (when given) gets the status word as this read
  // left it.
  virtual bool LiftReadStatus(uint32_t* word);
  virtual bool LiftGetCurrentGap(float* gap);
  virtual bool LiftGetTablePos(int32_t* position, float* percent);
  virtual bool LiftGetSpeed(float* speed);
  virtual bool LiftGetGap(float* gap);
  virtual bool LiftSetGap(float gap);
  virtual bool LiftSetPosControl(uint8_t on);
  virtual bool LiftSetShaftLong(uint8_t on);
  virtual bool LiftGetSwitchPos(float* position);
  virtual bool LiftSetSwitchPos(float position);
  virtual bool LiftGetTension(float* tension);
  virtual bool LiftMoveByForce(float force);

  // Oscillation and multiwave.
  virtual bool InitOscillation();
  virtual bool SetOscCDFrequency(float, int16_t, int16_t, float, float, float) { return false; }
  virtual bool SetOscCSFrequency(float, int16_t, int16_t, float) { return false; }
  virtual bool StartOscillation() { return false; }
  virtual bool StopOscillation(uint8_t) { return false; }
  virtual bool SetMultiWave(MultiWaveRecord* record);
  virtual bool GetMultiWaveParms(MultiWaveRecord* record);
  virtual bool MultiWaveAcquisition();
  virtual bool StopMultiWave(uint8_t flag);
  virtual bool GetMultiWaveResult(DevGetDataRecord* record);

  // Camera (no model of these drivers has one).
  virtual bool SetCameraPosition(int32_t) { return false; }
  virtual bool SetCameraFocus(int32_t) { return false; }
  virtual bool SetCameraPolFilter(int32_t) { return false; }
  virtual bool GetCameraPositions(void*) { return false; }
  virtual bool GetCameraStatus(void*) { return false; }

  virtual bool FilterDirection(float* value);
  // The same against the set direction `direction` ('R', 'L'; 0: none).
  bool FilterAgainst(float* value, char direction);
  virtual void ReadAuxValues(float*, float*, float*, float*) {}
  virtual bool UsesLift() { return true; }
  virtual bool ApplySensorToLift();
  virtual bool LiftSetGapRaw(float gap);
  virtual bool LiftWaitStatus(DWORD milliseconds, uint32_t mask);
  virtual bool LiftToMeasurePos(int16_t mode);
  virtual bool LiftToMeasurePosByValue() { return false; }
  virtual bool LiftHasStatus(uint32_t mask);
  virtual bool LiftLacksStatus(uint32_t mask);
  virtual bool AdjustFrequency(float* frequency);
  virtual float GetFrequencyCorrection(float) { return 0.0f; }
  virtual bool MakeSineTable(float* table, int32_t count, float amplitude);
  virtual bool GetOscStatus(uint32_t*) { return false; }
  virtual bool StartOscRecording(int32_t, bool) { return false; }
  virtual bool MultiWaveSendTable() { return false; }
  virtual bool MultiWaveStart() { return false; }
  virtual bool MultiWaveStop(uint8_t) { return false; }
  virtual bool MultiWaveSpare() { return false; }
  virtual bool AnalyseWave(const float* x, const float* y, int32_t n, float* amplitudeX,
                           float* meanX, float* amplitudeY, float* meanY, float* phase);
  virtual const char* GetTypeText() { return "Unknown"; }

  // Text search helpers: the number right behind the first occurrence of `pattern`.
  static bool FindLong(const char* text, const char* pattern, int32_t* result);
  static bool FindInt(const char* text, const char* pattern, int16_t* result);
  static bool FindFloat(const char* text, const char* pattern, float* result);

  // DevStartOscAcquisition: restarts the oscillation averaging; false when
  // not oscillating or when the poll did not take the request in time.
  bool StartOscAcquisition();

  // Longest wait of DevGetData for a new data set and of the oscillation
  // restart for the poll (the host may stop polling at any time).
  void SetHandOverTimeout(DWORD ms) { m_handOverTimeout = ms; }

  // Read access for tests and the model layer: the sensor record as one
  // call left it, copied whole.
  rheo::SensorRecord Sensor() const {
    std::lock_guard<std::mutex> hold(m_sensorHold);
    return m_sensor;
  }
  float GapSetPoint() const { return m_gapSetPoint; }
  uint32_t LiftStatusWord() const { return m_liftStatus; }
  rheo::t_corrdataset& Published() { return m_current; }
  k_buffer& BufferA() { return m_bufferA; }
  k_buffer& BufferB() { return m_bufferB; }
  const t_mwaveparms& MultiWave() const { return m_mwave; }
  HANDLE DataMutex() const { return m_dataMutex; }
  HANDLE LocalMutex() const { return m_localMutex; }
  HANDLE CommMutex() const { return m_commMutex; }

  // Drivers.ini switches (process-wide).
  static bool LiftLockEnabled();

  // --- standalone jobs (DevResetJob .. DevGetExtractFileName) ---
  bool ResetJob() { return m_jobs.ResetJob(); }
  bool SetJobElement(const char* text) { return m_jobs.SetJobElement(text); }
  bool GetJobElement(char** text) { return m_jobs.GetJobElement(text); }
  bool GetJobUsedElements(int32_t** modules) { return m_jobs.GetJobUsedElements(modules); }
  bool GetJobData(uint32_t module, DevGetDataRecord* record, k_RWElmDefinition* definition) {
    return m_jobs.GetJobData(module, record, definition);
  }
  bool CheckJob() { return m_jobs.CheckJob(); }
  bool SendJob() { return m_jobs.SendJob(); }
  bool GetJobNames(char* buffer, size_t capacity) { return m_jobs.GetJobNames(buffer, capacity); }
  bool StartJob(int32_t index) { return m_jobs.StartJob(index); }
  bool BreakJob() { return m_jobs.BreakJob(); }
  bool ReadJob(int32_t index) { return m_jobs.ReadJob(index); }
  bool ReadJobData() { return m_jobs.ReadJobData(); }
  bool ReadExtracts() { return m_jobs.ReadExtracts(); }
  bool GetExtractFileName(char* buffer, size_t capacity) {
    return m_jobs.GetExtractFileName(buffer, capacity);
  }
  JobLayer& Jobs() { return m_jobs; }

  // --- JobDevice services (the hooks stay the models' virtuals) ---
  JobLimits Limits() const override { return m_jobLimits; }
  void SetAcquisition(bool on) override { m_acquisition = on ? 1 : 0; }
  bool LockLocal() override;
  void UnlockLocal() override;
  bool LockComm() override;
  void UnlockComm() override;
  void SetTransferTimeouts(int32_t writeMs, int32_t readMs) override {
    SetComTimeouts(writeMs, readMs);
  }
  void RestoreTimeouts() override { ApplyTimeouts(); }
  // Operation mode / kind: 1 ramp, 2 inertia run, 4 multiwave, 5 job.
  int32_t OperationMode() const override { return m_operationKind; }
  void SetOperationMode(int32_t mode) override { m_operationKind = mode; }
  bool RunActive() const override { return (m_state & rstate::kRunActive) != 0; }
  void SetRunActive(bool on) override {
    ReplaceStateBits(rstate::kRunActive, on ? rstate::kRunActive : 0);
  }
  uint32_t FirmwareNumber() const override { return m_moduleNumbers[1]; }
  bool Command(const char* command, char* reply, uint16_t length) override {
    return Communicate(command, reply, length, nullptr, 0);
  }
  float MeasuringGap() const override;
  void SetCurrentGap(float gap) override;
  void SetRadii(float r1, float r2) override;
  void ApplyJobSensor(const JobSensorSetting& setting) override;
  void Log(const char* text) override;
  const char* FullName() const override;
  void BeginProgress(const char* text) override;
  void Progress(const char* text) override;
  void EndProgress() override;

 protected:
  void ReadSettings();
  // Records "not supported" under the operation name and returns false.
  bool Unsupported(const char* operation) { return NotImplemented(operation); }
  // Records error `number` under the operation name, queues its refusal code
  // for the host (no message box) and returns false.
  bool Refuse(const char* operation, uint16_t number);
  // One command to the instrument; true on success.
  bool Command(const char* command, char* reply, uint16_t length, const char* operation) {
    return Communicate(command, reply, length, operation, 0);
  }
  // Number from the reply's third character on.
  static double ReplyValue(const char* reply);
  bool ArmCondition(int index, int32_t mode, float tolerance);
  void CheckCondition(int index, bool readOk, float value, float target, float toleranceScale);
  // Applies the regression resets asked for so far, or up to the `asked`th
  // (caller holds TvlDataAccess).
  void ApplyPendingRegressionReset();
  void ApplyRegressionResetsUpTo(uint32_t asked);
  // Ends the poll's readings for one data set (begun by setting
  // m_pollReading) once they are fitted: applies the resets asked for since
  // they were taken (caller holds TvlDataAccess).
  void EndPollReadings();
  // Replaces the bits of `mask` in the state word with `bits` in one atomic
  // step: other threads set bits of the same word (break, ramp, alarm).
  void ReplaceStateBits(uint32_t mask, uint32_t bits) {
    uint32_t old = m_state.load();
    while (!m_state.compare_exchange_weak(old, (old & ~mask) | bits)) {
    }
  }
  bool Acquiring() const { return m_acquisition != 0; }
  void OpenTemperatureChannel(uint16_t channel);
  void CloseTemperatureChannel();
  float FlagsTypeFour() { return static_cast<float>(GetFlags(4)); }
  bool WaitLiftStopOrTimeout(DWORD start, int32_t timeoutSeconds, bool* failed);
  // Replaces the descriptor's Dilvex flags by `change` of them in one hold;
  // the flags before.
  uint16_t ChangeDilvexFlags(uint16_t (*change)(uint16_t));
  // Sets or clears option bits of the descriptor in one hold.
  void ChangeOptionFlags(uint32_t bits, bool on);
  // The status word after a status read (as it was when the read failed).
  uint32_t LiftStatusAfterRead();
  // A procedure notes the stop count at its start; a stop called since then
  // ends it.
  bool LiftStoppedSince(uint32_t stops) const { return m_liftStops.CalledSince(stops); }
  // Sends a procedure's move unless a stop was called since `stops` was
  // noted; the check and the command in one hold of TvlCommunic. A stop
  // called before that is still on its way to the lift goes first: the move
  // waits for it, so the lift never takes a move and then an older halt.
  // False when stopped or the command failed.
  template <class Move>
  bool MoveUnlessStopped(uint32_t stops, Move move);
  // Changes fields of the sensor record in one hold.
  template <class Change>
  void ChangeSensor(Change change) {
    std::lock_guard<std::mutex> hold(m_sensorHold);
    change(m_sensor);
  }
  // Takes a move procedure's own status bit; false when a procedure of its
  // kind holds it. Released on every way out of the procedure.
  bool ClaimLiftProcedure(uint32_t bit);
  void ReleaseLiftProcedure(uint32_t bit);
  struct LiftProcedure {
    uint32_t ownBit;
    uint32_t target;
    bool resend;
    bool abortOnFault;
  };
  bool RunLiftProcedure(const LiftProcedure& p, bool (DevMeas::*command)(), int32_t timeoutSeconds);

  // Replaced whole, copied whole and changed field by field only under
  // m_sensorHold, a short hold that never waits for the line; a replacement
  // and its application to the lift are one step under m_sensorApply, so the
  // lift ends with the record that was set last.
  rheo::SensorRecord m_sensor{};
  mutable std::mutex m_sensorHold;
  std::mutex m_sensorApply;
  rheo::SensorRadii m_radii{};
  float m_motorTemperature = kMissingValue();
  bool m_externalTemperature = false;
  float m_inertia = 0.0f;
  float m_inertiaResults[4] = {};
  uint32_t m_inertiaWord = 0;
  uint16_t m_liftSpeedLevel = 0;
  // Stops asked for (DevLiftStop, a procedure's own time-out), counted when
  // called: each ends every procedure that noted a smaller count at its start.
  rheo::StopCount m_liftStops;
  std::atomic<float> m_gapSetPoint{1.0f};
  std::atomic<float> m_rawGap{0.0f};
  float m_spareSetValue = 10000.0f;
  std::atomic<uint32_t> m_liftStatus{0};
  float m_normalForceSetPoint = 0.0f;
  char m_setDirection = 0;
  uint8_t m_torqueSetFlag = 0;
  float m_torqueOffset = 0.0f;
  float m_speedSetPoint = 0.0f;
  float m_torqueSetPoint = 0.0f;
  float m_angleSetPoint = 0.0f;
  int16_t m_spare16 = 0;
  rheo::t_corrdataset m_current;
  rheo::t_corrdataset m_oscSet;
  k_buffer m_bufferA;
  k_buffer m_bufferB;
  // Regression resets asked for and applied (the latter under TvlDataAccess);
  // a poll busy with its readings, from before them to their fit.
  std::atomic<uint32_t> m_resetsAsked{0};
  uint32_t m_resetsApplied = 0;
  std::atomic<bool> m_pollReading{false};
  uint16_t m_regressionOrder = 0;
  float m_modelFloats[2] = {};
  int32_t m_value9[2] = {};
  uint8_t m_value9Flag = 0;
  int32_t m_currentWaveCount = 0;
  int32_t m_blockCounter = 0;
  uint16_t m_blocksToAverage = 1;
  int16_t m_spareWord = 0;
  float m_torqueAmplitudes[2] = {};  // previous, current
  rheo::ExcitationWave m_currentWave;
  float m_frequencies[2] = {};  // previous, current
  float m_previousStrain = 0.0f;
  float m_amplitudeTarget = 0.0f;
  float m_amplitudeTolerance = 0.0f;
  float m_amplitudeRatio = 1.0f;
  std::atomic<bool> m_oscRestart{false};
  float m_oscParameter = -1.0f;
  t_mwaveparms m_mwave;
  rheo::t_corrdataset* m_mwaveSets = nullptr;
  DWORD m_handOverTimeout = 10000;
  // Job limits of the model (0 in every model of these drivers).
  JobLimits m_jobLimits{};
  std::atomic<int32_t> m_operationKind{0};
  // Held while a flag word of the host's descriptor is read, changed and
  // written back (Dilvex flags, option flags): calls on several threads
  // change different bits of the same word.
  std::mutex m_descriptorWords;
  JobLayer m_jobs{*this};
  TNote* m_note = nullptr;
  HCURSOR m_savedCursor = nullptr;

 private:
  static constexpr float kMissingValue() { return rheo::kMissing; }
  void Construct();
};
