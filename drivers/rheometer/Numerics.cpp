/*
 * Supplies the driver's spline, linear algebra, curve fitting and cubic root calculations.
 * SplineSecondDerivatives must run before SplineInterpolate, which takes its result along with the
 * same points; likewise LUBackSubstitute needs the matrix and row index left by a successful
 * LUDecompose. FitStep builds its equations with FitNormalEquations, solves them with GaussJordan
 * and arranges the final covariance with CovarianceSort. It alone keeps state between calls; the
 * other routines work purely on their arguments. Arrays count from 1, except in StdDev.
 */
#include "Numerics.h"

#include <cmath>

namespace rheo {

void SplineSecondDerivatives(const float* x, const float* y, int n, float slope1, float slopeN,
                             float* y2) {
  if (n < 2) return;
  std::vector<double> u(static_cast<size_t>(n) + 1, 0.0);
  // A natural end has zero curvature; otherwise the first equation ties the curve to the given
  // slope.
  if (slope1 > 0.99e30f) {
    y2[1] = 0.0f;
    u[1] = 0.0;
  } else {
    y2[1] = -0.5f;
    u[1] = (3.0 / (x[2] - x[1])) * ((y[2] - y[1]) / (x[2] - x[1]) - slope1);
  }
  // Forward sweep of the tridiagonal system. y2 temporarily holds elimination coefficients, not
  // yet derivatives. Neighbouring x values must differ, as their distances are divisors.
  for (int i = 2; i <= n - 1; ++i) {
    double sig = (x[i] - x[i - 1]) / static_cast<double>(x[i + 1] - x[i - 1]);
    double p = sig * y2[i - 1] + 2.0;
    y2[i] = static_cast<float>((sig - 1.0) / p);
    double d = (y[i + 1] - y[i]) / static_cast<double>(x[i + 1] - x[i]) -
               (y[i] - y[i - 1]) / static_cast<double>(x[i] - x[i - 1]);
    u[i] = (6.0 * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
  }
  double qn = 0.0, un = 0.0;
  if (!(slopeN > 0.99e30f)) {
    qn = 0.5;
    un = (3.0 / (x[n] - x[n - 1])) *
         (slopeN - (y[n] - y[n - 1]) / static_cast<double>(x[n] - x[n - 1]));
  }
  y2[n] = static_cast<float>((un - qn * u[n - 1]) / (qn * y2[n - 1] + 1.0));
  // Runs downwards because each value needs the finished one above it. For the points (1,0),
  // (2,1), (3,0) with natural ends the coefficients -0.25 and -3 give y2[2] = -0.25 * 0 - 3 = -3.
  for (int k = n - 1; k >= 1; --k)
    y2[k] = static_cast<float>(y2[k] * static_cast<double>(y2[k + 1]) + u[k]);
}

bool SplineInterpolate(const float* xa, const float* ya, const float* y2a, int n, float x,
                       float* y) {
  if (n < 2) return false;
  int klo = 1, khi = n;
  // Bisection needs xa in ascending order. An x outside the table ends up in the first or last
  // interval, whose cubic is then extended.
  while (khi - klo > 1) {
    int k = (khi + klo) >> 1;
    if (xa[k] > x)
      khi = k;
    else
      klo = k;
  }
  double h = xa[khi] - xa[klo];
  if (h == 0.0) return false;
  double a = (xa[khi] - x) / h;
  double b = (x - xa[klo]) / h;
  // A straight line plus a curvature term that vanishes at both points. In the example above, x =
  // 1.5 gives 0.5 + 0.375 * 3 / 6 = 0.6875.
  double v = a * ya[klo] + b * ya[khi] +
             ((a * a * a - a) * y2a[klo] + (b * b * b - b) * y2a[khi]) * (h * h) / 6.0;
  if (y) *y = static_cast<float>(v);
  return true;
}

// Both factors share a, the lower one with an implied diagonal of ones. When a pivot vanishes, a
// has already been partly overwritten.
bool LUDecompose(Matrix& a, int n, int* index, double* sign) {
  std::vector<double> scale(static_cast<size_t>(n) + 1);
  *sign = 1.0;
  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(a[i][j]));
    if (big == 0.0) return false;
    // Scaling by the largest element makes the pivot choice independent of the units of a row.
    scale[i] = 1.0 / big;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      double sum = a[i][j];
      for (int k = 1; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i <= n; ++i) {
      double sum = a[i][j];
      for (int k = 1; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      double dum = scale[i] * std::fabs(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (j != imax) {
      for (int k = 1; k <= n; ++k) std::swap(a[imax][k], a[j][k]);
      *sign = -*sign;
      // A one-way copy is enough: the scale of the row now at j is not needed again.
      scale[imax] = scale[j];
    }
    index[j] = imax;
    // A vanishing pivot means the matrix is singular: report it rather
    // than divide by a stand-in and hand out meaningless results.
    if (std::fabs(a[j][j]) < 1e-300) return false;
    if (j != n) {
      double dum = 1.0 / a[j][j];
      for (int i = j + 1; i <= n; ++i) a[i][j] *= dum;
    }
  }
  return true;
}

// Replaces b with the solution. The row exchanges recorded in index are replayed during the
// forward pass, and ii skips the leading zeros of b.
void LUBackSubstitute(const Matrix& a, int n, const int* index, double* b) {
  int ii = 0;
  for (int i = 1; i <= n; ++i) {
    int ip = index[i];
    double sum = b[ip];
    b[ip] = b[i];
    if (ii) {
      for (int j = ii; j <= i - 1; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0.0) {
      ii = i;
    }
    b[i] = sum;
  }
  for (int i = n; i >= 1; --i) {
    double sum = b[i];
    for (int j = i + 1; j <= n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

int GaussJordan(Matrix& a, int n, Matrix& b, int m) {
  std::vector<int> indxc(static_cast<size_t>(n) + 1), indxr(static_cast<size_t>(n) + 1),
      ipiv(static_cast<size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    int irow = 0, icol = 0;
    for (int j = 1; j <= n; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          // Searches the rows and columns that have not yet supplied a pivot.
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          return -1;
        }
      }
    }
    // Reached with icol 0 when no comparison succeeded, as with a matrix of NaN values.
    if (icol == 0) return -1;
    ++ipiv[icol];
    if (ipiv[icol] > 1) return -1;
    // Moves the pivot onto the diagonal by exchanging rows, in b too. For the inverse this amounts
    // to a column exchange, so both numbers are recorded.
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(a[irow][l], a[icol][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[irow][l], b[icol][l]);
    }
    indxr[i] = irow;
    indxc[i] = icol;
    if (a[icol][icol] == 0.0) return -1;
    double pivinv = 1.0 / a[icol][icol];
    // Writing 1 before the scaling builds the inverse in place: a pivot of 4 leaves 0.25 here.
    a[icol][icol] = 1.0;
    for (int l = 1; l <= n; ++l) a[icol][l] *= pivinv;
    for (int l = 1; l <= m; ++l) b[icol][l] *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      double dum = a[ll][icol];
      a[ll][icol] = 0.0;
      for (int l = 1; l <= n; ++l) a[ll][l] -= a[icol][l] * dum;
      for (int l = 1; l <= m; ++l) b[ll][l] -= b[icol][l] * dum;
    }
  }
  // Undoes the exchanges in reverse order to restore the columns of the inverse; b is already in
  // its final order.
  for (int l = n; l >= 1; --l) {
    if (indxr[l] != indxc[l])
      for (int k = 1; k <= n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
  }
  return 0;
}

// alpha and beta are indexed by position in list, dyda by parameter number. Every sig must be
// nonzero, since its square is a divisor. Only the lower triangle is summed, then mirrored.
void FitNormalEquations(const double* x, const double* y, const double* sig, int ndata,
                        const double* a, int ma, const int* list, int mfit, Matrix& alpha,
                        double* beta, double* chisq, const FitModel& model) {
  std::vector<double> dyda(static_cast<size_t>(ma) + 1);
  for (int j = 1; j <= mfit; ++j) {
    for (int k = 1; k <= j; ++k) alpha[j][k] = 0.0;
    beta[j] = 0.0;
  }
  *chisq = 0.0;
  for (int i = 1; i <= ndata; ++i) {
    double ymod = 0.0;
    model(x[i], a, &ymod, dyda.data(), ma);
    double sig2i = 1.0 / (sig[i] * sig[i]);
    double dy = y[i] - ymod;
    for (int j = 1; j <= mfit; ++j) {
      double wt = dyda[list[j]] * sig2i;
      for (int k = 1; k <= j; ++k) alpha[j][k] += wt * dyda[list[k]];
      beta[j] += dy * wt;
    }
    *chisq += dy * dy * sig2i;
  }
  for (int j = 2; j <= mfit; ++j)
    for (int k = 1; k < j; ++k) alpha[k][j] = alpha[j][k];
}

// Spreads the mfit x mfit result over all ma parameters, so covar must have room for ma x ma;
// parameters not fitted get zeros. With list {3, 1}, the first variance moves to [3][3] and the
// second to [1][1].
void CovarianceSort(Matrix& covar, int ma, const int* list, int mfit) {
  for (int j = 1; j < ma; ++j)
    for (int i = j + 1; i <= ma; ++i) covar[i][j] = 0.0;
  for (int i = 1; i < mfit; ++i)
    for (int j = i + 1; j <= mfit; ++j) {
      if (list[j] > list[i])
        covar[list[j]][list[i]] = covar[i][j];
      else
        covar[list[i]][list[j]] = covar[i][j];
    }
  // Row 1 serves as scratch space for the diagonal, so its first element is saved beforehand.
  double swap = covar[1][1];
  for (int j = 1; j <= ma; ++j) {
    covar[1][j] = covar[j][j];
    covar[j][j] = 0.0;
  }
  covar[list[1]][list[1]] = swap;
  for (int j = 2; j <= mfit; ++j) covar[list[j]][list[j]] = covar[1][j];
  for (int j = 2; j <= ma; ++j)
    for (int i = 1; i < j; ++i) covar[i][j] = covar[j][i];
}

// Call first with a negative lambda, then repeatedly with the value it leaves, and last with 0.
// list needs room for ma entries, because the first call appends the parameters not fitted.
bool LevenbergMarquardt::FitStep(const double* x, const double* y, const double* sig, int ndata,
                                 double* a, int ma, int* list, int mfit, Matrix& covar,
                                 Matrix& alpha, double* chisq, const FitModel& model,
                                 double* lambda) {
  if (*lambda < 0.0) {
    // Complete the list with the parameters not fitted; a parameter
    // listed twice or a list that misses one ends the fit.
    int kk = mfit + 1;
    for (int j = 1; j <= ma; ++j) {
      int seen = 0;
      for (int k = 1; k <= mfit; ++k)
        if (list[k] == j) ++seen;
      if (seen == 0) {
        if (kk > ma) return false;
        list[kk++] = j;
      } else if (seen > 1) {
        return false;
      }
    }
    if (kk != ma + 1) return false;
    m_trial.assign(static_cast<size_t>(ma) + 1, 0.0);
    m_beta.assign(static_cast<size_t>(ma) + 1, 0.0);
    m_step.assign(static_cast<size_t>(ma) + 1, 0.0);
    *lambda = 0.001;
    FitNormalEquations(x, y, sig, ndata, a, ma, list, mfit, alpha, m_beta.data(), chisq, model);
    m_previousChisq = *chisq;
  }
  // Empty vectors mean that no fit has been started, or that the last one was already ended.
  if (m_trial.empty()) return false;
  Matrix column(mfit, 1);
  for (int j = 1; j <= mfit; ++j) {
    for (int k = 1; k <= mfit; ++k) covar[j][k] = alpha[j][k];
    // Damping touches only the diagonal: a small lambda gives nearly the full Gauss-Newton step, a
    // large one a short, cautious step.
    covar[j][j] = alpha[j][j] * (1.0 + *lambda);
    column[j][1] = m_beta[j];
  }
  m_singular = GaussJordan(covar, mfit, column, 1) != 0;
  // Undamped, the inverse of alpha is the covariance. The parameters stay as they are, and the
  // working state is released even when the matrix is singular.
  if (*lambda == 0.0) {
    if (!m_singular) CovarianceSort(covar, ma, list, mfit);
    m_trial.clear();
    m_beta.clear();
    m_step.clear();
    return !m_singular;
  }
  if (m_singular) return false;  // the step would be garbage: keep the parameters
  for (int j = 1; j <= mfit; ++j) m_step[j] = column[j][1];
  for (int j = 1; j <= ma; ++j) m_trial[j] = a[j];
  for (int j = 1; j <= mfit; ++j) m_trial[list[j]] = a[list[j]] + m_step[j];
  std::vector<double> newBeta(static_cast<size_t>(ma) + 1);
  // The trial's equations go into covar and newBeta, so a rejected step leaves alpha and m_beta
  // intact for the next attempt.
  FitNormalEquations(x, y, sig, ndata, m_trial.data(), ma, list, mfit, covar, newBeta.data(), chisq,
                     model);
  // From lambda 0.001, an improvement leads to 0.0001 and a rejection to 0.01 with the old
  // parameters. Both return true, so the caller has to judge progress by chisq or lambda. A NaN
  // chisq fails the comparison and is rejected.
  if (*chisq < m_previousChisq) {
    *lambda *= 0.1;
    m_previousChisq = *chisq;
    for (int j = 1; j <= mfit; ++j) {
      for (int k = 1; k <= mfit; ++k) alpha[j][k] = covar[j][k];
      m_beta[j] = newBeta[j];
      a[list[j]] = m_trial[list[j]];
    }
  } else {
    *lambda *= 10.0;
    *chisq = m_previousChisq;
  }
  return true;
}

float StdDev(const float* values, float mean, int count) {
  if (!values || count < 2) return 0.0f;
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    float d = values[i] - mean;
    sum += d * d;
  }
  // Divides by count - 1: the values 1, 2, 3 around mean 2 give sqrt(2 / 2) = 1.
  return std::sqrt(sum / static_cast<float>(count - 1));
}

CubicRoot SolveCubic(double a, double b, double c) {
  CubicRoot r;
  if (a == 0.0) {
    // b y^2 + c = 0
    if (b != 0.0 && -c / b >= 0.0) {
      r.y = std::sqrt(-c / b);
      r.found = true;
    }
    return r;
  }
  // y = t - s turns the equation into t^3 + 3e t + 2f = 0.
  double s = b / (3.0 * a);
  double e = -s * s;
  double f = s * s * s + c / (2.0 * a);
  double d = f * f + e * e * e;
  // One real root, by Cardano's formula. For 2y^3 + 6y^2 - 40 = 0: s = 1, e = -1, f = -9, d = 80;
  // the cube roots add up to 3, so y = 2.
  if (d > 0.0) {
    double sq = std::sqrt(d);
    r.y = std::cbrt(-f + sq) + std::cbrt(-f - sq) - s;
  } else if (e == 0.0) {
    r.y = -s;  // triple root
  } else {
    // Three real roots (some repeated): the largest.
    double m = 2.0 * std::sqrt(-e);
    double arg = -f / std::sqrt(-e * e * e);
    // Rounding can push the argument slightly past 1, where acos would return NaN.
    arg = std::max(-1.0, std::min(1.0, arg));
    r.y = m * std::cos(std::acos(arg) / 3.0) - s;
  }
  r.found = std::isfinite(r.y);
  if (!r.found) r.y = 0.0;
  return r;
}

}  // namespace rheo
