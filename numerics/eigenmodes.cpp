#include "numerics/eigenmodes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "numerics/lapack.h"
#include "numerics/wavevectors.h"
#include "platform/platform.h"

namespace numerics {

namespace {

// A q whose two parts are both at most kQBound in magnitude is replaced by kQFloor,
// the single-precision 1e-10 widened to double.
const double kQBound = 1e-10;
const double kQFloor = static_cast<double>(1e-10f);
// An eigenvalue whose imaginary part is at most this in magnitude counts as real.
const double kRealBound = 1e-10;

// ZGEEVX with right eigenvectors only, no balancing and no condition numbers; the
// workspace is the minimal one plus N (LWORK = 3N, 2N reals). The left eigenvectors are
// not referenced with JOBVL = 'N', so VL is a single number. Returns INFO.
int solve_eigen(int N, CMatrix& M, CVector& W, CMatrix& VR, Workspace& ws) {
  if (static_cast<int>(W.size()) < N) W.resize(N);
  if (VR.order() != N) VR.resize(N);
  const std::size_t n = static_cast<std::size_t>(N);
  cplx vl(0.0, 0.0);
  int ilo = 0, ihi = 0, info = 0;
  double abnrm = 0.0;
  lapack::zgeevx('N', 'N', 'V', 'N', N, M.data(), N, W.data(), &vl, 1, VR.data(), N, ilo, ihi,
                 room(ws.eig_scale, n), abnrm, room(ws.eig_rconde, n), room(ws.eig_rcondv, n),
                 room(ws.eig_work, 3 * n), 3 * N, room(ws.eig_rwork, 2 * n), info);
  return info;
}

// Stable insertion sort of the positions pos[first .. last) by key(pos): each element is
// inserted before the first earlier one whose key is strictly greater (a comparison
// with a NaN is false), else it stays where it is.
template <class Key>
void insertion_sort(IVector& pos, int first, int last, Key key) {
  for (int l = first + 1; l < last; ++l) {
    const double kl = key(pos[l]);
    int j = first;
    while (j < l && !(key(pos[j]) > kl)) ++j;
    if (j < l) std::rotate(pos.begin() + j, pos.begin() + l, pos.begin() + l + 1);
  }
}

}  // namespace

void eig_modes(int N, CMatrix& M, double ky, CVector& q, CVector& W, CMatrix& VR,
               Workspace* ws) {
  if (N < 1) return;
  Workspace local;
  if (solve_eigen(N, M, W, VR, use(ws, local)) != 0)
    platform::console_line("  error during eigenroutine");
  if (static_cast<int>(q.size()) < N) q.resize(N);
  const double ky2 = ky * ky;
  for (int j = 0; j < N; ++j) {
    const cplx w(W[j].real() + ky2, W[j].imag());
    // q = i s with s a true root of w, so that q^2 = -w; the sign of Im s follows Im w,
    // which keeps Im q = Re s >= 0 (a decaying mode) for every w.
    const cplx s = csqrt_sign(w, w.imag() > 0.0 ? 1.0 : -1.0);
    cplx qj(-s.imag(), s.real());
    if (std::abs(qj.real()) <= kQBound && std::abs(qj.imag()) <= kQBound) qj = cplx(kQFloor, 0.0);
    q[j] = qj;
  }
}

void eig_gen_sorted(int /*unused_flag*/, int N, CMatrix& M, CVector& W, CMatrix& VR,
                    Workspace* ws) {
  if (N < 1) return;
  Workspace local;
  solve_eigen(N, M, W, VR, use(ws, local));
  sort_modes(N, W, VR);
}

void pair_order(int N, int nc, int nr, IVector& p) {
  p.assign(static_cast<std::size_t>(N > 0 ? N : 0), -1);
  if (N < 1 || nc < 0 || nr < 0 || nc + nr != N) {
    for (int i = 0; i < N; ++i) p[i] = i;
    return;
  }
  const int h = N / 2, hc = nc / 2, hr = nr / 2;
  for (int k = 0; k < hc; ++k) {
    p[k] = k;
    p[h + k] = nc - 1 - k;
  }
  for (int k = 0; k < hr; ++k) {
    p[hc + k] = nc + k;
    p[h + hc + k] = N - 1 - k;
  }
  // The middle mode of an odd group has no partner; it takes the next free position.
  int free_pos = 0;
  auto place = [&](int elem) {
    while (p[free_pos] >= 0) ++free_pos;
    p[free_pos] = elem;
  };
  if (nc % 2 == 1) place(hc);
  if (nr % 2 == 1) place(nc + hr);
}

void sort_modes(int N, CVector& W, CMatrix& VR) {
  if (N < 1) return;
  // Positions of the solver's modes in the layout [complex group, real group], the real
  // group collected in reverse.
  IVector pos;
  pos.reserve(N);
  for (int k = 0; k < N; ++k)
    if (!(std::abs(W[k].imag()) <= kRealBound)) pos.push_back(k);
  const int nc = static_cast<int>(pos.size());
  for (int k = N - 1; k >= 0; --k)
    if (std::abs(W[k].imag()) <= kRealBound) pos.push_back(k);
  const int nr = N - nc;

  insertion_sort(pos, 0, nc, [&](int k) { return W[k].imag(); });
  insertion_sort(pos, nc, N, [&](int k) { return W[k].real(); });

  IVector pair;
  pair_order(N, nc, nr, pair);
  IVector p(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) p[i] = pos[pair[i]];
  permute_modes(N, W, VR, p);

  if (nr >= 1 && nc / 2 >= 1) {
    const int h = N / 2;
    for (int k = 0; k < nc / 2; k += 2) {
      const double P = W[h + k].real();
      if (std::abs(W[k].real() - P) > std::abs(W[k + 1].real() - P)) {
        std::swap(W[k], W[k + 1]);
        lapack::zswap(N, VR.col(k), 1, VR.col(k + 1), 1);
      }
    }
  }
}

void permute_modes(int N, CVector& W, CMatrix& VR, const IVector& p) {
  if (N < 1) return;
  const CVector W0(W.begin(), W.begin() + N);
  const CMatrix VR0 = VR;
  const std::size_t n = static_cast<std::size_t>(N);
  for (int i = 0; i < N; ++i) {
    W[i] = W0[p[i]];
    std::copy(VR0.col(p[i]), VR0.col(p[i]) + n, VR.col(i));
  }
}

}  // namespace numerics
