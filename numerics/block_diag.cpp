#include "numerics/block_diag.h"

#include <cmath>
#include <cstddef>

namespace numerics {

namespace {

// The 2 x 2 matrix of one order.
struct Blk {
  cplx a11, a12, a21, a22;
};

Blk get(const CVector& V, int n, int i) {
  return {V[i], V[n + i], V[2 * n + i], V[3 * n + i]};
}

void put(CVector& V, int n, int i, const Blk& b) {
  V[i] = b.a11;
  V[n + i] = b.a12;
  V[2 * n + i] = b.a21;
  V[3 * n + i] = b.a22;
}

Blk get(const CMatrix& Q, int n, int i) {
  return {Q(i, i), Q(i, n + i), Q(n + i, i), Q(n + i, n + i)};
}

void put(CMatrix& Q, int n, int i, const Blk& b) {
  Q(i, i) = b.a11;
  Q(i, n + i) = b.a12;
  Q(n + i, i) = b.a21;
  Q(n + i, n + i) = b.a22;
}

Blk mul(const Blk& P, const Blk& Q) {
  return {P.a11 * Q.a11 + P.a12 * Q.a21, P.a11 * Q.a12 + P.a12 * Q.a22,
          P.a21 * Q.a11 + P.a22 * Q.a21, P.a21 * Q.a12 + P.a22 * Q.a22};
}

Blk add(const Blk& P, const Blk& Q) {
  return {P.a11 + Q.a11, P.a12 + Q.a12, P.a21 + Q.a21, P.a22 + Q.a22};
}

Blk sub(const Blk& P, const Blk& Q) {
  return {P.a11 - Q.a11, P.a12 - Q.a12, P.a21 - Q.a21, P.a22 - Q.a22};
}

// Inverse by the adjugate. A determinant with both parts within 1e-10 becomes the
// single-precision 1e-10 widened to double, so a singular order gives large finite
// elements instead of infinities.
Blk inv(const Blk& b) {
  cplx det = b.a11 * b.a22 - b.a21 * b.a12;
  if (std::abs(det.real()) <= 1e-10 && std::abs(det.imag()) <= 1e-10)
    det = cplx(static_cast<double>(1e-10f), 0.0);
  return {b.a22 / det, -b.a12 / det, -b.a21 / det, b.a11 / det};
}

void clear_full(int n, CMatrix& Q) {
  if (Q.order() != 2 * n)
    Q.resize(2 * n);
  else
    Q.fill(cplx(0.0, 0.0));
}

void fit(int n, CVector& V) {
  const std::size_t len = 4 * static_cast<std::size_t>(n);
  if (V.size() < len) V.resize(len);
}

}  // namespace

void blk_inv(int n, CVector& V, int& info) {
  info = 0;
  for (int i = 0; i < n; ++i) put(V, n, i, inv(get(V, n, i)));
}

void blk_add(int n, const CVector& V1, const CVector& V2, CVector& out) {
  if (n <= 0) return;
  fit(n, out);
  for (int i = 0; i < n; ++i) put(out, n, i, add(get(V1, n, i), get(V2, n, i)));
}

void blk_mul_to_full(int n, const CVector& V1, const CVector& V2, CMatrix& out) {
  if (n <= 0) return;
  clear_full(n, out);
  for (int i = 0; i < n; ++i) put(out, n, i, mul(get(V1, n, i), get(V2, n, i)));
}

void blk_mul_full(int n, const CMatrix& Q, const CVector& V, CMatrix& out) {
  for (int i = 0; i < n; ++i) put(out, n, i, mul(get(Q, n, i), get(V, n, i)));
}

void blk_mul_blk_full(int n, const CVector& V, const CMatrix& Q, CVector& out) {
  if (n <= 0) return;
  fit(n, out);
  for (int i = 0; i < n; ++i) put(out, n, i, mul(get(V, n, i), get(Q, n, i)));
}

void blk_mul_full_blk(int n, const CMatrix& Q, const CVector& V, CVector& out) {
  if (n <= 0) return;
  fit(n, out);
  for (int i = 0; i < n; ++i) put(out, n, i, mul(get(Q, n, i), get(V, n, i)));
}

void mul_2x2(const Mat2& M, const Mat2& N, Mat2& out) {
  const Blk r = mul({M[0], M[2], M[1], M[3]}, {N[0], N[2], N[1], N[3]});
  out = {r.a11, r.a21, r.a12, r.a22};
}

// Each order's new state depends only on that order's old one, so the new bd(C) is
// gathered first and written after C is cleared; bd(D) is updated in place.
void blk_stack_fwd_gen(const CVector& A2, const CVector& A1, const CVector& B2,
                       const CVector& B1, CMatrix& C, CMatrix& D, int n) {
  if (n <= 0) return;
  CVector Cn(4 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Blk c = get(C, n, i);
    const Blk w1 = inv(add(mul(get(A1, n, i), c), get(A2, n, i)));
    const Blk w2 = add(mul(get(B1, n, i), c), get(B2, n, i));
    put(Cn, n, i, mul(w2, w1));
    put(D, n, i, mul(get(D, n, i), w1));
  }
  C.fill(cplx(0.0, 0.0));
  for (int i = 0; i < n; ++i) put(C, n, i, get(Cn, n, i));
}

void blk_stack_bwd_gen(const CVector& A2, const CVector& A1, const CVector& B2,
                       const CVector& B1, CMatrix& C, CMatrix& D, int n) {
  if (n <= 0) return;
  CVector Cn(4 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Blk c = get(C, n, i);
    const Blk w1 = inv(sub(get(B1, n, i), mul(c, get(A1, n, i))));
    const Blk w2 = sub(mul(c, get(A2, n, i)), get(B2, n, i));
    const Blk cn = mul(w1, w2);
    put(Cn, n, i, cn);
    put(D, n, i, mul(get(D, n, i), add(mul(get(A1, n, i), cn), get(A2, n, i))));
  }
  C.fill(cplx(0.0, 0.0));
  for (int i = 0; i < n; ++i) put(C, n, i, get(Cn, n, i));
}

}  // namespace numerics
