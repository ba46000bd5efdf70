// Numerical routines of the rheometer driver: 1-based vectors and matrices,
// cubic spline, LU decomposition, Gauss-Jordan elimination, the
// Levenberg-Marquardt step, sample standard deviation and the cubic root of
// the 1 Ncm model's torque formula.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace rheo {

// Vectors and matrices addressed from `lo` to `hi` (mostly 1 to n).
template <class T>
class Vector {
 public:
  Vector(int lo, int hi) : m_lo(lo), m_data(hi >= lo ? hi - lo + 1 : 0) {}
  T& operator[](int i) { return m_data[i - m_lo]; }
  const T& operator[](int i) const { return m_data[i - m_lo]; }
  T* Base() { return m_data.data() - m_lo; }  // element i at Base()[i]
  int Size() const { return static_cast<int>(m_data.size()); }

 private:
  int m_lo;
  std::vector<T> m_data;
};

class Matrix {
 public:
  Matrix(int rows, int cols) : m_cols(cols), m_data(static_cast<size_t>(rows) * cols) {}
  double* operator[](int row) { return m_data.data() + static_cast<size_t>(row - 1) * m_cols - 1; }
  const double* operator[](int row) const {
    return m_data.data() + static_cast<size_t>(row - 1) * m_cols - 1;
  }

 private:
  int m_cols;
  std::vector<double> m_data;
};

// Second derivatives of the cubic spline through x[1..n], y[1..n]; an end
// slope above 0.99e30 gives a natural end.
void SplineSecondDerivatives(const float* x, const float* y, int n, float slope1, float slopeN,
                             float* y2);
// Value at `x`; false when two neighbouring x values are equal.
bool SplineInterpolate(const float* xa, const float* ya, const float* y2a, int n, float x,
                       float* y);

// Crout's LU decomposition with implicit partial pivoting, in place, of the
// n x n matrix a[1..n][1..n]; false for a singular matrix (a zero row, or a
// pivot that vanishes), in which case the solve must not be used.
bool LUDecompose(Matrix& a, int n, int* index, double* sign);
void LUBackSubstitute(const Matrix& a, int n, const int* index, double* b);

// Gauss-Jordan elimination with full pivoting: a[1..n][1..n] is replaced by
// its inverse and b[1..n][1..m] by the solutions. 0, or -1 when singular.
int GaussJordan(Matrix& a, int n, Matrix& b, int m);

// Model of the Levenberg-Marquardt fit: value and derivatives at x for the
// parameters a[1..ma].
using FitModel = std::function<void(double x, const double* a, double* y, double* dyda, int ma)>;

// One fit: its working state lives from the first call (lambda < 0) to the
// last (lambda == 0).
class LevenbergMarquardt {
 public:
  // lambda < 0 initialises; 0 ends (covariance sorted). false when the
  // parameter list is invalid or the curvature matrix is singular (then
  // nothing changes; a singular step is never applied).
  bool FitStep(const double* x, const double* y, const double* sig, int ndata, double* a, int ma,
               int* list, int mfit, Matrix& covar, Matrix& alpha, double* chisq,
               const FitModel& model, double* lambda);
  // True when the last step met a singular matrix.
  bool Singular() const { return m_singular; }

 private:
  std::vector<double> m_trial, m_beta, m_step;
  double m_previousChisq = 0.0;
  bool m_singular = false;
};

void FitNormalEquations(const double* x, const double* y, const double* sig, int ndata,
                        const double* a, int ma, const int* list, int mfit, Matrix& alpha,
                        double* beta, double* chisq, const FitModel& model);
void CovarianceSort(Matrix& covar, int ma, const int* list, int mfit);

// Sample standard deviation around `mean`; 0 for fewer than 2 values.
float StdDev(const float* values, float mean, int count);

// A real root of a y^3 + b y^2 + c = 0, or 0 when none is found. The
// result's flag says whether a root was found.
struct CubicRoot {
  double y = 0.0;
  bool found = false;
};
CubicRoot SolveCubic(double a, double b, double c);

}  // namespace rheo
