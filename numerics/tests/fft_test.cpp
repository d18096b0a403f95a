/*
 * Compares the in-place, centred and two-dimensional transforms with hand-worked values and with
 * direct sums in double precision. The direct sum is the reference for sign and scaling: isign is
 * the sign of the exponent, and neither direction divides by n. Tolerances follow the accuracy of
 * the factors, so power-of-two lengths are held to single precision, while length 6 is held to
 * double.
 */
#include "numerics/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using numerics::cplx;
using numerics::CVector;

// Direct transform in double precision: X_k = sum_j x_j exp(i isign 2 pi j k / n).
CVector dft(const CVector& x, int isign) {
  const int n = static_cast<int>(x.size());
  CVector y(n);
  for (int k = 0; k < n; ++k) {
    cplx s(0.0, 0.0);
    for (int j = 0; j < n; ++j) {
      // Reducing j k modulo n keeps the angle below one turn, where its rounding error is small.
      // The 1LL makes the product 64-bit, so long inputs cannot overflow int.
      const double a = isign * 2.0 * M_PI * static_cast<double>((1LL * j * k) % n) / n;
      s += x[j] * cplx(std::cos(a), std::sin(a));
    }
    y[k] = s;
  }
  return y;
}

CVector random_vector(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  CVector x(n);
  for (cplx& v : x) v = cplx(u(gen), u(gen));
  return x;
}

double max_diff(const CVector& a, const CVector& b) {
  double d = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

TEST(FftInplace, SmallExactCases) {
  CVector x1 = {{2.5, -1.0}};
  numerics::fft_inplace(1, x1.data(), 1);
  EXPECT_EQ(x1[0], cplx(2.5, -1.0));

  // Length 2 is just the sum and the difference. Up to length 4 the factors are only 1, -1, i and
  // -i, so exact comparison is possible.
  CVector x2 = {{1.0, 2.0}, {3.0, -5.0}};
  numerics::fft_inplace(2, x2.data(), 1);
  EXPECT_EQ(x2[0], cplx(4.0, -3.0));
  EXPECT_EQ(x2[1], cplx(-2.0, 7.0));

  CVector x4 = {0.0, 1.0, 0.0, 0.0};
  numerics::fft_inplace(4, x4.data(), 1);
  const CVector e4 = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(x4[k], e4[k]) << "k=" << k;

  // isign = -1 conjugates the factors.
  x4 = {0.0, 1.0, 0.0, 0.0};
  numerics::fft_inplace(4, x4.data(), -1);
  EXPECT_EQ(x4[1], cplx(0.0, -1.0));
  EXPECT_EQ(x4[3], cplx(0.0, 1.0));
}

TEST(FftInplace, TwiddlesAreSinglePrecision) {
  // Unit impulse at position 1 of 8: X_k is the twiddle factor of index k, built from
  // the single-precision angle step and rounded to single precision.
  CVector x(8, 0.0);
  x[1] = 1.0;
  numerics::fft_inplace(8, x.data(), 1);
  // The division is done in single precision and only then widened; the cosine is taken in double
  // and rounded afterwards. Another order of roundings could change the last bit, and the
  // comparisons below are exact.
  const double theta = static_cast<double>(6.2831855f / 8.0f);
  const double f = static_cast<float>(std::cos(theta));
  EXPECT_EQ(x[0], cplx(1.0, 0.0));
  EXPECT_EQ(x[1], cplx(f, f));
  EXPECT_EQ(x[2], cplx(0.0, 1.0));
  EXPECT_EQ(x[3], cplx(-f, f));
  EXPECT_EQ(x[4], cplx(-1.0, 0.0));
  EXPECT_EQ(x[5], cplx(-f, -f));
  // Only single-precision accuracy: the exact factor differs.
  EXPECT_NE(f, std::sqrt(0.5));
  EXPECT_NEAR(f, std::sqrt(0.5), 1e-7);
}

TEST(FftInplace, AgreesWithDirectTransform) {
  for (int n : {8, 16, 64, 256, 1024}) {
    for (int isign : {1, -1}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " isign=" << isign);
      CVector x = random_vector(n, 11u + n);
      const CVector ref = dft(x, isign);
      numerics::fft_inplace(n, x.data(), isign);
      // Random samples of magnitude <= sqrt 2: |X_k| ~ sqrt n.
      EXPECT_LT(max_diff(x, ref), 2e-6 * std::sqrt(static_cast<double>(n)));
    }
  }
}

TEST(FftInplace, ForwardThenBackwardGivesNTimesInput) {
  const int n = 128;
  const CVector x0 = random_vector(n, 3u);
  CVector x = x0;
  numerics::fft_inplace(n, x.data(), 1);
  // Neither direction scales, so the round trip multiplies the input by n = 128, which the check
  // divides out.
  numerics::fft_inplace(n, x.data(), -1);
  for (int i = 0; i < n; ++i) EXPECT_LT(std::abs(x[i] / double(n) - x0[i]), 1e-6);
}

TEST(FftInplace, LengthNotAPowerOfTwoGivesTheDirectSum) {
  CVector x = random_vector(6, 5u);
  const CVector ref = dft(x, 1);
  numerics::fft_inplace(6, x.data(), 1);
  // This bound is far tighter than single-precision factors could meet, so it also shows that the
  // fallback works in double.
  EXPECT_LT(max_diff(x, ref), 1e-13);
}

TEST(FftShifted, OriginAndZeroFrequencyAtTheMiddle) {
  const int n = 16;
  CVector x(n, 0.0);
  // Index n/2 is the origin, so an impulse there has a flat spectrum. Without the input shift the
  // signs would alternate with frequency.
  x[n / 2] = 1.0;
  numerics::fft_shifted(n, x.data(), 1);
  for (const cplx& v : x) EXPECT_EQ(v, cplx(1.0, 0.0));

  // General data: position p holds frequency p - n/2 of samples centred at n/2.
  const CVector x0 = random_vector(n, 9u);
  x = x0;
  numerics::fft_shifted(n, x.data(), 1);
  for (int p = 0; p < n; ++p) {
    cplx s(0.0, 0.0);
    for (int q = 0; q < n; ++q) {
      const double a = 2.0 * M_PI * (q - n / 2) * (p - n / 2) / n;
      s += x0[q] * cplx(std::cos(a), std::sin(a));
    }
    EXPECT_LT(std::abs(x[p] - s), 1e-5) << "p=" << p;
  }
}

TEST(Fft2d, TransformsBothIndices) {
  const cplx a(1.0, 0.5), b(2.0, -1.0), c(-3.0, 0.25), d(0.5, 4.0);
  // Column-major [[a, b], [c, d]]: x(0,0) = a, x(1,0) = c, x(0,1) = b, x(1,1) = d.
  CVector x = {a, c, b, d};
  numerics::fft_2d(2, x.data(), 1);
  // Position l * 2 + k holds frequency k of the row index and l of the column index. Hence x[2]
  // alternates over columns, a - b + c - d, and x[1] over rows; swapping the indices would
  // exchange them.
  EXPECT_EQ(x[0], a + b + c + d);
  EXPECT_EQ(x[2], a - b + c - d);
  EXPECT_EQ(x[1], a + b - c - d);
  EXPECT_EQ(x[3], a - b - c + d);

  const int n = 8;
  const CVector x0 = random_vector(n * n, 21u);
  x = x0;
  numerics::fft_2d(n, x.data(), 1);
  for (int k = 0; k < n; ++k) {
    for (int l = 0; l < n; ++l) {
      cplx s(0.0, 0.0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const double ang = 2.0 * M_PI * ((i * k + j * l) % n) / n;
          // Row i goes with k and column j with l, in input and output alike. The random data are
          // not symmetric, so a transposed result would fail.
          s += x0[j * n + i] * cplx(std::cos(ang), std::sin(ang));
        }
      EXPECT_LT(std::abs(x[l * n + k] - s), 1e-5) << k << "," << l;
    }
  }
}

}  // namespace
