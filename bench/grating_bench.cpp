// The solve of a lamellar grating between two films (TE and TM, through the driver
// steps) beside ZGEEVX alone on a random complex matrix of the same order, the floor
// that the grating layer's eigenproblem sets. Counters: solve and ZGEEVX seconds per
// run and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "numerics/cmatrix.h"
#include "numerics/lapack.h"
#include "planar/stack_driver.h"
#include "planar/toeplitz.h"

namespace {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::RVector;
using Clock = std::chrono::steady_clock;

// ZGEEVX as the eigen solver calls it: no balancing, right eigenvectors only.
void zgeevx_once(int n, CMatrix& A) {
  CVector w(n), work(3 * static_cast<std::size_t>(n));
  CMatrix vl(n), vr(n);
  RVector scale(n), rconde(n), rcondv(n), rwork(2 * static_cast<std::size_t>(n));
  int ilo = 0, ihi = 0, info = 0;
  double abnrm = 0.0;
  numerics::lapack::zgeevx('N', 'N', 'V', 'N', n, A.data(), n, w.data(), vl.data(), n,
                           vr.data(), n, ilo, ihi, scale.data(), abnrm, rconde.data(),
                           rcondv.data(), work.data(), 3 * n, rwork.data(), info);
}

CMatrix random_matrix(int n) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  CMatrix A(n);
  for (std::size_t k = 0; k < A.size(); ++k) A.data()[k] = cplx(u(gen), u(gen));
  return A;
}

// Seconds of one ZGEEVX of order n (the best of three).
double zgeevx_seconds(int n) {
  const CMatrix A0 = random_matrix(n);
  double best = 1e30;
  for (int rep = 0; rep < 3; ++rep) {
    CMatrix A = A0;
    const auto t0 = Clock::now();
    zgeevx_once(n, A);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// Superstrate n = 1, film 1.38, the lamellar grating (ridge n = 2 over half of the
// period 1.5, thickness 0.5), film 1.7, substrate n = 1.5; wavelength 1, 10 degrees.
void solve_lamellar(int n, planar::PlanarRun& run) {
  const double lambda = 1.0, perd = 1.5;
  planar::start_run(run, -(n - 1) / 2, n, lambda, perd, 10.0 * 3.141592653589793 / 180.0,
                    cplx(1.0, 0.0), 0.0, true, true, false);
  planar::join_substrate(run, cplx(1.5, 0.0), 0.0);
  planar::join_homogeneous_layer(run, run.k0sq * 1.7 * 1.7, 0.1);
  CVector v{run.k0sq * 4.0, run.k0sq * 1.0};
  CMatrix E(n), A(n);
  planar::toeplitz_eps_steps(2, v, RVector{0.75, 1.5}, perd, n, E, A);
  planar::join_grating_layer(run, E, A, 0.5, 0.0);
  planar::join_homogeneous_layer(run, run.k0sq * 1.38 * 1.38, 0.1);
  planar::join_superstrate(run);
}

void BM_LamellarSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double floor_s = zgeevx_seconds(n);
  double total = 0.0;
  for (auto _ : state) {
    planar::PlanarRun run;
    const auto t0 = Clock::now();
    solve_lamellar(n, run);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(run.C_te.data());
  }
  const double per_run = total / static_cast<double>(state.iterations());
  state.counters["solve_s"] = per_run;
  state.counters["zgeevx_s"] = floor_s;
  state.counters["ratio"] = per_run / floor_s;
}

void BM_Zgeevx(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const CMatrix A0 = random_matrix(n);
  for (auto _ : state) {
    state.PauseTiming();
    CMatrix A = A0;
    state.ResumeTiming();
    zgeevx_once(n, A);
    benchmark::DoNotOptimize(A.data());
  }
}

BENCHMARK(BM_LamellarSolve)->Arg(51)->Arg(101)->Arg(201)->Arg(401)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zgeevx)->Arg(51)->Arg(101)->Arg(201)->Arg(401)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
