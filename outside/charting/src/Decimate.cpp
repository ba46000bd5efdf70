#include "charting/Decimate.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace wct {

void PolylineBuilder::emit(LONG x, LONG y) {
  if (out_.size() > runStart_ && out_.back().x == x && out_.back().y == y) return;
  out_.push_back(POINT{x, y});
}

void PolylineBuilder::startColumn(LONG px, LONG py) {
  flush();
  open_ = true;
  col_ = px;
  first_ = last_ = lo_ = hi_ = py;
  loFirst_ = true;
}

void PolylineBuilder::flush() {
  if (!open_) return;
  open_ = false;
  emit(col_, first_);
  if (loFirst_) {
    emit(col_, lo_);
    emit(col_, hi_);
  } else {
    emit(col_, hi_);
    emit(col_, lo_);
  }
  emit(col_, last_);
}

void PolylineBuilder::breakRun() {
  flush();
  if (runs_ && out_.size() > runStart_) runs_->push_back(DWORD(out_.size() - runStart_));
  runStart_ = out_.size();
}

void BoxProjector::put(double x, double y) {
  out_.add(std::clamp(x, l_, r_), std::clamp(y, t_, b_));
}

void BoxProjector::moveTo(double x, double y) {
  x_ = x, y_ = y;
  in_ = inside(x, y);
  put(x, y);
}

void BoxProjector::crossTo(double x, double y) {
  // Where the segment crosses the four edge lines; between two crossings it lies in one region
  // of the plane, where the projection is affine, so projecting the crossings is exact.
  double ts[4];
  int n = 0;
  auto cross = [&](double from, double to, double line) {
    if ((from - line) * (to - line) < 0) ts[n++] = (line - from) / (to - from);
  };
  cross(x_, x, l_);
  cross(x_, x, r_);
  cross(y_, y, t_);
  cross(y_, y, b_);
  for (int i = 1; i < n; ++i)  // at most four: in order by insertion
    for (int k = i; k > 0 && ts[k] < ts[k - 1]; --k) std::swap(ts[k], ts[k - 1]);
  for (int i = 0; i < n; ++i) put(x_ + ts[i] * (x - x_), y_ + ts[i] * (y - y_));
  put(x, y);
  x_ = x, y_ = y;
}

ColumnEnvelope::EdgeEnvelopes::EdgeEnvelopes(size_t n)
    : n_(n), low_(4 * std::max<size_t>(n, 1)), high_(4 * std::max<size_t>(n, 1)) {}

void ColumnEnvelope::EdgeEnvelopes::place(std::vector<Line>& tree, size_t node, size_t l, size_t r,
                                          Line line) {
  // Li Chao insertion: the node keeps the line lower at its middle edge; the other one can be
  // lower on one side only and goes down that side.
  while (true) {
    Line& cur = tree[node];
    size_t mid = (l + r) / 2;
    if (line.at(mid) < cur.at(mid)) std::swap(line, cur);
    if (r - l == 1) return;
    if (line.at(l) < cur.at(l)) {
      node = 2 * node, r = mid;
    } else if (line.at(r - 1) < cur.at(r - 1)) {
      node = 2 * node + 1, l = mid;
    } else {
      return;
    }
  }
}

void ColumnEnvelope::EdgeEnvelopes::insert(size_t node, size_t l, size_t r, size_t from, size_t to,
                                           double m, double q) {
  if (to < l || from >= r) return;
  if (from <= l && r - 1 <= to) {
    place(low_, node, l, r, Line{m, q});
    place(high_, node, l, r, Line{-m, -q});
    return;
  }
  size_t mid = (l + r) / 2;
  insert(2 * node, l, mid, from, to, m, q);
  insert(2 * node + 1, mid, r, from, to, m, q);
}

void ColumnEnvelope::EdgeEnvelopes::insert(size_t from, size_t to, double m, double q) {
  if (n_ == 0 || from > to || from >= n_) return;
  insert(1, 0, n_, from, std::min(to, n_ - 1), m, q);
}

double ColumnEnvelope::EdgeEnvelopes::best(const std::vector<Line>& tree, size_t j) const {
  double b = HUGE_VAL;
  size_t node = 1, l = 0, r = n_;
  while (n_) {
    b = std::min(b, tree[node].at(j));
    if (r - l == 1) break;
    size_t mid = (l + r) / 2;
    if (j < mid)
      node = 2 * node, r = mid;
    else
      node = 2 * node + 1, l = mid;
  }
  return b;
}

double ColumnEnvelope::EdgeEnvelopes::lowest(size_t j) const { return best(low_, j); }
double ColumnEnvelope::EdgeEnvelopes::highest(size_t j) const { return -best(high_, j); }

ColumnEnvelope::ColumnEnvelope(LONG left, LONG right)
    : left_(left),
      lo_(size_t(std::max<LONG>(right - left + 1, 0)), LONG_MAX),
      hi_(size_t(std::max<LONG>(right - left + 1, 0)), LONG_MIN),
      edges_(lo_.size() + 1) {}

void ColumnEnvelope::widen(LONG column, double y0, double y1) {
  if (column < left_ || column > right()) return;
  size_t i = size_t(column - left_);
  lo_[i] = std::min(lo_[i], PolylineBuilder::ToPixel(std::min(y0, y1)));
  hi_[i] = std::max(hi_[i], PolylineBuilder::ToPixel(std::max(y0, y1)));
}

void ColumnEnvelope::addLine(POINT a, POINT b) {
  if (a.x > b.x) std::swap(a, b);
  widen(a.x, a.y, a.y);
  widen(b.x, b.y, b.y);
  if (a.x == b.x) {
    widen(a.x, a.y, b.y);
    return;
  }
  // Each column c covers x in [c - 0.5, c + 0.5]: where the line crosses a whole column, the
  // line's y at the column's two edges bound what it lights there; the end points are counted
  // above. Short lines go column by column, long ones into the envelopes of the edges.
  double slope = double(b.y - a.y) / double(b.x - a.x);
  LONG from = std::max(a.x + 1, left_), to = std::min(b.x, right() + 1);  // edges, as columns
  if (from > to) return;
  if (to - from < 16) {
    for (LONG e = from; e <= to; ++e) {
      double y = a.y + slope * (e - 0.5 - a.x);
      widen(e - 1, y, y);
      widen(e, y, y);
    }
    return;
  }
  // Edge j lies at x = left - 0.5 + j, so edge j is the left edge of column left + j.
  double q = a.y + slope * (left_ - 0.5 - a.x);
  edges_.insert(size_t(from - left_), size_t(to - left_), slope, q);
  settled_ = false;
}

void ColumnEnvelope::settle() {
  if (settled_) return;
  settled_ = true;
  for (size_t i = 0; i < lo_.size(); ++i) {
    double lower = std::min(edges_.lowest(i), edges_.lowest(i + 1));
    double upper = std::max(edges_.highest(i), edges_.highest(i + 1));
    if (lower != HUGE_VAL) lo_[i] = std::min(lo_[i], PolylineBuilder::ToPixel(lower));
    if (upper != -HUGE_VAL) hi_[i] = std::max(hi_[i], PolylineBuilder::ToPixel(upper));
  }
}

bool ColumnEnvelope::full(LONG from, LONG to, LONG top, LONG bottom) {
  settle();
  for (LONG c = std::max(from, left_); c <= std::min(to, right()); ++c) {
    size_t i = size_t(c - left_);
    if (lo_[i] > top || hi_[i] < bottom) return false;
  }
  return true;
}

bool ColumnEnvelope::has(LONG column) {
  if (column < left_ || column > right()) return false;
  settle();
  return lo_[size_t(column - left_)] <= hi_[size_t(column - left_)];
}

LONG ColumnEnvelope::lo(LONG column) {
  settle();
  return lo_[size_t(column - left_)];
}

LONG ColumnEnvelope::hi(LONG column) {
  settle();
  return hi_[size_t(column - left_)];
}

}  // namespace wct
