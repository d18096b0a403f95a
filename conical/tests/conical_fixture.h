// A small stack description and the driver that runs it through the conical
// recursion, with the efficiencies of the diffracted orders: shared by the tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "conical/conical_layers.h"
#include "conical/conical_stack.h"
#include "conical/period_block.h"
#include "planar/toeplitz.h"

namespace conical_test {

using conical::ConicalRun;
using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::RVector;

constexpr double kPi = 3.141592653589793;

struct LayerSpec {
  enum Kind { film, steps, samples, profile } kind = film;
  cplx nk;              // film
  double d = 0.0;       // film, steps
  std::vector<cplx> nks;  // steps: segment indices; samples: sample indices
  RVector xs;             // steps: boundaries; profile: polygon x
  double slant = 0.0;     // steps and samples, degrees
  cplx nk1, nk2;          // profile: medium 1 (above), medium 2 (below)
  bool lpoly = false;
  RVector ys;
  double x0 = 0.0, y0 = 0.0;
};

inline LayerSpec film(cplx nk, double d) {
  LayerSpec l;
  l.kind = LayerSpec::film;
  l.nk = nk;
  l.d = d;
  return l;
}

// Two-segment lamellar grating: nk_a up to x_a, nk_b from x_a to x_b (the rest nk_a).
inline LayerSpec lamellar(cplx nk_a, cplx nk_b, double x_a, double x_b, double d,
                          double slant = 0.0) {
  LayerSpec l;
  l.kind = LayerSpec::steps;
  l.nks = {nk_a, nk_b};
  l.xs = {x_a, x_b};
  l.d = d;
  l.slant = slant;
  return l;
}

// Grating given by N equidistant samples (N a power of two, at least the orders).
inline LayerSpec sampled(std::vector<cplx> nks, double d, double slant = 0.0) {
  LayerSpec l;
  l.kind = LayerSpec::samples;
  l.nks = std::move(nks);
  l.d = d;
  l.slant = slant;
  return l;
}

inline LayerSpec cosine_profile(cplx nk1, cplx nk2, double x0, double y0) {
  LayerSpec l;
  l.kind = LayerSpec::profile;
  l.nk1 = nk1;
  l.nk2 = nk2;
  l.x0 = x0;
  l.y0 = y0;
  return l;
}

inline LayerSpec polygon_profile(cplx nk1, cplx nk2, RVector xs, RVector ys) {
  LayerSpec l;
  l.kind = LayerSpec::profile;
  l.nk1 = nk1;
  l.nk2 = nk2;
  l.lpoly = true;
  l.xs = std::move(xs);
  l.ys = std::move(ys);
  return l;
}

struct StackSpec {
  int iomin = -3;
  int n = 7;
  double lambda = 0.6328;
  double perd = 1.0;
  double theta_deg = 20.0;
  double phi_deg = 0.0;
  cplx nk_sup = cplx(1.0, 0.0);
  double d_sup = 0.0;
  cplx nk_sub = cplx(1.5, 0.0);
  double d_sub = 0.0;
  std::vector<LayerSpec> layers;  // from the substrate up
};

// Toeplitz matrices of a step or sampled layer at the run's wavelength.
inline void step_toeplitz(const ConicalRun& run, const LayerSpec& l, CMatrix& E, CMatrix& A) {
  const double k0sq = run.k0 * run.k0;
  CVector v;
  for (const cplx& nk : l.nks) v.push_back((k0sq * nk) * nk);
  E.resize(run.n);
  A.resize(run.n);
  if (l.kind == LayerSpec::samples)
    planar::toeplitz_eps_samples(static_cast<int>(v.size()), v, run.n, E, A);
  else
    conical::fourier_eps_piecewise_conical(static_cast<int>(v.size()), v, l.xs, run.n, E, A);
}

inline cplx scaled_eps(const ConicalRun& run, cplx nk) { return (run.k0 * run.k0 * nk) * nk; }

inline void join_layer(ConicalRun& run, const LayerSpec& l) {
  switch (l.kind) {
    case LayerSpec::film:
      conical::join_homogeneous_layer_conical(run, scaled_eps(run, l.nk), l.d);
      break;
    case LayerSpec::steps:
    case LayerSpec::samples: {
      CMatrix E, A;
      step_toeplitz(run, l, E, A);
      conical::join_grating_layer_conical(run, E, A, l.d, l.slant);
      break;
    }
    case LayerSpec::profile:
      conical::join_profiled_interface_conical(run, scaled_eps(run, l.nk1),
                                               scaled_eps(run, l.nk2), l.lpoly, l.xs, l.ys,
                                               l.x0, l.y0);
      break;
  }
}

// Start, substrate and rotation into the fixed frame.
inline ConicalRun start_stack(const StackSpec& s, bool l_info = false,
                              numerics::RtColumns columns = numerics::RtColumns::all) {
  conical::period_block.perd = s.perd;
  ConicalRun run;
  conical::start_run_conical(run, s.iomin, s.n, s.lambda, s.theta_deg * kPi / 180.0,
                             s.phi_deg * kPi / 180.0, s.nk_sup, s.d_sup, l_info, columns);
  conical::join_substrate_conical(run, s.nk_sub, s.d_sub);
  conical::rotate_to_fixed_frame(run);
  return run;
}

inline void finish_stack(ConicalRun& run) {
  conical::join_superstrate_conical(run);
  conical::scale_cross_blocks_conical(run);
}

// The whole recursion: afterwards run.C = R and run.D = T.
inline ConicalRun run_stack(const StackSpec& s, bool l_info = false) {
  ConicalRun run = start_stack(s, l_info);
  for (const LayerSpec& l : s.layers) join_layer(run, l);
  finish_stack(run);
  return run;
}

// Efficiencies of every order for one incident family (te) and one diffracted family
// (to_te), as fractions of the incident power of order 0.
struct Efficiencies {
  RVector r, t;
};

inline Efficiencies efficiencies(const ConicalRun& run, bool te, bool to_te) {
  const int n = run.n, j0 = -run.iomin;
  const int col = te ? j0 : n + j0;
  const double kz0 = run.kz_sup[j0].real();
  Efficiencies e;
  e.r.resize(n);
  e.t.resize(n);
  const double k0sq = run.k0 * run.k0;
  for (int j = 0; j < n; ++j) {
    const int row = to_te ? j : n + j;
    e.r[j] = std::norm(run.C(row, col)) * run.kz_sup[j].real() / kz0;
    const double t2 = std::norm(run.D(row, col));
    const double te_flux = run.kz_sub[j].real();
    const double tm_flux = (run.kz_sub[j] / run.eps_sub).real();
    if (te && to_te)
      e.t[j] = t2 * te_flux / kz0;
    else if (te)
      e.t[j] = t2 * tm_flux * k0sq / kz0;
    else if (to_te)
      e.t[j] = t2 * te_flux * run.eps_sup.real() / (k0sq * kz0);
    else
      e.t[j] = t2 * tm_flux * run.eps_sup.real() / kz0;
  }
  return e;
}

// 1 - the sum of every reflected and transmitted efficiency of one incident family.
inline double energy_error(const ConicalRun& run, bool te) {
  double sum = 0.0;
  for (bool to_te : {true, false}) {
    const Efficiencies e = efficiencies(run, te, to_te);
    for (int j = 0; j < run.n; ++j) sum += e.r[j] + e.t[j];
  }
  return 1.0 - sum;
}

inline double max_abs_diff(const CMatrix& a, const CMatrix& b) {
  double m = 0.0;
  for (int j = 0; j < a.order(); ++j)
    for (int i = 0; i < a.order(); ++i) m = std::max(m, std::abs(a(i, j) - b(i, j)));
  return m;
}

inline bool all_finite(const CMatrix& a) {
  for (int j = 0; j < a.order(); ++j)
    for (int i = 0; i < a.order(); ++i)
      if (!std::isfinite(a(i, j).real()) || !std::isfinite(a(i, j).imag())) return false;
  return true;
}

}  // namespace conical_test
