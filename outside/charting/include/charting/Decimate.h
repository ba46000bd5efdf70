// What a curve of any size and any values costs a device: its path is kept inside a box around the
// visible area (BoxProjector), reduced to what a pixel column can show (PolylineBuilder), and,
// when even that stays too long to draw, summarised per column (ColumnEnvelope).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace wct {

// Reduction of a polyline to what a raster device can show: consecutive points that fall into
// one pixel column collapse to that column's first, lowest, highest and last point, in the order
// they occurred. Drawn as a polyline, the result lights the same pixels as the full line, so a
// curve of a million points costs a few thousand line segments on the screen.
class PolylineBuilder {
 public:
  // perColumn: collapse runs per pixel column; otherwise keep every point except exact repeats of
  // the previous one. runs, when given, receives the point count of each polyline (breakRun).
  PolylineBuilder(std::vector<POINT>& out, bool perColumn, std::vector<DWORD>* runs = nullptr)
      : out_(out), perColumn_(perColumn), runs_(runs), runStart_(out.size()) {}
  // x and y in device units; values beyond +-1e9 are held there, NaN counts as 0. Inline: it
  // runs once per point of a curve, millions of times per paint.
  void add(double x, double y) {
    const LONG px = ToPixel(x), py = ToPixel(y);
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
    startColumn(px, py);
  }
  // Rounds a device coordinate; never converts NaN or a value beyond the range of LONG.
  static LONG ToPixel(double v) {
    if (std::isnan(v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    const double t = v + 0.5;
    const LONG i = LONG(t);
    return i > t ? i - 1 : i;
  }
  // Ends the current column run; call before using the output.
  void flush();
  // Ends the current polyline (a gap in the data): the next point starts a new one.
  void breakRun();

 private:
  void emit(LONG x, LONG y);
  void startColumn(LONG px, LONG py);
  std::vector<POINT>& out_;
  bool perColumn_;
  std::vector<DWORD>* runs_;
  size_t runStart_;
  bool open_ = false;
  LONG col_ = 0, first_ = 0, last_ = 0, lo_ = 0, hi_ = 0;
  bool loFirst_ = true;  // the lowest value came before the highest
};

// Keeps a path inside the box [left, right] x [top, bottom] without changing it inside: each
// segment is split where it crosses the lines of the box's edges, and every piece outside is
// projected onto the border (a point beyond a corner onto the corner). Inside the box the path is
// the same; outside it runs along the border, which a clip rectangle lying inside the box by more
// than half the pen's width never shows. A closed path keeps the area it encloses inside the box,
// so fills stay right as well.
class BoxProjector {
 public:
  BoxProjector(double left, double top, double right, double bottom, PolylineBuilder& out)
      : l_(left), t_(top), r_(right), b_(bottom), out_(out) {}
  // Starts a path at (x, y) (any finite values).
  void moveTo(double x, double y);
  void lineTo(double x, double y) {
    // A segment with both ends inside the box crosses none of its edge lines and is kept as it
    // is: the common case, inline.
    const bool in = inside(x, y);
    if (in && in_) {
      out_.add(x, y);
      x_ = x, y_ = y;
      return;
    }
    crossTo(x, y);
    in_ = in;
  }

 private:
  bool inside(double x, double y) const { return x >= l_ && x <= r_ && y >= t_ && y <= b_; }
  void crossTo(double x, double y);
  void put(double x, double y);
  double l_, t_, r_, b_;
  PolylineBuilder& out_;
  double x_ = 0, y_ = 0;
  bool in_ = false;  // (x_, y_) lies inside the box
};

// Per pixel column, the lowest and highest pixel that lines through the columns light: the
// summary of a path too long to draw line by line (a curve whose points jump back and forth across
// the plot). Columns left..right; nothing outside them is counted. A line across many columns
// costs the logarithm of their number, not the number (lower and upper envelopes of the lines
// at the column edges, kept in Li Chao trees), so a million lines across the plot take well under
// a second.
class ColumnEnvelope {
 public:
  ColumnEnvelope(LONG left, LONG right);
  void addLine(POINT a, POINT b);
  void addPoint(POINT p) { addLine(p, p); }
  LONG left() const { return left_; }
  LONG right() const { return left_ + LONG(lo_.size()) - 1; }
  // True when every column from..to reaches both rows (nothing lower or higher can come).
  bool full(LONG from, LONG to, LONG top, LONG bottom);
  // The results; the first call after lines were added settles them.
  bool has(LONG column);
  LONG lo(LONG column);
  LONG hi(LONG column);

 private:
  // Lines y = m j + q over the column edges j = 0..n-1 (edge j at x = left - 0.5 + j), in a Li
  // Chao tree each for the lowest and the highest line at an edge; one descent serves both.
  class EdgeEnvelopes {
   public:
    explicit EdgeEnvelopes(size_t n);
    void insert(size_t from, size_t to, double m, double q);  // edges from..to
    double lowest(size_t j) const;
    double highest(size_t j) const;

   private:
    struct Line {
      double m = 0, q = HUGE_VAL;  // no line: above everything
      double at(size_t j) const { return m * double(j) + q; }
    };
    void insert(size_t node, size_t l, size_t r, size_t from, size_t to, double m, double q);
    void place(std::vector<Line>& tree, size_t node, size_t l, size_t r, Line line);
    double best(const std::vector<Line>& tree, size_t j) const;
    size_t n_;
    std::vector<Line> low_, high_;  // high_ holds the lines negated
  };
  void widen(LONG column, double y0, double y1);
  void settle();
  LONG left_;
  std::vector<LONG> lo_, hi_;
  EdgeEnvelopes edges_;
  bool settled_ = true;
};

}  // namespace wct
