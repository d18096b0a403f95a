// Small helpers of the numerics tests: random complex matrices, the identity and the
// largest elementwise difference of two matrices.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>

#include "numerics/cmatrix.h"

namespace numerics_testing {

// Elements with both parts uniform in [-half, half], plus diag on the diagonal.
inline numerics::CMatrix random_matrix(int n, std::mt19937& gen, double diag = 0.0,
                                       double half = 0.5) {
  std::uniform_real_distribution<double> u(-half, half);
  numerics::CMatrix m(n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) m(i, j) = numerics::cplx(u(gen), u(gen));
  for (int i = 0; i < n; ++i) m(i, i) += diag;
  return m;
}

inline numerics::CMatrix identity(int n) {
  numerics::CMatrix m(n);
  m.set_identity();
  return m;
}

inline double max_diff(const numerics::CMatrix& a, const numerics::CMatrix& b) {
  double d = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k)
    d = std::max(d, std::abs(a.data()[k] - b.data()[k]));
  return d;
}

}  // namespace numerics_testing
