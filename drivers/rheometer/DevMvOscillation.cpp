// DevMv: oscillation: frequency set-up and waveform upload, start and stop,
// block recording and read-back, and the evaluation to moduli.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "CommLock.h"
#include "DevLog.h"
#include "DevMv.h"
#include "DriverLibrary.h"
#include "Locks.h"
#include "PumpMessages.h"
#include "ReplyForms.h"
#include "RheometerDescriptor.h"
#include "ResultCodes.h"

using namespace rheo;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kReply = 80;
// Longest wait for the instrument to report the end of the oscillation.
constexpr DWORD kEndOscillationLimitMs = 10000;
// One step of the angle counter, rad.
constexpr double kPulse = 2.0 * kPi * 1e-6;
// The smallest fitted deflection taken as a result. A wave of less than half
// a step shows on the counter as a flicker between two readings, and rounding
// each reading to the step can add up to 2/pi of a step to a fitted
// amplitude: below their sum the fit may be the rounding alone. The lower
// deflection limit of the models (some five steps) lies well above it.
constexpr double kUnresolvedAngle = (0.5 + 2.0 / kPi) * kPulse;

// Saint-Venant torsion coefficients of a rectangular cross-section.
const float kRatios[] = {1.0f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 4.0f, 6.0f, 8.0f, 10.0f, 30.0f};
const float kAlpha[] = {0.208f, 0.231f, 0.239f, 0.246f, 0.258f, 0.267f,
                        0.282f, 0.299f, 0.307f, 0.313f, 0.333f};
const float kBeta[] = {0.141f, 0.198f, 0.214f, 0.229f, 0.249f, 0.263f,
                       0.281f, 0.299f, 0.307f, 0.313f, 0.333f};

float TorsionTable(const float* table, float ratio) {
  if (ratio < kRatios[0]) return table[0];
  for (int i = 1; i < 11; ++i)
    if (ratio < kRatios[i])
      return table[i - 1] +
             (table[i] - table[i - 1]) * (ratio - kRatios[i - 1]) / (kRatios[i] - kRatios[i - 1]);
  return table[10];
}

// Blocks averaged into one data set: 1 to the number the block arrays hold.
uint16_t BoundBlocks(int16_t blocks) {
  if (blocks < 1) return 1;
  return static_cast<uint16_t>(blocks > kMaxBlocks ? kMaxBlocks : blocks);
}

}  // namespace

// The set-up is cleared in one hold of TvlCommunicLocal: a block is evaluated,
// and a set-up or a start decided, against the whole of it or none of it.
bool DevMv::InitOscillation() {
  bool result;
  {
    MutexHold local(m_localMutex);
    result = DevMeas::InitOscillation();
  }
  StopMeasure();
  return result;
}

// The set-ups decide on "initialised, not oscillating" in the hold that sets
// the oscillation up: a poll restarting the oscillation holds it too, so a
// set-up never goes to an instrument the poll has just started again. The
// strain, its tolerance and the blocks to average belong to the set-up: they
// are recorded with it once it has gone through.
bool DevMv::SetOscCDFrequency(float frequency, int16_t blocks, int16_t, float strain,
                              float tolerance, float torque) {
  const uint32_t ticket = TicketAfterEarlierStops();
  MutexHold local(m_localMutex);
  if ((m_state & 0x240) != 0x200 || m_motorStops.CalledSince(ticket)) return false;
  AdjustFrequency(&frequency);
  if (torque == 0.0f) {
    if (m_frequencies[0] != 0.0f) {
      torque = frequency / m_frequencies[0] * m_torqueAmplitudes[0] * m_amplitudeRatio;
    } else {
      float lower = 0.0f, upper = 0.0f;
      GetLimit(6, &lower, &upper);
      torque = lower;
    }
  }
  OscUpload setUp;
  setUp.mode = rstate::kControlledDeformation;
  setUp.strain = strain;
  setUp.tolerance = tolerance;
  setUp.blocks = BoundBlocks(blocks);
  return SendOscSettings(frequency, torque, std::move(setUp), ticket, false);
}

bool DevMv::SetOscCSFrequency(float frequency, int16_t blocks, int16_t, float torque) {
  const uint32_t ticket = TicketAfterEarlierStops();
  MutexHold local(m_localMutex);
  if ((m_state & 0x240) != 0x200 || m_motorStops.CalledSince(ticket)) return false;
  AdjustFrequency(&frequency);
  OscUpload setUp;
  setUp.mode = rstate::kControlledStress;
  setUp.blocks = BoundBlocks(blocks);
  return SendOscSettings(frequency, torque, std::move(setUp), ticket, false);
}

DevMv::OscUpload DevMv::TargetsInForce(uint32_t mode) const {
  OscUpload setUp;
  setUp.mode = mode;
  setUp.strain = m_amplitudeTarget;
  setUp.tolerance = m_amplitudeTolerance;
  setUp.blocks = m_blocksToAverage;
  return setUp;
}

bool DevMv::SetOscFrequency(float frequency, float torque) {
  return SendOscSettings(
      frequency, torque,
      TargetsInForce((m_state & rstate::kControlledDeformation) ? rstate::kControlledDeformation
                                                                : rstate::kControlledStress),
      m_motorStops.Mark(), false);
}

bool DevMv::SendOscSettings(float frequency, float torque, OscUpload upload, uint32_t ticket,
                            bool restart) {
  float fLow = 0, fHigh = 0, iMin = 0, iMax = 0, pMin = 0, pMax = 0, tLow = 0, tHigh = 0;
  // A frequency outside the range: the host's set-up gets false; the poll's
  // restart, whose false no host sees, says why it cannot go on.
  if (!GetLimit(21, &fLow, &fHigh) || frequency < fLow || frequency > fHigh)
    return restart ? Refuse("SetOscFrequency", 34) : false;
  GetLimit(16, &iMin, &iMax);
  GetLimit(18, &pMin, &pMax);
  GetLimit(6, &tLow, &tHigh);
  const float c = GetFrequencyCorrection(frequency);
  float t = torque / (1.0f - c * 0.01f);
  float upper = tHigh;
  if (m_userTorqueMax > 0.0f && m_userTorqueMax < upper) upper = m_userTorqueMax;
  uint32_t limitBit = 0;
  if (t > upper) {
    t = upper;
    limitBit = rstate::kTorqueAtUpper;
  } else if (t < tLow) {
    t = tLow;
    limitBit = rstate::kTorqueAtLower;
  }
  const float amplitude = (1.0f - c * 0.01f) * t;

  auto refuse = [&] {
    m_state &= ~(rstate::kTorqueAtLower | rstate::kTorqueAtUpper);
    return Refuse("SetOscFrequency", 14);
  };
  int points = static_cast<int>(std::floor(0.25 / (static_cast<double>(iMin) * frequency))) * 4;
  if (points < pMin) return refuse();
  if (points > pMax) points = static_cast<int>(pMax);
  double interval;
  char command[48];
  // A frequency too slow for the longest interval takes more points a
  // period, beyond the point limit if need be (the lowest frequency of the
  // range ends at divider 99 with 1544 points).
  if (m_moduleNumbers[1] < 16) {
    interval = 1.0 / (points * static_cast<double>(frequency) * 2.0);
    while (interval > iMax) {
      points += 16;
      interval = 1.0 / (points * static_cast<double>(frequency) * 2.0);
    }
    snprintf(command, sizeof command, "W OI %06.0f", interval * 1e6);
  } else {
    int divider = 1;
    interval = 1.0 / (points * static_cast<double>(frequency));
    while (interval > iMax) {
      if (divider < 99)
        ++divider;
      else
        points += 16;
      interval = 1.0 / (divider * static_cast<double>(points) * frequency);
    }
    snprintf(command, sizeof command, "W OI %02i-%06.0f", divider, interval * 1e6);
  }
  if (interval < iMin) return refuse();

  // The table sent: the torque as the instrument is set to it.
  std::vector<float> sent(static_cast<size_t>(points));
  MakeSineTable(sent.data(), points, t);
  upload.interval = command;
  for (int j = 0; j < points / 4; ++j)
    upload.currents.push_back(TorqueToCurrent(sent[static_cast<size_t>(j)]));
  // The wave on the sample, after the instrument's amplitude droop.
  std::vector<float> wave(static_cast<size_t>(points));
  MakeSineTable(wave.data(), points, amplitude);

  // The mode, the table and what the driver records of them are one step of
  // the device (TvlCommunicLocal keeps the poll from reading a block against
  // a wave that is being replaced; the step lock keeps set calls out), and
  // the line is taken one exchange at a time. A stop of the host's called
  // since the set-up was made (the poll's restart: asked for since the poll
  // began) ends it between two exchanges.
  MutexHold local(m_localMutex);
  MutexHold step(m_stepMutex);
  bool gaveWay = false, modeSet = false;
  auto goOn = [&] {
    gaveWay = !GoOnBesideStops(ticket, restart);
    return !gaveWay;
  };
  const bool ok = LoadTable(upload, goOn, !restart, &modeSet);
  // Only a table the instrument took whole is the one its blocks are
  // evaluated against.
  if (ok) {
    ReplaceStateBits(rstate::kTorqueAtLower | rstate::kTorqueAtUpper, limitBit);
    m_torqueAmplitudes[1] = amplitude;
    m_currentWave.Replace(std::move(wave));
    m_currentWaveCount = points;
    m_frequencies[1] = frequency;
    m_amplitudeTarget = upload.strain;
    m_amplitudeTolerance = upload.tolerance;
    m_blocksToAverage = upload.blocks;
    m_setUp = std::make_shared<const OscUpload>(std::move(upload));
  } else if (!restart && gaveWay) {
    GiveWayToStop(modeSet);
  }
  return ok;
}

void DevMv::GiveWayToStop(bool ownMode) {
  // An oscillation is the stop's to end (its halt before the motor's stop).
  if (m_state & rstate::kOscillating) return;
  if (!ownMode && !m_motorStops.Pending()) return;
  const uint32_t covered = m_motorStops.Mark();
  if (MotorStopStep(rstate::kControlMask)) m_motorStops.CarriedOut(covered);
}

bool DevMv::LoadTable(const OscUpload& upload, const std::function<bool()>& goOn,
                      bool replacesSetUp, bool* modeSet) {
  char reply[kReply];
  bool ok = goOn();
  if (ok) {
    // Published as the step ends: what is answered from the mode in force
    // does not wait for the upload.
    ModeStep step(*this);
    *modeSet = true;  // sent, whatever became of its reply
    if (Command("W CS", reply, sizeof reply, "SetOscFreq->SetModeCS"))
      ReplaceStateBits(rstate::kControlMask, upload.mode);
  }
  ok = ok && goOn();
  if (ok) {
    // The read time-out of "W OI" is this exchange's alone.
    CommLock comm(m_commMutex, m_lineMutex);
    // From "W OI" on, the instrument holds no whole table until the upload
    // has gone through, and a host's set-up no longer the one recorded.
    m_tableWhole = false;
    if (replacesSetUp) m_setUp.reset();
    SetComTimeouts(-1, 7500);
    ok = Command(upload.interval.c_str(), reply, sizeof reply, "SetOscFrequency");
    SetComTimeouts(-1, static_cast<int32_t>(m_readTimeout));
  }
  if (ok) ok = UploadTable(upload.currents, goOn);
  SetAcquisition(false);
  if (ok) m_tableWhole = true;
  return ok;
}

// The instrument appends every table value it takes. A value whose reply was
// lost, cut or garbled may stand in the table already: sent again on its own
// it could stand there twice, and the instrument would play another frequency
// than the blocks are evaluated at. So the whole upload is what the
// transaction engine repeats: each command goes out once an attempt, and an
// attempt that ends where the engine would have sent its command again starts
// the next from the table's start. The engine's number of attempts holds for
// the whole upload, and the last attempt's failure ends it as the engine ends
// a transaction (reported; lost replies fail the communication). Each command
// takes the line for its own exchange.
bool DevMv::UploadTable(const std::vector<int32_t>& currents, const std::function<bool()>& goOn) {
  char reply[kReply];
  uint32_t previous = 0;
  const int values = static_cast<int>(currents.size());
  for (unsigned attempt = 0;; ++attempt) {
    const bool last = attempt >= m_retries;
    uint32_t failure = 0;
    Attempt outcome = Attempt::Taken;
    for (int j = -1; j < values && outcome == Attempt::Taken; ++j) {
      if (!goOn()) return false;
      char command[32];
      snprintf(command, sizeof command, "W OT %06i", j < 0 ? 0 : currents[static_cast<size_t>(j)]);
      outcome = SendOnce(command, reply, sizeof reply, "SetOscFrequency", previous, last, &failure);
    }
    if (outcome != Attempt::Repeat) return outcome == Attempt::Taken;
    previous = failure;
    if ((failure & code::kNumberMask) == code::kNumberOverrun) Sleep(250);
  }
}

// The host's start begins an oscillation of its own: a data set averages only
// its blocks, and its amplitude control counts only its tries.
// A stop of the host's called since the start was made ends it, also while it
// waited for the locks: it sends nothing, or stops what it reloaded.
bool DevMv::StartOscillation() {
  const uint32_t ticket = TicketAfterEarlierStops();
  return SendOscStart(true, &ticket);
}

bool DevMv::SendOscStart(bool newOscillation, const uint32_t* ticket) {
  if (!IsInitialised()) return false;
  MutexHold local(m_localMutex);
  MutexHold step(m_stepMutex);
  auto stopCalled = [&] { return ticket && m_motorStops.CalledSince(*ticket); };
  if (stopCalled()) return false;
  if (!HoldsSetUp()) return RefuseByState("StartOscillation");
  bool modeSet = false;
  if (!m_tableWhole) {
    // An amplitude restart gave way to a stop part way through its upload:
    // the table of the set-up the driver holds goes to the instrument again,
    // as a set-up sends it, and gives way to a stop as a set-up does.
    const std::shared_ptr<const OscUpload> setUp = m_setUp;
    bool gaveWay = false;
    auto goOn = [&] {
      gaveWay = ticket && !GoOnBesideStops(*ticket, false);
      return !gaveWay;
    };
    if (!LoadTable(*setUp, goOn, false, &modeSet)) {
      if (gaveWay) GiveWayToStop(modeSet);
      return false;
    }
  }
  {
    CommLock comm(m_commMutex, m_lineMutex);
    if (stopCalled()) {
      GiveWayToStop(modeSet);
      return false;
    }
    char reply[kReply];
    if (!Command("W OS", reply, sizeof reply, "StartOscillation")) return false;
    m_state |= rstate::kOscillating;
    m_current.newData = false;
    SetAcquisition(true);
  }
  if (newOscillation) ForgetOscillationBlocks();
  return true;
}

void DevMv::ForgetOscillationBlocks() {
  m_state &= ~rstate::kBlockRunning;
  m_amplitudeTries = 0;
  m_amplitudeSettling = false;
  MutexHold data(m_dataMutex);
  m_blockCount = 0;
  m_oscSet.FreeArrays();
  m_oscSet.checkFlags = 0;
}

// The halt and the stop go only to an oscillation the driver still records,
// each decided in the hold that sends it: a speed or a torque set meanwhile on
// another thread (one step under TvlCommunic, which records no oscillation)
// has ended it and is the host's last word. A halt the instrument has carried
// out has ended the oscillation: the record says so at once, whatever the
// commands after it come to; its stop then goes unless a step has set the
// mode or the torque since.
bool DevMv::EndOscillation(uint8_t motorStopOnly) {
  MutexHold local(m_localMutex);
  if (!(m_state & rstate::kOscillating)) return false;
  bool halted = false;
  uint32_t stepsAtHalt = 0;
  if (!motorStopOnly) {
    {
      CommLock comm(m_commMutex, m_lineMutex);
      char reply[kReply];
      halted = (m_state & rstate::kOscillating) &&
               Command("W OH", reply, sizeof reply, "StopOscillation");
      if (halted) {
        m_state &= ~(rstate::kOscillating | rstate::kBlockRunning);
        stepsAtHalt = m_modeSteps;
      }
    }
    if (halted) {
      // Bounded: an instrument that keeps reporting oscillation
      // must not hang the caller.
      DWORD start = GetTickCount();
      uint32_t status = 0;
      while (GetOscStatus(&status) && (status & 0x8) &&
             GetTickCount() - start < kEndOscillationLimitMs) {
        PumpMessages();
        Sleep(10);
      }
    }
  }
  const bool result = halted ? MotorStopCore(0, &stepsAtHalt) : MotorStopCore(rstate::kOscillating);
  if (result) {
    m_state &= ~rstate::kBlockRunning;
    MutexHold data(m_dataMutex);
    m_current.newData = false;
  }
  return result;
}

// A stop of the host's: the poll's amplitude restart, a set-up and a block
// read-back give way to it as to MotorStop (see Poll). A restart or set-up
// that gave way to it, before this call took TvlCommunicLocal, has stopped
// the motor for it (and ended the oscillation) in the same step: the stop is
// done, and a speed, a torque or a set-up that a host call made since is not
// its to stop.
bool DevMv::StopOscillation(uint8_t motorStopOnly) {
  HostStopCall call(*this);
  MutexHold local(m_localMutex, [&] { return call.CarriedOut(); });
  if (call.CarriedOut()) return true;
  const uint32_t covered = call.Covers();
  if (!EndOscillation(motorStopOnly)) return false;
  ClearRegression();
  m_state &= ~rstate::kOscillating;
  call.Sent(covered);
  return true;
}

bool DevMv::StartOscRecording(int32_t, bool waveCapture) {
  if (!(m_state & rstate::kOscillating)) return false;
  if (waveCapture)
    m_state |= rstate::kWaveCapture;
  else
    m_state &= ~rstate::kWaveCapture;
  char reply[kReply] = {};
  if (!Command("W OM 01", reply, sizeof reply, "StartOscAcquisition"))
    return false;  // the block was not started: say so
  m_phaseIndex = static_cast<int32_t>(strtol(reply + 2, nullptr, 10));
  const int32_t points = m_currentWaveCount;
  if (m_moduleNumbers[1] > 17) m_phaseIndex += points / 4;
  if (m_moduleNumbers[1] == 19) m_phaseIndex += 1;
  if (m_phaseIndex > points) m_phaseIndex -= points;
  return true;
}

bool DevMv::GetOscStatus(uint32_t* status) {
  char reply[kReply] = {};
  if (!Command("R OS", reply, sizeof reply, "GetOscStatus")) {
    if (status) *status = 0;
    return false;
  }
  if (status) *status = static_cast<uint32_t>(strtoul(reply + 2, nullptr, 10));
  return true;
}

bool DevMv::GetBlockAngle(double* angle) {
  char reply[kReply] = {};
  SYSTEMTIME startTime{};
  if (m_logFlag) driverlib::LocalTime(&startTime);
  DWORD received = 0, first = 0;
  if (ReceiveStep(reply, sizeof reply, &received, &first) != 0) return false;
  // A streamed line that is no angle line ends the block as unread.
  if (!rheo::IsAngleReply(reply, m_moduleNumbers[1])) {
    ReportError(rheo::kMalformedReply, "R WB", reply, "GetBlockAngle");
    return false;
  }
  const double value = DecodeAngle(reply);
  if (angle) *angle = value;
  if (m_logFlag) {
    // The line comes unasked, streamed after "R WB": logged with nothing sent.
    char text[kReply + 32];
    snprintf(text, sizeof text, "%s (%f rad)", reply, value);
    devlog::TransactionRecord record{};
    record.start = startTime;
    record.operation = "GetBlockAngle";
    record.sendMode = 'A';
    record.command = "(none)";
    record.receiveMode = 'A';
    record.reply = text;
    record.received = static_cast<DWORD>(strlen(text));
    record.success = true;
    record.receiveTime = static_cast<double>(driverlib::LogTicks() - first) * 0.001;
    devlog::WriteTransaction(record);
  }
  return true;
}

int DevMv::GetOscData(float* torqueAmplitude, float* torqueMean, float* angleAmplitude,
                      float* angleMean, float* phase, int32_t* pointsOut, float** torqueWaveOut,
                      float** angleWaveOut) {
  if (!(m_state & rstate::kOscillating)) return 1;
  *pointsOut = 0;
  const std::vector<float> table = m_currentWave.Copy();
  const int32_t points = static_cast<int32_t>(table.size());
  if (points <= 0) return 1;
  std::vector<double> angles(static_cast<size_t>(points));
  bool ok;
  {
    // The block streams in on the device's own line, which its other calls
    // wait for; the line every driver shares is held for "R WB" alone, so
    // another device's exchanges go on while the block comes in. A device
    // reached through the host shares its master's line and keeps it. The
    // stream's hold is taken inside the exchange's, so both lines come
    // together and the device's line is never held waiting for the other.
    std::optional<CommLock> stream;
    {
      CommLock comm(m_commMutex, m_lineMutex);
      stream.emplace(m_descriptor->remote ? m_commMutex : nullptr, m_lineMutex);
      char saved = m_receiveMode;
      m_receiveMode = 'N';
      char reply[kReply];
      ok = Command("R WB", reply, sizeof reply, "GetOscData");
      m_receiveMode = saved;
    }
    for (int k = 0; ok && k < points; ++k) ok = GetBlockAngle(&angles[k]);
  }
  if (!ok) return 1;
  float* torqueWave = new float[points];
  float* angleWave = new float[points];
  for (int k = 0; k < points; ++k) {
    int i = ((k + m_phaseIndex - 2) % points + points) % points;
    torqueWave[k] = table[static_cast<size_t>(i)];
  }
  // The angle counts every turn since the counter started: after a long
  // rotation a float of it is coarser than a small deflection. The wave is
  // taken relative to the block's mean while still in double precision, and
  // handed over that way (the mean goes out separately).
  double reference = 0.0;
  for (double a : angles) reference += a - angles[0];
  reference = angles[0] + reference / points;
  for (int k = 0; k < points; ++k) angleWave[k] = static_cast<float>(angles[k] - reference);
  *pointsOut = points;
  float relativeMean = 0.0f;
  bool analysed = AnalyseWave(angleWave, torqueWave, points, angleAmplitude, &relativeMean,
                              torqueAmplitude, torqueMean, phase);
  // A wave the counter cannot resolve is no result: its fitted amplitude
  // would be the counter's rounding, not the sample's answer.
  if (analysed && *angleAmplitude < kUnresolvedAngle) analysed = false;
  if (analysed) {
    *angleMean = static_cast<float>(reference + relativeMean);
  } else {
    if (!(m_state & rstate::kControlledDeformation)) {
      ReportError(0x1011002F, "R WB", "(?)", "GetOscData");
      delete[] torqueWave;
      delete[] angleWave;
      return 2;
    }
    *angleMean = 0.0f;
    *angleAmplitude = 1e-10f;
    *phase = 1.5707964f;
  }
  if (m_logFlag) {
    char line[160];
    snprintf(line, sizeof line, "SineAnalyze : %#.4g   %#.4g   %#.4g\n",
             static_cast<double>(*phase), static_cast<double>(*torqueAmplitude),
             static_cast<double>(*angleAmplitude));
    devlog::AppendLog(line);
  }
  *torqueWaveOut = torqueWave;
  *angleWaveOut = angleWave;
  return 0;
}

float DevMv::StressFactor(const SensorRecord& s) {
  const float width = s.dimension36, thickness = s.value44;
  if (s.SensorClass() & 0x80) {
    float area = width * thickness;
    return area != 0.0f ? s.stressFactor / area : s.stressFactor;
  }
  if ((s.SensorClass() & 0x01) && thickness != 0.0f) {
    float d = TorsionTable(kAlpha, width / thickness) * width * thickness * thickness;
    return d != 0.0f ? 1.0f / d : s.stressFactor;
  }
  return s.stressFactor;
}

float DevMv::StrainFactor(const SensorRecord& s) {
  const float length = s.dimension32, width = s.dimension36, thickness = s.value44;
  if (s.SensorClass() & 0xC0) return s.strainFactor;
  if (s.SensorClass() & 0x01) {
    if (thickness == 0.0f) return s.strainFactor;
    float r = width / thickness;
    float d = length * 0.001f * TorsionTable(kAlpha, r);
    return d != 0.0f ? TorsionTable(kBeta, r) * thickness / d : s.strainFactor;
  }
  if ((s.FlagsByte() & 0x10) && length != 0.0f) return s.strainFactor / length;
  return s.strainFactor;
}

bool DevMv::EvaluateBlock(float M, float phi, float phase, float phaseCorrectionDegrees) {
  const float K = m_stiffness;
  float phiEff = phi, q = 1.0f;
  if (K > 0.0f) {
    phiEff = std::fabs(phi - M / K);
    q = phiEff != 0.0f ? phi / phiEff : 1.0f;
  }
  const SensorRecord sensor = Sensor();
  const double stressF = StressFactor(sensor), strainF = StrainFactor(sensor);
  const double tau = M * stressF;
  const double gamma = strainF * phiEff;
  const double omega = 2.0 * kPi * m_frequencies[1];
  const double F = strainF != 0.0 ? stressF / strainF : 0.0;
  const double modulus = gamma != 0.0 ? tau / gamma : 0.0;
  const double delta = phase - phaseCorrectionDegrees * kPi / 180.0;
  const double inertiaTerm = (sensor.inertia + m_inertia) * F * omega * omega;
  double g1 = std::cos(delta) * modulus;
  double g2 = std::sin(delta) * modulus;
  t_corrdataset& w = m_oscSet;
  if (m_descriptor->optionFlags & kOptTorqueCorrectionOsc)
    g1 = g1 + q * inertiaTerm + (1.0 - q) * K;
  bool rejected = false;
  if ((m_descriptor->optionFlags & kOptCheckGPrime) && std::fabs(g1) < 0.2 * inertiaTerm) {
    g1 = 1e-5;
    rejected = true;
    w.checkFlags |= 0x1;
  }
  g1 = std::fabs(g1);
  g2 = std::fabs(g2);
  float lower = 0, upper = 0;
  if (GetLimit(8, &lower, &upper)) {
    if (phiEff > upper) w.checkFlags |= 0x4;
    if (phiEff < lower) w.checkFlags |= 0x2;
  }
  if (GetLimit(9, &lower, &upper) && omega * phiEff > upper) w.checkFlags |= 0x8;
  if (K > 0.0f && M / K > 0.1f * phi) w.checkFlags |= 0x10;
  const double shift = std::atan2(g2, g1);
  w.frequency = m_frequencies[1];
  w.angle = phiEff;
  w.oscValue = kMissing;
  w.torque = M;
  w.rawPhase = phase;
  w.phase = static_cast<float>(shift);
  w.stress = static_cast<float>(tau);
  if (shift >= 1.5707964)
    w.strain = static_cast<float>(g2 != 0.0 ? tau / g2 * std::sin(shift) : 0.0);
  else
    w.strain = static_cast<float>(g1 != 0.0 ? tau / g1 * std::cos(shift) : 0.0);
  w.storage = rejected ? MinusNan() : static_cast<float>(g1);
  w.loss = static_cast<float>(g2);
  return true;
}
