// Energy figures of solved film stacks against the thin-film formulas, and scans of
// the rcwa1d program that share one iter.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "materials_io/file_names.h"
#include "planar/outputs.h"
#include "planar/stack_driver.h"
#include "planar/tests/output_test_support.h"

namespace {

using output_test::InTempDir;
using output_test::numbers;
using planar::cplx;

constexpr double kPi = 3.141592653589793;

struct Film {
  // A positive imaginary part means absorption in the sign convention used here.
  cplx nk;
  double d;
};

// Reflectance and transmittance of films listed from the superstrate down, by the
// characteristic matrices of the films (admittance kz for TE, kz / eps for TM).
void thin_film(bool te, double lambda, double theta, double n_sup, const std::vector<Film>& films,
               cplx n_sub, double& R, double& T) {
  const double k0 = 2.0 * kPi / lambda;
  // The lateral wavenumber is the same in all the media, so it is fixed once from the superstrate.
  const double kx = k0 * n_sup * std::sin(theta);
  auto kz = [&](cplx n) {
    cplx z = std::sqrt(k0 * k0 * n * n - kx * kx);
    // Takes the root whose wave decays away from the light: past total reflection, or in an
    // absorbing film, kz must have a positive imaginary part.
    return z.imag() < 0.0 ? -z : z;
  };
  auto Y = [&](cplx n) { return te ? kz(n) : kz(n) / (n * n); };
  const cplx i(0.0, 1.0);
  // With no films the product stays the identity. For TE at normal incidence from index 1 onto
  // 1.52 this gives r = -0.52 / 2.52, so R = 0.0426 and T = 0.9574.
  cplx m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0;
  for (const Film& f : films) {
    const cplx delta = kz(f.nk) * f.d, y = Y(f.nk);
    const cplx a11 = std::cos(delta), a12 = -i * std::sin(delta) / y;
    const cplx a21 = -i * y * std::sin(delta), a22 = std::cos(delta);
    // The new film multiplies from the right, which is why the list has to run from the
    // superstrate down.
    const cplx b11 = m11 * a11 + m12 * a21, b12 = m11 * a12 + m12 * a22;
    const cplx b21 = m21 * a11 + m22 * a21, b22 = m21 * a12 + m22 * a22;
    // Assigned only after all four products are formed, since each of them reads the old matrix.
    m11 = b11, m12 = b12, m21 = b21, m22 = b22;
  }
  const cplx y0 = Y(n_sup), ys = Y(n_sub);
  const cplx den = y0 * m11 + y0 * ys * m12 + m21 + ys * m22;
  const cplx r = (y0 * m11 + y0 * ys * m12 - m21 - ys * m22) / den;
  const cplx t = 2.0 * y0 / den;
  R = std::norm(r);
  // The ratio of real admittances turns the amplitude ratio into a power ratio; a substrate that
  // carries no power gives T = 0.
  T = ys.real() / y0.real() * std::norm(t);
}

// Solves the films (listed from the superstrate down) with orders -2 .. 2 and returns
// the energy figures E_TE, E_TM as the energy-error file shows them.
std::vector<double> solved_energy(const std::vector<Film>& films, cplx n_sub, double theta,
                                  bool lpercent) {
  const double lambda = 0.633, perd = 1.1;
  planar::RunConfig cfg;
  cfg.iomin = -2;
  cfg.iomax = 2;
  cfg.n = 5;
  cfg.lambda = lambda;
  cfg.perd = perd;
  cfg.theta_i = theta;
  cfg.pol_te = cfg.pol_tm = true;
  cfg.ipol = 1;
  cfg.lfout = true;
  cfg.iout = 4;
  cfg.fname_out = materials_io::make_name("res.dat");
  cfg.nstem = 8;
  cfg.lpercent = lpercent;
  cfg.ordmin_r = cfg.ordmin_t = 0;
  cfg.ordmax_r = cfg.ordmax_t = 0;
  for (auto& m : cfg.out_mat) m = materials_io::make_name("0");
  cfg.i_format = 1;

  planar::PlanarRun run;
  // Order range, wavelength, period and angle (in radians) must match those in cfg, which the
  // output step receives along with the run.
  planar::start_run(run, cfg.iomin, cfg.n, lambda, perd, theta, 1.0, 0.0, true, true, false,
                    numerics::RtColumns::all);
  planar::join_substrate(run, n_sub, 0.0);
  // The run is built upwards from the substrate, so the list is walked backwards.
  for (auto f = films.rbegin(); f != films.rend(); ++f)
    planar::join_homogeneous_layer(run, run.k0sq * f->nk * f->nk, f->d);
  planar::join_superstrate(run);

  // The output goes to the current folder under a fixed name. The guard lasts to the end of the
  // function, so the early returns also restore the old folder.
  InTempDir t;
  EXPECT_FALSE(planar::write_run_outputs(cfg, run).has_value());
  std::FILE* fp = std::fopen("energy_error.txt", "rb");
  if (!fp) return {};
  char buf[256] = {};
  const bool got = std::fgets(buf, sizeof buf, fp) != nullptr;
  std::fclose(fp);
  if (!got) return {};
  const std::vector<double> v = numbers(buf);  // scan value, E_TE, E_TM
  // A malformed record gives an empty vector, which the callers' size check catches before they
  // index it.
  return v.size() == 3 ? std::vector<double>{v[1], v[2]} : std::vector<double>{};
}

TEST(OutputsPhysics, LosslessFilmStackConservesEnergy) {
  const std::vector<Film> films = {{1.38, 0.11}, {2.3, 0.07}, {1.46, 0.2}};
  for (double theta_deg : {0.0, 35.0}) {
    SCOPED_TRACE(theta_deg);
    const std::vector<double> e = solved_energy(films, 1.52, theta_deg * kPi / 180.0, false);
    ASSERT_EQ(e.size(), 2u);
    // With real indices nothing is absorbed, so 1 - R - T must vanish up to rounding.
    EXPECT_LT(std::fabs(e[0]), 1e-12);
    EXPECT_LT(std::fabs(e[1]), 1e-12);
  }
}

TEST(OutputsPhysics, AbsorbingFilmGivesTheAbsorbedFraction) {
  const std::vector<Film> films = {{1.46, 0.09}, {cplx(2.0, 0.3), 0.05}};
  const cplx n_sub = 1.52;
  const double theta = 25.0 * kPi / 180.0;
  double a[2];
  // Pass 0 is TE and pass 1 is TM, the order in which solved_energy returns its figures.
  for (int p = 0; p < 2; ++p) {
    double R, T;
    thin_film(p == 0, 0.633, theta, 1.0, films, n_sub, R, T);
    a[p] = 1.0 - R - T;
    // Ensures that there is real absorption to compare, so that figures near zero cannot pass.
    ASSERT_GT(a[p], 0.01);
  }
  const std::vector<double> e = solved_energy(films, n_sub, theta, false);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NEAR(e[0], a[0], 1e-10);
  EXPECT_NEAR(e[1], a[1], 1e-10);
  const std::vector<double> ep = solved_energy(films, n_sub, theta, true);
  ASSERT_EQ(ep.size(), 2u);
  // In percent both the figure and its tolerance grow by 100: 1e-10 becomes 1e-8.
  EXPECT_NEAR(ep[0], 100.0 * a[0], 1e-8);
  EXPECT_NEAR(ep[1], 100.0 * a[1], 1e-8);
}

}  // namespace
