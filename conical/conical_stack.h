// The conical stack recursion: the order set with ky, the start state after the
// substrate, the rotation of each order's TE/TM basis into the grating's fixed frame,
// the joining of every layer kind in that frame, the rotation back, the superstrate
// step and the scaling after which C = R and D = T (order 2n, row = diffracted order,
// column = incident order; blocks EE, EM, ME, MM as rows/columns TE 0..n-1, TM n..2n-1).
#pragma once

#include <vector>

#include "numerics/cmatrix.h"
#include "numerics/film_stack.h"
#include "numerics/recursion.h"
#include "numerics/workspace.h"
#include "planar/run_config.h"

namespace conical {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::IVector;
using numerics::RVector;

// The arrays and scalars of the stack solution of one conical run.
struct ConicalRun {
  int n = 0;
  int n_mat = 0;  // 2n
  int iomin = 0;
  bool l_info = false;

  double lambda = 0.0;
  double k0 = 0.0;
  double K = 0.0;
  double theta_i = 0.0;  // radians
  double phi_i = 0.0;    // radians
  double kx0 = 0.0;
  double ky = 0.0;
  RVector kx;
  IVector idx;  // idx[j] = j (0-based)
  RVector k2;

  cplx nk_sup, nk_sub;
  cplx eps_sup, eps_sub;  // k0^2 (n + ik)^2
  double d_sup = 0.0;
  double d_sub = 0.0;
  CVector kz_sup, kz_sub;
  int nprop_sup = 0, ifirst_sup = 0, nprop_sub = 0, ifirst_sub = 0;  // ifirst 0-based

  CMatrix C, D;               // stack state, order 2n
  CMatrix M1, M2, M3, M4;     // mode matrices, order 2n
  // Block-diagonal matrices of order 2n (4n numbers each, numerics/block_diag.h): the
  // rotation blocks Kc, Ks and -Ks of rotation_blocks, and the mode matrices of the
  // homogeneous film being joined.
  CVector Kc, Ks, Ks_neg;
  numerics::MediumModes film;
  CVector q1, q2;             // propagation constants of a grating layer
  CMatrix S, work;            // n x n work matrices
  numerics::Workspace ws;     // scratch of the steps, inversions and eigen solutions

  // True while C and D are block-diagonal (each order coupled only with itself), from the
  // substrate until the first layer that couples the orders: the steps then work on the
  // blocks alone.
  bool blk_state = true;
  // False when the superstrate step forms only the columns of incidence in order 0 of R
  // and T (set by start_run_conical).
  bool full_matrices = false;
  // When set (as in the program), a homogeneous film joined after the first coupling layer
  // is held back in films_above (its trace labels written) until the next coupling layer
  // joins it step by step or the superstrate step joins all of them at once; until then C
  // and D are the state below the films held back. Cleared, every film is joined at once.
  bool defer_films = true;
  std::vector<numerics::Film> films_above;
};

// kx(j) = (iomin + j) K / k_div + kx0, k2(j) = kx(j)^2 + ky^2, idx(j) = j.
void set_kx_orders_conical(int iomin, int n, double K, double k_div, double kx0, double ky,
                           RVector& kx, IVector& idx, RVector& k2);
// Y := diag(kz, kz/(-eps)); X := diag(e, e), e(i) = exp(i kz(i) d). Order 2n.
void homogeneous_layer_conical(int n, CMatrix& Y, CMatrix& X, const CVector& kz, cplx eps,
                               double d);
// Q1 = Q4 = Kc (diag(c) in both diagonal blocks), Q2 = Ks (diag(s) in both off-diagonal
// blocks), Q3 = -Ks, with the per-order c and s of order_rotation_conical. Writes
// "error in rot_mat" when an order's |(kx, ky)| is 0 although kx or ky is not. The driver
// takes the same blocks as block-diagonal vectors from rotation_blocks; the tests check the
// rotation and the superstrate step with these full matrices.
void rot_mat(int sgn, double phi_i, const RVector& kx, double ky, CMatrix& Q1, CMatrix& Q2,
             CMatrix& Q3, CMatrix& Q4, int n, int n_mat);
// The same blocks Kc, Ks and -Ks as block-diagonal vectors, with the same warning.
void rotation_blocks(int sgn, double phi_i, const RVector& kx, double ky, int n, CVector& Kc,
                     CVector& Ks, CVector& Ksn);
// C(r, c) *= e(r) e(c), D(r, c) *= e(c), e = (exp(i q1 d), exp(i q2 d)).
void propagate_conical(double d, const CVector& q1, const CVector& q2, CMatrix& C, CMatrix& D,
                       int n, int n_mat);
// Mode matrices of a homogeneous film in the fixed frame, with u = kx ky and
// v = -(kz^2 + ky^2): toward the substrate M1 = [[-kz, u], [u, kz eps]], M3 = diag(v, v);
// away from it M2 = [[kz, u], [u, -kz eps]], M4 = M3.
void homogeneous_blocks_conical(int n, int n_mat, cplx eps, double ky, const RVector& kx,
                                const CVector& kz, CMatrix& M1, CMatrix& M2, CMatrix& M3,
                                CMatrix& M4);
// The same four matrices as block-diagonal vectors, the form that the driver joins; the
// full matrices above serve the tests.
void homogeneous_blocks_vec(int n, cplx eps, double ky, const RVector& kx, const CVector& kz,
                            CVector& M1, CVector& M2, CVector& M3, CVector& M4);
// Half-space in the TE/TM basis: M1 = M2 = I, M3 = diag(kz, kz/(-eps)), M4 = -M3. The
// driver's superstrate step takes these modes rotated into the fixed frame, together with
// the rotation back, in one step; the tests check that step against the rotation back and
// rti_link_layer with M1 and M3.
void halfspace_modes_conical(const CVector& kz, cplx eps, CMatrix& M1, CMatrix& M2,
                             CMatrix& M3, CMatrix& M4, int n, int n_mat);

// Bytes that a run of n orders takes from the set-up on, at their peak, for a stack of
// the given kinds, with or without diffraction-matrix files (both polarisation families
// are always solved; ipol is not used): the whole-run arrays and the workspace, the
// matrices of the largest layer, the text of a matrix file and the values of the
// largest record. A real, so that no count can overflow; +infinity when the workspace
// 3N of a slanted layer's eigenproblem (order N = 4n) is beyond a 32-bit integer.
double run_bytes_conical(int n, const planar::StackKinds& kinds, int ipol, bool matrix_files);
// Whether such a run calls the BLAS library: only for a layer that couples the orders
// (a stack of films keeps the states block-diagonal).
bool run_calls_library_conical(const planar::StackKinds& kinds);

// Driver steps, in the order of a run (perd and pi from period_block; angles in radians).
// Wave numbers, order set, the run's arrays and the superstrate's kz; `columns`: what the
// superstrate step forms of R and T.
void start_run_conical(ConicalRun& run, int iomin, int n, double lambda, double theta_i,
                       double phi_i, cplx nk_sup, double d_sup, bool l_info,
                       numerics::RtColumns columns);
// The substrate's kz and the start state (field form in each order's TE/TM basis).
void join_substrate_conical(ConicalRun& run, cplx nk_sub, double d_sub);
// The state into the fixed frame.
void rotate_to_fixed_frame(ConicalRun& run);
// A homogeneous film of scaled permittivity eps and thickness d (held back when
// defer_films, see there).
void join_homogeneous_layer_conical(ConicalRun& run, cplx eps, double d);
// The films held back, joined step by step.
void join_films_above_conical(ConicalRun& run);
// A profiled interface between medium 1 (eps_1, above) and medium 2 (eps_2, below): a
// polygon (lpoly, points xs, ys) or a cosine (x0, y0).
void join_profiled_interface_conical(ConicalRun& run, cplx eps_1, cplx eps_2, bool lpoly,
                                     const RVector& xs, const RVector& ys, double x0,
                                     double y0);
// A grating layer with Toeplitz matrices E and A (n x n), thickness d and slant in
// degrees (0: unslanted).
void join_grating_layer_conical(ConicalRun& run, const CMatrix& E, const CMatrix& A, double d,
                                double slant_deg);
void join_unslanted_grating_conical(ConicalRun& run, const CMatrix& E, const CMatrix& A,
                                    double d);
void join_slanted_grating_conical(ConicalRun& run, const CMatrix& E, const CMatrix& A, double d,
                                  double slant_deg);
// The state back into each order's TE/TM basis and the superstrate step, as one inverse
// step with the superstrate's modes in the fixed frame (its TE/TM modes of each order
// rotated): amplitude form in the superstrate. Only the columns of order 0 of both
// families are formed unless full_matrices (the other elements are then NaN).
void join_superstrate_conical(ConicalRun& run);
// Cross-polarisation blocks of R by k0 nk_sup and of T by k0: afterwards C = R, D = T.
void scale_cross_blocks_conical(ConicalRun& run);

// Puts the modes of a slanted layer (order 4n eigenproblem, modes exp(-i W zeta))
// travelling toward the substrate into the first half, by the direction split of the
// planar slanted layer with the power flux of the fields (Ey, H'y, H'x, Ex).
void split_slanted_modes_conical(int n, CVector& W, CMatrix& VR);

}  // namespace conical
