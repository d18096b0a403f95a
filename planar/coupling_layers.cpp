// The layers that couple the diffraction orders, joined to the stack states of TE and
// TM: profiled interfaces and unslanted or slanted grating layers.
#include <cmath>
#include <cstddef>

#include "numerics/eigenmodes.h"
#include "numerics/matrix_ops.h"
#include "numerics/recursion.h"
#include "numerics/wavevectors.h"
#include "planar/grating_layer.h"
#include "planar/profiled.h"
#include "planar/slanted.h"
#include "planar/slanted_modes.h"
#include "planar/stack_driver.h"
#include "platform/platform.h"

namespace planar {

namespace {

// The order-n blocks of the 2n x 2n eigenvectors: A2 = VR(0..n-1, 0..n-1) and B2 below it
// (the modes toward the substrate), A1 and B1 the same rows of columns n..2n-1.
void split_blocks(int n, const CMatrix& VR, CMatrix& A2, CMatrix& A1, CMatrix& B2, CMatrix& B1) {
  for (int j = 0; j < n; ++j) {
    const cplx* lo = VR.col(j);
    const cplx* hi = VR.col(n + j);
    for (int i = 0; i < n; ++i) {
      A2(i, j) = lo[i];
      B2(i, j) = lo[n + i];
      A1(i, j) = hi[i];
      B1(i, j) = hi[n + i];
    }
  }
}

// One polarisation through a slanted layer whose eigen-matrix M (order 2n) is built.
// The modes are coefficients in the sheared coordinate x' = x + (z - z_bottom) tan(slant),
// which equals x at the lower face; at the upper face the coefficient of order m in x
// carries exp(-i kx(m) d tan(slant)). After the forward step the field-form state is taken
// back to the lateral frame of the other layers: C := S C S^-1, D := D S^-1 with
// S = diag(exp(-i kx d tan(slant))).
void join_slanted_polarisation(PlanarRun& run, bool l_te, CMatrix& M, CMatrix& VR, CVector& W,
                               double slant, double d, CMatrix& C, CMatrix& D) {
  const int n = run.n;
  numerics::eig_gen_sorted(0, 2 * n, M, W, VR, &run.ws);
  split_modes_by_direction(2 * n, W, VR, planar_flux_terms(n, l_te));
  split_blocks(n, VR, run.M1, run.M2, run.M3, run.M4);
  for (int i = 0; i < n; ++i) {
    run.layer_vec1[i] = W[i];      // toward the substrate
    run.layer_vec2[i] = W[n + i];  // away from it
  }
  numerics::rti_link_gen(run.M1, run.M2, run.M3, run.M4, C, D, n, &run.ws);
  propagate_slanted(d / std::cos(slant), run.layer_vec2, run.layer_vec1, C, D, n);
  if (run.l_info) platform::console_write(l_te ? "rt _link: j23_te" : "rt _link: j23_tm");
  numerics::rt_link_gen(run.M1, run.M2, run.M3, run.M4, C, D, n, &run.ws);

  const double shift = d * std::tan(slant);
  CVector s(static_cast<std::size_t>(n));
  for (int m = 0; m < n; ++m) s[m] = std::exp(cplx(0.0, -run.kx[m] * shift));
  for (int j = 0; j < n; ++j) {
    const cplx sj_inv = std::conj(s[j]);
    cplx* cc = C.col(j);
    cplx* dc = D.col(j);
    for (int i = 0; i < n; ++i) {
      cc[i] *= s[i] * sj_inv;
      dc[i] *= sj_inv;
    }
  }
}

}  // namespace

void join_profiled_interface(PlanarRun& run, cplx eps_1, cplx eps_2, bool lpoly,
                             const RVector& xs, const RVector& ys, double x0, double y0) {
  join_films_above(run);
  const int n = run.n;
  CVector& kz_2 = run.layer_vec1;
  CVector& kz_1 = run.layer_vec2;
  numerics::calc_kz(n, true, eps_2, run.idx, run.k2, kz_2);
  numerics::calc_kz(n, true, eps_1, run.idx, run.k2, kz_1);
  const int ns = static_cast<int>(xs.size());
  for (int pol = 0; pol < 2; ++pol) {
    const bool l_te = pol == 0;
    if (l_te ? !run.pol_te : !run.pol_tm) continue;
    rf_layer_matrices(false, l_te, lpoly, kz_2, kz_1, run.kx, eps_2, eps_1, run.perd, run.M1,
                      run.M2, run.M3, run.M4, n, x0, y0, xs, ys, ns);
    if (run.l_info) platform::console_write(l_te ? "rt _link: j23_te" : "rt _link: j23_tm");
    numerics::rt_link_gen(run.M1, run.M2, run.M3, run.M4, l_te ? run.C_te : run.C_tm,
                          l_te ? run.D_te : run.D_tm, n, &run.ws);
  }
  run.diag_state = false;
}

void join_grating_layer(PlanarRun& run, CMatrix& E, CMatrix& A, double d, double slant_deg) {
  join_films_above(run);
  const int n = run.n;
  if (slant_deg == 0.0) {
    CMatrix VR(n), M(n);
    if (run.pol_te)
      grating_layer_te(n, run.l_info, run.layer_vec1, run.kx, d, VR, M, E, run.M1, run.M3,
                       run.C_te, run.D_te, &run.ws);
    if (run.pol_tm) {
      CMatrix Einv(n), Ainv(n);
      grating_layer_tm(n, run.l_info, run.W2, run.W1, run.layer_vec1, run.kx, d, VR, M, E,
                       Einv, A, Ainv, run.M1, run.M3, run.C_tm, run.D_tm, &run.ws);
    }
    run.diag_state = false;
    return;
  }

  const double slant = slant_deg * 3.141592653589793 / 180.0;
  CMatrix M(2 * n), VR(2 * n);
  CVector W(static_cast<std::size_t>(2 * n));
  if (run.pol_te) {
    slanted_matrix_te(n, E, slant, run.kx, M);
    join_slanted_polarisation(run, true, M, VR, W, slant, d, run.C_te, run.D_te);
  }
  if (run.pol_tm) {
    CMatrix Ainv(n), unread(n);
    int info = 0;
    numerics::copy_mat(n, Ainv, A);
    numerics::inv_mat(n, Ainv, info, &run.ws);
    slanted_matrix_tm(n, E, unread, Ainv, slant, run.kx, M);
    join_slanted_polarisation(run, false, M, VR, W, slant, d, run.C_tm, run.D_tm);
  }
  run.diag_state = false;
}

}  // namespace planar
