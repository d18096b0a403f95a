/*
 * Runs layer stacks at an azimuth through the conical solver and checks the result against closed
 * formulas, energy conservation or a second route through the same routines. Most tests fill a
 * StackSpec, let the fixture build a ConicalRun from the substrate up, and read its matrices C and
 * D. After the superstrate is joined, C holds reflected and D transmitted amplitudes, with the
 * column for the incident wave and the row for the outgoing one. Indices 0 to n-1 are the s
 * family, n to 2n-1 the p family, and order 0 sits at j0 = -iomin. Before that step C relates
 * field components instead, so tests that stop early compare it with another state or with the
 * field form.
 */
#include "conical/conical_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "conical/tests/conical_fixture.h"
#include "numerics/recursion.h"
#include "numerics/wavevectors.h"

namespace {

using namespace conical_test;

// ---------------------------------------------------------------------------------
// Film stacks against the thin-film formula of s and p waves.

struct FilmAmplitudes {
  cplx r_s, t_s, r_p, t_p;  // p amplitudes of the magnetic field
};

// Characteristic matrices from the substrate up, f = t + r, h = Y (t - r).
FilmAmplitudes thin_film(const StackSpec& s) {
  // The azimuth does not enter: for flat films only the length of the tangential wave vector
  // matters, so one reference serves every phi of the cases.
  const double k0 = 2.0 * kPi / s.lambda;
  const double th = s.theta_deg * kPi / 180.0;
  const double q2 = std::pow(k0 * s.nk_sup.real() * std::sin(th), 2);  // kx^2 + ky^2
  auto kz_of = [&](cplx nk) {
    cplx kz = std::sqrt(k0 * k0 * nk * nk - q2);
    // Picks the root that decays or travels away along the direction of propagation. A real index
    // below the cut-off gives a purely imaginary kz, and its sign must be positive or exp(i kz d)
    // would grow with thickness.
    if (kz.real() + kz.imag() < 0.0) kz = -kz;
    return kz;
  };
  FilmAmplitudes out;
  for (bool te : {true, false}) {
    // The admittance is kz for s waves and kz / eps for p waves, because the p amplitudes are
    // those of the magnetic field. Its overall scale cancels, since only ratios of admittances
    // reach the result.
    auto Y = [&](cplx nk) { return te ? kz_of(nk) : kz_of(nk) / (k0 * k0 * nk * nk); };
    // The substrate carries one outgoing wave of amplitude 1 and nothing coming back, so t = 1 and
    // r = 0 give f = 1 and h = Y. The true incident amplitude comes out at the end and is divided
    // away.
    cplx f = 1.0, h = Y(s.nk_sub);
    for (const LayerSpec& l : s.layers) {
      const cplx kz = kz_of(l.nk), y = Y(l.nk);
      const cplx cs = std::cos(kz * l.d), sn = std::sin(kz * l.d);
      // Going up through a layer multiplies t by exp(-i kz d) and r by exp(i kz d), which in terms
      // of f and h gives these two lines. Both need the old f and h, hence the temporaries.
      const cplx f2 = cs * f - cplx(0, 1) * sn * h / y;
      const cplx h2 = cs * h - cplx(0, 1) * y * sn * f;
      f = f2;
      h = h2;
    }
    const cplx y_sup = Y(s.nk_sup);
    // Splits the field at the top into incident and reflected parts. Example at normal incidence
    // from index 1 onto 1.5 without layers: for s, h / y_sup = 1.5, so t_inc = 1.25, r = -0.25 and
    // the amplitudes are -0.2 and 0.8; for p, h / y_sup = 2/3 and they are 0.2 and 1.2.
    const cplx t_inc = (f + h / y_sup) / 2.0, r = (f - h / y_sup) / 2.0;
    const cplx ph_sup = std::exp(cplx(0, 1) * kz_of(s.nk_sup) * s.d_sup);
    const cplx ph_sub = std::exp(cplx(0, 1) * kz_of(s.nk_sub) * s.d_sub);
    // The reference planes lie d_sup above the top interface and d_sub below the bottom one. The
    // reflected wave crosses the superstrate twice, while the transmitted wave crosses superstrate
    // and substrate once each.
    const cplx rr = r / t_inc * ph_sup * ph_sup, tt = ph_sub / t_inc * ph_sup;
    (te ? out.r_s : out.r_p) = rr;
    (te ? out.t_s : out.t_p) = tt;
  }
  return out;
}

// Angles are in degrees, and the layers are listed from the substrate upwards, the order in which
// thin_film and the solver take them.
struct FilmCase {
  const char* name;
  double theta, phi;
  cplx nk_sub;
  std::vector<LayerSpec> layers;
};

TEST(ConicalFilmStack, OrderZeroMatchesThinFilmFormulaWithoutCrossPolarisation) {
  const std::vector<FilmCase> cases = {
      {"no layer", 40.0, 25.0, cplx(1.5, 0.0), {}},
      {"two films", 40.0, 25.0, cplx(1.5, 0.0), {film(cplx(2.1, 0.0), 0.13), film(cplx(1.38, 0.0), 0.41)}},
      {"absorbing film", 55.0, 70.0, cplx(1.5, 0.0), {film(cplx(0.2, 3.4), 0.02), film(cplx(1.6, 0.0), 0.3)}},
      {"absorbing substrate", 40.0, 25.0, cplx(1.5, 0.2), {film(cplx(2.1, 0.0), 0.13), film(cplx(1.38, 0.0), 0.41)}},
      {"azimuth 90", 30.0, 90.0, cplx(1.5, 0.2), {film(cplx(2.1, 0.0), 0.2)}},
  };
  for (const FilmCase& c : cases) {
    SCOPED_TRACE(c.name);
    StackSpec s;
    s.theta_deg = c.theta;
    s.phi_deg = c.phi;
    s.nk_sub = c.nk_sub;
    // Non-zero thicknesses above and below the films give the amplitudes phases, so the complex
    // comparison also covers the propagation through both half spaces.
    s.d_sup = 0.3;
    s.d_sub = 0.2;
    s.layers = c.layers;
    const ConicalRun run = run_stack(s);
    const FilmAmplitudes ref = thin_film(s);
    const int n = run.n, j0 = -s.iomin;
    // The s amplitudes are read at (j0, j0) and the p amplitudes at (n + j0, n + j0), the diagonal
    // entries of order 0 in the two families.
    EXPECT_NEAR(std::abs(run.C(j0, j0) - ref.r_s), 0.0, 1e-10);
    EXPECT_NEAR(std::abs(run.D(j0, j0) - ref.t_s), 0.0, 1e-10);
    EXPECT_NEAR(std::abs(run.C(n + j0, n + j0) - ref.r_p), 0.0, 1e-10);
    EXPECT_NEAR(std::abs(run.D(n + j0, n + j0) - ref.t_p), 0.0, 1e-10);
    // Films couple neither orders nor families.
    for (int j = 0; j < 2 * n; ++j)
      for (int i = 0; i < 2 * n; ++i)
        if (i != j) {
          EXPECT_NEAR(std::abs(run.C(i, j)), 0.0, 1e-10) << i << " " << j;
          EXPECT_NEAR(std::abs(run.D(i, j)), 0.0, 1e-10) << i << " " << j;
        }
    // Efficiencies with the power factors of an absorbing substrate.
    const double kz0 = run.kz_sup[j0].real();
    const Efficiencies mm = efficiencies(run, false, false);
    const Efficiencies ee = efficiencies(run, true, true);
    const cplx eps_sub = run.eps_sub, kz_sub = run.kz_sub[j0];
    // The power carried down is Re(kz) |t|^2 for s and Re(kz / eps) |t|^2 for p, each over the
    // incident value. With an absorbing substrate kz / eps is complex, so the real part has to be
    // taken of the quotient, not of kz and eps apart. For the step from index 1 to 1.5 at normal
    // incidence both give 0.96: 0.64 * 1.5 and 1.44 * 1.5 / 2.25.
    EXPECT_NEAR(ee.t[j0], std::norm(ref.t_s) * kz_sub.real() / kz0, 1e-10);
    EXPECT_NEAR(mm.t[j0], std::norm(ref.t_p) * (kz_sub / eps_sub).real() * run.eps_sup.real() / kz0,
                1e-10);
    EXPECT_NEAR(mm.r[j0], std::norm(ref.r_p), 1e-10);
  }
}

// ---------------------------------------------------------------------------------
// Energy conservation of lossless structures at an azimuth.

struct EnergyCase {
  const char* name;
  StackSpec s;
};

// The order of the cases matters to other tests: the cross-polarisation test takes index 2, the
// cosine profile, and the finiteness test takes the last one for its normal incidence. Insert new
// cases with that in mind. All indices set here are real, as the energy balance requires.
std::vector<EnergyCase> energy_cases() {
  std::vector<EnergyCase> cases;
  StackSpec base;
  base.iomin = -5;
  base.n = 11;
  base.theta_deg = 25.0;
  base.phi_deg = 30.0;
  base.perd = 0.9;
  base.d_sup = 0.1;
  base.d_sub = 0.3;

  StackSpec s = base;
  s.layers = {lamellar(cplx(1.0, 0.0), cplx(1.9, 0.0), 0.3, 0.75, 0.35)};
  cases.push_back({"lamellar grating", s});

  // Starting again from base drops the layers of the case before, so a case changes only what it
  // sets itself.
  s = base;
  s.layers = {film(cplx(1.45, 0.0), 0.2), lamellar(cplx(1.45, 0.0), cplx(2.3, 0.0), 0.2, 0.5, 0.25),
              film(cplx(2.0, 0.0), 0.11), lamellar(cplx(1.0, 0.0), cplx(1.6, 0.0), 0.1, 0.4, 0.3)};
  cases.push_back({"two gratings and two films", s});

  s = base;
  s.layers = {cosine_profile(cplx(1.0, 0.0), cplx(1.5, 0.0), 0.1, 0.03)};
  cases.push_back({"shallow cosine profile", s});

  s = base;
  s.layers = {lamellar(cplx(1.0, 0.0), cplx(1.7, 0.0), 0.3, 0.75, 0.3, 20.0)};
  cases.push_back({"slanted grating", s});

  s = base;
  // With theta 0 the order 0 has kx = ky = 0 and no direction of its own, so its rotation has to
  // come from the azimuth. This is the case that RotMat below checks on its own.
  s.theta_deg = 0.0;
  s.layers = {film(cplx(1.3, 0.0), 0.2), lamellar(cplx(1.0, 0.0), cplx(1.9, 0.0), 0.3, 0.75, 0.35),
              cosine_profile(cplx(1.0, 0.0), cplx(1.0, 0.0), 0.0, 0.02)};
  cases.push_back({"normal incidence with an azimuth", s});
  return cases;
}

TEST(ConicalEnergy, LosslessStructuresConserveEnergyForBothPolarisations) {
  for (const EnergyCase& c : energy_cases()) {
    SCOPED_TRACE(c.name);
    const ConicalRun run = run_stack(c.s);
    // A non-finite matrix ends the whole test here, before the energy sums are formed from it.
    ASSERT_TRUE(all_finite(run.C));
    ASSERT_TRUE(all_finite(run.D));
    EXPECT_NEAR(energy_error(run, true), 0.0, 1e-9);
    EXPECT_NEAR(energy_error(run, false), 0.0, 1e-9);
  }
}

// Energy can balance even if the coupling between the families were lost, so this test asks for a
// lower bound on the power that changes polarisation, summed over all reflected and transmitted
// orders.
TEST(ConicalEnergy, CosineProfileCouplesThePolarisationsAtAnAzimuth) {
  StackSpec s = energy_cases()[2].s;
  const ConicalRun run = run_stack(s);
  const Efficiencies em = efficiencies(run, true, false);
  double cross = 0.0;
  for (int j = 0; j < run.n; ++j) cross += em.r[j] + em.t[j];
  EXPECT_GT(cross, 1e-6);
}

// ---------------------------------------------------------------------------------
// Layers that must act as films or as nothing.

TEST(ConicalLayers, UniformGratingLayersActAsFilms) {
  StackSpec s;
  s.iomin = -4;
  s.n = 9;
  s.theta_deg = 35.0;
  s.phi_deg = 30.0;
  s.d_sup = 0.2;
  // Both materials of the grating get this one index, so its side walls separate nothing and,
  // slanted or not, it must equal a film of thickness 0.4. The small imaginary part brings
  // absorption into the comparison.
  const cplx nk(1.8, 0.01);
  struct Case {
    const char* name;
    LayerSpec layer;
  };
  const Case cases[] = {
      {"unslanted", lamellar(nk, nk, 0.3, 0.7, 0.4)},
      {"slanted", lamellar(nk, nk, 0.3, 0.7, 0.4, 25.0)},
  };
  s.layers = {film(cplx(1.2, 0.0), 0.1), film(nk, 0.4)};
  const ConicalRun ref = run_stack(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.layers = {film(cplx(1.2, 0.0), 0.1), c.layer};
    const ConicalRun run = run_stack(s);
    EXPECT_LT(max_abs_diff(run.C, ref.C), 1e-9);
    EXPECT_LT(max_abs_diff(run.D, ref.D), 1e-9);
  }
}

// The grating below gives the slanted layer a state with coupled orders, and the one above mixes
// them again. Errors in single orders or in off-diagonal terms therefore reach the result, which a
// stack of films alone would not show.
TEST(ConicalLayers, SlantedLayerOfOneMaterialBetweenGratingsActsAsFilm) {
  StackSpec s;
  s.iomin = -4;
  s.n = 9;
  s.theta_deg = 20.0;
  s.phi_deg = 30.0;
  const LayerSpec g1 = lamellar(cplx(1.0, 0.0), cplx(1.7, 0.0), 0.1, 0.45, 0.2);
  const LayerSpec g2 = lamellar(cplx(1.0, 0.0), cplx(1.5, 0.0), 0.35, 0.6, 0.25);
  const cplx nk(1.4, 0.0);
  s.layers = {g1, film(nk, 0.3), g2};
  const ConicalRun ref = run_stack(s);
  s.layers = {g1, lamellar(nk, nk, 0.2, 0.8, 0.3, 30.0), g2};
  const ConicalRun run = run_stack(s);
  EXPECT_LT(max_abs_diff(run.C, ref.C), 1e-8);
  EXPECT_LT(max_abs_diff(run.D, ref.D), 1e-8);
}

TEST(ConicalLayers, SlantedSolutionAtSlantZeroEqualsUnslantedSolution) {
  StackSpec s;
  s.iomin = -4;
  s.n = 9;
  s.theta_deg = 20.0;
  s.phi_deg = 30.0;
  const LayerSpec g = lamellar(cplx(1.0, 0.0), cplx(2.0, 0.05), 0.1, 0.45, 0.3);
  // Two equal start states take the same matrices E and A through the two solutions. E and A are
  // formed from run a alone, which is enough because both runs come from the same StackSpec.
  ConicalRun a = start_stack(s), b = start_stack(s);
  CMatrix E, A;
  step_toeplitz(a, g, E, A);
  conical::join_unslanted_grating_conical(a, E, A, g.d);
  conical::join_slanted_grating_conical(b, E, A, g.d, 0.0);
  finish_stack(a);
  finish_stack(b);
  EXPECT_LT(max_abs_diff(a.C, b.C), 1e-8);
  EXPECT_LT(max_abs_diff(a.D, b.D), 1e-8);
}

// The state describes tangential fields, which are continuous across an interface, and not
// amplitudes of one medium. A flat interface therefore changes nothing even between glass and
// metal, and a deep profile changes nothing if the medium is the same on both sides.
TEST(ConicalLayers, FlatInterfaceLeavesTheStateUnchanged) {
  StackSpec s;
  s.iomin = -3;
  s.n = 7;
  s.theta_deg = 30.0;
  s.phi_deg = 30.0;
  const cplx glass(1.5, 0.0), metal(0.3, 2.0);
  struct Case {
    const char* name;
    LayerSpec layer;
  };
  const Case cases[] = {
      {"equal media, cosine", cosine_profile(glass, glass, 0.2, 0.0)},
      {"different media, cosine", cosine_profile(glass, metal, 0.2, 0.0)},
      {"different media, polygon", polygon_profile(glass, metal, {0.0, 0.4, 1.0}, {0.0, 0.0, 0.0})},
      {"equal media, deep polygon", polygon_profile(glass, glass, {0.0, 0.4, 1.0}, {0.0, 0.3, 0.0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A state that couples orders and families, from a grating at an azimuth.
    ConicalRun run = start_stack(s);
    join_layer(run, lamellar(cplx(1.0, 0.0), cplx(1.8, 0.0), 0.2, 0.6, 0.2));
    const CMatrix C = run.C, D = run.D;
    join_layer(run, c.layer);
    // C carries the scale of the wave numbers, so its tolerance grows with its largest entry,
    // found as the difference from a zero matrix. D is held to an absolute bound.
    EXPECT_LT(max_abs_diff(run.C, C), 1e-10 * (1.0 + max_abs_diff(C, CMatrix(C.order()))));
    EXPECT_LT(max_abs_diff(run.D, D), 1e-12);
  }
}

TEST(ConicalLayers, PolygonSamplingACosineGivesTheCosineAmplitudes) {
  // An off-centre cosine is not symmetric about x = 0: a polygon of the mirror image
  // would give other phases.
  StackSpec s;
  s.iomin = -3;
  s.n = 7;
  s.theta_deg = 25.0;
  s.phi_deg = 30.0;
  const double x0 = 0.15, y0 = 0.03;
  RVector xs, ys;
  const int np = 64;  // chord error about 4e-4 in the amplitudes
  // The points run from 0 to the full period inclusive, so the last one repeats the height of the
  // first and the polygon closes. The largest gap between chord and curve is y0 (2 pi / np)^2 / 8,
  // about 3.6e-5 here, and doubling np divides it by four.
  for (int k = 0; k <= np; ++k) {
    const double x = k * s.perd / np;
    xs.push_back(x);
    ys.push_back(y0 * std::cos(2.0 * kPi * (x - x0) / s.perd));
  }
  s.layers = {cosine_profile(cplx(1.0, 0.0), cplx(1.5, 0.0), x0, y0)};
  const ConicalRun ref = run_stack(s);
  s.layers = {polygon_profile(cplx(1.0, 0.0), cplx(1.5, 0.0), xs, ys)};
  const ConicalRun run = run_stack(s);
  // The bound is about five times the chord error noted above, so a change of np or y0 calls for a
  // new bound.
  EXPECT_LT(max_abs_diff(run.C, ref.C), 2e-3);
  EXPECT_LT(max_abs_diff(run.D, ref.D), 2e-3);
}

TEST(ConicalLayers, NormalIncidenceWithAnAzimuthIsFinite) {
  StackSpec s = energy_cases().back().s;
  // The polygon ends at x = 0.9 because that is the period set in energy_cases.
  s.layers.push_back(polygon_profile(cplx(1.0, 0.0), cplx(1.3, 0.0), {0.0, 0.5, 0.9}, {0.0, 0.05, 0.0}));
  s.layers.push_back(lamellar(cplx(1.0, 0.0), cplx(1.7, 0.0), 0.3, 0.75, 0.3, 15.0));
  const ConicalRun run = run_stack(s);
  EXPECT_TRUE(all_finite(run.C));
  EXPECT_TRUE(all_finite(run.D));
}

// The films above a coupling layer, held back as the program does and joined with the
// next coupling layer step by step or with the superstrate at once, give the R and T of
// the films joined one by one (a lossy and a thick film with strongly decaying orders
// among them), also when only the columns of order 0 are formed; the trace is the same.
TEST(ConicalLayers, FilmsHeldBackGiveTheStateOfTheFilmsJoinedOneByOne) {
  StackSpec s;
  s.iomin = -5;
  s.n = 11;
  s.theta_deg = 25.0;
  s.phi_deg = 35.0;
  s.d_sup = 0.1;
  s.layers = {film(cplx(1.7, 0.0), 0.1),
              lamellar(cplx(1.0, 0.0), cplx(2.0, 0.0), 0.2, 0.6, 0.15),
              film(cplx(1.38, 0.0), 0.12),
              film(cplx(0.2, 3.5), 0.02),
              cosine_profile(cplx(1.0, 0.0), cplx(1.5, 0.0), 0.1, 0.02),
              film(cplx(1.45, 0.0), 0.4),
              film(cplx(2.1, 0.01), 0.07),
              film(cplx(1.2, 0.0), 0.0)};
  // Builds the same stack with films joined at once or held back, and with all columns or only
  // those of order 0. The flag has to be set after start_stack and before the first join_layer,
  // since it governs how each film is taken.
  auto solve = [&](bool defer, bool full) {
    ConicalRun run =
        start_stack(s, true, full ? numerics::RtColumns::all : numerics::RtColumns::order0);
    run.defer_films = defer;
    for (const LayerSpec& l : s.layers) join_layer(run, l);
    finish_stack(run);
    return run;
  };
  // The steps print while they run, so the capture has to surround the whole solve. The text of
  // the reference is kept and compared with that of each deferred run.
  testing::internal::CaptureStdout();
  const ConicalRun ref = solve(false, true);
  const std::string ref_trace = testing::internal::GetCapturedStdout();
  const int n = s.n, j0 = -s.iomin;
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "all columns" : "columns of order 0");
    testing::internal::CaptureStdout();
    const ConicalRun run = solve(true, full);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ref_trace);
    double diff = 0.0;
    for (int j = 0; j < 2 * n; ++j) {
      // With the reduced set only the columns of order 0, one per family, are formed; the others
      // hold no result to compare.
      if (!full && j != j0 && j != n + j0) continue;
      for (int i = 0; i < 2 * n; ++i)
        diff = std::max(diff, std::max(std::abs(run.C(i, j) - ref.C(i, j)),
                                       std::abs(run.D(i, j) - ref.D(i, j))));
    }
    EXPECT_LT(diff, 1e-12);
    // A film still in the list after the finish would be missing from C and D.
    EXPECT_TRUE(run.films_above.empty());
  }
}

// The superstrate step, which joins the rotation back and the superstrate in one inverse
// step with the superstrate's modes in the fixed frame, equals the rotation back (rot_mat
// and the general inverse step), the layer step with the half-space modes and the
// propagation over the superstrate's thickness: on a block-diagonal state (films only) and
// after a grating, with every column or only those of order 0.
TEST(ConicalLayers, SuperstrateStepIsTheRotationBackAndTheHalfSpaceStep) {
  struct Case {
    const char* name;
    std::vector<LayerSpec> layers;
    numerics::RtColumns columns;
  };
  const LayerSpec grating = lamellar(cplx(1.0, 0.0), cplx(2.0, 0.0), 0.3, 0.7, 0.2);
  const std::vector<Case> cases = {
      {"films", {film(cplx(1.7, 0.0), 0.1), film(cplx(1.3, 0.01), 0.2)},
       numerics::RtColumns::all},
      {"grating", {grating}, numerics::RtColumns::all},
      {"grating, columns of order 0", {grating}, numerics::RtColumns::order0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackSpec s;
    s.theta_deg = 25.0;
    s.phi_deg = 35.0;
    s.d_sup = 0.15;
    s.layers = c.layers;
    ConicalRun run = start_stack(s, false, c.columns);
    for (const LayerSpec& l : s.layers) join_layer(run, l);
    const int n = run.n, m = 2 * n, j0 = -run.iomin;
    // The state is copied before the combined step because join_superstrate_conical changes the
    // run in place. The copies then take the separate steps.
    CMatrix C = run.C, D = run.D;
    conical::join_superstrate_conical(run);

    CMatrix Q1(m), Q2(m), Q3(m), Q4(m);
    conical::rot_mat(1, run.phi_i, run.kx, run.ky, Q1, Q2, Q3, Q4, n, m);
    // The order is fixed: the state must be rotated back before it meets the half-space modes, and
    // the propagation needs the amplitudes that the layer step yields. Q1 to Q4 first hold the
    // rotation and are then overwritten with the modes.
    numerics::rti_link_gen(Q1, Q2, Q3, Q4, C, D, m);
    conical::halfspace_modes_conical(run.kz_sup, run.eps_sup, Q1, Q2, Q3, Q4, n, m);
    numerics::rti_link_layer(Q1, Q3, C, D, m);
    // Both families get the same kz because the superstrate is a homogeneous isotropic medium.
    conical::propagate_conical(run.d_sup, run.kz_sup, run.kz_sup, C, D, n, m);
    for (int j = 0; j < m; ++j) {
      if (c.columns == numerics::RtColumns::order0 && j != j0 && j != n + j0) continue;
      for (int i = 0; i < m; ++i) {
        EXPECT_LT(std::abs(run.C(i, j) - C(i, j)), 1e-12 * (1.0 + std::abs(C(i, j))));
        EXPECT_LT(std::abs(run.D(i, j) - D(i, j)), 1e-12 * (1.0 + std::abs(D(i, j))));
      }
    }
  }
}

// ---------------------------------------------------------------------------------
// Start state, rotation and the steps' trace.

TEST(ConicalStart, StateAfterRotationIsTheSubstrateFieldFormInTheFixedFrame) {
  StackSpec s;
  s.theta_deg = 35.0;
  s.phi_deg = 40.0;
  s.nk_sub = cplx(1.5, 0.1);
  const ConicalRun run = start_stack(s);
  CMatrix M1(2 * s.n), M2(2 * s.n), M3(2 * s.n), M4(2 * s.n);
  conical::homogeneous_blocks_conical(s.n, 2 * s.n, run.eps_sub, run.ky, run.kx, run.kz_sub, M1,
                                      M2, M3, M4);
  // C M1 = M3: C maps the first field component of the substrate's modes to the second.
  CMatrix CM1(2 * s.n);
  // Multiplying C by M1 and comparing with M3 tests the relation without inverting M1. The bound
  // is scaled by k0^3 to follow the units of the product.
  for (int j = 0; j < 2 * s.n; ++j)
    for (int i = 0; i < 2 * s.n; ++i) {
      cplx sum = 0.0;
      for (int k = 0; k < 2 * s.n; ++k) sum += run.C(i, k) * M1(k, j);
      CM1(i, j) = sum;
    }
  EXPECT_LT(max_abs_diff(CM1, M3), 1e-9 * run.k0 * run.k0 * run.k0);
}

TEST(ConicalStart, OrderSetAndWaveNumbers) {
  StackSpec s;
  s.iomin = -2;
  s.n = 5;
  s.perd = 0.5;
  s.theta_deg = 30.0;
  s.phi_deg = 90.0;
  const ConicalRun run = start_stack(s);
  const double k0 = 2.0 * kPi / s.lambda;
  EXPECT_NEAR(run.k0, k0, 1e-13 * k0);
  // At theta 30 and azimuth 90 the whole tangential part lies along y, so ky = 0.5 k0. The
  // expected kx0 is zero only up to rounding, as the cosine of 90 degrees is not exactly zero in
  // floating point.
  EXPECT_NEAR(run.ky, k0 * 0.5, 1e-12 * k0);
  EXPECT_NEAR(run.kx0, 0.0, 1e-12 * k0);
  for (int j = 0; j < s.n; ++j) {
    EXPECT_EQ(run.idx[j], j);
    // With period 0.5 the orders -2 to 2 are 4 pi apart, giving kx of about -25.13, -12.57, 0,
    // 12.57 and 25.13. The index starts at 0 while the order starts at iomin.
    EXPECT_NEAR(run.kx[j], (s.iomin + j) * 2.0 * kPi / s.perd, 1e-12 * k0);
    EXPECT_DOUBLE_EQ(run.k2[j], run.kx[j] * run.kx[j] + run.ky * run.ky);
  }
}

TEST(ConicalTrace, LabelsOfEveryStepInOrder) {
  StackSpec s;
  s.n = 3;
  s.iomin = -1;
  s.phi_deg = 10.0;
  s.layers = {film(cplx(1.3, 0.0), 0.1), lamellar(cplx(1.0, 0.0), cplx(1.5, 0.0), 0.2, 0.5, 0.1),
              cosine_profile(cplx(1.0, 0.0), cplx(1.5, 0.0), 0.0, 0.01)};
  testing::internal::CaptureStdout();
  run_stack(s, true);
  const std::string out = testing::internal::GetCapturedStdout();
  // A film and a grating each leave an inverse and a forward label, a profile only a forward one.
  // The first rotation leads from the substrate into the fixed frame and the second leads back
  // below the superstrate. The second keeps its own label although join_superstrate_conical does
  // it in one step with the superstrate.
  EXPECT_EQ(out,
            "rt_link : rot"
            "rti_link: g1 rt_link : g1"
            "rti_link: g45rt_link : g45"
            "rt_link : j23"
            "rt_link : rot"
            "rti_link: sup");
  testing::internal::CaptureStdout();
  run_stack(s, false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---------------------------------------------------------------------------------
// Routines of their own.

TEST(RotMat, PerOrderCosineAndSine) {
  struct Case {
    const char* name;
    RVector kx;
    double ky, phi;
    std::vector<double> c, s;
    bool warns;
  };
  // Squares of components near 1e-170 are about 1e-340 and become zero in double precision. A
  // length formed from plain squares would make such an order look like normal incidence and give
  // it the azimuth's direction instead of 0.6 and 0.8.
  const double tiny = 1e-170;  // its square underflows
  // The cosine is kx and the sine ky over their common length, so 3 and 4 give 0.6 and 0.8, and a
  // negative kx keeps its sign in the cosine. The azimuth phi counts only where both are zero:
  // with phi 30 degrees the middle order gets 0.866 and 0.5, its neighbours -1 and 1 with sine 0.
  const Case cases[] = {
      {"kx 3, ky 4", {3.0}, 4.0, 0.0, {0.6}, {0.8}, false},
      {"normal incidence at an azimuth", {-2.0, 0.0, 2.0}, 0.0, kPi / 6.0,
       {-1.0, std::cos(kPi / 6.0), 1.0}, {0.0, 0.5, 0.0}, false},
      {"azimuth 0", {-1.5, 0.5}, 0.0, 0.0, {-1.0, 1.0}, {0.0, 0.0}, false},
      {"components whose squares underflow keep their direction", {3.0, 3.0 * tiny},
       4.0 * tiny, 0.0, {1.0, 0.6}, {4.0 * tiny / 3.0, 0.8}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.kx.size());
    CMatrix Q1(2 * n), Q2(2 * n), Q3(2 * n), Q4(2 * n);
    testing::internal::CaptureStdout();
    conical::rot_mat(1, c.phi, c.kx, c.ky, Q1, Q2, Q3, Q4, n, 2 * n);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("error in rot_mat") != std::string::npos, c.warns) << out;
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(Q1(j, j).real(), c.c[j], 1e-15);
      // The rotation links index j only with n + j, the same order in the other family. Q1 and Q4
      // hold the cosine on their diagonals, Q2 the sine between the families and Q3 its negative.
      // These are compared exactly, as the same number must appear in each place.
      EXPECT_EQ(Q1(n + j, n + j), Q1(j, j));
      EXPECT_EQ(Q4(j, j), Q1(j, j));
      EXPECT_EQ(Q4(n + j, n + j), Q1(j, j));
      // The tolerance is relative because an absolute 1e-15 would accept zero for an expected sine
      // of 1.3e-170. The tiny constant keeps the bound above zero where the expected sine is zero.
      EXPECT_NEAR(Q2(j, n + j).real(), c.s[j], 1e-15 * std::abs(c.s[j]) + 1e-300);
      EXPECT_EQ(Q2(n + j, j), Q2(j, n + j));
      EXPECT_EQ(Q3(j, n + j), -Q2(j, n + j));
      EXPECT_EQ(Q3(n + j, j), -Q2(j, n + j));
      EXPECT_EQ(Q2(j, j), cplx(0.0, 0.0));
      EXPECT_EQ(Q1(j, n + j), cplx(0.0, 0.0));
    }
  }
}

TEST(PropagateConical, TwoFamiliesWithTheirOwnConstants) {
  const int n = 2, m = 4;
  CMatrix C(m), D(m);
  // Each entry is different, so a mix-up of rows and columns would show.
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) C(i, j) = D(i, j) = cplx(1.0 + i, 0.5 * j);
  const CMatrix C0 = C, D0 = D;
  const CVector q1 = {cplx(1.0, 0.1), cplx(2.0, 0.0)}, q2 = {cplx(0.5, 0.0), cplx(0.0, 3.0)};
  const double d = 0.7;
  conical::propagate_conical(d, q1, q2, C, D, n, m);
  // Indices below n use the first family's constants and the rest the second's, shifted by n. For
  // k = 3 the constant is 3i, so the factor is exp(-2.1), about 0.122.
  auto e = [&](int k) { return std::exp(cplx(0, 1) * (k < n ? q1[k] : q2[k - n]) * d); };
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      // Both the incident wave of the column and the reflected wave of the row cross the distance,
      // so C takes two factors. D takes only the incident one, since its rows belong to the far
      // side. C(3, 3) thus shrinks by about 0.015 and D(3, 3) by 0.122.
      EXPECT_NEAR(std::abs(C(i, j) - C0(i, j) * e(i) * e(j)), 0.0, 1e-14);
      EXPECT_NEAR(std::abs(D(i, j) - D0(i, j) * e(j)), 0.0, 1e-14);
    }
}

}  // namespace
