#include "numerics/fft.h"

#include <cmath>
#include <utility>
#include <vector>

namespace numerics {

namespace {

bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Direct transform for a length that is not a power of two, so that such a call
// still returns the defined sum instead of reading past the samples.
void dft_direct(int n, cplx* x, int isign) {
  std::vector<cplx> y(static_cast<std::size_t>(n));
  const double step = isign * 6.283185307179586 / n;
  for (int k = 0; k < n; ++k) {
    cplx s(0.0, 0.0);
    for (int j = 0; j < n; ++j) {
      const long long jk = (static_cast<long long>(j) * k) % n;
      const double a = step * static_cast<double>(jk);
      s += x[j] * cplx(std::cos(a), std::sin(a));
    }
    y[k] = s;
  }
  for (int k = 0; k < n; ++k) x[k] = y[k];
}

}  // namespace

void fft_inplace(int n, cplx* x, int isign) {
  if (n < 1) return;
  if (!is_power_of_two(n)) {
    dft_direct(n, x, isign);
    return;
  }
  // Number of stages and angle step in single precision, as the twiddle factors are.
  const float lnf = std::log(static_cast<float>(n)) / 0.6931472f;
  const int nlog = static_cast<int>(std::lround(lnf));

  if (n >= 4) {
    for (int i = 0; i < n; ++i) {
      int r = 0;
      for (int b = 0, v = i; b < nlog; ++b, v >>= 1) r = (r << 1) | (v & 1);
      if (i < r) std::swap(x[i], x[r]);
    }
  }

  const double theta = static_cast<double>(6.2831855f / static_cast<float>(n));
  const double c1 = std::cos(theta);
  const double s1 = std::sin(theta);

  // Quarter-wave table: tab[j] = cos(2 pi j / n) for j = 0 .. n/4, by rotation.
  const int n4 = n / 4;
  const int n2 = n / 2;
  std::vector<double> tab(static_cast<std::size_t>(n), 0.0);
  tab[0] = 1.0;
  if (n >= 4) tab[n4] = 0.0;
  double cc = 1.0;
  double ss = 0.0;
  for (int k = 1; k <= n / 8; ++k) {
    const double cn = c1 * cc - s1 * ss;
    const double sn = c1 * ss + s1 * cc;
    tab[n4 - k] = sn;
    tab[k] = cn;  // written second: the middle entry keeps the cosine value
    cc = cn;
    ss = sn;
  }

  for (int s = 0; s < nlog; ++s) {
    const int L = 1 << s;
    const int G = 1 << (nlog - 1 - s);
    for (int g = 0; g < G; ++g) {
      const int p = 2 * L * g;
      for (int j = 0; j < L; ++j) {
        const int m = j * G;
        double C;
        double S;
        if (m == 0) {
          C = 1.0;
          S = 0.0;
        } else if (m <= n4) {
          C = tab[m];
          S = isign * tab[n4 - m];
        } else {
          C = -tab[n2 - m];
          S = isign * tab[m - n4];
        }
        // Twiddle factors are held in single precision.
        C = static_cast<double>(static_cast<float>(C));
        S = static_cast<double>(static_cast<float>(S));
        cplx& xa = x[p + j];
        cplx& xb = x[p + j + L];
        const double br = xb.real();
        const double bi = xb.imag();
        const double tr = C * br - S * bi;
        const double ti = C * bi + S * br;
        const double ar = xa.real();
        const double ai = xa.imag();
        xa = cplx(ar + tr, ai + ti);
        xb = cplx(ar - tr, ai - ti);
      }
    }
  }
}

void fft_shifted(int n, cplx* x, int isign) {
  if (n < 1) return;
  const int h = n / 2;
  std::vector<cplx> y(static_cast<std::size_t>(n));
  // Halves exchanged: y_i = x_(i + n/2 mod n), and the same exchange back.
  for (int i = 0; i < n; ++i) y[i] = x[(i + h) % n];
  fft_inplace(n, y.data(), isign);
  for (int i = 0; i < n; ++i) x[(i + h) % n] = y[i];
}

void fft_2d(int n, cplx* x, int isign) {
  if (n < 1) return;
  const std::size_t nn = static_cast<std::size_t>(n);
  std::vector<cplx> t(nn * nn);
  for (std::size_t j = 0; j < nn; ++j)
    for (std::size_t i = 0; i < nn; ++i) t[i * nn + j] = x[j * nn + i];
  for (std::size_t j = 0; j < nn; ++j) fft_inplace(n, t.data() + j * nn, isign);
  for (std::size_t j = 0; j < nn; ++j)
    for (std::size_t i = 0; i < nn; ++i) x[i * nn + j] = t[j * nn + i];
  for (std::size_t j = 0; j < nn; ++j) fft_inplace(n, x + j * nn, isign);
}

void swap_c16(cplx& a, cplx& b) { std::swap(a, b); }

}  // namespace numerics
