/*
 * Puts the eigenvalues of a mode set and their eigenvector columns into a required order, keeping
 * each value with its column. Some routines build an index list and leave the move to
 * permute_modes; the two that sort by modulus or by real and imaginary part exchange columns in
 * place, then spread the sorted order outward from the middle through scratch arrays. A residual
 * check and a splitter of complex values into real ones complete the set.
 */
#include "numerics/mode_orderings.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "numerics/eigenmodes.h"
#include "numerics/lapack.h"

namespace numerics {

namespace {

void fit(int N, CVector& v) {
  if (static_cast<int>(v.size()) < N) v.resize(N);
}
void fit(int N, RVector& v) {
  if (static_cast<int>(v.size()) < N) v.resize(N);
}
void fit(int N, IVector& v) {
  if (static_cast<int>(v.size()) < N) v.resize(N);
}
// Unlike the vectors, which only grow, a matrix must have exactly order N, because the order is
// also its column stride.
void fit(int N, CMatrix& M) {
  if (M.order() != N) M.resize(N);
}

// Position of the e-th element of a sorted order in the middle-out placement.
int middle_out(int N, int e) {
  // For N = 5 the elements 0, 1, 2, 3, 4 go to positions 2, 1, 3, 0, 4; for N = 4 the elements 0
  // to 3 go to 2, 1, 3, 0.
  const int d = N / 2, half = (e + 1) / 2;
  return e % 2 == 0 ? d + half : d - half;
}

// Moves element e of v to its middle-out position, through the scratch t.
void place_middle_out(int N, CVector& v, CVector& t) {
  fit(N, t);
  for (int e = 0; e < N; ++e) t[middle_out(N, e)] = v[e];
  for (int i = 0; i < N; ++i) v[i] = t[i];
}

void place_middle_out(int N, CMatrix& VR, CMatrix& VRt) {
  fit(N, VRt);
  for (int e = 0; e < N; ++e) lapack::zcopy(N, VR.col(e), 1, VRt.col(middle_out(N, e)), 1);
  for (int j = 0; j < N; ++j) lapack::zcopy(N, VRt.col(j), 1, VR.col(j), 1);
}

void swap_cols(int N, CMatrix& VR, int i, int j) { lapack::zswap(N, VR.col(i), 1, VR.col(j), 1); }

}  // namespace

// Forms R = A V - V diag(lambda) column by column, which vanishes for exact eigenpairs. R must be
// a different matrix from A and V, as both are still read while R is written.
void eig_residual(int N, const CMatrix& A, const CMatrix& V, const CVector& lambda, CMatrix& R) {
  if (N < 1) return;
  fit(N, R);
  for (int j = 0; j < N; ++j) {
    const cplx ml = -lambda[j];
    for (int i = 0; i < N; ++i) R(i, j) = ml * V(i, j);
    for (int k = 0; k < N; ++k) {
      const cplx v = V(k, j);
      for (int i = 0; i < N; ++i) R(i, j) += A(i, k) * v;
    }
  }
}

void pair_modes(int N, int nc, int nr, CVector& W, CMatrix& VR) {
  if (N < 1 || nc < 0 || nr < 0 || nc + nr != N) return;
  IVector p;
  pair_order(N, nc, nr, p);
  permute_modes(N, W, VR, p);
}

// Stable ascending insertion sort: an equal value goes in after those already placed, and p[k] is
// the index in x of y[k]. For x = 3, 1, 3 it gives y = 1, 3, 3 and p = 1, 0, 2. y must not be x,
// since shifting would overwrite values not yet read.
void sort_real_idx(int N, const RVector& x, RVector& y, IVector& p) {
  if (N < 1) return;
  fit(N, y);
  fit(N, p);
  y[0] = x[0];
  p[0] = 0;
  for (int i = 1; i < N; ++i) {
    int j = 0;
    while (j < i && !(y[j] > x[i])) ++j;
    for (int m = i; m > j; --m) {
      y[m] = y[m - 1];
      p[m] = p[m - 1];
    }
    y[j] = x[i];
    p[j] = i;
  }
}

void sort_modes_imag(int N, CVector& W, CMatrix& VR) {
  if (N < 1) return;
  RVector key(static_cast<std::size_t>(N)), sorted;
  for (int i = 0; i < N; ++i) key[i] = W[i].imag();
  IVector p;
  sort_real_idx(N, key, sorted, p);
  const int h = N / 2;
  // For even N this reverses the upper half, so imaginary parts rise through the first half and
  // fall through the second: -2, -1, 1, 2 is listed as -2, -1, 2, 1.
  for (int m = 0; m < h / 2; ++m) std::swap(p[h + m], p[N - 1 - m]);
  permute_modes(N, W, VR, p);
}

void swap_halves(int N, CVector& W, CMatrix& VR) {
  if (N < 2) return;
  const int h = N / 2;
  IVector p(static_cast<std::size_t>(N));
  // The list is its own inverse, so it means the same read as sources or as targets. N = 5 gives
  // 2, 3, 0, 1, 4.
  for (int k = 0; k < h; ++k) {
    p[k] = h + k;
    p[h + k] = k;
  }
  if (N % 2 == 1) p[N - 1] = N - 1;
  permute_modes(N, W, VR, p);
}

void split_re_im(int N, const CVector& z, RVector& x, IVector& p) {
  if (N < 1) return;
  fit(N, x);
  fit(N, p);
  const int h = N / 2;
  // Real parts fill the first half of x and imaginary parts the second, while p holds their
  // interleaved positions: for N = 4, p is 0, 2, 1, 3.
  for (int m = 0; m < h; ++m) {
    x[m] = z[m].real();
    x[h + m] = z[m].imag();
    p[m] = 2 * m;
    p[h + m] = 2 * m + 1;
  }
  // z has no part for the last of an odd count: it stays an empty slot in place.
  if (N % 2 == 1) {
    x[N - 1] = 0.0;
    p[N - 1] = N - 1;
  }
}

void sort_modes_abs(int N, CVector& W, CVector& Wt, CMatrix& VR, RVector& a, CMatrix& VRt) {
  if (N < 1) return;
  fit(N, a);
  for (int i = 0; i < N; ++i) {
    const double re = W[i].real(), im = W[i].imag();
    a[i] = std::sqrt(re * re + im * im);
  }
  // Selection sort into ascending modulus; on a tie the later element wins, so one already in
  // place is not moved.
  for (int last = N - 1; last > 0; --last) {
    int l = 0;
    for (int m = 1; m <= last; ++m)
      if (a[m] >= a[l]) l = m;
    if (l != last) {
      std::swap(a[l], a[last]);
      std::swap(W[l], W[last]);
      swap_cols(N, VR, l, last);
    }
  }
  // Only the modes are spread out, with the smallest modulus at N / 2; a stays in ascending order
  // and no longer matches W by index.
  place_middle_out(N, W, Wt);
  place_middle_out(N, VR, VRt);
}

void sort_modes_re_im(int N, CVector& W2, CVector& t1, CMatrix& VR, CVector& W, CVector& t2,
                      CMatrix& VRt, RVector& a) {
  if (N < 1) return;
  fit(N, a);
  auto exchange = [&](int i, int j) {
    std::swap(a[i], a[j]);
    std::swap(W2[i], W2[j]);
    std::swap(W[i], W[j]);
    swap_cols(N, VR, i, j);
  };
  for (int i = 0; i < N; ++i) a[i] = W[i].real();
  // Moving the smallest real part to the end each time leaves them descending, which the search
  // for the tail relies on.
  for (int last = N - 1; last > 0; --last) {
    int l = 0;
    for (int m = 1; m <= last; ++m)
      if (a[m] < a[l]) l = m;
    if (l != last) exchange(l, last);
  }
  // The tail of modes with no real part to speak of is ordered by Im W instead.
  const double floor = static_cast<double>(1e-10f);
  int t = 0;
  while (t < N && !(W[t].real() < floor)) ++t;
  // The keys change from real to imaginary parts, and only those from t on are compared, in
  // ascending order. W = 3i, 2, -i becomes 2, -i, 3i here and -i, 2, 3i after the placement.
  for (int i = 0; i < N; ++i) a[i] = W[i].imag();
  for (int o = t; o < N - 1; ++o) {
    int l = o;
    for (int m = o + 1; m < N; ++m)
      if (a[m] < a[l]) l = m;
    if (l != o) exchange(l, o);
  }
  place_middle_out(N, W2, t1);
  place_middle_out(N, W, t2);
  place_middle_out(N, VR, VRt);
}

}  // namespace numerics
