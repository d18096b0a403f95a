// Film stacks through the driver steps against the thin-film result of 2x2
// characteristic matrices, computed here independently of the recursion.
#include "planar/stack_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "materials_io/text_records.h"
#include "planar/layer_records.h"
#include "planar/run_config.h"

namespace {

using planar::CMatrix;
using planar::cplx;
using planar::PlanarRun;

constexpr double kPi = 3.141592653589793;

struct Film {
  cplx nk;
  double d;
};

struct StackCase {
  const char* name;
  cplx nk_sup, nk_sub;
  std::vector<Film> films;  // from the substrate upward
  double theta_deg;
  int iomin, iomax;
  double perd, lambda, d_sup, d_sub;
};

// Reflection and transmission coefficients of one order with lateral wave number kx.
// TE: amplitudes of E_y, admittance kz. TM: amplitudes of H_y, admittance kz/eps.
// The phases are referred to planes d_sup above the top and d_sub below the bottom.
struct Coeffs {
  cplx r, t;
};
Coeffs thin_film(const StackCase& c, double kx, bool te) {
  const double k0 = 2.0 * kPi / c.lambda;
  auto kz_of = [&](cplx nk) {
    cplx eps = nk * nk;
    cplx kz = std::sqrt(k0 * k0 * eps - kx * kx);
    if (kz.real() + kz.imag() < 0.0) kz = -kz;
    return kz;
  };
  auto adm = [&](cplx nk) { return te ? kz_of(nk) : kz_of(nk) / (nk * nk); };
  // (U, V) = (a + b, Y (a - b)), a travelling up, b down; the substrate holds b = 1.
  const cplx ysub = adm(c.nk_sub);
  cplx u = 1.0, v = -ysub;
  for (const Film& f : c.films) {
    const cplx y = adm(f.nk), ph = kz_of(f.nk) * f.d;
    const cplx cs = std::cos(ph), sn = std::sin(ph), i(0.0, 1.0);
    const cplx u2 = cs * u + i * sn / y * v;
    const cplx v2 = i * y * sn * u + cs * v;
    u = u2;
    v = v2;
  }
  const cplx ysup = adm(c.nk_sup);
  const cplx t = 2.0 * ysup / (ysup * u - v);
  const cplx r = t * u - 1.0;
  const cplx i(0.0, 1.0);
  const cplx kzs = kz_of(c.nk_sup), kzb = kz_of(c.nk_sub);
  return {r * std::exp(2.0 * i * kzs * c.d_sup),
          t * std::exp(i * kzs * c.d_sup) * std::exp(i * kzb * c.d_sub)};
}

// The forms in which the films are joined: the diagonal forms of the homogeneous steps (no
// layer has coupled the orders yet), their full forms, or held back above a coupling layer
// until the superstrate step joins them at once, as the program does.
enum class Forms { diagonal, full, held_back };

const char* name(Forms f) {
  return f == Forms::diagonal ? "diagonal forms" : f == Forms::full ? "full forms" : "held back";
}

PlanarRun solve(const StackCase& c, bool pol_te, bool pol_tm, Forms forms,
                bool l_info = false) {
  PlanarRun run;
  const int n = c.iomax - c.iomin + 1;
  planar::start_run(run, c.iomin, n, c.lambda, c.perd, c.theta_deg * kPi / 180.0, c.nk_sup, c.d_sup,
                    pol_te, pol_tm, l_info, numerics::RtColumns::all);
  planar::join_substrate(run, c.nk_sub, c.d_sub);
  if (forms != Forms::diagonal) run.diag_state = false;
  run.defer_films = forms == Forms::held_back;
  for (const Film& f : c.films) {
    const double k0sq = run.k0sq;
    const cplx eps = k0sq * (f.nk * f.nk);
    planar::join_homogeneous_layer(run, eps, f.d);
  }
  planar::join_superstrate(run);
  return run;
}

double rel_err(cplx a, cplx b) { return std::abs(a - b) / std::max(1.0, std::abs(b)); }

const std::vector<StackCase>& film_cases() {
  static const std::vector<StackCase> cases = {
      {"absorbing_films_normal",
       1.0,
       {1.5, 0.0},
       {{{2.1, 0.3}, 0.11}, {{0.2, 3.4}, 0.02}},
       0.0,
       0,
       0,
       1.0,
       0.6328,
       0.0,
       0.0},
      {"oblique_two_films",
       1.0,
       {1.52, 0.0},
       {{{1.38, 0.0}, 0.1}, {{2.3, 0.01}, 0.07}},
       35.0,
       -1,
       1,
       2.0,
       0.55,
       0.0,
       0.0},
      {"evanescent_orders",
       {1.33, 0.0},
       {1.7, 0.02},
       {{{1.9, 0.0}, 0.2}, {{1.45, 0.0}, 0.13}},
       20.0,
       -3,
       3,
       0.45,
       0.6,
       0.05,
       0.3},
      {"total_internal_reflection",
       {1.6, 0.0},
       1.0,
       {{{1.3, 0.0}, 0.09}},
       60.0,
       -1,
       1,
       1.1,
       0.8,
       0.0,
       0.0},
      {"single_interface_with_phases",
       {1.2, 0.0},
       {3.5, 0.2},
       {},
       25.0,
       -2,
       2,
       0.9,
       0.7,
       0.37,
       0.21},
  };
  return cases;
}

// Every order of a film stack is independent: R and T are diagonal, and each diagonal
// element is the thin-film coefficient of that order's kx, for TE and TM, in the
// diagonal forms and in the full forms of the homogeneous steps, and with the films held
// back.
TEST(StackDriver, FilmStacksMatchCharacteristicMatrices) {
  for (const StackCase& c : film_cases()) {
    for (Forms forms : {Forms::diagonal, Forms::full, Forms::held_back}) {
      SCOPED_TRACE(std::string(c.name) + " " + name(forms));
      const PlanarRun run = solve(c, true, true, forms);
      const int n = run.n;
      const double k0 = 2.0 * kPi / c.lambda;
      for (int i = 0; i < n; ++i) {
        const double kx = k0 * c.nk_sup.real() * std::sin(c.theta_deg * kPi / 180.0) +
                          (c.iomin + i) * 2.0 * kPi / c.perd;
        const Coeffs te = thin_film(c, kx, true), tm = thin_film(c, kx, false);
        EXPECT_LT(rel_err(run.C_te(i, i), te.r), 1e-12) << "order " << c.iomin + i;
        EXPECT_LT(rel_err(run.D_te(i, i), te.t), 1e-12) << "order " << c.iomin + i;
        EXPECT_LT(rel_err(run.C_tm(i, i), tm.r), 1e-12) << "order " << c.iomin + i;
        EXPECT_LT(rel_err(run.D_tm(i, i), tm.t), 1e-12) << "order " << c.iomin + i;
        for (int j = 0; j < n; ++j) {
          if (i == j) continue;
          for (const CMatrix* m : {&run.C_te, &run.D_te, &run.C_tm, &run.D_tm})
            EXPECT_LT(std::abs((*m)(i, j)), 1e-14);
        }
      }
    }
  }
}

// Order 0: reflectance and transmittance with the power factors; a lossless stack
// conserves energy, total internal reflection reflects everything.
TEST(StackDriver, OrderZeroPowerBalance) {
  for (const StackCase& c : film_cases()) {
    SCOPED_TRACE(c.name);
    const PlanarRun run = solve(c, true, true, Forms::diagonal);
    const int j0 = -c.iomin;
    const double kzs = run.kz_sup[j0].real();
    const double r_te = std::norm(run.C_te(j0, j0)), r_tm = std::norm(run.C_tm(j0, j0));
    const double t_te = std::norm(run.D_te(j0, j0)) * run.kz_sub[j0].real() / kzs;
    const double t_tm = std::norm(run.D_tm(j0, j0)) * (run.kz_sub[j0] / run.eps_sub).real() *
                        run.eps_sup.real() / kzs;
    const double k0 = 2.0 * kPi / c.lambda;
    const double kx = k0 * c.nk_sup.real() * std::sin(c.theta_deg * kPi / 180.0);
    EXPECT_NEAR(r_te, std::norm(thin_film(c, kx, true).r), 1e-12);
    EXPECT_NEAR(r_tm, std::norm(thin_film(c, kx, false).r), 1e-12);
    bool lossless = c.nk_sub.imag() == 0.0;
    for (const Film& f : c.films) lossless = lossless && f.nk.imag() == 0.0;
    if (lossless) {
      EXPECT_NEAR(r_te + t_te, 1.0, 1e-12);
      EXPECT_NEAR(r_tm + t_tm, 1.0, 1e-12);
    }
    if (std::string(c.name) == "total_internal_reflection") {
      EXPECT_NEAR(r_te, 1.0, 1e-12);
      EXPECT_NEAR(r_tm, 1.0, 1e-12);
    }
  }
}

// Layers that must leave the state as it was: thickness 0, and a film of the
// substrate's material, which only adds its thickness to the substrate's.
TEST(StackDriver, NeutralLayers) {
  const StackCase base = {"base", 1.0, {1.5, 0.01}, {{{2.0, 0.0}, 0.1}}, 30.0, -2, 2, 0.8,
                          0.6,    0.0, 0.2};
  StackCase zero = base;
  zero.films.insert(zero.films.begin() + 1, Film{{1.7, 0.4}, 0.0});
  StackCase sub_film = base;
  sub_film.films.insert(sub_film.films.begin(), Film{base.nk_sub, 0.15});
  StackCase thicker_sub = base;
  thicker_sub.d_sub = base.d_sub + 0.15;

  // The films held back are joined order by order through scattering matrices, whose
  // rounding differs more from the steps one by one.
  const std::pair<Forms, double> forms[] = {
      {Forms::diagonal, 1e-13}, {Forms::full, 1e-13}, {Forms::held_back, 2e-12}};
  for (const auto& [f, tol] : forms) {
    SCOPED_TRACE(name(f));
    const PlanarRun a = solve(base, true, true, f);
    const PlanarRun b = solve(zero, true, true, f);
    const PlanarRun s = solve(sub_film, true, true, f);
    const PlanarRun t = solve(thicker_sub, true, true, f);
    for (int i = 0; i < a.n; ++i)
      for (int j = 0; j < a.n; ++j) {
        EXPECT_LT(std::abs(a.C_te(i, j) - b.C_te(i, j)), tol);
        EXPECT_LT(std::abs(a.D_tm(i, j) - b.D_tm(i, j)), tol);
        EXPECT_LT(std::abs(s.C_te(i, j) - t.C_te(i, j)), tol);
        EXPECT_LT(std::abs(s.D_te(i, j) - t.D_te(i, j)), tol);
        EXPECT_LT(std::abs(s.C_tm(i, j) - t.C_tm(i, j)), tol);
        EXPECT_LT(std::abs(s.D_tm(i, j) - t.D_tm(i, j)), tol);
      }
  }
}

// A polarisation that is not requested keeps C = 0 and D = I.
TEST(StackDriver, PolarisationsOffKeepStartState) {
  const StackCase& c = film_cases()[1];
  for (auto [te, tm] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
    const PlanarRun run = solve(c, te, tm, Forms::diagonal);
    for (int i = 0; i < run.n; ++i)
      for (int j = 0; j < run.n; ++j) {
        const cplx id = i == j ? 1.0 : 0.0;
        if (!te) {
          EXPECT_EQ(run.C_te(i, j), cplx(0.0));
          EXPECT_EQ(run.D_te(i, j), id);
        }
        if (!tm) {
          EXPECT_EQ(run.C_tm(i, j), cplx(0.0));
          EXPECT_EQ(run.D_tm(i, j), id);
        }
      }
  }
}

// The order set: kx = m K + kx0 (product first), order 0 at position -iomin.
TEST(StackDriver, OrderSet) {
  const StackCase single = {"n1", 1.0, 1.5, {}, 0.0, 0, 0, 1.0, 0.5, 0.0, 0.0};
  const PlanarRun one = solve(single, true, true, Forms::diagonal);
  ASSERT_EQ(one.kx.size(), 1u);
  EXPECT_EQ(one.kx[0], 0.0);
  EXPECT_EQ(one.idx[0], 0);

  const PlanarRun run = solve(film_cases()[2], true, true, Forms::diagonal);
  for (int j = 0; j < run.n; ++j) {
    const double m = run.iomin + j;
    EXPECT_EQ(run.kx[j], m * run.K + run.kx0);
    EXPECT_EQ(run.k2[j], run.kx[j] * run.kx[j]);
    EXPECT_EQ(run.idx[j], j);
  }
  // Period 0.45 at wavelength 0.6 in n = 1.33, 20 degrees: only orders -1 and 0 propagate.
  EXPECT_EQ(run.nprop_sup, 2);
  EXPECT_EQ(run.ifirst_sup, 2);
}

// Trace labels of the full forms and of the superstrate step, in their order, on one line.
TEST(StackDriver, TraceLabels) {
  StackCase c = film_cases()[1];
  c.films.resize(1);
  testing::internal::CaptureStdout();
  solve(c, true, true, Forms::full, true);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "rti_link: g1 _te"
            "rt _link: g1 _te"
            "rti_link: g1 _tm"
            "rt _link: g1 _tm"
            "rt _link: g1i_te"
            "rt _link: g1i_tm");
  testing::internal::CaptureStdout();
  solve(c, true, true, Forms::diagonal, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "rt _link: g1i_te"
            "rt _link: g1i_tm");
}

}  // namespace

namespace {

// The layer loop hands a grating record to the grating layer: the dielectric lamellar
// grating of the reference results (period 1.5, wavelength 1, ridge n = 2 over half
// the period, thickness 0.5, substrate 1.5, 10 degrees, orders -15..15).
TEST(StackDriver, LamellarGratingThroughTheLayerLoop) {
  planar::RunConfig cfg;
  cfg.iomin = -15;
  cfg.iomax = 15;
  cfg.n = 31;
  cfg.lambda = 1.0;
  cfg.perd = 1.5;
  cfg.theta_i = 10.0 * kPi / 180.0;
  cfg.nk_sup = 1.0;
  cfg.nlayer = 1;
  cfg.pol_te = cfg.pol_tm = true;
  std::unique_ptr<materials_io::RecordReader> stack = materials_io::RecordReader::from_lines(
      "0\n(1.5,0)\n0.0\n4\n2\n0\n(2.0,0)\n0.75\n0\n(1.0,0)\n1.5\n0.5 // ridge\n");
  PlanarRun run;
  ASSERT_FALSE(planar::solve_stack(cfg, stack, run));

  struct Row {
    int m;
    double r_te, t_te, r_tm, t_tm;  // -1: evanescent
  };
  const Row rows[] = {
      {-2, -1, 0.1934247217, -1, 0.05531875911},
      {-1, 0.0008132440677, 0.4894421804, 0.005985985559, 0.3530410823},
      {0, 0.004754653718, 0.09790432793, 0.05248911465, 0.06236844208},
      {1, 0.05521837372, 0.1584424984, 0.01396350156, 0.4568331147},
  };
  const int j0 = 15;
  const double kz0 = run.kz_sup[j0].real();
  for (const Row& w : rows) {
    SCOPED_TRACE(w.m);
    const int i = w.m + 15;
    if (w.r_te >= 0) {
      EXPECT_NEAR(std::norm(run.C_te(i, j0)) * run.kz_sup[i].real() / kz0, w.r_te, 1e-9);
      EXPECT_NEAR(std::norm(run.C_tm(i, j0)) * run.kz_sup[i].real() / kz0, w.r_tm, 1e-9);
    }
    EXPECT_NEAR(std::norm(run.D_te(i, j0)) * run.kz_sub[i].real() / kz0, w.t_te, 1e-9);
    EXPECT_NEAR(std::norm(run.D_tm(i, j0)) * (run.kz_sub[i] / run.eps_sub).real() *
                    run.eps_sup.real() / kz0,
                w.t_tm, 1e-9);
  }
  EXPECT_FALSE(stack);  // closed after the last record
}

}  // namespace
