// At azimuth 0 the conical recursion must reproduce the planar one for the incident
// order: the EE and MM columns equal the planar TE and TM ones up to the sign of each
// order's basis (c = +-1 by the sign of kx), and the cross-polarisation ones vanish.
#include <gtest/gtest.h>

#include <cmath>

#include "conical/tests/conical_fixture.h"
#include "planar/stack_driver.h"
#include "planar/toeplitz.h"

namespace {

using namespace conical_test;

struct PlanarResult {
  CMatrix R_te, T_te, R_tm, T_tm;
};

PlanarResult run_planar(const StackSpec& s) {
  planar::PlanarRun p;
  planar::start_run(p, s.iomin, s.n, s.lambda, s.perd, s.theta_deg * kPi / 180.0, s.nk_sup,
                    s.d_sup, true, true, false, numerics::RtColumns::all);
  planar::join_substrate(p, s.nk_sub, s.d_sub);
  auto eps = [&](cplx nk) { return (p.k0sq * nk) * nk; };
  for (const LayerSpec& l : s.layers) {
    switch (l.kind) {
      case LayerSpec::film:
        planar::join_homogeneous_layer(p, eps(l.nk), l.d);
        break;
      case LayerSpec::steps:
      case LayerSpec::samples: {
        CVector v;
        for (const cplx& nk : l.nks) v.push_back(eps(nk));
        CMatrix E(s.n), A(s.n);
        const int ieps = static_cast<int>(v.size());
        if (l.kind == LayerSpec::steps)
          planar::toeplitz_eps_steps(ieps, v, l.xs, s.perd, s.n, E, A);
        else
          planar::toeplitz_eps_samples(ieps, v, s.n, E, A);
        planar::join_grating_layer(p, E, A, l.d, l.slant);
        break;
      }
      case LayerSpec::profile:
        planar::join_profiled_interface(p, eps(l.nk1), eps(l.nk2), l.lpoly, l.xs, l.ys, l.x0,
                                        l.y0);
        break;
    }
  }
  planar::join_superstrate(p);
  return {p.C_te, p.D_te, p.C_tm, p.D_tm};
}

struct Case {
  const char* name;
  std::vector<LayerSpec> layers;
  double tol;
};

TEST(ConicalAtAzimuthZero, EqualsThePlanarTeAndTmResults) {
  const cplx air(1.0, 0.0), glass(1.5, 0.0), tio2(2.3, 0.01);
  std::vector<cplx> samples(32, glass);
  for (int k = 4; k < 11; ++k) samples[k] = tio2;
  for (int k = 11; k < 23; ++k) samples[k] = air;
  // The two profile kernels are inverses only up to the truncation of the order set:
  // to rounding for a lone shallow cosine, less closely for a polygon's corners (slowly
  // decaying coefficients) or for profiles met by the evanescent orders of nearby
  // gratings; either way far below the O(height) change of a mirrored profile.
  const std::vector<Case> cases = {
      {"films", {film(tio2, 0.12), film(cplx(1.38, 0.0), 0.3)}, 1e-9},
      {"lamellar", {film(tio2, 0.05), lamellar(air, tio2, 0.25, 0.6, 0.3)}, 1e-9},
      {"sampled", {sampled(samples, 0.2)}, 1e-9},
      {"slanted", {lamellar(air, glass, 0.2, 0.55, 0.3, 25.0), film(tio2, 0.1)}, 1e-9},
      {"cosine profile", {cosine_profile(air, glass, 0.2, 0.04)}, 1e-9},
      {"blazed polygon", {polygon_profile(air, glass, {0.0, 0.7, 1.0}, {0.0, 0.02, 0.0})}, 2e-6},
      {"everything", {film(tio2, 0.1), cosine_profile(glass, tio2, 0.1, 0.01),
                      lamellar(air, glass, 0.2, 0.55, 0.3, -15.0), sampled(samples, 0.1),
                      cosine_profile(air, glass, 0.6, 0.01)}, 5e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackSpec s;
    // Enough orders that the two profile kernels (the planar one maps medium 2 to
    // medium 1, the conical one the reverse) are inverses to rounding.
    s.iomin = -10;
    s.n = 21;
    s.theta_deg = 20.0;
    s.phi_deg = 0.0;
    s.d_sup = 0.1;
    s.d_sub = 0.2;
    s.layers = c.layers;
    const ConicalRun run = run_stack(s);
    const PlanarResult ref = run_planar(s);
    const int n = s.n, j = -s.iomin;
    double worst = 0.0, cross = 0.0;
    for (int i = 0; i < n; ++i) {
      const double sg = (run.kx[i] < 0.0 ? -1.0 : 1.0) * (run.kx[j] < 0.0 ? -1.0 : 1.0);
        worst = std::max({worst, std::abs(run.C(i, j) - sg * ref.R_te(i, j)),
                          std::abs(run.D(i, j) - sg * ref.T_te(i, j)),
                          std::abs(run.C(n + i, n + j) - sg * ref.R_tm(i, j)),
                          std::abs(run.D(n + i, n + j) - sg * ref.T_tm(i, j))});
        cross = std::max({cross, std::abs(run.C(n + i, j)), std::abs(run.C(i, n + j)),
                          std::abs(run.D(n + i, j)) * run.k0, std::abs(run.D(i, n + j)) / run.k0});
      }
    EXPECT_LT(worst, c.tol);
    EXPECT_LT(cross, 1e-10);
  }
}

// At normal incidence the azimuth only turns the incident polarisation: the incident
// E family is cos(phi) TE + sin(phi) TM of the planar mount and M the orthogonal one.
// Every order but 0 keeps the planar TE/TM basis, so each pair is the planar
// efficiency weighted by cos^2 or sin^2; in order 0 the outgoing basis turns too, and
// the sum over the outgoing families is what stays.
TEST(ConicalAtNormalIncidence, AzimuthTurnsThePlanarPolarisations) {
  const cplx air(1.0, 0.0), glass(1.5, 0.0), tio2(2.3, 0.0);
  std::vector<cplx> samples(128, glass);
  for (int k = 12; k < 48; ++k) samples[k] = tio2;
  StackSpec s;
  s.iomin = -10;
  s.n = 21;
  s.theta_deg = 0.0;
  // The profile lies above a spacer that the gratings' evanescent orders do not cross,
  // where the two programs' profile kernels agree to rounding.
  s.layers = {film(tio2, 0.1),
              lamellar(air, glass, 0.2, 0.55, 0.3),
              sampled(samples, 0.15),
              lamellar(air, tio2, 0.1, 0.6, 0.2, 20.0),
              film(glass, 0.6),
              cosine_profile(air, glass, 0.3, 0.01)};
  const PlanarResult ref = run_planar(s);
  for (double phi : {30.0, 90.0}) {
    SCOPED_TRACE(phi);
    s.phi_deg = phi;
    const ConicalRun run = run_stack(s);
    const double c2 = std::pow(std::cos(phi * kPi / 180.0), 2), s2 = 1.0 - c2;
    const int n = s.n, j0 = -s.iomin;
    const double kz0 = run.kz_sup[j0].real();
    const Efficiencies ee = efficiencies(run, true, true), em = efficiencies(run, true, false),
                       me = efficiencies(run, false, true), mm = efficiencies(run, false, false);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(s.iomin + i);
      const double r_te = std::norm(ref.R_te(i, j0)) * run.kz_sup[i].real() / kz0;
      const double r_tm = std::norm(ref.R_tm(i, j0)) * run.kz_sup[i].real() / kz0;
      const double t_te = std::norm(ref.T_te(i, j0)) * run.kz_sub[i].real() / kz0;
      const double t_tm = std::norm(ref.T_tm(i, j0)) * (run.kz_sub[i] / run.eps_sub).real() *
                          run.eps_sup.real() / kz0;
      const double tol = 1e-11;
      EXPECT_NEAR(ee.r[i] + em.r[i], c2 * r_te + s2 * r_tm, tol);
      EXPECT_NEAR(me.r[i] + mm.r[i], s2 * r_te + c2 * r_tm, tol);
      EXPECT_NEAR(ee.t[i] + em.t[i], c2 * t_te + s2 * t_tm, tol);
      EXPECT_NEAR(me.t[i] + mm.t[i], s2 * t_te + c2 * t_tm, tol);
      if (i == j0) continue;
      EXPECT_NEAR(ee.r[i], c2 * r_te, tol);
      EXPECT_NEAR(em.r[i], s2 * r_tm, tol);
      EXPECT_NEAR(me.t[i], s2 * t_te, tol);
      EXPECT_NEAR(mm.t[i], c2 * t_tm, tol);
    }
  }
}

TEST(FourierEpsPiecewise, EqualsThePlanarStepBuilder) {
  conical::period_block.perd = 0.8;
  CVector v = {cplx(2.25, 0.3), cplx(1.0, 0.0), cplx(5.3, 0.0)}, w = v;
  const RVector xs = {0.1, 0.45, 0.7};
  const int n = 7;
  CMatrix E(n), A(n), Ep(n), Ap(n);
  conical::fourier_eps_piecewise_conical(3, v, xs, n, E, A);
  planar::toeplitz_eps_steps(3, w, xs, 0.8, n, Ep, Ap);
  EXPECT_LT(max_abs_diff(E, Ep), 1e-14);
  EXPECT_LT(max_abs_diff(A, Ap), 1e-15);
}

}  // namespace
