/*
 * Reorders eigenvalues and eigenvectors together so that modes toward the substrate fill the first
 * half and the others the second. Each mode is judged by its flux or by the sign of Im W, then the
 * halves are balanced and a permutation is built that moves as few pairs as it can.
 */
#include "planar/slanted_modes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "numerics/eigenmodes.h"

namespace planar {

using numerics::cplx;
using numerics::IVector;

namespace {

constexpr double real_limit = 1e-10;     // |Im W| at or below: a real eigenvalue
constexpr double resolved_flux = 1e-6;   // |P| / (f h) above: the flux decides

// +1 toward the substrate, -1 away, 0 undecided; score grades the evidence in [-1, 1].
int mode_direction(int j, const CVector& W, const CMatrix& VR,
                   const std::vector<FluxTerm>& flux, double& score) {
  double p = 0.0, ff = 0.0, hh = 0.0;
  for (const FluxTerm& t : flux) {
    const cplx f = VR(t.row_f, j);
    const cplx h = VR(t.row_h, j);
    p += t.sign * (f.real() * h.real() + f.imag() * h.imag());
    ff += std::norm(f);
    hh += std::norm(h);
  }
  const double fh = std::sqrt(ff) * std::sqrt(hh);
  // Normalised by both field norms, so it lies in [-1, 1] whatever the eigenvector's scale.
  const double rel = fh > 0.0 ? p / fh : 0.0;
  const double im = W[j].imag();
  const bool by_flux = std::abs(im) <= real_limit || std::abs(rel) > resolved_flux;
  if (by_flux && p != 0.0) {
    score = rel;
    return p > 0.0 ? 1 : -1;
  }
  // Flux too weak to decide: a negative Im W means toward. W = 3 - 4i scores 4 / 5 = 0.8.
  const double aw = std::abs(W[j]);
  score = aw > 0.0 ? -im / aw : 0.0;
  if (im < 0.0) return 1;
  if (im > 0.0) return -1;
  return 0;
}

}  // namespace

std::vector<FluxTerm> planar_flux_terms(int n, bool l_te) {
  std::vector<FluxTerm> flux;
  flux.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) flux.push_back(FluxTerm{i, n + i, l_te ? 1.0 : -1.0});
  return flux;
}

void split_modes_by_direction(int N, CVector& W, CMatrix& VR, const std::vector<FluxTerm>& flux) {
  // An odd or too small N cannot be halved, and the modes stay as they are.
  if (N < 2 || N % 2 != 0) return;
  const int h = N / 2;
  std::vector<int> dir(static_cast<std::size_t>(N));
  std::vector<double> score(static_cast<std::size_t>(N));
  int ntoward = 0;
  for (int j = 0; j < N; ++j) {
    dir[j] = mode_direction(j, W, VR, flux, score[j]);
    if (dir[j] > 0) ++ntoward;
  }
  if (ntoward != h) {
    // Not a clean half each way: the h modes with the strongest evidence go toward.
    std::vector<int> rank(static_cast<std::size_t>(N));
    std::iota(rank.begin(), rank.end(), 0);
    // Stable, so equal scores keep their mode order and the result is repeatable.
    std::stable_sort(rank.begin(), rank.end(),
                     [&](int a, int b) { return score[a] > score[b]; });
    for (int k = 0; k < N; ++k) dir[rank[k]] = k < h ? 1 : -1;
  }

  IVector p(static_cast<std::size_t>(N));
  std::vector<int> free_slots, spare_toward, spare_away;
  for (int k = 0; k < h; ++k) {
    // Slots k and h + k form a pair. Directions -, +, +, - give p = 2, 1, 0, 3: only the first
    // pair is swapped.
    const int a = k, b = h + k;
    if (dir[a] > 0 && dir[b] < 0) {
      p[k] = a;
      p[h + k] = b;
    } else if (dir[b] > 0 && dir[a] < 0) {
      p[k] = b;
      p[h + k] = a;
    } else {
      free_slots.push_back(k);
      for (int m : {a, b}) (dir[m] > 0 ? spare_toward : spare_away).push_back(m);
    }
  }
  if (free_slots.empty()) {
    bool moved = false;
    for (int k = 0; k < N && !moved; ++k) moved = p[k] != k;
    if (!moved) return;
  }
  // With h modes toward, both spare lists are as long as free_slots. Directions +, -, +, - leave
  // both pairs free and give p = 0, 2, 1, 3.
  for (std::size_t u = 0; u < free_slots.size(); ++u) {
    p[free_slots[u]] = spare_toward[u];
    p[h + free_slots[u]] = spare_away[u];
  }
  numerics::permute_modes(N, W, VR, p);
}

}  // namespace planar
