#include "charting/Decimate.h"

#include <cmath>

namespace wct {

namespace {
LONG toPixel(double v) {
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return LONG(std::floor(v + 0.5));
}
}  // namespace

void PolylineBuilder::emit(LONG x, LONG y) {
  if (!out_.empty() && out_.back().x == x && out_.back().y == y) return;
  out_.push_back(POINT{x, y});
}

void PolylineBuilder::add(double x, double y) {
  LONG px = toPixel(x), py = toPixel(y);
  if (!perColumn_) {
    emit(px, py);
    return;
  }
  if (open_ && px == col_) {
    last_ = py;
    if (py < lo_) {
      lo_ = py;
      loFirst_ = false;  // the new low comes after the high so far
    }
    if (py > hi_) {
      hi_ = py;
      loFirst_ = true;
    }
    return;
  }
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

}  // namespace wct
