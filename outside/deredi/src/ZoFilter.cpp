/*
 * Thins a series in two steps: DecideKept works out the ascending list of indices to keep, and
 * FilterValues moves those values to the front. The list stays in the state object and is used
 * again for the next series of the same length, whatever its values are. SetMode and Reset discard
 * it, so channels that must stay aligned have to be filtered without either call in between. The
 * public Filter overloads all lead to the one template.
 */
#include <deredi/ZoFilter.h>

#include <cmath>
#include <vector>

// The kept-index decision of the last call, reused for series of the same length.
class ZoFilterState {
 public:
  bool decided = false;
  long count = 0;
  std::vector<long> kept;
};

ZoFilter::ZoFilter() : ZoFilter(ZoFilterNone, 1, 1) {}

ZoFilter::ZoFilter(ZoFilterMode mode, uint16_t step, char flag)
    : m_Mode(mode), m_cFlag(flag), m_nStep(step), m_pState(new ZoFilterState) {}

// The state is copied as well, so the copy goes on keeping the rows already decided but can be
// reset on its own.
ZoFilter::ZoFilter(const ZoFilter& other)
    : m_Mode(other.m_Mode),
      m_cFlag(other.m_cFlag),
      m_nStep(other.m_nStep),
      m_pState(new ZoFilterState(*other.m_pState)) {}

ZoFilter& ZoFilter::operator=(const ZoFilter& other) {
  if (this != &other) {
    m_Mode = other.m_Mode;
    m_cFlag = other.m_cFlag;
    m_nStep = other.m_nStep;
    *m_pState = *other.m_pState;
  }
  return *this;
}

ZoFilter::~ZoFilter() { delete m_pState; }

void ZoFilter::SetMode(ZoFilterMode mode, uint16_t step, char flag) {
  m_Mode = mode;
  m_nStep = step;
  m_cFlag = flag;
  // The old indices belong to the old settings and would otherwise be used again for a series of
  // equal length.
  Reset();
}

bool ZoFilter::IsActive() const { return m_Mode != ZoFilterNone && m_nStep > 1; }

void ZoFilter::Reset() {
  m_pState->decided = false;
  m_pState->count = 0;
  m_pState->kept.clear();
}

namespace {

bool IsKnownMode(ZoFilterMode mode) {
  return mode == ZoFilterNone || mode == ZoFilterLin || mode == ZoFilterLog || mode == ZoFilterGrad;
}

// Needs a step of at least 1, since Lin advances by it and Grad divides by it; FilterValues
// returns earlier for steps 0 and 1.
template <typename T>
std::vector<long> DecideKept(ZoFilterMode mode, long step, bool keepLast, const T* data,
                             long count) {
  std::vector<long> kept;
  if (count <= 0) return kept;
  switch (mode) {
    case ZoFilterLin:
      for (long i = 0; i < count; i += step) kept.push_back(i);
      break;
    case ZoFilterLog: {
      kept.push_back(0);
      long previous = 0;  // floor(step * ln(1)) for index 0
      for (long i = 1; i < count; ++i) {
        // With step 2 the indices 1 to 4 give 1, 2, 2 and 3, so index 3 is dropped and 4 is kept.
        long bucket = static_cast<long>(std::floor(step * std::log(double(i) + 1.0)));
        if (bucket != previous) kept.push_back(i);
        previous = bucket;
      }
      break;
    }
    case ZoFilterGrad: {
      // The first pass finds the range of the finite values, from which the threshold follows: a
      // range of 0 to 20 with step 4 gives 5.
      double lo = 0, hi = 0;
      bool any = false;
      for (long i = 0; i < count; ++i) {
        double v = data[i];
        if (!std::isfinite(v)) continue;
        if (!any || v < lo) lo = v;
        if (!any || v > hi) hi = v;
        any = true;
      }
      kept.push_back(0);
      double threshold = (hi - lo) / double(step);
      double last = data[0];
      // When the first value is not finite there is nothing to measure from, so the next finite
      // value is kept whatever its size.
      bool haveLast = std::isfinite(last);
      for (long i = 1; i < count; ++i) {
        double v = data[i];
        if (!std::isfinite(v)) continue;
        if (!haveLast || std::fabs(v - last) >= threshold) {
          // a constant series (threshold 0) keeps only its first value
          if (haveLast && threshold <= 0) continue;
          kept.push_back(i);
          // Distances count from the last kept value, not from the neighbour, so a slow drift is
          // still caught once it adds up.
          last = v;
          haveLast = true;
        }
      }
      break;
    }
    default:
      for (long i = 0; i < count; ++i) kept.push_back(i);
      return kept;
  }
  // Each mode that gets here has kept index 0, so back() has an element. The comparison avoids a
  // double entry: ten values with step 3 already end at index 9.
  if (keepLast && kept.back() != count - 1) kept.push_back(count - 1);
  return kept;
}

}  // namespace

template <typename T>
bool ZoFilter::FilterValues(T* data, long& count) {
  if (count < 0 || (count > 0 && !data) || !IsKnownMode(m_Mode)) return false;
  // Returns before the state is touched, so an empty series does not disturb an earlier decision.
  if (!IsActive() || count == 0) return true;
  if (!m_pState->decided || m_pState->count != count) {
    m_pState->kept = DecideKept(m_Mode, long(m_nStep), m_cFlag != 0, data, count);
    m_pState->count = count;
    m_pState->decided = true;
  }
  long out = 0;
  for (long index : m_pState->kept)
    data[out++] = data[index];  // kept indices ascend, so out <= index
  count = out;
  return true;
}

bool ZoFilter::Filter(float* data, long& count) { return FilterValues(data, count); }

bool ZoFilter::Filter(double* data, long& count) { return FilterValues(data, count); }

bool ZoFilter::Filter(float* data, int& count) {
  long n = count;
  bool ok = FilterValues(data, n);
  // The count never grows, so it still fits an int; after a failure n holds the old value.
  count = int(n);
  return ok;
}

bool ZoFilter::Filter(double* data, int& count) {
  long n = count;
  bool ok = FilterValues(data, n);
  count = int(n);
  return ok;
}
