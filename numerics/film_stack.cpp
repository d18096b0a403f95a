#include "numerics/film_stack.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "numerics/matrix_ops.h"
#include "numerics/recursion.h"
#include "numerics/wavevectors.h"

namespace numerics {

namespace {

// A small dense matrix of order k <= 4: the block of one order (k = K) or the interface
// equations of one order (k = 2 K).
struct Small {
  int k = 0;
  cplx m[4][4] = {};
};

Small zeros(int k) {
  Small s;
  s.k = k;
  return s;
}

Small identity(int k) {
  Small s = zeros(k);
  for (int a = 0; a < k; ++a) s.m[a][a] = cplx(1.0, 0.0);
  return s;
}

Small operator+(const Small& x, const Small& y) {
  Small s = zeros(x.k);
  for (int a = 0; a < x.k; ++a)
    for (int b = 0; b < x.k; ++b) s.m[a][b] = x.m[a][b] + y.m[a][b];
  return s;
}

Small operator-(const Small& x, const Small& y) {
  Small s = zeros(x.k);
  for (int a = 0; a < x.k; ++a)
    for (int b = 0; b < x.k; ++b) s.m[a][b] = x.m[a][b] - y.m[a][b];
  return s;
}

Small operator*(const Small& x, const Small& y) {
  Small s = zeros(x.k);
  for (int a = 0; a < x.k; ++a)
    for (int b = 0; b < x.k; ++b) {
      cplx sum(0.0, 0.0);
      for (int c = 0; c < x.k; ++c) sum += x.m[a][c] * y.m[c][b];
      s.m[a][b] = sum;
    }
  return s;
}

Small operator*(cplx f, const Small& x) {
  Small s = zeros(x.k);
  for (int a = 0; a < x.k; ++a)
    for (int b = 0; b < x.k; ++b) s.m[a][b] = f * x.m[a][b];
  return s;
}

// x^-1 y by elimination with partial pivoting; a singular x gives non-finite values.
Small solve(Small x, Small y) {
  const int k = x.k;
  for (int c = 0; c < k; ++c) {
    int p = c;
    for (int r = c + 1; r < k; ++r)
      if (std::abs(x.m[r][c]) > std::abs(x.m[p][c])) p = r;
    if (p != c)
      for (int b = 0; b < k; ++b) {
        std::swap(x.m[p][b], x.m[c][b]);
        std::swap(y.m[p][b], y.m[c][b]);
      }
    for (int r = c + 1; r < k; ++r) {
      const cplx f = x.m[r][c] / x.m[c][c];
      for (int b = c; b < k; ++b) x.m[r][b] -= f * x.m[c][b];
      for (int b = 0; b < k; ++b) y.m[r][b] -= f * y.m[c][b];
    }
  }
  for (int c = k - 1; c >= 0; --c)
    for (int b = 0; b < k; ++b) {
      cplx v = y.m[c][b];
      for (int r = c + 1; r < k; ++r) v -= x.m[c][r] * y.m[r][b];
      y.m[c][b] = v / x.m[c][c];
    }
  return y;
}

// The block of order i of a block-diagonal vector (K x K).
Small block(const CVector& V, int n, int K, int i) {
  Small s = zeros(K);
  for (int a = 0; a < K; ++a)
    for (int b = 0; b < K; ++b) s.m[a][b] = V[(a * K + b) * n + i];
  return s;
}

// The scattering matrix of one order of a section of the stack: the amplitudes leaving it
// from those entering it. Above, a enters toward the substrate and r leaves away from it;
// below, y enters away from the substrate and x leaves toward it:
// r = S11 a + S12 y, x = S21 a + S22 y.
struct Scatter {
  Small S11, S12, S21, S22;
};

// The interface between medium p (below) and medium q (above), order i: the two field
// components are continuous, A2p x_p + A1p y_p = A2q x_q + A1q y_q and likewise with
// B, solved for the leaving amplitudes (x_p, y_q).
Scatter interface(const MediumModes& p, const MediumModes& q, int n, int K, int i) {
  const Small a2p = block(p.A2, n, K, i), a1p = block(p.A1, n, K, i);
  const Small b2p = block(p.B2, n, K, i), b1p = block(p.B1, n, K, i);
  const Small a2q = block(q.A2, n, K, i), a1q = block(q.A1, n, K, i);
  const Small b2q = block(q.B2, n, K, i), b1q = block(q.B1, n, K, i);
  Small M = zeros(2 * K), N = zeros(2 * K);
  for (int a = 0; a < K; ++a)
    for (int b = 0; b < K; ++b) {
      M.m[a][b] = a2p.m[a][b];
      M.m[a][K + b] = -a1q.m[a][b];
      M.m[K + a][b] = b2p.m[a][b];
      M.m[K + a][K + b] = -b1q.m[a][b];
      N.m[a][b] = a2q.m[a][b];
      N.m[a][K + b] = -a1p.m[a][b];
      N.m[K + a][b] = b2q.m[a][b];
      N.m[K + a][K + b] = -b1p.m[a][b];
    }
  const Small P = solve(M, N);  // (x_p, y_q) from (x_q, y_p)
  Scatter s{zeros(K), zeros(K), zeros(K), zeros(K)};
  for (int a = 0; a < K; ++a)
    for (int b = 0; b < K; ++b) {
      s.S21.m[a][b] = P.m[a][b];
      s.S22.m[a][b] = P.m[a][K + b];
      s.S11.m[a][b] = P.m[K + a][b];
      s.S12.m[a][b] = P.m[K + a][K + b];
    }
  return s;
}

// The section L below the section U, joined through the amplitudes between them.
Scatter join(const Scatter& L, const Scatter& U) {
  const int K = L.S11.k;
  const Small I = identity(K);
  const Small F = solve(I - U.S22 * L.S11, I);
  const Small FU21 = F * U.S21;
  return {U.S11 + U.S12 * (L.S11 * FU21), U.S12 * ((I + L.S11 * (F * U.S22)) * L.S12),
          L.S21 * FU21, L.S22 + L.S21 * (F * (U.S22 * L.S12))};
}

// A film's thickness below the section U: its modes gain e from one face to the other.
Scatter below_thickness(cplx e, const Scatter& U) {
  return {U.S11, e * U.S12, e * U.S21, (e * e) * U.S22};
}

// out := Q V for the full Q of order K n and the block-diagonal V; out may not be Q.
void full_times_blocks(int n, int K, const CMatrix& Q, const CVector& V, CMatrix& out) {
  const int N = K * n;
  for (int i = 0; i < n; ++i)
    for (int b = 0; b < K; ++b) {
      cplx* o = out.col(b * n + i);
      for (int r = 0; r < N; ++r) o[r] = cplx(0.0, 0.0);
      for (int a = 0; a < K; ++a) {
        const cplx v = V[(a * K + b) * n + i];
        const cplx* q = Q.col(a * n + i);
        for (int r = 0; r < N; ++r) o[r] += q[r] * v;
      }
    }
}

}  // namespace

void rti_link_films(int n, int K, const std::vector<MediumModes>& films,
                    const std::vector<CVector>& e, const MediumModes& sup, CMatrix& C, CMatrix& D,
                    Workspace* ws, const IVector* cols) {
  if (n <= 0 || films.empty()) return;
  Workspace local;
  Workspace& w = use(ws, local);
  const int N = K * n;
  const std::size_t ld = static_cast<std::size_t>(N);
  const int nf = static_cast<int>(films.size());
  const MediumModes& low = films.front();

  // The films and the superstrate's interface, order by order, from the top down.
  std::vector<Scatter> S;
  S.reserve(n);
  for (int i = 0; i < n; ++i) {
    Scatter s = interface(films[nf - 1], sup, n, K, i);
    for (int f = nf - 1; f >= 0; --f) {
      s = below_thickness(e[f][i], s);
      if (f > 0) s = join(interface(films[f - 1], films[f], n, K, i), s);
    }
    S.push_back(s);
  }

  // Below the films the lowest film's amplitudes satisfy y = Ca x with
  // Ca = W^-1 Y, W = B1 - C A1, Y = C A2 - B2 (the inverse step into it), and above them
  // x = S21 a + S22 y. With u = Ca x: (W - Y S22) u = Y S21 a, then r = S11 a + S12 u and
  // the transmitted amplitudes D (A1 u + A2 x).
  CMatrix& G = scratch(w.lu, N);
  CMatrix& Y = scratch(w.rhs, N);
  full_times_blocks(n, K, C, low.A1, G);
  full_times_blocks(n, K, C, low.A2, Y);
  cplx* g = G.data();
  for (std::size_t k = 0; k < ld * ld; ++k) g[k] = cplx(0.0, 0.0) - g[k];
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < K; ++a)
      for (int b = 0; b < K; ++b) {
        const int r = a * n + i, c = b * n + i;
        const std::size_t k = static_cast<std::size_t>(a * K + b) * n + i;
        G(r, c) += low.B1[k];
        Y(r, c) -= low.B2[k];
      }
  // G := W - Y S22, column by column of each order.
  {
    CMatrix& P = scratch(w.prod, N);
    CVector S22v(static_cast<std::size_t>(K) * K * n);
    for (int i = 0; i < n; ++i)
      for (int a = 0; a < K; ++a)
        for (int b = 0; b < K; ++b) S22v[(a * K + b) * n + i] = S[i].S22.m[a][b];
    full_times_blocks(n, K, Y, S22v, P);
    const cplx* p = P.data();
    for (std::size_t k = 0; k < ld * ld; ++k) g[k] -= p[k];
  }
  lu_factor(N, G, w.ipiv);

  IVector all;
  if (cols == nullptr) {
    all.resize(N);
    for (int j = 0; j < N; ++j) all[j] = j;
  }
  const IVector& J = cols != nullptr ? *cols : all;
  const int m = static_cast<int>(J.size());
  // U := Y S21 e_j for the asked columns, then solved.
  cplx* U = room(w.trans, ld * m);
  for (int k = 0; k < m; ++k) {
    const int j = J[k], o = j % n, b = j / n;
    cplx* u = U + k * ld;
    for (int r = 0; r < N; ++r) u[r] = cplx(0.0, 0.0);
    for (int a = 0; a < K; ++a) {
      const cplx s = S[o].S21.m[a][b];
      const cplx* y = Y.col(a * n + o);
      for (int r = 0; r < N; ++r) u[r] += y[r] * s;
    }
  }
  lu_solve(N, G, w.ipiv, U, m);

  // R columns into Y's storage (no longer needed), A1 u + A2 x into Z.
  CMatrix& Rm = Y;
  std::vector<cplx> Z(ld * m);
  for (int k = 0; k < m; ++k) {
    const int j = J[k], o = j % n, bj = j / n;
    const cplx* u = U + k * ld;
    cplx* rc = Rm.data() + k * ld;
    cplx* z = Z.data() + k * ld;
    for (int i = 0; i < n; ++i)
      for (int a = 0; a < K; ++a) {
        cplx r(0.0, 0.0), x(0.0, 0.0);
        for (int b = 0; b < K; ++b) {
          r += S[i].S12.m[a][b] * u[b * n + i];
          x += S[i].S22.m[a][b] * u[b * n + i];
        }
        if (i == o) {
          r += S[i].S11.m[a][bj];
          x += S[i].S21.m[a][bj];
        }
        rc[a * n + i] = r;
        z[a * n + i] = x;  // x for now
      }
    // z := A1 u + A2 x, order by order.
    for (int i = 0; i < n; ++i) {
      cplx v[2] = {};
      for (int a = 0; a < K; ++a)
        for (int b = 0; b < K; ++b) {
          const std::size_t kk = static_cast<std::size_t>(a * K + b) * n + i;
          v[a] += low.A1[kk] * u[b * n + i] + low.A2[kk] * z[b * n + i];
        }
      for (int a = 0; a < K; ++a) z[a * n + i] = v[a];
    }
  }
  positive_zeros(ld * m, Rm.data());
  set_step_columns(N, J, Rm.data(), Z.data(), C, D, w);
}

void held_films(int n, const std::vector<Film>& held, const IVector& idx, const RVector& k2,
                const MediumModesOf& modes_of, std::vector<MediumModes>& films,
                std::vector<CVector>& e) {
  films.clear();
  e.clear();
  CVector kz(static_cast<std::size_t>(n > 0 ? n : 0));
  for (const Film& f : held) {
    calc_kz(n, true, f.eps, idx, k2, kz);
    films.push_back(modes_of(kz, f.eps));
    CVector ef(kz.size());
    for (int i = 0; i < n; ++i) ef[i] = phase_factor(kz[i], f.d);
    e.push_back(ef);
  }
}

}  // namespace numerics
