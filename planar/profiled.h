// Profiled interfaces: the coupling matrices of a polygonal or cosine boundary between
// two homogeneous media, and the single-coefficient operations of the same family.
#pragma once

#include "numerics/cmatrix.h"

namespace planar {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::RVector;

// f_1 = rf_11 f_2 + rf_12 h_2, h_1 = rf_21 f_2 + rf_22 h_2 (row i medium 1, column j medium 2).
void rf_layer_matrices(bool lsave, bool lte, bool lpoly, const CVector& kz_2, const CVector& kz_1,
                       const RVector& kx, cplx eps_2, cplx eps_1, double perd, CMatrix& rf_11,
                       CMatrix& rf_12, CMatrix& rf_21, CMatrix& rf_22, int n, double x0,
                       double y0, const RVector& xs, const RVector& ys, int ns);
// F(g) = (1/perd) times the sum over the polygon's segments u = 0 .. ns - 2 of the integral
// of exp(i g y(x)) exp(i dk x) from xs(u) to xs(u + 1), y linear on each: nothing for a
// vertical segment, (x_b - x_a) exp(i g b) when c = i (a g + dk) is 0 (line a x + b), else
// (P_b - P_a) / c with the point terms P = exp(i (g y + dk x)), each formed once for the
// two segments that meet at its point. 0 for fewer than two points.
cplx polygon_coefficient(cplx g, double dk, double perd, const RVector& xs, const RVector& ys,
                         int ns);
void rf_coef_sine(cplx& out, bool lsave, int icase, int unused, double d, double h, cplx q,
                  cplx r, double w, int m);
void rf_coef_segment(cplx& out, int icase, bool lstd, double perd, double y_b, double y_a,
                     double x_b, double x_a, cplx q, cplx r, double dk);
void rf_coef_polygon(cplx& out, int icase, bool lboth, double perd, double y_b, double y_a,
                     double x_b, double x_a, cplx q, cplx r, double dk);

}  // namespace planar
