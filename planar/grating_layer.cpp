/*
 * Solves an unslanted grating layer for one polarisation and joins its modes to the stack state C,
 * D. The layer's permittivity matrices become an eigen-matrix, whose modes give two interface
 * matrices, one of the mode vectors and one of the vectors weighted by their constants q. Both
 * polarisations then share one sequence of inverse step, propagation and forward step. The slanted
 * propagation uses the same scaling but leaves the interface steps to its caller.
 */
#include "planar/grating_layer.h"

#include <cmath>
#include <cstddef>

#include "numerics/eigenmodes.h"
#include "numerics/matrix_ops.h"
#include "numerics/recursion.h"
#include "numerics/wavevectors.h"
#include "platform/platform.h"

namespace planar {

namespace {

// C(i, j) *= f(i) c(j), D(i, j) *= c(j).
void scale_state(int n, const CVector& f, const CVector& c, CMatrix& C, CMatrix& D) {
  for (int j = 0; j < n; ++j) {
    cplx* cc = C.col(j);
    cplx* dc = D.col(j);
    for (int i = 0; i < n; ++i) {
      // C is scaled from both sides, D from the right alone, so D takes no row factor.
      cc[i] *= f[i] * c[j];
      dc[i] *= c[j];
    }
  }
}

// Amplitude form moved over the thickness d of an unslanted layer:
// C(i, j) *= e(i) e(j), D(i, j) *= e(j), e = exp(i q d), the complex exponential of
// (-Im q d, Re q d).
void propagate_layer(int n, const CVector& q, double d, CMatrix& C, CMatrix& D) {
  CVector e(static_cast<std::size_t>(n));
  // For q = 2i and d = 0.5 the factor is exp(-1) = 0.368; a C element between two such modes
  // shrinks by 0.135, a D element by 0.368.
  for (int k = 0; k < n; ++k) e[k] = numerics::phase_factor(q[k], d);
  scale_state(n, e, e, C, D);
}

// The layer's modes join the state: inverse step at the lower interface, the
// propagation over d, the forward step at the upper interface.
void join_layer_modes(int n, bool l_info, const char* label_in, const char* label_out,
                      const CVector& q, double d, const CMatrix& first, const CMatrix& second,
                      CMatrix& C, CMatrix& D, numerics::Workspace* ws) {
  if (l_info) platform::console_write(label_in);
  // The phase factors belong to the layer's own modes, so they may be applied only between the
  // inverse and the forward step.
  numerics::rti_link_layer(first, second, C, D, n, ws);
  propagate_layer(n, q, d, C, D);
  if (l_info) platform::console_write(label_out);
  numerics::rt_link_layer(first, second, C, D, n, ws);
}

}  // namespace

void eig_matrix_te(int n, const CMatrix& E, const RVector& kx, CMatrix& M) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) M(i, j) = -E(i, j);
  // Reads E(i, i) again after the loop above has written M, so E and M must be separate matrices.
  // With kx = 2 and E(i, i) = 3 the diagonal becomes 1.
  for (int i = 0; i < n; ++i) M(i, i) = kx[i] * kx[i] - E(i, i);
}

void eig_matrix_tm(int n, const CMatrix& P, const CMatrix& Q, const RVector& kx, CMatrix& S,
                   CMatrix& M) {
  if (n < 1) return;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) S(i, j) = kx[i] * kx[j] * P(i, j);
  for (int i = 0; i < n; ++i) S(i, i) -= 1.0;
  numerics::mul_mat(n, Q, S, M);
}

void grating_layer_te(int n, bool l_info, CVector& q, const RVector& kx, double d, CMatrix& VR,
                      CMatrix& M, const CMatrix& E, CMatrix& first, CMatrix& second, CMatrix& C,
                      CMatrix& D, numerics::Workspace* ws) {
  if (n < 1) return;
  eig_matrix_te(n, E, kx, M);
  {
    CVector W(static_cast<std::size_t>(n));
    numerics::eig_modes(n, M, 0.0, q, W, VR, ws);
  }
  numerics::copy_mat(n, first, VR);
  // Column j is weighted by q[j], the constant that also sets its phase factor, so q and the
  // columns of VR must stay in the same order.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) second(i, j) = VR(i, j) * q[j];
  join_layer_modes(n, l_info, "rti_link: g45_te", "rt _link: g45_te", q, d, first, second, C,
                   D, ws);
}

void grating_layer_tm(int n, bool l_info, CMatrix& T, CMatrix& S, CVector& q, const RVector& kx,
                      double d, CMatrix& VR, CMatrix& M, const CMatrix& E, CMatrix& Einv,
                      const CMatrix& A, CMatrix& Ainv, CMatrix& first, CMatrix& second,
                      CMatrix& C, CMatrix& D, numerics::Workspace* ws) {
  if (n < 1) return;
  int info = 0;
  // The inversion works in place, hence the copies; A itself is needed again below for the second
  // interface matrix.
  numerics::copy_mat(n, Einv, E);
  numerics::inv_mat(n, Einv, info, ws);
  numerics::copy_mat(n, Ainv, A);
  numerics::inv_mat(n, Ainv, info, ws);
  eig_matrix_tm(n, Einv, Ainv, kx, S, M);
  {
    CVector W(static_cast<std::size_t>(n));
    numerics::eig_modes(n, M, 0.0, q, W, VR, ws);
  }
  numerics::copy_mat(n, first, VR);
  // T = -VR diag(q), and the product with the uninverted A gives the second matrix; TE has neither
  // the minus sign nor the factor A.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) T(i, j) = -VR(i, j) * q[j];
  numerics::mul_mat(n, A, T, second);
  join_layer_modes(n, l_info, "rti_link: g45_tm", "rt _link: g45_tm", q, d, first, second, C,
                   D, ws);
}

void propagate_slanted(double d, const CVector& q1, const CVector& q2, CMatrix& C, CMatrix& D,
                       int n) {
  if (n < 1) return;
  CVector f(static_cast<std::size_t>(n));
  CVector c(static_cast<std::size_t>(n));
  // Rows take q1 over +d and columns q2 over -d. With q1 = i, q2 = -i and d = 1 both factors are
  // exp(-1), and q2 = -q1 gives the same scaling as an unslanted layer.
  for (int k = 0; k < n; ++k) {
    f[k] = numerics::phase_factor(q1[k], d);   // exp(+i d q1)
    c[k] = numerics::phase_factor(q2[k], -d);  // exp(-i d q2)
  }
  scale_state(n, f, c, C, D);
}

}  // namespace planar
