// The superstrate step through the films above the last coupling layer equals the films'
// steps one by one and the superstrate's inverse step.
#include "numerics/film_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numerics/block_diag.h"
#include "numerics/recursion.h"
#include "numerics/tests/matrix_fixtures.h"

namespace {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::MediumModes;
using numerics_testing::max_diff;
using numerics_testing::random_matrix;

CVector random_vec(std::size_t len, std::mt19937& gen, cplx shift = 0.0) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  CVector v(len);
  for (cplx& x : v) x = cplx(u(gen), u(gen)) + shift;
  return v;
}

// Random block-diagonal modes of K x K blocks, kept away from singular blocks.
MediumModes random_modes(int n, int K, std::mt19937& gen) {
  // K * K diagonals of length n are stored one after another: element (a, b) of block i is at (a *
  // K + b) * n + i.
  const std::size_t len = static_cast<std::size_t>(K) * K * n;
  // A braced list is evaluated left to right, so the four draws from gen come in a fixed order.
  MediumModes m{random_vec(len, gen), random_vec(len, gen), random_vec(len, gen),
                random_vec(len, gen)};
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < K; ++a) {
      const std::size_t k = static_cast<std::size_t>(a * K + a) * n + i;
      // Random parts lie within 1 of zero, so for K = 1 each shifted element keeps a modulus of at
      // least 1. The opposite shifts of B2 and B1 keep the two well apart.
      m.A2[k] += 2.0;
      m.A1[k] += 2.0;
      m.B2[k] += cplx(0.0, 2.0);
      m.B1[k] -= cplx(0.0, 2.0);
    }
  return m;
}

// The full matrix (order K n) of a block-diagonal vector.
CMatrix full(int n, int K, const CVector& V) {
  CMatrix M(K * n);
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < K; ++a)
      for (int b = 0; b < K; ++b) M(a * n + i, b * n + i) = V[(a * K + b) * n + i];
  return M;
}

// The films' steps one by one, then the superstrate's inverse step.
void step_by_step(int n, int K, const std::vector<MediumModes>& films,
                  const std::vector<CVector>& e, const MediumModes& sup, CMatrix& C,
                  CMatrix& D) {
  const int N = K * n;
  for (std::size_t f = 0; f < films.size(); ++f) {
    const MediumModes& m = films[f];
    const CMatrix A2 = full(n, K, m.A2), A1 = full(n, K, m.A1), B2 = full(n, K, m.B2),
                  B1 = full(n, K, m.B1);
    // Each film takes three steps in a fixed order with the same modes: the inverse step, the
    // scaling by e, and the forward step. C and D carry the result to the next film.
    numerics::rti_link_gen(A2, A1, B2, B1, C, D, N);
    for (int c = 0; c < N; ++c)
      for (int r = 0; r < N; ++r) {
        // C is scaled on both sides, D on the right only. e[f] has n factors shared by the K
        // groups, so for n = 4 row 6 uses factor 2.
        C(r, c) *= e[f][r % n] * e[f][c % n];
        D(r, c) *= e[f][c % n];
      }
    numerics::rt_link_gen(A2, A1, B2, B1, C, D, N);
  }
  numerics::rti_link_gen(full(n, K, sup.A2), full(n, K, sup.A1), full(n, K, sup.B2),
                         full(n, K, sup.B1), C, D, N);
}

TEST(FilmStack, EqualsTheFilmsStepsOneByOne) {
  struct Case {
    int n, K, films;
  };
  for (const Case& c : {Case{5, 1, 1}, Case{6, 1, 3}, Case{4, 2, 1}, Case{5, 2, 3}}) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " K " << c.K << " films " << c.films);
    std::mt19937 gen(11 + c.films + 10 * c.K);
    const int N = c.K * c.n;
    std::vector<MediumModes> films;
    std::vector<CVector> e;
    for (int f = 0; f < c.films; ++f) {
      films.push_back(random_modes(c.n, c.K, gen));
      // Propagating and decaying factors, no larger than 1 in modulus.
      CVector ef(c.n);
      for (int i = 0; i < c.n; ++i) ef[i] = std::exp(cplx(-0.3 * i, 0.7 + f));
      e.push_back(ef);
    }
    const MediumModes sup = random_modes(c.n, c.K, gen);
    const CMatrix C0 = random_matrix(N, gen, 1.0), D0 = random_matrix(N, gen);

    CMatrix Cr = C0, Dr = D0;
    step_by_step(c.n, c.K, films, e, sup, Cr, Dr);
    // The difference from a zero matrix is the largest modulus, so the tolerance grows with the
    // result but never falls below 1e-12.
    const double scale = 1.0 + max_diff(Cr, CMatrix(N)) + max_diff(Dr, CMatrix(N));

    CMatrix C = C0, D = D0;
    numerics::Workspace ws;
    numerics::rti_link_films(c.n, c.K, films, e, sup, C, D, &ws);
    EXPECT_LT(max_diff(C, Cr), 1e-12 * scale);
    EXPECT_LT(max_diff(D, Dr), 1e-12 * scale);

    // Only the asked columns, the rest NaN.
    const numerics::IVector cols{1, N - 1};
    // The first call overwrote C and D, so the inputs are restored. The workspace is passed on as
    // the first call left it.
    C = C0;
    D = D0;
    numerics::rti_link_films(c.n, c.K, films, e, sup, C, D, &ws, &cols);
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) {
        if (j == 1 || j == N - 1) {
          EXPECT_LT(std::abs(C(i, j) - Cr(i, j)), 1e-12 * scale);
          EXPECT_LT(std::abs(D(i, j) - Dr(i, j)), 1e-12 * scale);
        } else {
          EXPECT_TRUE(std::isnan(C(i, j).real()) && std::isnan(D(i, j).real()));
        }
      }
  }
}

// Planar films (A = I, B = diag(Y)) through the homogeneous steps and the superstrate's
// admittance step, with strongly decaying orders.
TEST(FilmStack, PlanarFilmsThroughTheHomogeneousSteps) {
  const int n = 7;
  std::mt19937 gen(5);
  const double k0 = 2.0 * 3.141592653589793;
  // These already contain k0^2, so kx^2 can be subtracted directly. With kx in steps of 1.3 k0,
  // the first film (2.25) carries orders -1 to 1 and the others decay.
  const cplx eps_f[2] = {k0 * k0 * 2.25, k0 * k0 * cplx(1.9, 0.05)};
  const double d_f[2] = {0.3, 0.15};
  std::vector<MediumModes> films;
  std::vector<CVector> e, kz_f;
  for (int f = 0; f < 2; ++f) {
    CVector kz(n), y(n), ones(n, cplx(1.0, 0.0)), ef(n), my(n);
    for (int i = 0; i < n; ++i) {
      const double kx = (i - 3) * k0 * 1.3;
      kz[i] = std::sqrt(eps_f[f] - kx * kx);
      // Taking the root with Im kz >= 0 keeps the modulus of exp(i kz d) at or below 1. At i = 0
      // in the first film kz is about 3.6 k0 i, and the factor is about 0.0011.
      if (kz[i].imag() < 0.0) kz[i] = -kz[i];
      y[i] = kz[i] / (-eps_f[f]);
      my[i] = -y[i];
      ef[i] = std::exp(cplx(-kz[i].imag() * d_f[f], kz[i].real() * d_f[f]));
    }
    films.push_back({ones, ones, y, my});
    e.push_back(ef);
    kz_f.push_back(kz);
  }
  CVector ysup(n), ones(n, cplx(1.0, 0.0)), mysup(n);
  for (int i = 0; i < n; ++i) {
    const double kx = (i - 3) * k0 * 1.3;
    // The argument is made complex because the real square root of a negative number is NaN. Here
    // only the order with kx = 0 propagates, as 1.3 k0 already exceeds k0.
    cplx kz = std::sqrt(cplx(k0 * k0 - kx * kx, 0.0));
    if (kz.imag() < 0.0) kz = -kz;
    ysup[i] = kz / (-cplx(k0 * k0, 0.0));
    mysup[i] = -ysup[i];
  }
  const MediumModes sup{ones, ones, ysup, mysup};
  const CMatrix C0 = random_matrix(n, gen, 0.0, 0.05), D0 = random_matrix(n, gen);

  CMatrix Cr = C0, Dr = D0, W1(n), W2(n);
  CVector h(n);
  for (int f = 0; f < 2; ++f) {
    // The same three steps as in step_by_step, but the homogeneous routines take kz and eps_f
    // instead of full matrices. Both must be the values that y was built from, or the two results
    // would describe different films.
    numerics::rti_link_homog(false, false, kz_f[f], eps_f[f], h, Cr, Dr, W1, W2, n);
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < n; ++r) {
        Cr(r, c) *= e[f][r] * e[f][c];
        Dr(r, c) *= e[f][c];
      }
    numerics::rt_link_homog(false, false, kz_f[f], eps_f[f], h, Cr, Dr, W1, W2, n);
  }
  // Stands in for the superstrate's inverse step. It takes ysup alone, which fits sup having
  // identity A and B of plus and minus ysup.
  numerics::rti_link_admittance(ysup, Cr, Dr, n);

  CMatrix C = C0, D = D0;
  numerics::rti_link_films(n, 1, films, e, sup, C, D);
  EXPECT_LT(max_diff(C, Cr), 1e-12);
  EXPECT_LT(max_diff(D, Dr), 1e-12);
}

}  // namespace
