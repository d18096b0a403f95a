// The recursion steps that carry the stack state (C, D) through layers, given by
// their mode matrices. Forward steps (rt_link_*) turn amplitude form into field form;
// inverse steps (rti_link_*) undo them. All matrices are of order n unless stated.
//
// The steps solve with the LU factors of the matrix that their formula inverts instead of
// forming the inverse. Their scratch comes from the workspace ws when one is given (a run
// passes its own, allocated once), else from a workspace of the call.
//
// Here: the general and layer steps, the homogeneous steps and their diagonal forms, the
// steps of a medium given by its admittances and the steps of an unslanted conical grating
// layer. The steps with block-diagonal mode matrices are in numerics/block_diag.h, the
// superstrate step through the films held back in numerics/film_stack.h.
#pragma once

#include "numerics/cmatrix.h"
#include "numerics/workspace.h"

namespace numerics {

// C := (B1 C + B2)(A1 C + A2)^-1; D := D (A1 C + A2)^-1.
void rt_link_gen(const CMatrix& A2, const CMatrix& A1, const CMatrix& B2, const CMatrix& B1,
                 CMatrix& C, CMatrix& D, int n, Workspace* ws = nullptr);
// C := B (I - C)(A (I + C))^-1; D := D (A (I + C))^-1.
void rt_link_layer(const CMatrix& A, const CMatrix& B, CMatrix& C, CMatrix& D, int n,
                   Workspace* ws = nullptr);
// Homogeneous medium (A = I, B = diag(Y)); Y receives the admittances. W1 and W2 are work
// matrices of order n.
void rt_link_homog(bool l_info, bool l_te, const CVector& kz, cplx eps, CVector& Y, CMatrix& C,
                   CMatrix& D, CMatrix& W1, CMatrix& W2, int n, Workspace* ws = nullptr);
// The same for a medium given by its admittance vector Y (n values):
// C := diag(Y)(I - C)(I + C)^-1; D := D (I + C)^-1.
void rt_link_admittance(const CVector& Y, CMatrix& C, CMatrix& D, int n,
                        Workspace* ws = nullptr);
// Diagonal form: only the diagonal elements of C and D are read and written.
void rt_link_homog_diag(bool l_te, const CVector& kz, cplx eps, CMatrix& C, CMatrix& D, int n);
// C := (B1 - C A1)^-1 (C A2 - B2); then D := D (A1 C + A2).
void rti_link_gen(const CMatrix& A2, const CMatrix& A1, const CMatrix& B2, const CMatrix& B1,
                  CMatrix& C, CMatrix& D, int n, Workspace* ws = nullptr);
// C := (C A + B)^-1 (B - C A); then D := D (A C + A).
void rti_link_layer(const CMatrix& A, const CMatrix& B, CMatrix& C, CMatrix& D, int n,
                    Workspace* ws = nullptr);
// Homogeneous medium; h receives 1/(2 Y). W1 and W2 are work matrices of order n.
void rti_link_homog(bool l_info, bool l_te, const CVector& kz, cplx eps, CVector& h,
                    CMatrix& C, CMatrix& D, CMatrix& W1, CMatrix& W2, int n,
                    Workspace* ws = nullptr);
// rti_link_layer with A = I and B = diag(Y) for an admittance vector Y (n values):
// C := (C + diag(Y))^-1 (diag(Y) - C); then D := D (C + I). With `cols`, only those columns
// (0-based) of the new C and D are formed, which is all that the results of the last step
// read; every other element of C and D is set to NaN.
void rti_link_admittance(const CVector& Y, CMatrix& C, CMatrix& D, int n,
                         Workspace* ws = nullptr, const IVector* cols = nullptr);
void rti_link_homog_diag(bool l_te, const CVector& kz, cplx eps, CMatrix& C, CMatrix& D, int n);

// rti_link_gen and rt_link_gen of order 2n (n orders) with the mode matrices of an unslanted
// grating layer of the conical program, A2 = M1, A1 = M2, B2 = B1 = M3, whose structure
// saves products: M2 = -J M1 J with J = diag(I, -I), and M3 has zero off-diagonal blocks
// (blocks of order n).
void rti_link_grating(const CMatrix& M1, const CMatrix& M2, const CMatrix& M3, CMatrix& C,
                      CMatrix& D, int n, Workspace* ws = nullptr);
void rt_link_grating(const CMatrix& M1, const CMatrix& M2, const CMatrix& M3, CMatrix& C,
                     CMatrix& D, int n, Workspace* ws = nullptr);

// The columns of R and T that a run's superstrate step forms: all of them, or only those of
// incidence in order 0, which are all that the results read when no diffraction-matrix file
// is asked for (the other elements are then NaN).
enum class RtColumns { all, order0 };

// The columns of a last step's new C whose right-hand sides stand in C: X(:, k) :=
// LU^-1 C(:, cols[k]) (leading dimension n) with exact zeros made +0, in w.trans; returns X.
const cplx* solve_step_columns(int n, const IVector& cols, const CMatrix& LU,
                               const IVector& ipiv, const CMatrix& C, Workspace& w);
// The end of a last step that forms only the columns `cols` of its new C and D (order n): C
// receives X(:, k) and D the product D Z(:, k) as column cols[k] (X and Z with leading
// dimension n), every other element NaN. The product goes through w.prod.
void set_step_columns(int n, const IVector& cols, const cplx* X, const cplx* Z, CMatrix& C,
                      CMatrix& D, Workspace& w);

}  // namespace numerics
