// The recursion steps that carry the stack state (C, D) through layers, given by
// their mode matrices. Forward steps (rt_link_*) turn amplitude form into field form;
// inverse steps (rti_link_*) undo them. All matrices are of order n.
#pragma once

#include "numerics/cmatrix.h"

namespace numerics {

// C := (B1 C + B2)(A1 C + A2)^-1; D := D (A1 C + A2)^-1.
void rt_link_gen(const CMatrix& A2, const CMatrix& A1, const CMatrix& B2, const CMatrix& B1,
                 CMatrix& C, CMatrix& D, int n);
// C := B (I - C)(A (I + C))^-1; D := D (A (I + C))^-1.
void rt_link_layer(const CMatrix& A, const CMatrix& B, CMatrix& C, CMatrix& D, int n);
// Homogeneous medium (A = I, B = diag(Y)); Y receives the admittances.
void rt_link_homog(bool l_info, bool l_te, const CVector& kz, cplx eps, CVector& Y, CMatrix& C,
                   CMatrix& D, CMatrix& W1, CMatrix& W2, int n);
// Diagonal form: only the diagonal elements of C and D are read and written.
void rt_link_homog_diag(bool l_te, const CVector& kz, cplx eps, CMatrix& C, CMatrix& D, int n);
// C := (B1 - C A1)^-1 (C A2 - B2); then D := D (A1 C + A2).
void rti_link_gen(const CMatrix& A2, const CMatrix& A1, const CMatrix& B2, const CMatrix& B1,
                  CMatrix& C, CMatrix& D, int n);
// C := (C A + B)^-1 (B - C A); then D := D (A C + A).
void rti_link_layer(const CMatrix& A, const CMatrix& B, CMatrix& C, CMatrix& D, int n);
// Homogeneous medium; h receives 1/(2 Y).
void rti_link_homog(bool l_info, bool l_te, const CVector& kz, cplx eps, CVector& h,
                    CMatrix& C, CMatrix& D, CMatrix& W1, CMatrix& W2, int n);
void rti_link_homog_diag(bool l_te, const CVector& kz, cplx eps, CMatrix& C, CMatrix& D, int n);

}  // namespace numerics
