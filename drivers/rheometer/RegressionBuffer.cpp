// DevMeas::k_buffer: sliding window of (x, y) points with running sums, fitted
// by least squares of order 1 (slope) or 2 (slope at the newest point and
// second derivative).
#include <cmath>
#include <cstring>

#include "DevMeas.h"
#include "Numerics.h"
#include "CommLock.h"
#include "Locks.h"

using Buffer = DevMeas::k_buffer;

Buffer::k_buffer(int capacity)
    : m_capacity(capacity < 0 ? 0 : (capacity > kMax ? kMax : capacity)) {}

void Buffer::Resize(int capacity) {
  if (capacity < 0) capacity = 0;
  if (capacity > kMax) capacity = kMax;
  if (capacity != m_capacity) {
    m_capacity = capacity;
    Clear();
  }
}

void Buffer::SetWindow(int capacity) {
  if (capacity < 0) capacity = 0;
  if (capacity > kMax) capacity = kMax;
  if (capacity != m_capacity && !m_windowed && m_count <= capacity)
    m_capacity = capacity;  // a fit just begun keeps its readings
  else
    Resize(capacity);
  m_windowed = m_count > 0;
}

void Buffer::Clear() {
  m_count = 0;
  m_windowed = false;
  m_spacing = 0.0f;
  m_addsSinceRebase = 0;
  memset(m_sums, 0, sizeof m_sums);
}

void Buffer::Add(double x, double y) {
  if (m_capacity == 0) return;
  if (m_count == 0) {
    m_originX = x;
    m_originY = y;
    m_addsSinceRebase = 0;
  }
  x -= m_originX;
  y -= m_originY;
  if (m_spacing != 0.0f && m_count > 0 && std::fabs(x - m_x[m_count - 1]) < m_spacing) return;
  if (m_count >= m_capacity) {
    AddTerms(m_x[0], m_y[0], -1.0);
    memmove(m_x, m_x + 1, sizeof(double) * static_cast<size_t>(m_count - 1));
    memmove(m_y, m_y + 1, sizeof(double) * static_cast<size_t>(m_count - 1));
    --m_count;
  }
  m_x[m_count] = x;
  m_y[m_count] = y;
  ++m_count;
  AddTerms(x, y, 1.0);
  // Once a window's worth of points has come, the origin moves up to the
  // oldest point held: the values stay small however long the run, and the
  // rounding of the running sums never piles up.
  if (++m_addsSinceRebase >= m_capacity) Rebase();
}

void Buffer::Rebase() {
  m_addsSinceRebase = 0;
  if (m_count == 0) return;
  const double dx = m_x[0], dy = m_y[0];
  m_originX += dx;
  m_originY += dy;
  memset(m_sums, 0, sizeof m_sums);
  for (int i = 0; i < m_count; ++i) AddTerms(m_x[i] -= dx, m_y[i] -= dy, 1.0);
}

// One point's terms into the sums (sign 1) or out of them (sign -1).
void Buffer::AddTerms(double x, double y, double sign) {
  const double x2 = x * x;
  m_sums[0] += sign * x;
  m_sums[1] += sign * x2;
  m_sums[2] += sign * x2 * x;
  m_sums[3] += sign * x2 * x2;
  m_sums[4] += sign * y;
  m_sums[5] += sign * x * y;
  m_sums[6] += sign * x2 * y;
}

bool Buffer::Fit(double* first, double* second, int order) {
  if (m_count < 3) return false;
  const double n = m_count;
  const double sx = m_sums[0], sx2 = m_sums[1], sx3 = m_sums[2], sx4 = m_sums[3];
  const double sy = m_sums[4], sxy = m_sums[5], sx2y = m_sums[6];
  if (order != 2) {
    double divisor = sx * sx - n * sx2;
    *first = divisor == 0.0 ? 0.0 : (sx * sy - n * sxy) / divisor;
    *second = 0.0;
    return true;
  }
  rheo::Matrix a(3, 3);
  a[1][1] = n;
  a[1][2] = sx;
  a[1][3] = sx2;
  a[2][1] = sx;
  a[2][2] = sx2;
  a[2][3] = sx3;
  a[3][1] = sx2;
  a[3][2] = sx3;
  a[3][3] = sx4;
  double b[4] = {0.0, sy, sxy, sx2y};
  int index[4] = {};
  double sign = 1.0;
  if (!rheo::LUDecompose(a, 3, index, &sign)) {
    *first = 0.0;
    return true;
  }
  rheo::LUBackSubstitute(a, 3, index, b);
  *second = 2.0 * b[3];
  *first = 2.0 * b[3] * m_x[m_count - 1] + b[2];
  return true;
}

bool Buffer::Fit(float* first, float* second, int order) {
  double f = 0.0, s = 0.0;
  if (!Fit(&f, &s, order)) return false;
  *first = static_cast<float>(f);
  *second = static_cast<float>(s);
  return true;
}

// The poll feeds the buffers under TvlDataAccess. A reset asked for while the
// caller holds TvlCommunic (a set operation or a measurement restart inside a
// transaction) must not wait for TvlDataAccess: the poll may hold that one and
// wait for TvlCommunic. Such a reset is counted and left pending; the poll
// applies it under TvlDataAccess. The poll takes its readings under
// TvlCommunic, so a reset asked for there falls before them (applied before
// they are fitted) or after them (applied once they are fitted, with the
// points they belong to). A reset asked for elsewhere while a poll is busy
// with its readings waits for it in the same way.
void DevMeas::ClearRegression() {
  ++m_resetsAsked;
  if (CommLock::Held()) return;
  MutexHold data(m_dataMutex);
  if (!m_pollReading) ApplyPendingRegressionReset();
}

void DevMeas::ApplyRegressionResetsUpTo(uint32_t asked) {
  if (static_cast<int32_t>(asked - m_resetsApplied) > 0) {
    m_bufferA.Clear();
    m_bufferB.Clear();
    m_resetsApplied = asked;
  }
}

void DevMeas::ApplyPendingRegressionReset() { ApplyRegressionResetsUpTo(m_resetsAsked); }

void DevMeas::EndPollReadings() {
  m_pollReading = false;
  ApplyPendingRegressionReset();
}
