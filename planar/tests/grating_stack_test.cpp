// Grating layers, unslanted and slanted, through the driver steps: reference results,
// conservation of energy, the limits of one material and of small slant, and the
// lateral frame shared by the layers above and below a slanted layer.
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <string>

#include "materials_io/text_records.h"
#include "numerics/recursion.h"
#include "planar/layer_records.h"
#include "planar/run_config.h"
#include "planar/stack_driver.h"
#include "planar/tests/stack_fixture.h"
#include "planar/toeplitz.h"
#include "testing/temp_dir.h"

namespace {

using namespace planar_test;

const cplx n_ridge(2.0, 0.0), n_air(1.0, 0.0);

// The lamellar grating of the reference: ridge n = 2 over half of the period 1.5.
void join_lamellar(planar::PlanarRun& run, double d, double slant_deg = 0.0) {
  join_steps(run, {n_ridge, n_air}, {0.75, 1.5}, d, slant_deg);
}

TEST(GratingStack, LamellarGratingReproducesTheReferenceEfficiencies) {
  planar::PlanarRun run;
  begin(run, Geometry{});
  join_lamellar(run, 0.5);
  planar::join_superstrate(run);
  const Efficiencies te = efficiencies(run, true), tm = efficiencies(run, false);
  struct Row {
    int order;
    double r_te, t_te, r_tm, t_tm;  // negative: evanescent in reflection
  };
  const Row rows[] = {
      {-2, -1.0, 0.1934247217, -1.0, 0.05531875911},
      {-1, 0.0008132440677, 0.4894421804, 0.005985985559, 0.3530410823},
      {0, 0.004754653718, 0.09790432793, 0.05248911465, 0.06236844208},
      {1, 0.05521837372, 0.1584424984, 0.01396350156, 0.4568331147},
  };
  // The reference values carry ten significant digits (up to 5e-11 of rounding); the
  // same truncation of the same factorisation agrees to about 1e-10.
  const double tol = 1e-10;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.order);
    const int i = row.order - run.iomin;
    if (row.r_te >= 0.0) {
      EXPECT_NEAR(te.r[i], row.r_te, tol);
      EXPECT_NEAR(tm.r[i], row.r_tm, tol);
    } else {
      EXPECT_LT(te.r[i], 1e-20);
      EXPECT_LT(tm.r[i], 1e-20);
    }
    EXPECT_NEAR(te.t[i], row.t_te, tol);
    EXPECT_NEAR(tm.t[i], row.t_tm, tol);
  }
  auto sum = [](const std::vector<double>& e) {
    double s = 0.0;
    for (double x : e) s += x;
    return s;
  };
  EXPECT_NEAR(sum(te.r), 0.0607862715, tol);
  EXPECT_NEAR(sum(te.t), 0.9392137285, tol);
  EXPECT_NEAR(sum(tm.r), 0.07243860176, tol);
  EXPECT_NEAR(sum(tm.t), 0.9275613982, tol);
}

// Lossless stacks at oblique incidence conserve energy, TE and TM, also with films
// around the grating and with a slanted grating (whose modes include ones that the
// eigenvalue order alone would put into the wrong half).
TEST(GratingStack, LosslessStacksConserveEnergy) {
  struct Case {
    const char* name;
    double theta, slant;
  };
  const Case cases[] = {{"unslanted, 35 deg", 35.0, 0.0},
                        {"slanted 30, 20 deg", 20.0, 30.0},
                        {"slanted -50, 60 deg", 60.0, -50.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry g;
    g.theta_deg = c.theta;
    g.iomin = -12;
    g.iomax = 12;
    planar::PlanarRun run;
    begin(run, g);
    planar::join_homogeneous_layer(run, scaled_eps(run, {1.38, 0.0}), 0.21);
    join_lamellar(run, 0.45, c.slant);
    planar::join_homogeneous_layer(run, scaled_eps(run, {1.7, 0.0}), 0.13);
    planar::join_superstrate(run);
    EXPECT_LT(std::abs(efficiencies(run, true).energy_error()), 1e-10);
    EXPECT_LT(std::abs(efficiencies(run, false).energy_error()), 1e-10);
  }
}

// A grating layer of one material, unslanted or slanted, is the film of that material:
// R and T agree element by element, phases included. The slanted cases include
// 40 degrees of incidence with slant 45 and 75 with slant 60, where the angle of an
// order in the layer and the slant add past 90 degrees.
TEST(GratingStack, LayerOfOneMaterialEqualsTheFilm) {
  struct Case {
    double theta, slant;
  };
  const Case cases[] = {{10.0, 0.0}, {10.0, 20.0}, {40.0, 45.0}, {75.0, 60.0}, {30.0, -35.0}};
  const cplx n_layer(1.8, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "theta " << c.theta << " slant " << c.slant);
    Geometry g;
    g.theta_deg = c.theta;
    g.iomin = -4;
    g.iomax = 4;
    planar::PlanarRun film, layer;
    begin(film, g);
    begin(layer, g);
    planar::join_homogeneous_layer(film, scaled_eps(film, n_layer), 0.37);
    join_steps(layer, {n_layer}, {0.6}, 0.37, c.slant);
    planar::join_superstrate(film);
    planar::join_superstrate(layer);
    expect_same_states(film, layer, 1e-9);
  }
}

// The slanted solution tends to the unslanted one, amplitudes included, linearly in
// the slant.
TEST(GratingStack, SmallSlantApproachesTheUnslantedLayer) {
  Geometry g;
  g.iomin = -8;
  g.iomax = 8;
  planar::PlanarRun flat;
  begin(flat, g);
  join_lamellar(flat, 0.5);
  planar::join_superstrate(flat);
  double last = 0.0;
  for (double slant : {1e-2, 1e-3}) {
    planar::PlanarRun run;
    begin(run, g);
    join_lamellar(run, 0.5, slant);
    planar::join_superstrate(run);
    const double diff = worse(worse(max_diff(run.C_te, flat.C_te), max_diff(run.D_te, flat.D_te)),
                              worse(max_diff(run.C_tm, flat.C_tm), max_diff(run.D_tm, flat.D_tm)));
    EXPECT_LT(diff, 0.2 * slant);
    if (last > 0.0) {
      EXPECT_LT(diff, 0.2 * last);
    }
    last = diff;
  }
}

// Grating, slanted layer of one material, grating equals the stack with the film in
// the middle: the upper grating keeps its lateral position against the lower one.
TEST(GratingStack, SlantedLayerOfOneMaterialKeepsTheLayersAboveInPlace) {
  Geometry g;
  g.theta_deg = 25.0;
  g.iomin = -7;
  g.iomax = 7;
  const cplx n_mid(1.6, 0.0);
  for (double slant : {30.0, -55.0}) {
    SCOPED_TRACE(slant);
    planar::PlanarRun film, layer;
    for (planar::PlanarRun* run : {&film, &layer}) {
      begin(*run, g);
      join_steps(*run, {n_ridge, n_air}, {0.4, 1.5}, 0.3);
      if (run == &film)
        planar::join_homogeneous_layer(*run, scaled_eps(*run, n_mid), 0.25);
      else
        join_steps(*run, {n_mid}, {1.0}, 0.25, slant);
      join_steps(*run, {n_ridge, n_air}, {0.2, 0.9}, 0.2);
      planar::join_superstrate(*run);
    }
    expect_same_states(film, layer, 1e-9);
  }
}

// An absorbing metallic grating in TM: the efficiencies settle as orders are added.
TEST(GratingStack, MetallicGratingInTmConvergesWithTheOrderCount) {
  Geometry g;
  g.perd = 0.8;
  g.theta_deg = 15.0;
  g.nk_sub = cplx(1.45, 0.0);
  double prev_r0 = 0.0, prev_step = 0.0;
  for (int half : {10, 20, 40, 80}) {
    g.iomin = -half;
    g.iomax = half;
    planar::PlanarRun run;
    begin(run, g, false, true);
    join_steps(run, {cplx(0.15, 3.5), n_air}, {0.4, 0.8}, 0.12);
    planar::join_superstrate(run);
    const Efficiencies e = efficiencies(run, false);
    const double r0 = e.r[-g.iomin];
    EXPECT_GT(e.energy_error(), 0.0);  // the metal absorbs
    EXPECT_LT(e.energy_error(), 1.0);
    if (half > 10) {
      const double step = std::abs(r0 - prev_r0);
      if (half > 20) {
        EXPECT_LT(step, 0.7 * prev_step);
      }
      prev_step = step;
    }
    prev_r0 = r0;
  }
  EXPECT_LT(prev_step, 5e-3);
}

}  // namespace

namespace {

using namespace planar_test;

// A dielectric lamellar grating: every order's efficiency settles as orders are added,
// TE and TM alike.
TEST(GratingStack, DielectricGratingConvergesWithTheOrderCount) {
  Geometry g;
  g.theta_deg = 20.0;
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    Efficiencies prev;
    double prev_step = 0.0;
    for (int half : {10, 20, 40, 80}) {
      g.iomin = -half;
      g.iomax = half;
      planar::PlanarRun run;
      begin(run, g, te, !te);
      join_steps(run, {cplx(2.5, 0.0), cplx(1.0, 0.0)}, {0.6, 1.5}, 0.4);
      planar::join_superstrate(run);
      Efficiencies e = efficiencies(run, te);
      // The orders -10 .. 10 of every run, to compare with the smaller set.
      Efficiencies core;
      core.r.assign(e.r.begin() + (half - 10), e.r.begin() + (half + 11));
      core.t.assign(e.t.begin() + (half - 10), e.t.begin() + (half + 11));
      EXPECT_LT(std::abs(e.energy_error()), 1e-10);
      if (half > 10) {
        const double step = max_diff(core, prev);
        if (half > 20) {
          EXPECT_LT(step, prev_step) << half;
        }
        prev_step = step;
      }
      prev = core;
    }
    EXPECT_LT(prev_step, 1e-4);
  }
}

}  // namespace

namespace {

using namespace planar_test;

// The stack solution of one grating record over a glass substrate, read through the
// layer loop: ridge n = 2, air, period 1.5, wavelength 1, 15 degrees, orders -7 .. 7.
planar::PlanarRun solve_record(const std::string& record) {
  planar::RunConfig cfg;
  cfg.iomin = -7;
  cfg.iomax = 7;
  cfg.n = 15;
  cfg.lambda = 1.0;
  cfg.perd = 1.5;
  cfg.theta_i = 15.0 * kPi / 180.0;
  cfg.nk_sup = 1.0;
  cfg.nlayer = 1;
  cfg.pol_te = cfg.pol_tm = true;
  auto stack = materials_io::RecordReader::from_lines("0\n(1.5,0)\n0.0\n" + record);
  planar::PlanarRun run;
  EXPECT_FALSE(planar::solve_stack(cfg, stack, run));
  return run;
}

// One profile symmetric about x = 0 (ridge over |x| < perd/4), as two segments of a
// type-4 record and as N samples of an f1d file (type 5; the sample at |x| = perd/4
// holds the mean permittivity). The sampled description tends to the segments as N
// grows (about as 1/N, from the cells at the jumps), amplitudes included; the
// symmetry makes the direction of the samples immaterial.
TEST(GratingStack, SampledAndSegmentedDescriptionsOfOneSymmetricProfileAgree) {
  const std::string ridge = "0\n(2.0,0)\n", air = "0\n(1.0,0)\n";
  const std::string edge = "0\n(1.5811388300841898,0)\n";  // sqrt((4 + 1) / 2)
  const planar::PlanarRun steps =
      solve_record("4\n2\n" + ridge + "0.375\n" + air + "1.125\n0.45\n");
  testing_support::TempDir dir;
  double last = 0.0;
  for (int N : {64, 256, 1024}) {
    SCOPED_TRACE(N);
    std::string f1d = std::to_string(N) + "\n";
    for (int l = 0; l < N; ++l) {
      const int k = std::min(l, N - l);  // distance from x = 0 in cells
      f1d += 4 * k < N ? ridge : 4 * k == N ? edge : air;
    }
    dir.write("p.f1d", f1d);
    const planar::PlanarRun samples =
        solve_record("5\n'" + dir.path("p.f1d") + "'\n0.45\n");
    const int j0 = 7;
    double diff = 0.0;
    for (int i = 0; i < 15; ++i)
      diff = worse(diff, worse(worse(std::abs(samples.C_te(i, j0) - steps.C_te(i, j0)),
                                     std::abs(samples.D_te(i, j0) - steps.D_te(i, j0))),
                               worse(std::abs(samples.C_tm(i, j0) - steps.C_tm(i, j0)),
                                     std::abs(samples.D_tm(i, j0) - steps.D_tm(i, j0)))));
    diff = worse(diff, worse(max_diff(efficiencies(samples, true), efficiencies(steps, true)),
                             max_diff(efficiencies(samples, false), efficiencies(steps, false))));
    if (last > 0.0) {
      EXPECT_LT(diff, 0.4 * last);  // the cell at each jump: error ~ 1/N
    }
    last = diff;
  }
  EXPECT_LT(last, 2e-3);
}

}  // namespace

namespace {

using namespace planar_test;

// The films above a coupling layer, held back as the program does and joined with the
// next grating step by step or with the superstrate at once, give the R and T of the
// films joined one by one (a lossy and a thick film with strongly decaying orders among
// them), also when only the column of order 0 is formed; the trace is the same.
TEST(GratingStack, FilmsHeldBackGiveTheStateOfTheFilmsJoinedOneByOne) {
  Geometry g;
  g.iomin = -8;
  g.iomax = 8;
  auto solve = [&](bool defer, bool full, bool l_info) {
    planar::PlanarRun run;
    begin(run, g, true, true, l_info,
          full ? numerics::RtColumns::all : numerics::RtColumns::order0);
    run.defer_films = defer;
    auto film = [&](cplx nk, double d) {
      planar::join_homogeneous_layer(run, scaled_eps(run, nk), d);
    };
    film(cplx(1.7, 0.0), 0.1);
    join_steps(run, {n_ridge, n_air}, {0.75, 1.5}, 0.3);
    film(cplx(1.38, 0.0), 0.12);
    film(cplx(0.2, 3.5), 0.02);
    join_steps(run, {cplx(1.6, 0.0), n_air}, {0.5, 1.5}, 0.2);
    film(cplx(1.45, 0.0), 0.4);
    film(cplx(2.1, 0.01), 0.07);
    film(cplx(1.2, 0.0), 0.0);
    planar::join_superstrate(run);
    return run;
  };
  testing::internal::CaptureStdout();
  const planar::PlanarRun ref = solve(false, true, true);
  const std::string ref_trace = testing::internal::GetCapturedStdout();
  const int j0 = -g.iomin;
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "all columns" : "column of order 0");
    testing::internal::CaptureStdout();
    const planar::PlanarRun run = solve(true, full, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ref_trace);
    double diff = 0.0;
    for (int j = 0; j < ref.n; ++j) {
      if (!full && j != j0) continue;
      for (int i = 0; i < ref.n; ++i)
        diff = worse(diff, worse(worse(std::abs(run.C_te(i, j) - ref.C_te(i, j)),
                                       std::abs(run.D_te(i, j) - ref.D_te(i, j))),
                                 worse(std::abs(run.C_tm(i, j) - ref.C_tm(i, j)),
                                       std::abs(run.D_tm(i, j) - ref.D_tm(i, j)))));
    }
    EXPECT_LT(diff, 1e-12);
    EXPECT_TRUE(run.films_above.empty());
  }
}

// The superstrate step, which takes the superstrate by its admittances and forms only the
// columns asked for, equals the inverse step with the half-space's mode matrices and the
// propagation over the superstrate's thickness, for both polarisations.
TEST(GratingStack, SuperstrateStepIsTheHalfSpaceStep) {
  Geometry g;
  g.iomin = -4;
  g.iomax = 4;
  for (auto columns : {numerics::RtColumns::all, numerics::RtColumns::order0}) {
    const bool full = columns == numerics::RtColumns::all;
    SCOPED_TRACE(full ? "all columns" : "column of order 0");
    planar::PlanarRun run;
    begin(run, g, true, true, false, columns);
    run.d_sup = 0.3;
    join_lamellar(run, 0.4);
    const CMatrix below[4] = {run.C_te, run.D_te, run.C_tm, run.D_tm};
    planar::join_superstrate(run);
    const int n = run.n, j0 = -g.iomin;
    for (bool l_te : {true, false}) {
      SCOPED_TRACE(l_te ? "TE" : "TM");
      CMatrix C = below[l_te ? 0 : 2], D = below[l_te ? 1 : 3];
      CMatrix A2(n), A1(n), B2(n), B1(n);
      planar::halfspace_modes(l_te, run.kz_sup, run.eps_sup, A2, A1, B2, B1, n);
      numerics::rti_link_layer(A2, B2, C, D, n);
      planar::propagate_homog(run.d_sup, run.kz_sup, C, D, n);
      const CMatrix& Cr = l_te ? run.C_te : run.C_tm;
      const CMatrix& Dr = l_te ? run.D_te : run.D_tm;
      for (int j = 0; j < n; ++j) {
        if (!full && j != j0) continue;
        for (int i = 0; i < n; ++i) {
          EXPECT_LT(std::abs(Cr(i, j) - C(i, j)), 1e-12 * (1.0 + std::abs(C(i, j))));
          EXPECT_LT(std::abs(Dr(i, j) - D(i, j)), 1e-12 * (1.0 + std::abs(D(i, j))));
        }
      }
    }
  }
}

}  // namespace
