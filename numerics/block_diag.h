// Algebra of complex matrices of order 2n whose four n x n blocks are diagonal, so that
// row and column i couple only with row and column n + i. Such a matrix is held as a
// block-diagonal vector of 4n numbers: [0, n) the diagonal of the upper-left block
// (d11), [n, 2n) upper-right (d12), [2n, 3n) lower-left (d21), [3n, 4n) lower-right
// (d22); number i of each part belongs to order i. bd(Q) of a full matrix Q of order
// 2n is the block-diagonal vector of Q(i, i), Q(i, n + i), Q(n + i, i), Q(n + i, n + i).
// Products of orders are 2 x 2 products; an output may be one of the inputs. For
// n <= 0 nothing is written (blk_inv still sets info).
//
// Two parts. The algebra from blk_inv to blk_stack_bwd_gen inverts each order's 2 x 2
// matrix with a determinant guard; no program calls it (its tests keep it checked against
// the dense forms). The conical program's steps with block-diagonal mode matrices (the
// rotations between the frames, its homogeneous films and superstrate) use the forms from
// blk_to_full on, which invert each order as it is.
#pragma once

#include <array>

#include "numerics/cmatrix.h"
#include "numerics/workspace.h"

namespace numerics {

// 2 x 2 complex matrix, column by column: (m11, m21, m12, m22).
using Mat2 = std::array<cplx, 4>;

// V := V^-1 order by order; a determinant with both parts at most 1e-10 in magnitude is
// replaced by the single-precision 1e-10. info := 0.
void blk_inv(int n, CVector& V, int& info);
// out := V1 + V2 (4n numbers).
void blk_add(int n, const CVector& V1, const CVector& V2, CVector& out);
// out := 0 (order 2n), then bd(out) := V1 V2.
void blk_mul_to_full(int n, const CVector& V1, const CVector& V2, CMatrix& out);
// bd(out) := bd(Q) V; the other elements of out (order 2n) keep their values.
void blk_mul_full(int n, const CMatrix& Q, const CVector& V, CMatrix& out);
// out := V bd(Q).
void blk_mul_blk_full(int n, const CVector& V, const CMatrix& Q, CVector& out);
// out := bd(Q) V.
void blk_mul_full_blk(int n, const CMatrix& Q, const CVector& V, CVector& out);
// out := M N; out may be M or N.
void mul_2x2(const Mat2& M, const Mat2& N, Mat2& out);
// Forward recursion step with block-diagonal mode matrices on the block-diagonal part
// of the state (C, D of order 2n): C := (B1 C + B2)(A1 C + A2)^-1 with the rest of C
// cleared; bd(D) := bd(D)(A1 C + A2)^-1 with the rest of D kept.
void blk_stack_fwd_gen(const CVector& A2, const CVector& A1, const CVector& B2,
                       const CVector& B1, CMatrix& C, CMatrix& D, int n);
// Inverse recursion step, block-diagonal form: C := (B1 - C A1)^-1 (C A2 - B2) with the
// rest of C cleared; then bd(D) := bd(D)(A1 C + A2) with the new C, the rest of D kept.
void blk_stack_bwd_gen(const CVector& A2, const CVector& A1, const CVector& B2,
                       const CVector& B1, CMatrix& C, CMatrix& D, int n);

// Forms for the conical mode matrices that are block-diagonal (rotations between the
// frames, homogeneous media), with each order's 2 x 2 matrix used as it is: no
// determinant guard, so that a singular order gives non-finite values as the full steps do.
// They are recursion steps like those of numerics/recursion.h.

// M := the full matrix (order 2n) of V: its block-diagonal elements, 0 elsewhere.
void blk_to_full(int n, const CVector& V, CMatrix& M);
// out := Q V and out := V Q for a full Q of order 2n, in O(n^2); out may be Q.
void full_times_blk(int n, const CMatrix& Q, const CVector& V, CMatrix& out);
void blk_times_full(int n, const CVector& V, const CMatrix& Q, CMatrix& out);
// rt_link_gen and rti_link_gen with block-diagonal mode matrices on a full state (C, D of
// order 2n): the products with the mode matrices cost O(n^2), the matrix of the formula is
// solved with its LU factors. rti_link_blk forms only the columns `cols` of the new C and
// D when given (every other element then NaN), as rti_link_admittance does.
void rt_link_blk(const CVector& A2, const CVector& A1, const CVector& B2, const CVector& B1,
                 CMatrix& C, CMatrix& D, int n, Workspace* ws = nullptr);
void rti_link_blk(const CVector& A2, const CVector& A1, const CVector& B2, const CVector& B1,
                  CMatrix& C, CMatrix& D, int n, Workspace* ws = nullptr,
                  const IVector* cols = nullptr);
// The same steps on a block-diagonal state, in O(n): only the block-diagonal elements of C
// and D are read and written, the others stay as they are.
void rt_link_blk_diag(const CVector& A2, const CVector& A1, const CVector& B2,
                      const CVector& B1, CMatrix& C, CMatrix& D, int n);
void rti_link_blk_diag(const CVector& A2, const CVector& A1, const CVector& B2,
                       const CVector& B1, CMatrix& C, CMatrix& D, int n);

}  // namespace numerics
