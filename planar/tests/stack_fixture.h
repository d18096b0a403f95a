// Test support for stack solutions through the driver steps: the set-up of a run,
// step-profile Toeplitz matrices and per-order efficiencies from R and T.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/cmatrix.h"
#include "planar/stack_driver.h"
#include "planar/toeplitz.h"

namespace planar_test {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::RVector;

constexpr double kPi = 3.141592653589793;

struct Geometry {
  double lambda = 1.0;
  double perd = 1.5;
  double theta_deg = 10.0;
  cplx nk_sup{1.0, 0.0};
  cplx nk_sub{1.5, 0.0};
  int iomin = -15;
  int iomax = 15;
};

// A run started and joined to its substrate (thicknesses of the half-spaces 0).
inline void begin(planar::PlanarRun& run, const Geometry& g, bool te = true, bool tm = true,
                  bool l_info = false,
                  numerics::RtColumns columns = numerics::RtColumns::all) {
  planar::start_run(run, g.iomin, g.iomax - g.iomin + 1, g.lambda, g.perd,
                    g.theta_deg * kPi / 180.0, g.nk_sup, 0.0, te, tm, l_info, columns);
  planar::join_substrate(run, g.nk_sub, 0.0);
}

inline cplx scaled_eps(const planar::PlanarRun& run, cplx nk) { return run.k0sq * nk * nk; }

// E and A of a step profile given by refractive indices and segment ends.
inline void step_matrices(const planar::PlanarRun& run, const std::vector<cplx>& nk,
                          const RVector& xs, CMatrix& E, CMatrix& A) {
  CVector v(nk.size());
  for (std::size_t k = 0; k < nk.size(); ++k) v[k] = scaled_eps(run, nk[k]);
  E.resize(run.n);
  A.resize(run.n);
  planar::toeplitz_eps_steps(static_cast<int>(v.size()), v, xs, run.perd, run.n, E, A);
}

// A grating layer of a step profile joined to the run.
inline void join_steps(planar::PlanarRun& run, const std::vector<cplx>& nk, const RVector& xs,
                       double d, double slant_deg = 0.0) {
  CMatrix E, A;
  step_matrices(run, nk, xs, E, A);
  planar::join_grating_layer(run, E, A, d, slant_deg);
}

// Per-order efficiencies (fractions of the incident power) of incidence in order 0.
struct Efficiencies {
  std::vector<double> r, t;
  double energy_error() const {
    double s = 0.0;
    for (double x : r) s += x;
    for (double x : t) s += x;
    return 1.0 - s;
  }
};

inline Efficiencies efficiencies(const planar::PlanarRun& run, bool l_te) {
  const CMatrix& R = l_te ? run.C_te : run.C_tm;
  const CMatrix& T = l_te ? run.D_te : run.D_tm;
  const int j0 = -run.iomin;
  const double in = run.kz_sup[j0].real();
  Efficiencies e;
  for (int i = 0; i < run.n; ++i) {
    e.r.push_back(std::norm(R(i, j0)) * run.kz_sup[i].real() / in);
    const double ft = l_te ? run.kz_sub[i].real()
                           : (run.kz_sub[i] / run.eps_sub).real() * run.eps_sup.real();
    e.t.push_back(std::norm(T(i, j0)) * ft / in);
  }
  return e;
}

// The larger of two distances, NaN as soon as either is NaN.
inline double worse(double m, double d) { return (d > m || std::isnan(d)) ? d : m; }

// Largest element-wise distance of two matrices (NaN when any element is not finite).
inline double max_diff(const CMatrix& a, const CMatrix& b) {
  double m = 0.0;
  for (int j = 0; j < a.order(); ++j)
    for (int i = 0; i < a.order(); ++i) m = worse(m, std::abs(a(i, j) - b(i, j)));
  return m;
}

inline double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = worse(m, std::abs(a[i] - b[i]));
  return m;
}

inline double max_diff(const Efficiencies& a, const Efficiencies& b) {
  return worse(max_diff(a.r, b.r), max_diff(a.t, b.t));
}

// R and T (or the states) of both polarisations of two runs agree element by element.
inline void expect_same_states(const planar::PlanarRun& a, const planar::PlanarRun& b,
                               double tol) {
  EXPECT_LT(max_diff(a.C_te, b.C_te), tol);
  EXPECT_LT(max_diff(a.D_te, b.D_te), tol);
  EXPECT_LT(max_diff(a.C_tm, b.C_tm), tol);
  EXPECT_LT(max_diff(a.D_tm, b.D_tm), tol);
}

}  // namespace planar_test
