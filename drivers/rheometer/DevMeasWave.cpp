// DevMeas: multiwave parameters and results, frequency avoidance, the
// excitation table and the single-frequency analysis of two sampled channels.
#include <cmath>
#include <cstring>

#include "DevMeas.h"

using namespace rheo;

namespace {
// Builds a rounded list of measuring frequencies, starts a multiwave run with it and later copies
// finished data sets out one at a time. Acquisition stays off during the run, so a successful
// SetMultiWave needs a later StopMultiWave to bring it back. The other methods stand apart from
// the run: they shift a frequency off unwanted ratios, fill a sine table, and correlate two
// sampled channels with sine and cosine to get amplitudes, means and phase.
constexpr double kPi = 3.14159265358979323846;
}

bool DevMeas::SetMultiWave(MultiWaveRecord* r) {
  if (!r) return false;
  m_mwave.word = r->word;
  m_mwave.shortValue = r->shortValue;
  m_mwave.step = r->step;
  m_mwave.start = r->start;
  m_mwave.end = r->end;
  m_mwave.count = r->count;
  m_mwave.spacing = r->spacing;

  float a = 0.0f, b = 0.0f;
  if (!GetLimit(24, &a, &b)) return false;
  if (m_mwave.start < a) return false;
  // A list needs at least one frequency; one frequency is the start itself
  // (the spacing divides by count - 1).
  if (m_mwave.count < 1 || (m_mwave.count > 1 && m_mwave.end <= 0.0f) ||
      (m_mwave.spacing == 1 && m_mwave.start <= 0.0f)) {
    SetError("SetMultiWave", 34, 0);
    return false;
  }
  // The limit's two values serve as thresholds and as steps: a start below a was refused above,
  // one from b upwards is rounded in steps of b, and one between them in steps of a.
  const float step = m_mwave.start >= b ? b : a;
  m_mwave.step = step;
  delete[] m_mwave.list;
  m_mwave.list = new float[static_cast<size_t>(m_mwave.count) + 5]();
  const int n = m_mwave.count;
  for (int i = 0; i < n; ++i) {
    double f;
    if (m_mwave.spacing == 1) {
      double l0 = std::log10(static_cast<double>(m_mwave.start));
      // Equal steps of the logarithm: start 1, end 100 and count 3 give l0 = 0 and d = 1, hence 1,
      // 10 and 100.
      double d = n > 1 ? (std::log10(static_cast<double>(m_mwave.end)) - l0) / (n - 1) : 0.0;
      f = std::pow(10.0, l0 + i * d);
    } else {
      double d = n > 1 ? (static_cast<double>(m_mwave.end) - m_mwave.start) / (n - 1) : 0.0;
      f = m_mwave.start + i * d;
    }
    // Rounds to a multiple of step, a half going down: f / step = 2.5 becomes 2, 2.6 becomes 3.
    // Frequencies closer together than step can therefore coincide.
    m_mwave.list[i] = static_cast<float>(std::floor(f / step + 0.49999) * step);
  }
  float lower = 0.0f, points = 0.0f;
  if (GetLimit(23, &lower, &points)) m_currentWaveCount = static_cast<int32_t>(points);
  SetAcquisition(false);
  if (!MultiWaveSendTable() || !MultiWaveStart()) {
    SetAcquisition(true);
    return false;
  }
  m_state |= 0x20000000;
  m_activity = 4;
  r->step = step;
  return true;
}

bool DevMeas::GetMultiWaveParms(MultiWaveRecord* r) {
  if (!r) return false;
  r->word = m_mwave.word;
  r->shortValue = m_mwave.shortValue;
  r->step = m_mwave.step;
  r->start = m_mwave.start;
  r->end = m_mwave.end;
  r->count = m_mwave.count;
  r->spacing = m_mwave.spacing;
  // This is the device's own array, not a copy; SetMultiWave deletes it when it builds a new list.
  r->list = m_mwave.list;
  return true;
}

bool DevMeas::StopMultiWave(uint8_t flag) {
  SetAcquisition(true);
  if (!MultiWaveStop(flag)) return false;
  m_state &= ~0x20000000u;
  m_activity = 0;
  return true;
}

bool DevMeas::GetMultiWaveResult(DevGetDataRecord* r) {
  if (!r || !m_mwaveSets) return false;
  t_corrdataset* d = nullptr;
  // The lowest index with new data wins, whatever order the sets were filled in.
  for (int i = 0; i < m_mwave.count && !d; ++i)
    if (m_mwaveSets[i].newData) d = &m_mwaveSets[i];
  if (!d) return false;
  auto temp = [](float v) { return IsMissing(v) ? -500.0f : v; };
  r->state = d->state;
  r->checkFlags = d->checkFlags;
  r->reservedWord = d->reserved0;
  r->torque = d->torque;
  r->speed = d->speed;
  r->angle = d->angle;
  r->oscillationValue = d->oscValue;
  r->time = d->time;
  r->temperature0 = temp(d->temp0);
  r->temperature1 = temp(d->temp1);
  r->motorTemperature = temp(d->motorTemp);
  r->temperature2 = temp(d->temp2);
  r->gap = d->gap;
  r->normalForce = d->normalForce;
  r->secondAnalog = d->analog2;
  r->frequency = d->frequency;
  r->rawPhase = d->rawPhase;
  r->phaseAngle = d->phase;
  r->stressAmplitude = d->stress;
  r->strainAmplitude = d->strain;
  r->storageModulus = d->storage;
  r->lossModulus = d->loss;
  float nan = MinusNan();
  // Copies the bit pattern, since assigning the float to an integer word would convert its value.
  for (uint32_t& w : r->furtherResults) memcpy(&w, &nan, sizeof w);
  if (d->points > 0 && d->first[0] && d->second[0]) {
    r->pointsPerBlock = d->points;
    r->blockCount = d->blocks;
    r->firstArrays[0] = new float[d->points];
    r->secondArrays[0] = new float[d->points];
    memcpy(r->firstArrays[0], d->first[0], sizeof(float) * static_cast<size_t>(d->points));
    memcpy(r->secondArrays[0], d->second[0], sizeof(float) * static_cast<size_t>(d->points));
  } else {
    r->pointsPerBlock = 0;
    r->firstArrays[0] = r->secondArrays[0] = nullptr;
  }
  // Cleared only after copying, so the next call moves on to another set.
  d->newData = false;
  return true;
}

// Returns true when the frequency is left alone and false when it was changed.
bool DevMeas::AdjustFrequency(float* frequency) {
  if (!frequency) return true;
  float a = 0.0f, b = 0.0f;
  if (!GetLimit(17, &a, &b) || *frequency <= b) return true;
  float f1 = 0.0f, f2 = 0.0f;
  if (!GetLimit(22, &f1, &f2)) return true;
  const double F = *frequency <= a ? f1 : f2;
  const double r = 2.0 * F / *frequency;
  const int c = static_cast<int>(r + 0.499999);
  // Only ratios near an odd whole number matter; c = 0 must also leave here because it divides
  // below.
  if (c <= 0 || c % 2 == 0) return true;
  const double e = r / c - 1.0;
  if (std::fabs(e) >= 0.05) return true;
  // With F = 50 and a frequency of 34, r is 2.94, c is 3 and e is -0.02, so the centre 33.33 is
  // left upwards to 35; 33 would go down to 31.67.
  const double centre = 2.0 * F / c;
  *frequency = static_cast<float>(e >= 0.0 ? centre * 0.95 : centre * 1.05);
  return false;
}

bool DevMeas::MakeSineTable(float* table, int32_t count, float amplitude) {
  if (!table || count <= 0) return false;
  // Starts one step into the period and ends at its close: count 4 and amplitude 1 give about 1,
  // 0, -1, 0.
  for (int i = 1; i <= count; ++i)
    table[i - 1] = static_cast<float>(amplitude * std::sin(2.0 * kPi * i / count));
  return true;
}

bool DevMeas::AnalyseWave(const float* x, const float* y, int32_t n, float* amplitudeX,
                          float* meanX, float* amplitudeY, float* meanY, float* phase) {
  if (!x || !y || n <= 0) return false;
  // The n samples are taken as exactly one period; otherwise the sums mix in other components.
  const double w = 2.0 * kPi / n;
  double sx = 0, cx = 0, sy = 0, cy = 0, sumX = 0, sumY = 0;
  for (int i = 0; i < n; ++i) {
    double s = std::sin(i * w), c = std::cos(i * w);
    sx += x[i] * s;
    cx += x[i] * c;
    sy += y[i] * s;
    cy += y[i] * c;
    sumX += x[i];
    sumY += y[i];
  }
  // Leaves before any output is written; sx is a divisor below.
  if (sx == 0.0) return false;
  const double px = std::atan2(cx * w, sx * w);
  const double py = std::atan2(cy * w, sy * w);
  // For a sine of amplitude A the sums combine to A * n / 2, and w / kPi = 2 / n turns that back
  // into A.
  const double ax = w * std::sqrt(sx * sx + cx * cx) / kPi;
  const double ay = w * std::sqrt(sy * sy + cy * cy) / kPi;
  // Samples lie 2 * kPi / n apart, so this takes half a sample interval off y's lead over x.
  double delta = (py - px) - kPi / n;
  const double ratio = (sy * std::cos(px)) / (sx * std::cos(py));
  if (!(ratio >= 0.0)) delta += delta < 0.0 ? kPi : -kPi;
  // Adds a full turn to a strongly negative difference: -6 becomes about 0.28.
  if (delta < -kPi / 2.0) delta += 2.0 * kPi;
  if (amplitudeX) *amplitudeX = static_cast<float>(ax);
  if (meanX) *meanX = static_cast<float>(sumX / n);
  if (amplitudeY) *amplitudeY = static_cast<float>(ay);
  if (meanY) *meanY = static_cast<float>(sumY / n);
  if (phase) *phase = static_cast<float>(delta);
  return true;
}
