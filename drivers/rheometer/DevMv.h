// DevMv: the rheometer's command set on top of the measuring layer: firmware
// identification, rotation control, temperatures and analog channels, motor
// constants, oscillation, device error mapping and the acquisition poll. The
// model classes (Mv61, Mv65, Mv30) supply the torque/current conversions, the
// limits and the oscillation evaluation.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommLock.h"
#include "DevMeas.h"
#include "DevMvSeams.h"

// Capability flags from the firmware versions.
namespace cap {
constexpr uint16_t kModule1Old = 0x0001;
constexpr uint16_t kModule1New = 0x0002;
constexpr uint16_t kLargeTravel = 0x0010;
constexpr uint16_t k1Ncm = 0x0100;
constexpr uint16_t k5Ncm = 0x0200;
constexpr uint16_t kMv30 = 0x0400;
}  // namespace cap

class DevMv : public DevMeas {
 public:
  explicit DevMv(DeviceDescriptor* descriptor);
  DevMv(DeviceDescriptor* descriptor, uint16_t remoteChannel);
  ~DevMv() override;

  // --- framework operations ---
  bool InitSVInfo(HWND dialog) override;
  void UpdateSVInfo() override;
  void DiagClosed() override { m_svDialog = nullptr; }
  bool GetValue(int32_t id, void* buffer, int32_t size) override;
  void Supervise2() override;
  void Supervise3() override;
  void Poll() override;
  bool Open() override;
  bool Exit() override;
  bool GetVersionString(uint16_t module, char* buffer) override;
  bool GetVersion(uint16_t module, void* result) override;
  bool Communicate(const char* command, char* reply, uint16_t length, const char* operation,
                   uint8_t relay) override;
  bool SendRemote(const char* command, char* reply, uint16_t length) override;
  uint32_t CheckDeviceError(const char* command, char* reply, uint8_t relay) override;
  bool GetTemp(float* kelvin, uint16_t channel, uint8_t flag) override;
  bool SetRampParms(const RampSegment* segment, uint16_t number) override;
  uint32_t GetDeviceFlags() override;
  uint32_t MapDeviceError(uint16_t number, uint32_t quiet) override;
  bool ExecuteInertia() override;
  bool GetInertiaResult(void* inertia, void* chisq) override;
  bool GetInertiaCurve(int32_t n, void* x, void* y) override;
  void AddPages() override;

  // --- measuring operations ---
  bool DeriveValues(uint32_t state, float* speed, float* torque, double time, double angle,
                    float* acceleration) override;
  bool GetInertia(float* inertia) override;
  bool SetTorque(float torque, uint8_t resetFlag) override;
  bool GetTorque(float* torque, uint8_t filter) override;
  bool SetOmega(float speed, uint8_t resetFlag) override;
  bool GetOmega(float* speed, uint8_t filter) override;
  bool ResetAngle() override;
  bool GetAngle(float* angle) override;
  bool GetMotorTemp(float* kelvin) override;
  // The rheometer runs at 4800 baud only (the page disables its list).
  bool GetBaudList(std::vector<std::string>* list) override;
  bool MotorStop() override;
  bool LiftSetTension(float) override { return Unsupported("LiftSetTension"); }
  bool LiftGetTension(float*) override { return Unsupported("LiftGetTension"); }
  bool InitOscillation() override;
  bool SetOscCDFrequency(float frequency, int16_t blocks, int16_t ignored, float strain,
                         float tolerance, float torque) override;
  bool SetOscCSFrequency(float frequency, int16_t blocks, int16_t ignored, float torque) override;
  bool StartOscillation() override;
  bool StopOscillation(uint8_t motorStopOnly) override;
  void ReadAuxValues(float* motorTemp, float* gap, float* normalForce, float* analog2) override;
  bool LiftSetGapRaw(float gap) override;
  bool GetOscStatus(uint32_t* status) override;
  bool StartOscRecording(int32_t ignored, bool waveCapture) override;

  // --- rheometer operations ---
  virtual bool GetAngleTime(double* seconds);
  // GetAngle in double precision, as the poll's speed fit takes it.
  bool ReadAngle(double* angle);
  virtual int32_t TorqueToCurrent(float torque) = 0;
  virtual float CurrentToTorque(int32_t current) = 0;
  virtual bool StartOmega(const char* name = nullptr);
  virtual bool StartAngle(const char* name = nullptr);
  virtual bool RestartAngle(const char* name = nullptr);
  virtual bool StartAnalog(const char* name = nullptr);
  virtual bool StopMeasure();
  virtual bool StopAnalog();
  virtual bool SetAnalogChannel(const char* name);
  virtual bool GetAnalogChannel(float* value, char* letter);
  virtual bool SetMotorConstant(int n, int32_t value);
  virtual bool GetMotorConstant(int n, int32_t* value);
  virtual bool GetNormalForce(float* value);
  virtual bool ReadInputME(float* value);
  virtual bool ReadInputMN(float* value);
  virtual bool GetAnalog2(float* value);
  virtual bool SetOscFrequency(float frequency, float torque);
  // What a set-up sends: the control mode it takes the instrument into
  // ("W CS"), the sample interval ("W OI ...") and the table, a quarter
  // period of current words after "W OT 000000".
  // With them, what the oscillation is run to, which is the set-up's own
  // too: the strain and its tolerance (controlled deformation) and the
  // blocks a data set averages.
  struct OscUpload {
    uint32_t mode = 0;
    float strain = 0.0f, tolerance = 0.0f;
    uint16_t blocks = 1;
    std::string interval;
    std::vector<int32_t> currents;
  };
  // SetOscFrequency in the control mode of `setUp` (stress or deformation),
  // which the driver records once the instrument has taken the stress mode.
  // A host's set-up (`ticket`: see StopCount) gives way to a stop of the
  // host's called since the ticket, and the poll's restart (`restart`) to one
  // asked for since `ticket` (see StopAskedSince); either returns false. The
  // host's set-up then stops the mode it set itself (see GiveWayToStop), the
  // restart leaves that to the poll. The torque, wave, points, frequency and
  // the set-up's targets are recorded only once the instrument has taken the
  // whole table: a set-up that does not go through leaves the one the driver
  // holds as it was; an upload given up or failed after "W OI" leaves the
  // instrument with no whole table (see m_tableWhole).
  bool SendOscSettings(float frequency, float torque, OscUpload setUp, uint32_t ticket,
                       bool restart);
  // A set-up in `mode` with the targets the driver holds (for a change of
  // the torque or the frequency alone).
  OscUpload TargetsInForce(uint32_t mode) const;
  // The set-up's commands, each exchange in a hold of TvlCommunic of its
  // own: "W CS" (the mode recorded and published once taken), "W OI" and the
  // table; `goOn` is asked before each (see GoOnBesideStops). False when it
  // said no or a command failed; true once the instrument holds the whole
  // table (m_tableWhole). Caller holds m_stepMutex.
  // `replacesSetUp`: a host's set-up, from whose "W OI" on the driver holds
  // no set-up until it has gone through (not so the poll's restart or a
  // start loading the set-up again).
  // `modeSet`: its "W CS" went out.
  bool LoadTable(const OscUpload& upload, const std::function<bool()>& goOn, bool replacesSetUp,
                 bool* modeSet);
  // A set-up or a start gave way to a stop of the host's: the stress mode it
  // set (`ownMode`), or the mode a stop that has not reached the instrument
  // yet is to end, is stopped in this step, and the stop is carried out (see
  // HostStopCall::CarriedOut).
  void GiveWayToStop(bool ownMode);
  // The upload of a set-up's table: "W OT 000000" (the instrument's table
  // emptied), then the current words, each appended by the instrument;
  // `goOn` is asked before each command.
  bool UploadTable(const std::vector<int32_t>& currents, const std::function<bool()>& goOn);
  // What one attempt of a command came to (see SendOnce).
  enum class Attempt { Taken, Repeat, Failed };
  // One attempt of a command that the instrument carries out anew each time
  // it is sent (a table value is appended again), made as each attempt of the
  // transaction engine is, but never sent again: Repeat where the engine
  // would have sent it again and `last` is not set (nothing reported);
  // Failed where the engine would have ended the transaction, ended as it
  // does (reported, the communication marked failed for a fatal code).
  // `previous`: the code of the attempt before (for the codes retried only
  // when they change). Caller holds TvlCommunic; `reply` is required.
  Attempt SendOnce(const char* command, char* reply, uint16_t length, const char* operation,
                   uint32_t previous, bool last, uint32_t* code);
  virtual bool EndOscillation(uint8_t motorStopOnly);
  // The angle wave handed over is relative to its block's mean (in double
  // precision before it became floats); angleMean is that mean.
  virtual int GetOscData(float* torqueAmplitude, float* torqueMean, float* angleAmplitude,
                         float* angleMean, float* phase, int32_t* points, float** torqueWave,
                         float** angleWave);
  virtual bool EvaluateOscillation(float torqueAmplitude, float angleAmplitude, float phase) = 0;
  virtual bool GetBlockAngle(double* angle);
  virtual double DecodeAngle(const char* reply);

  bool CheckPT100();
  bool ReadCalibrationFile();
  bool ReadTemperatures(float* pt100, float* main, float* third);
  void CorrectRampInertia(uint32_t state, float* torque, float acceleration);
  // Calibration file name from K6 and K7 ("%s%04li%04li.CAL").
  std::string CalibrationFileName() const;

  // Read access for tests.
  uint16_t Capabilities() const { return m_capabilities; }
  int32_t MotorConstantCount() const { return m_motorConstantCount; }
  int32_t MotorConstant(int n) const { return (n >= 0 && n < 10) ? m_K[n] : 0; }
  int16_t SpeedSource() const { return m_speedSource; }
  uint16_t BlocksToAverage() const { return m_blocksToAverage; }
  bool ConversionReady() const { return m_conversionReady; }
  int CalibrationPoints() const { return m_calPoints; }
  float CalibrationCurrent(int i) const { return m_calCurrent[i]; }
  float CalibrationTorque(int i) const { return m_calTorque[i]; }
  float TorqueOffset() const { return m_torqueOffset; }
  const char* SerialNumber() const { return m_serialNumber; }
  int32_t PointsPerPeriod() const { return m_currentWaveCount; }
  float TorqueAmplitude() const { return m_torqueAmplitudes[1]; }

 protected:
  friend class MvInertiaSeam;
  friend class MvPageHost;

  // The model's Open, around the DevMv share.
  bool OpenInstrument();
  // "W MS" and its bookkeeping under TvlCommunic, without TvlCommunicLocal
  // (see Locks.h). `onlyWith`: state bits of which one must be set, looked at
  // in the same hold; without them nothing is sent and the stop succeeds (0:
  // always sent). `noStepSince`: likewise when a step has changed the mode
  // or the torque since that reading of m_modeSteps.
  bool MotorStopCore(uint32_t onlyWith = 0, const uint32_t* noStepSince = nullptr);
  // MotorStopCore without the run-out pause, for a caller that already holds
  // TvlCommunic and whose motor is not running.
  bool MotorStopStep(uint32_t onlyWith = 0, const uint32_t* noStepSince = nullptr);
  void RecordMotorStop();
  // A stop of the host's began since `mark` (a reading of m_motorStops) or
  // is still under way.
  bool StopAskedSince(uint32_t mark) const { return m_motorStops.AskedSince(mark); }
  // A stop of the host's for its length, counted in m_motorStops.
  class HostStopCall {
   public:
    explicit HostStopCall(DevMv& device) : m_device(device), m_call(device.m_motorStops) {}
    // The instrument took a stop since this one was called: a set-up, a
    // start or the poll's amplitude restart gave way to it and stopped the
    // motor in the same hold (and ended the oscillation), or another stop
    // went out. The stop is done; what a host call set since comes after it.
    bool CarriedOut() const { return m_device.m_motorStops.IsCarriedOut(m_call.Number()); }
    // The stop command goes out now: every stop called so far is carried
    // out once the instrument has taken it.
    uint32_t Covers() const { return m_device.m_motorStops.Mark(); }
    void Sent(uint32_t covered) { m_device.m_motorStops.CarriedOut(covered); }

   private:
    DevMv& m_device;
    rheo::StopCount::Call m_call;
  };
  // A host call that holds TvlCommunicLocal for long (a set-up, a start)
  // takes its ticket, a reading of m_motorStops, when it is made, and lets
  // a stop called before it that has not reached the instrument yet take
  // the lock first: such a stop waits for the same lock, and would otherwise
  // wait for the whole call. Returns the ticket.
  uint32_t TicketAfterEarlierStops() const;
  // Between two exchanges of a long sequence that holds TvlCommunicLocal (an
  // upload, the poll's restart): a lift stop under way takes the line first,
  // and the sequence goes on unless a stop of the host's was called since
  // `ticket`, to which it gives way; with `underWayToo` (the poll's restart,
  // see StopAskedSince) one under way since before counts too.
  bool GoOnBesideStops(uint32_t ticket, bool underWayToo) const;
  // "W OS" and its record; `newOscillation` for the host's start, which
  // begins an oscillation of its own (see StartOscillation), not for the
  // poll's amplitude restart, which goes on with the same one. Refused (error
  // 37, nothing sent) while the driver holds no set-up: the blocks would be
  // evaluated against a table the instrument does not hold. The table of the
  // set-up it holds goes to the instrument again first where the instrument
  // no longer holds it whole (an amplitude restart gave way part way).
  // `ticket`: the host's start, ended by a stop called since (see
  // TicketAfterEarlierStops); nullptr for the poll's restart.
  bool SendOscStart(bool newOscillation, const uint32_t* ticket);
  // The driver holds a set-up to evaluate blocks against: one whose table
  // the instrument took whole on this device, its frequency not cleared since
  // (InitOscillation). Caller holds TvlCommunicLocal.
  bool HoldsSetUp() const { return m_setUp && m_frequencies[1] > 0.0f; }
  // The ramp's steps are set calls: they take the step lock before the line.
  HANDLE StepMutex() const override { return m_stepMutex; }
  // Leaves nothing of an earlier oscillation to the next: its blocks, the
  // block under way, its amplitude tries and the pause after its last
  // amplitude change (caller holds TvlCommunicLocal).
  void ForgetOscillationBlocks();
  // One step that may change the mode or the torque set value: TvlCommunic
  // is held for its length, and what it leaves is published for the readers
  // that answer from what the driver holds without waiting for the line
  // (GetTorque in controlled stress, GetOmega with no mode).
  class ModeStep {
   public:
    explicit ModeStep(DevMv& device);
    ~ModeStep();
    // Publishes what the step has left so far, for a step that goes on long
    // after it has set the mode.
    void Publish();
    ModeStep(const ModeStep&) = delete;
    ModeStep& operator=(const ModeStep&) = delete;

   private:
    DevMv& m_device;
    CommLock m_comm;
  };
  // The mode and torque set value in force: the driver's own record for a
  // thread that holds TvlCommunic, else what the last step published.
  rheo::HeldMode ModeInForce() const;
  // Evaluation shared by the models: moduli from one block into the working set.
  bool EvaluateBlock(float torqueAmplitude, float angleAmplitude, float phase,
                     float phaseCorrectionDegrees);
  float StressFactor() const { return StressFactor(Sensor()); }
  float StrainFactor() const { return StrainFactor(Sensor()); }
  // Of one whole copy of the sensor record: a set on another thread replaces it whole.
  static float StressFactor(const rheo::SensorRecord& s);
  static float StrainFactor(const rheo::SensorRecord& s);
  void ReleaseCalibration();
  bool SendSimple(const char* command, const char* name, const char* defaultName);
  // The device's state refuses the request: error 37, queued for the host.
  bool RefuseByState(const char* operation) { return Refuse(operation, 37); }

  float* m_shared = nullptr;
  bool m_pt100 = false;
  int32_t m_K[10] = {};
  std::vector<float> m_calCurrent, m_calTorque, m_calCurrentD2, m_calTorqueD2;
  int m_calPoints = 0;
  bool m_conversionReady = false;
  // Angle counter: the position read by the last reset (base), the whole
  // ten-turn spans travelled (offset), and the last reading's position
  // within its ten turns (signed pulses) once there is one.
  int32_t m_angleBase = 0;
  int64_t m_angleOffset = 0;
  int32_t m_lastPulses = 0;
  bool m_angleTracked = false;
  uint16_t m_capabilities = 0;
  int32_t m_motorConstantCount = 0;
  int16_t m_speedSource = 2;
  // The clock of the second regression buffer's times: the angle's (true)
  // or the time base.
  bool m_speedFitOnAngleClock = false;
  int32_t m_tempCountdown = 1;
  float m_blockStartTime = 0.0f;
  uint16_t m_amplitudeTries = 0;
  int32_t m_blockCount = 0;
  // Per collected block: time, torque amplitude, angle amplitude, phase,
  // main temperature, PT100 temperature, third temperature.
  float m_blocks[7][rheo::kMaxBlocks] = {};
  DWORD m_lastAmplitudeChange = 0;
  // The poll waits for the oscillation restarted at m_lastAmplitudeChange.
  bool m_amplitudeSettling = false;
  // The host's stops (DevMotorStop, DevStopOscillation, DevExit).
  rheo::StopCount m_motorStops;
  // The device's own lock of its set-ups and set calls: a set-up's mode and
  // table are one step against SetTorque, SetOmega and the ramp's steps,
  // while the line (TvlCommunic) is taken one exchange at a time. Taken after
  // TvlCommunicLocal and TvlDataAccess, before TvlCommunic (see Locks.h).
  HANDLE m_stepMutex = CreateMutexA(nullptr, FALSE, nullptr);
  // The upload of the set-up the driver records: taken whole by the
  // instrument once on this device (a device opened anew knows nothing of
  // what the instrument holds), and not given up since by a host's set-up.
  // The poll's restart leaves it as it was until its own upload has gone
  // through, so a start after a restart that gave way loads it again.
  std::shared_ptr<const OscUpload> m_setUp;
  // The instrument holds m_setUp's whole table: not from a set-up's "W OI"
  // until its upload has gone through. Both guarded by m_stepMutex.
  bool m_tableWhole = false;
  rheo::HeldCopy<rheo::HeldMode> m_heldMode;
  // The steps that may have changed the mode or the torque (ModeStep), under
  // TvlCommunic.
  uint32_t m_modeSteps = 0;
  char m_analogChannel[80] = {};
  float m_lastSpeed = 0.0f;
  float m_lastTorque = 0.0f;
  char m_lastSentDirection = 0;
  float m_stiffness = 0.0f;
  float m_userTorqueMax = 0.0f;
  int32_t m_phaseIndex = 0;
  // Diagnose window and the tick of its last identity refresh.
  HWND m_svDialog = nullptr;
  DWORD m_svIdentityTick = 0;
  bool m_svIdentityDone = false;
  // Inertia measurement and the property pages' host.
  MvInertiaSeam m_inertiaSeam{*this};
  InertiaRun m_inertiaRun{m_inertiaSeam};
  MvPageHost m_pageHost{*this};
};

// Reply capacity of the transaction that is running on this thread (the
// device-error check rewrites replies in place and must stay inside it).
uint16_t CurrentReplyCapacity();

// Sets the reply capacity for a scope (DevMv::Communicate uses it).
class ReplyCapacityScope {
 public:
  explicit ReplyCapacityScope(uint16_t capacity);
  ~ReplyCapacityScope();
  ReplyCapacityScope(const ReplyCapacityScope&) = delete;
  ReplyCapacityScope& operator=(const ReplyCapacityScope&) = delete;

 private:
  uint16_t m_saved;
};
