/*
 * Fits the two-parameter run-up curve to sampled speeds. FitRunUp takes its first guess from
 * FitStartValues, then lets one Fit object step until chi-square settles. Fit keeps the last
 * accepted chi-square between steps, so Init must run before Step. The sample arrays are only
 * borrowed and must outlive the fit.
 */
#include "InertiaFit.h"

#include <cmath>

namespace inertia {

namespace {

// y = a (1 - exp(-b t)) and its derivatives by a and b.
void Model(double t, const double p[2], double* y, double dyda[2]) {
  double e = std::exp(-p[1] * t);
  *y = p[0] * (1.0 - e);
  // At t = 0 the model and both derivatives are 0, so such a sample adds to chi-square but cannot
  // move the parameters.
  dyda[0] = 1.0 - e;
  dyda[1] = p[0] * t * e;
}

// Curvature matrix, gradient and chi-square at p.
void NormalEquations(const float* time, const float* speed, int n, const double p[2],
                     double alpha[2][2], double beta[2], double* chisq) {
  alpha[0][0] = alpha[0][1] = alpha[1][0] = alpha[1][1] = 0.0;
  beta[0] = beta[1] = 0.0;
  *chisq = 0.0;
  for (int i = 0; i < n; ++i) {
    double y = 0.0, d[2];
    Model(time[i], p, &y, d);
    double dy = speed[i] - y;
    for (int j = 0; j < 2; ++j) {
      // Only the lower triangle is summed; the matrix is symmetric and the missing element is
      // mirrored after the loop.
      for (int k = 0; k <= j; ++k) alpha[j][k] += d[j] * d[k];
      beta[j] += dy * d[j];
    }
    *chisq += dy * dy;
  }
  alpha[0][1] = alpha[1][0];
}

// One Levenberg-Marquardt fit whose state lives from the first to the last call.
class Fit {
 public:
  Fit(const float* time, const float* speed, int n) : m_t(time), m_w(speed), m_n(n) {}

  void Init(double p[2], double* chisq, double* lambda) {
    NormalEquations(m_t, m_w, m_n, p, m_alpha, m_beta, chisq);
    *lambda = 0.001;
    m_previous = *chisq;
  }

  // One step; a singular system leaves the parameters as they are.
  void Step(double p[2], double* chisq, double* lambda) {
    // Damping scales the diagonal only: lambda 0.001 multiplies it by 1.001, while a large lambda
    // shortens the step.
    double a00 = m_alpha[0][0] * (1.0 + *lambda), a11 = m_alpha[1][1] * (1.0 + *lambda),
           a01 = m_alpha[0][1];
    double det = a00 * a11 - a01 * a01;
    if (det == 0.0 || !std::isfinite(det)) {
      *lambda *= 10.0;
      *chisq = m_previous;
      return;
    }
    // The damped 2 x 2 system solved by Cramer's rule.
    double trial[2] = {p[0] + (a11 * m_beta[0] - a01 * m_beta[1]) / det,
                       p[1] + (a00 * m_beta[1] - a01 * m_beta[0]) / det};
    double alpha[2][2], beta[2], trialChisq = 0.0;
    NormalEquations(m_t, m_w, m_n, trial, alpha, beta, &trialChisq);
    // A trial that is not finite or no better is dropped and p stays. From 0.001, lambda goes to
    // 0.0001 after a success and to 0.01 after a failure.
    if (std::isfinite(trialChisq) && trialChisq < m_previous) {
      *lambda *= 0.1;
      m_previous = trialChisq;
      *chisq = trialChisq;
      for (int j = 0; j < 2; ++j) {
        p[j] = trial[j];
        for (int k = 0; k < 2; ++k) m_alpha[j][k] = alpha[j][k];
      }
    } else {
      *lambda *= 10.0;
      *chisq = m_previous;
    }
  }

 private:
  const float* m_t;
  const float* m_w;
  int m_n;
  double m_alpha[2][2] = {};
  double m_beta[2] = {};
  double m_previous = 0.0;
};

}  // namespace

StartValues FitStartValues(const float* time, const float* speed, int n) {
  StartValues s;
  if (n <= 0) return s;
  s.a = speed[n - 1];
  // Stands only if no sample passes the test below; with a positive end speed the last sample
  // itself passes.
  s.i63 = (n - 1) / 4;
  for (int i = 0; i < n; ++i)
    if (speed[i] >= 0.63 * s.a) {
      s.i63 = i;
      break;
    }
  double t63 = time[s.i63];
  if (std::fabs(t63) < 1e-10) {
    // The method needs a rate: the reciprocal of a time, never the time itself.
    s.i63 = (n - 1) / 4;
    t63 = time[s.i63];
    if (std::fabs(t63) < 1e-10) t63 = time[n - 1];
  }
  // With 0.63 of the end speed reached at 0.5 s, b is 2. If even the last time is 0, b falls back
  // to 1.
  s.b = std::fabs(t63) >= 1e-10 ? 1.0 / t63 : 1.0;
  return s;
}

FitResult FitRunUp(const float* time, const float* speed, int n) {
  FitResult r;
  if (n < 2) return r;
  StartValues start = FitStartValues(time, speed, n);
  double p[2] = {start.a, start.b};
  Fit fit(time, speed, n);
  double lambda = -1.0, chisq = 0.0;
  fit.Init(p, &chisq, &lambda);
  int converged = 0;
  // Ends after four steps counted as settled, or after 100 calls. Init has already replaced the -1
  // in lambda with 0.001.
  while (converged < 4 && r.calls < 100 && lambda > 0.0) {
    double previous = chisq;
    fit.Step(p, &chisq, &lambda);
    ++r.calls;
    if (chisq > previous)
      converged = 0;
    else if (std::fabs(chisq) < 1e-6 || std::fabs(previous - chisq) / chisq < 0.001)
      ++converged;
  }
  r.a = p[0];
  r.b = p[1];
  r.chisq = chisq;
  // Zero parameters are refused as well, because InertiaRun::Execute divides by both.
  r.ok = std::isfinite(p[0]) && std::isfinite(p[1]) && p[0] != 0.0 && p[1] != 0.0;
  return r;
}

}  // namespace inertia
