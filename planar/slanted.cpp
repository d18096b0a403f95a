/*
 * Fills the 2n by 2n eigen-matrix M of a slanted layer from four n by n blocks, for TE and for two
 * forms of TM. The sine and cosine of the slant weight the blocks, and at zero slant the diagonal
 * blocks vanish. For n below 1, M stays untouched.
 */
#include "planar/slanted.h"

#include <cmath>

#include "numerics/lapack.h"
#include "numerics/matrix_ops.h"

namespace planar {

using numerics::cplx;

void slanted_matrix_te(int n, const CMatrix& E, double slant, const RVector& kx, CMatrix& M) {
  if (n < 1) return;
  // The loops below write only the diagonals of three blocks, so old contents would otherwise
  // remain.
  M.fill(cplx(0.0, 0.0));
  const double s = std::sin(slant);
  const double c = std::cos(slant);
  for (int i = 0; i < n; ++i) {
    M(i, i) = s * kx[i];
    M(i, n + i) = -c;
    M(n + i, n + i) = s * kx[i];
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) M(n + i, j) = c * ((i == j ? kx[i] * kx[i] : 0.0) - E(i, j));
}

void slanted_matrix_tm(int n, const CMatrix& E, const CMatrix& /*unused*/, const CMatrix& Ainv,
                       double slant, const RVector& kx, CMatrix& M) {
  if (n < 1) return;
  M.fill(cplx(0.0, 0.0));
  const double s = std::sin(slant);
  const double c = std::cos(slant);
  CMatrix G(n), P1(n), P2(n), P3(n);
  numerics::inv_comb_mat(n, c, s, E, Ainv, G);  // G = (c^2 E + s^2 Ainv)^-1
  // The order of the factors matters, as matrices do not commute: P1 = G Ainv, P2 = Ainv G, P3 =
  // Ainv G E. At zero slant G is the inverse of E, so P3 reduces to Ainv.
  numerics::lapack::gemm(G, Ainv, P1);
  numerics::lapack::gemm(Ainv, G, P2);
  numerics::lapack::gemm(P2, E, P3);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      M(i, j) = s * P2(i, j) * kx[j];
      M(i, n + j) = c * P3(i, j);
      M(n + i, j) = c * ((i == j ? 1.0 : 0.0) - kx[i] * G(i, j) * kx[j]);
      M(n + i, n + j) = s * kx[i] * P1(i, j);
    }
  }
}

void slanted_matrix_tm_alt(int n, const CMatrix& P, const CMatrix& Q, double slant,
                           const RVector& kx, CMatrix& M) {
  if (n < 1) return;
  // Both diagonal blocks get only their diagonals below.
  M.fill(cplx(0.0, 0.0));
  const double s = std::sin(slant);
  const double c = std::cos(slant);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      M(i, n + j) = c * Q(i, j);
      M(n + i, j) = c * ((i == j ? 1.0 : 0.0) - kx[i] * P(i, j) * kx[j]);
    }
  }
  for (int i = 0; i < n; ++i) {
    M(i, i) = s * kx[i];
    M(n + i, n + i) = s * kx[i];
  }
}

}  // namespace planar
