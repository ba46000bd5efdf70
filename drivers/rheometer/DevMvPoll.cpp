// DevMv: the acquisition poll run by DevSupervisor while acquisition is on.
// Rotation: one sample per call into the published data set. Oscillation:
// evaluated blocks collected in the working set, averaged and published; in
// controlled deformation the torque amplitude is adjusted to the strain.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CommLock.h"
#include "DevLog.h"
#include "DevMv.h"
#include "Locks.h"
#include "Numerics.h"
#include "RheometerDescriptor.h"

using namespace rheo;

namespace {

enum BlockArray { kBTime, kBTorque, kBAngle, kBPhase, kBMain, kBPt100, kBThird };

float Mean(const float* v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += v[i];
  return n ? static_cast<float>(s / n) : 0.0f;
}

// Mean over the values that are not missing (missing when none is).
float MeanPresent(const float* v, int n) {
  double s = 0.0;
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (!IsMissing(v[i])) {
      s += v[i];
      ++count;
    }
  return count ? static_cast<float>(s / count) : kMissing;
}

}  // namespace

bool DevMv::ReadTemperatures(float* pt100, float* main, float* third) {
  float t1 = kMissing;
  if (!GetTemp(&t1, 1, 1)) t1 = kMissing;
  float t0 = kMissing;
  if (!DevMeas::GetTemp(&t0, 0, 1)) t0 = t1;
  float t2 = 0.0f;
  if (m_externalTemperature && !DevMeas::GetTemp(&t2, 2, 1)) t2 = kMissing;
  *pt100 = t1;
  *main = t0;
  *third = t2;
  return true;
}

void DevMv::ReadAuxValues(float* motorTemp, float* gap, float* normalForce, float* analog2) {
  const uint32_t flags = m_descriptor->deviceFlags;
  *motorTemp = (flags & kDevMotorTemperature) ? m_motorTemperature : kMissing;
  float v = kMissing;
  *gap = ((flags & kDevCurrentGap) && LiftGetCurrentGap(&v)) ? v : kMissing;
  v = kMissing;
  *normalForce = ((flags & kDevNormalForce) && GetNormalForce(&v)) ? v : kMissing;
  v = kMissing;
  *analog2 = (*m_descriptor->TailBytes(kSecondAnalogInput) && GetAnalog2(&v)) ? v : kMissing;
}

bool DevMv::DeriveValues(uint32_t state, float* speed, float*, double time, double angle,
                         float* acceleration) {
  bool valid = true;
  bool fromAngle = false;
  double angleAcceleration = 0.0;
  if ((m_descriptor->optionFlags & kOptLowRpm) && (state & rstate::kControlledStress)) {
    if (m_speedSource & 1) {
      if (std::fabs(*speed) < 0.5f && m_moduleNumbers[1] > 11) {
        m_speedSource = 2;
        StartAngle();
        m_bufferA.Clear();
      }
      valid = true;
    } else {
      // An angle time earlier than the last reading means the angle
      // measurement was restarted: points of the old clock would give a
      // wrong slope, so the fit starts anew.
      if (m_bufferA.Count() > 0 && time < m_bufferA.LastX()) m_bufferA.Clear();
      m_bufferA.Add(time, angle);
      fromAngle = true;
      // The fit's own minimum of three readings is all a speed waits for:
      // the data set carries the torque, angle and time of this reading too,
      // and a data set not handed over is lost to the host.
      double first = 0.0, second = 0.0;
      valid = m_bufferA.Fit(&first, &second, m_regressionOrder);
      if (valid) {
        *speed = static_cast<float>(first);
        angleAcceleration = second;
      }
    }
  }
  if (valid) {
    // Only a speed that was read or fitted is a speed: while the angle fit
    // fills, the 0 left in the speed would pull the acceleration down. The
    // buffer's times are the angle clock's or the time base's; a point on the
    // other clock, or one that goes back in time, starts it anew.
    m_lastSpeed = *speed;
    if (m_bufferB.Count() > 0 && (fromAngle != m_speedFitOnAngleClock || time < m_bufferB.LastX()))
      m_bufferB.Clear();
    m_speedFitOnAngleClock = fromAngle;
    m_bufferB.Add(time, *speed);
    if (fromAngle && m_regressionOrder == 2) {
      *acceleration = static_cast<float>(angleAcceleration);
    } else {
      double slope = 0.0, unused = 0.0;
      if (m_bufferB.Fit(&slope, &unused, 1)) *acceleration = static_cast<float>(slope);
    }
    // Every reading enters the windows of 15 and 25; only the window of 100
    // at creep speeds spaces its points.
    if (m_regressionOrder == 1) {
      m_bufferA.SetSpacing(0.0f);
      const float s = std::fabs(*speed);
      int window = s > 0.002f ? 15 : (s >= 0.00055f ? 25 : 100);
      m_bufferA.SetWindow(window);
      if (window == 100) {
        static const struct {
          float below, spacing;
        } steps[] = {{0.00055f, 0.1f}, {0.0002f, 0.3f}, {5.5e-5f, 0.75f}, {2e-5f, 1.5f},
                     {5.5e-6f, 2.5f},  {2e-6f, 5.0f},   {5.5e-7f, 15.0f}, {2e-7f, 30.0f}};
        float spacing = 0.0f;
        for (const auto& step : steps)
          if (s < step.below) spacing = step.spacing;
        m_bufferA.SetSpacing(spacing);
      }
    } else if (m_regressionOrder == 2) {
      m_bufferA.SetSpacing(0.0f);
      m_bufferA.SetWindow(15);
    }
  }
  return valid;
}

void DevMv::CorrectRampInertia(uint32_t state, float* torque, float acceleration) {
  // The operation kind when the readings were taken (a ramp: the poll fits
  // them in order 2), not now: a ramp that began or ended since is not theirs.
  if (!(state & rstate::kRunActive) || m_regressionOrder != 2 ||
      !(m_descriptor->optionFlags & kOptTorqueCorrectionRamp))
    return;
  float a = 0.0f;
  if (state & rstate::kControlledRate) {
    uint16_t n = m_selectedSegment;
    if (n >= 1 && n <= kRampSegments) {
      const RampSegment& s = m_ramps[n - 1];
      a = (s.flags & kRampClassMask) == kRampLinear
              ? s.rate
              : static_cast<float>(std::log(10.0) * m_speedSetPoint * s.rate);
    }
  } else if (state & rstate::kControlledStress) {
    // No acceleration yet (the speed regression starts anew with the stress
    // and fits from its third speed): the torque stays as it was set.
    a = IsMissing(acceleration) ? 0.0f : acceleration;
  }
  *torque -= (Sensor().inertia + m_inertia) * a;
}

void DevMv::Poll() {
  if (!(m_state & rstate::kOscillating)) {
    // ---- rotation ----
    m_state &= ~rstate::kBlockRunning;
    m_current.phase = kMissing;
    MutexHold local(m_localMutex);
    if ((m_state & rstate::kOscillating) || !Acquiring()) return;
    // The readings that make one data set are taken under TvlCommunic: a
    // mode, a torque or a speed set on another thread (SetOmega, SetTorque
    // and the ramp's steps take only TvlCommunic) comes before or after all
    // of them. They are fitted and handed over as what they were taken as,
    // whatever is set before their fit; a regression reset asked for
    // meanwhile comes after them.
    m_pollReading = true;
    uint32_t resetsBefore = 0, readState = 0;
    char readDirection = 0;
    uint16_t order = 1;
    bool angleValid = false, speedRead = true;
    double angle = 0.0, angleTime = 0.0;
    float t = 0.0f, speed = 0.0f, torque = kMissing;
    {
      CommLock comm(m_commMutex, m_lineMutex);
      resetsBefore = m_resetsAsked;
      readState = m_state;
      readDirection = m_setDirection;
      order = m_activity == 1 ? 2 : 1;
      if ((m_descriptor->optionFlags & kOptLowRpm) && (readState & rstate::kControlledStress) &&
          (m_speedSource & 2))
        angleValid = ReadAngle(&angle) && GetAngleTime(&angleTime);
      GetTime(&t);
      if (!angleValid) {
        m_speedSource = static_cast<int16_t>((m_speedSource | 1) & ~2);
        speedRead = GetOmega(&speed, 0);
        if (!speedRead) speed = 0.0f;
        angle = 0.0;
      }
      if (!GetTorque(&torque, 0)) torque = kMissing;
    }
    if (--m_tempCountdown <= 0) {
      ReadTemperatures(&m_blocks[kBPt100][0], &m_blocks[kBMain][0], &m_blocks[kBThird][0]);
      m_tempCountdown = 3;
    }
    float motorTemp, gap, normalForce, analog2;
    ReadAuxValues(&motorTemp, &gap, &normalForce, &analog2);
    m_regressionOrder = order;

    MutexHold data(m_dataMutex);
    ApplyRegressionResetsUpTo(resetsBefore);
    float acceleration = kMissing;
    // A speed that could not be read is no sample: the 0 it leaves is not
    // published as new data and does not enter the regression.
    const bool valid = speedRead && DeriveValues(readState, &speed, &torque,
                                                 angleValid ? angleTime : t, angle, &acceleration);
    EndPollReadings();
    if (!IsMissing(torque)) {
      CorrectRampInertia(readState, &torque, acceleration);
      FilterAgainst(&torque, readDirection);
    }
    local.Release();
    FilterAgainst(&speed, readDirection);
    t_corrdataset& d = m_current;
    d.state = (m_state & ~0xFFu) | (readState & 0xFFu);  // the readings' mode
    d.speed = speed;
    d.torque = torque;
    d.time = t;
    d.angle = static_cast<float>(angle);
    d.oscValue = kMissing;
    d.acceleration = acceleration;
    d.temp0 = m_blocks[kBMain][0];
    d.temp1 = m_blocks[kBPt100][0];
    d.temp2 = m_blocks[kBThird][0];
    d.motorTemp = motorTemp;
    d.gap = gap;
    d.normalForce = normalForce;
    d.analog2 = analog2;
    // Marked under TvlDataAccess: an angle reset, which clears the mark
    // under it, is never followed by a data set from before it.
    if (m_state & rstate::kTimeReset)
      m_state &= ~rstate::kTimeReset;
    else if (!(m_state & rstate::kOscillating))
      d.newData = valid;
    return;
  }

  // ---- oscillation ----
  // A stop of the host's from here on wins over the amplitude restart.
  const uint32_t stopMark = m_motorStops.Mark();
  if (m_oscRestart) {
    m_current.newData = false;
    m_blockCount = 0;
    m_oscRestart = false;
  }
  MutexHold local(m_localMutex);
  // The oscillation as this hold finds it: the host may have stopped one and
  // set up and started another while the poll waited for the hold.
  const uint32_t S = m_state;
  if (!(S & rstate::kOscillating) || !Acquiring()) return;
  if (m_frequencies[1] <= 0.0f) {
    // The set-up was cleared while its oscillation runs (InitOscillation):
    // there is nothing to evaluate its blocks against, and no data set is
    // made of them. The oscillation ends as the host's stop ends it, and the
    // host can fetch why (a stop the host asked for meanwhile is done by
    // it); an end that fails is tried again after the pause an amplitude
    // change gets.
    if (m_amplitudeSettling && GetTickCount() - m_lastAmplitudeChange <= 2000) return;
    bool stopDone = false;
    if (EndOscillation(0)) {
      ClearRegression();
      m_state &= ~rstate::kOscillating;
      stopDone = StopAskedSince(stopMark);
    }
    if (stopDone)
      m_motorStops.CarriedOut(m_motorStops.Mark());
    else
      RefuseByState("GetOscData");
    m_lastAmplitudeChange = GetTickCount();
    m_amplitudeSettling = true;
    return;
  }
  uint32_t status = 0;
  if (!GetOscStatus(&status) || (status & 0x4) || !(status & 0x8)) return;
  if (m_amplitudeSettling && GetTickCount() - m_lastAmplitudeChange <= 2000) return;
  m_amplitudeSettling = false;
  if (!(m_state & rstate::kBlockRunning)) {
    if (StartOscRecording(0, true)) {
      m_state |= rstate::kBlockRunning;
      GetTime(&m_blockStartTime);
    }
    return;
  }
  if (status & 0x10) return;
  m_state &= ~rstate::kBlockRunning;
  if (m_oscRestart) {
    m_oscRestart = false;
    m_current.newData = false;
    m_blockCount = 0;
    m_oscSet.checkFlags = 0;
    return;
  }
  bool restart = true;
  float t = 0.0f;
  GetTime(&t);
  const float blockTime = m_blockStartTime + (t - m_blockStartTime) * 0.5f;
  float torqueAmp = 0, torqueMean = 0, angleAmp = 0, angleMean = 0, phase = 0;
  int32_t points = 0;
  float* torqueWave = nullptr;
  float* angleWave = nullptr;
  int r = GetOscData(&torqueAmp, &torqueMean, &angleAmp, &angleMean, &phase, &points, &torqueWave,
                     &angleWave);
  // A stop of the host's asked for meanwhile waited for the read-back, the
  // exchange in flight: it comes next, before the block's temperatures and
  // the next block's start. The block goes with the oscillation it ends.
  if (StopAskedSince(stopMark)) {
    delete[] torqueWave;
    delete[] angleWave;
    return;
  }

  MutexHold data(m_dataMutex);
  t_corrdataset& w = m_oscSet;
  if (m_blockCount >= kMaxBlocks) m_blockCount = kMaxBlocks - 1;  // never past the block arrays
  const int b = m_blockCount;
  m_blocks[kBThird][b] = 0.0f;
  if (r == 0) {
    m_blocks[kBTime][b] = blockTime;
    m_blocks[kBTorque][b] = torqueAmp;
    m_blocks[kBAngle][b] = angleAmp;
    m_blocks[kBPhase][b] = phase;
    ReadTemperatures(&m_blocks[kBPt100][b], &m_blocks[kBMain][b], &m_blocks[kBThird][b]);
    // The angle wave comes relative to its mean already: the whole angle
    // would not survive in a float.
    for (int k = 0; k < points; ++k) torqueWave[k] -= torqueMean;
    delete[] w.first[b];
    delete[] w.second[b];
    w.first[b] = torqueWave;
    w.second[b] = angleWave;
    torqueWave = angleWave = nullptr;
    ++m_blockCount;
    w.checkFlags = 0;
    EvaluateOscillation(torqueAmp, angleAmp, phase);
    if (S & rstate::kControlledDeformation) {
      // ---- amplitude control ----
      const float torque = m_torqueAmplitudes[1];
      const float strain = w.strain;
      const float set = m_amplitudeTarget;
      const float tol = m_amplitudeTolerance;
      const float frequency = m_frequencies[1];
      const bool lowerOk = strain >= set - 0.75f * tol || (S & rstate::kTorqueAtUpper);
      const bool upperOk = strain <= set + 0.75f * tol || (S & rstate::kTorqueAtLower);
      const bool limited = (S & (rstate::kTorqueAtLower | rstate::kTorqueAtUpper)) != 0;
      char report[400];
      bool inRange;
      if (m_amplitudeTries > 3 || (lowerOk && upperOk)) {
        inRange = true;
        snprintf(report, sizeof report, "Freq:\t%#.4g\nCount:\t%i\nTorque:\t%#.4g\nStrain:\t%#.4g",
                 static_cast<double>(frequency), m_amplitudeTries + 1, static_cast<double>(torque),
                 static_cast<double>(strain));
        m_amplitudeTries = 0;
        if (m_frequencies[0] == 0.0f)
          m_amplitudeRatio = 0.5f;
        else if (limited)
          m_amplitudeRatio = 0.0f;
        else {
          float f =
              (m_frequencies[0] / frequency) / (m_torqueAmplitudes[0] / torque) * (set / strain);
          m_amplitudeRatio = f > 2.0f ? 2.0f : f;
        }
        m_previousStrain = set;
        m_frequencies[0] = frequency;
        m_torqueAmplitudes[0] = torque;
      } else {
        inRange = false;
        if (std::fabs(strain - set) > tol) --m_blockCount;
        float ratio = strain != 0.0f ? set / strain : 1000.0f;
        float newTorque = ratio > 1000.0f ? torque * 1000.0f
                                          : (ratio < 0.001f ? torque * 0.001f : torque * ratio);
        ++m_amplitudeTries;
        snprintf(report, sizeof report,
                 "Freq:\t%#.4g\nCount:\t%i\nTorque:\tCurrent:%#.4g\t\tNew:%#.4g\nStrain:\tCurrent:%"
                 "#.4g\t\tSet:%#.4g",
                 static_cast<double>(frequency), m_amplitudeTries, static_cast<double>(torque),
                 static_cast<double>(newTorque), static_cast<double>(strain),
                 static_cast<double>(set));
        if (m_state & rstate::kControlledDeformation) {
          // The stop leaves the driver without a mode. A speed or a torque
          // set on another thread since then is the host's last word, and so
          // is a stop the host asked for since this poll began (it waits for
          // TvlCommunicLocal, which the poll holds): the oscillation is not
          // started again over them. The step lock keeps set calls out from
          // here to the start; the line is taken one exchange at a time.
          EndOscillation(0);
          MutexHold step(m_stepMutex);
          bool gaveWay = false, ended = true;
          if ((m_state & 0xFFu) == 0) {
            gaveWay = StopAskedSince(stopMark);
            if (!gaveWay) {
              const bool whole =
                  SendOscSettings(frequency, newTorque,
                                  TargetsInForce(rstate::kControlledDeformation), stopMark, true);
              gaveWay = StopAskedSince(stopMark);
              if (whole && !gaveWay) {
                SendOscStart(false, nullptr);
              } else {
                // What the restart half made ends in this step: its stress
                // mode is stopped (the set-up, if not whole, is marked so),
                // and acquisition goes on as before the restart (the set-up
                // switched it off for the start to switch it on). No later
                // call has to guess what the restart left.
                ended = MotorStopStep(rstate::kControlMask);
                SetAcquisition(true);
              }
            }
          }
          // The stops that this restart gave way to are done (see
          // StopOscillation); not those that came after a speed or a torque
          // set meanwhile, which ended the oscillation first, nor any while
          // the stress mode it set could not be stopped.
          if (gaveWay && ended) {
            ClearRegression();
            m_motorStops.CarriedOut(m_motorStops.Mark());
          }
        }
        m_lastAmplitudeChange = GetTickCount();
        m_amplitudeSettling = true;
        restart = false;
      }
      size_t used = strlen(report);
      snprintf(report + used, sizeof report - used, "\nStrain is%s range",
               inRange ? " in" : " out of");
      if (limited) {
        used = strlen(report);
        snprintf(report + used, sizeof report - used, "\nTorque is out of range");
      }
      if (m_logFlag) {
        char line[500];
        snprintf(line, sizeof line, "\n\n%s\n\n", report);
        devlog::AppendLog(line);
      }
    }
  } else {
    if (r == 2) {
      m_blockCount = 1;
      m_blocksToAverage = 1;
    }
    w.state = S;
    w.torque = w.speed = w.time = w.angle = w.oscValue = w.acceleration = kMissing;
    w.temp0 = w.temp1 = kMissing;
    w.phase = kMissing;
  }
  delete[] torqueWave;
  delete[] angleWave;

  if (restart && StartOscRecording(0, true)) {
    m_state |= rstate::kBlockRunning;
    GetTime(&m_blockStartTime);
  }

  if (m_blockCount >= m_blocksToAverage && m_blockCount > 0) {
    const int n = m_blockCount;
    for (float& s : w.scatter) s = 0.0f;
    for (float& s : w.resultScatter) s = 0.0f;
    float meanTime = blockTime;
    float t0 = m_blocks[kBMain][0], t1 = m_blocks[kBPt100][0], t2 = m_blocks[kBThird][0];
    if (n > 1 && r == 0) {
      meanTime = Mean(m_blocks[kBTime], n);
      const float mTorque = Mean(m_blocks[kBTorque], n);
      const float mAngle = Mean(m_blocks[kBAngle], n);
      const float mPhase = Mean(m_blocks[kBPhase], n);
      t0 = MeanPresent(m_blocks[kBMain], n);
      t1 = MeanPresent(m_blocks[kBPt100], n);
      t2 = MeanPresent(m_blocks[kBThird], n);
      w.scatter[kScAngle] = StdDev(m_blocks[kBAngle], mAngle, n);
      w.scatter[kScTorque] = StdDev(m_blocks[kBTorque], mTorque, n);
      w.resultScatter[kRsRawPhase] = StdDev(m_blocks[kBPhase], mPhase, n);
      w.checkFlags = 0;
      EvaluateOscillation(mTorque, mAngle, mPhase);
    }
    w.state = S;
    w.speed = kMissing;
    w.time = meanTime;
    w.acceleration = kMissing;
    w.temp0 = t0;
    w.temp1 = t1;
    w.temp2 = t2;
    w.points = r == 0 ? points : 0;
    w.blocks = static_cast<uint16_t>(r == 0 ? n : 0);
    if (r != 0) {
      w.FreeArrays();
    }
    m_current.FreeArrays();
    m_current.TakeFrom(w);
    for (int i = 0; i < kMaxBlocks; ++i) w.first[i] = w.second[i] = nullptr;
    m_blockCount = 0;
    w.checkFlags = 0;
    m_current.newData = true;
  }
}
