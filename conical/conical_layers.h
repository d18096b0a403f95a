// Mode and coupling matrices of the conical program's grating layers and profiled
// interfaces, from a layer's data to the four matrices M1..M4 of order 2n that the
// recursion steps take (A2 = M1, A1 = M2, B2 = M3, B1 = M4).
//
// Matrices of order 2n: rows and columns 0..n-1 the TE family, n..2n-1 the TM family,
// each in the order iomin..iomax. Fields in the grating's fixed frame: the first
// tangential component is (Ey, H'y), the second (H'x, Ex), with H' = -k0 Z0 H, so that
// curl E = -i H' and curl H' = i k0^2 eps E; every mode toward the substrate varies as
// exp(+i q z), z growing toward the substrate.
#pragma once

#include "numerics/cmatrix.h"

namespace conical {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::IVector;
using numerics::RVector;

// Toeplitz matrices E (of the values v) and A (of 1/v) of a step profile of ieps
// segments ending at the boundaries xs, over the period of period_block. v is left
// holding 1/v. E and A of order n.
void fourier_eps_piecewise_conical(int ieps, CVector& v, const RVector& xs, int n, CMatrix& E,
                                   CMatrix& A);

// Mode matrices of an unslanted grating layer from the TE modes (V_te, W_te, q1 of
// Kx^2 - E) and the TM modes (V_tm, W_tm, q2 of Ainv (Kx Einv Kx - I), profiles of H'y):
//   M1 = [[-V_te q1 W_te^-1, ky Einv Kx V_tm W_tm^-1], [ky Kx V_te W_te^-1, V_tm q2 W_tm^-1]],
//   M2 = M1 with its diagonal blocks negated, M3 = M4 = diag(V_te, A V_tm).
// A is the Toeplitz matrix of 1/eps; Ainv is not read. V_te and V_tm are left divided
// by their eigenvalues; work1, work2: n x n scratch.
void field_blocks_grating_conical(int n, int n_mat, CMatrix& V_te, CMatrix& V_tm,
                                  const CVector& W_te, const CVector& W_tm, const CMatrix& A,
                                  const CMatrix& Einv, const CMatrix& Ainv, double ky,
                                  const RVector& kx, CMatrix& work1, CMatrix& work2,
                                  const CVector& q1, const CVector& q2, CMatrix& M1, CMatrix& M2,
                                  CMatrix& M3, CMatrix& M4);

// Variant blocks: O_1 = O_2 = diag(V_1, V_2);
//   O_3 = [[V_1 p_1, (ky/r) Kx V_2 w_2^-1], [(ky/r) Kx V_1 w_1^-1, P Q V_2 p_2]],
//   O_4 = O_3 with its diagonal blocks negated. The fifth matrix argument is not read.
void field_blocks_grating_conical_alt(int n, int n_mat, double r, const CMatrix& V_1,
                                      const CMatrix& V_2, const CVector& w_1, const CVector& w_2,
                                      const CMatrix& unused, const CMatrix& P, const CMatrix& Q,
                                      double ky, const RVector& kx, CMatrix& work1,
                                      CMatrix& work2, const CVector& p_1, const CVector& p_2,
                                      CMatrix& O_1, CMatrix& O_2, CMatrix& O_3, CMatrix& O_4);

// Eigen-matrix M (order 4n) of a slanted grating layer, slant in radians; block rows
// and columns: Ey, H'y, H'x, Ex. Modes vary as exp(-i W zeta). The third argument is
// not read.
void eigen_matrix_conical(int n, const CMatrix& E, const CMatrix& unused, const CMatrix& Ainv,
                          double slant, double ky, const RVector& kx, CMatrix& M);
// Variant: with P = E, Q = (c^2 E + s^2 Ainv)^-1, R = Ainv Q E the coupling blocks of
// eigen_matrix_conical, s Kx on the diagonal and no M[1,4], M[2,3].
void eigen_matrix_conical_alt(int n, const CMatrix& P, const CMatrix& Q, const CMatrix& R,
                              double slant, double ky, const RVector& kx, CMatrix& M);

// Block-diagonal matrices of the admittances Y = (kz, kz/(-eps)):
// H1 = diag(Y)/2, H2 = H4 = I/2, H3 = -diag(Y)/2.
void half_inverse_blocks_conical(const CVector& kz, cplx eps, CMatrix& H1, CMatrix& H2,
                                 CMatrix& H3, CMatrix& H4, int n, int n_mat);

// Per-order rotation of the TE/TM basis: c(j) = kx(j)/g, s(j) = sgn ky/g with
// g = |(kx(j), ky)|, formed without underflow; only the order with kx = ky = 0 takes the
// azimuth (cos, sin of phi_i). Should g still be 0 although kx or ky is not 0,
// c(j) = kx(j), s(j) keeps the value of the previous order (0 for the first), and
// underflow is set.
void order_rotation_conical(int sgn, double phi_i, const RVector& kx, double ky, int n,
                            RVector& c, RVector& s, bool& underflow);

// Coupling matrices of a profiled interface between medium 1 (above) and medium 2
// (below), in amplitude form and interleaved (row 2i TE and 2i+1 TM of order i of
// medium 2, columns likewise of medium 1): t_2 = M1 t_1 + M2 r_1, r_2 = M3 t_1 + M4 r_1.
// Profile: polygon (lpoly; ns points xs, ys) or cosine y0 cos(2 pi (x - x0)/perd);
// positions measured toward the substrate. phi_i gives the basis of the order with
// kx = ky = 0. lsave is not read.
void coupling_profile_conical(bool lsave, bool lpoly, const CVector& kz_1, const CVector& kz_2,
                              double ky, double phi_i, const RVector& kx, cplx eps_1, cplx eps_2,
                              double perd, CMatrix& M1, CMatrix& M2, CMatrix& M3, CMatrix& M4,
                              int n, int n_mat, double x0, double y0, const RVector& xs,
                              const RVector& ys, int ns);

}  // namespace conical
