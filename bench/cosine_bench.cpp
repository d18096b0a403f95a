// A cosine interface against a lamellar grating layer at the same order count, in both
// programs: air over glass, period 1.5, wavelength 1, 10 degrees (the conical run at an
// azimuth of 30 degrees). The cosine has the amplitude y0 (the second argument, in
// hundredths); the lamellar layer (glass over half of the period, thickness 0.1) lies
// between the same media. Counters: seconds per solve of each and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "conical/conical_layers.h"
#include "conical/conical_stack.h"
#include "conical/period_block.h"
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

constexpr double kPi = 3.141592653589793;
constexpr double kLambda = 1.0, kPerd = 1.5;
constexpr double kTheta = 10.0 * kPi / 180.0, kPhi = 30.0 * kPi / 180.0;
const cplx kAir(1.0, 0.0), kGlass(1.5, 0.0);

// One planar solve, TE and TM: a cosine interface of amplitude y0, or (y0 < 0) the
// lamellar layer.
void solve_planar(int n, double y0) {
  planar::PlanarRun run;
  planar::start_run(run, -(n - 1) / 2, n, kLambda, kPerd, kTheta, kAir, 0.0, true, true, false,
                    numerics::RtColumns::order0);
  planar::join_substrate(run, kGlass, 0.0);
  if (y0 >= 0.0) {
    planar::join_profiled_interface(run, run.k0sq * kAir * kAir, run.k0sq * kGlass * kGlass,
                                    false, RVector(), RVector(), 0.0, y0);
  } else {
    CVector v{run.k0sq * kGlass * kGlass, run.k0sq * kAir * kAir};
    CMatrix E(n), A(n);
    planar::toeplitz_eps_steps(2, v, RVector{0.75, 1.5}, kPerd, n, E, A);
    planar::join_grating_layer(run, E, A, 0.1, 0.0);
  }
  planar::join_superstrate(run);
  benchmark::DoNotOptimize(run.C_te.data());
  benchmark::DoNotOptimize(run.C_tm.data());
}

// The same in the conical program.
void solve_conical(int n, double y0) {
  conical::period_block.perd = kPerd;
  conical::ConicalRun run;
  conical::start_run_conical(run, -(n - 1) / 2, n, kLambda, kTheta, kPhi, kAir, 0.0, false,
                             numerics::RtColumns::order0);
  conical::join_substrate_conical(run, kGlass, 0.0);
  conical::rotate_to_fixed_frame(run);
  const double k0sq = run.k0 * run.k0;
  if (y0 >= 0.0) {
    conical::join_profiled_interface_conical(run, k0sq * kAir * kAir, k0sq * kGlass * kGlass,
                                             false, RVector(), RVector(), 0.0, y0);
  } else {
    CVector v{k0sq * kGlass * kGlass, k0sq * kAir * kAir};
    CMatrix E(n), A(n);
    conical::fourier_eps_piecewise_conical(2, v, RVector{0.75, 1.5}, n, E, A);
    conical::join_grating_layer_conical(run, E, A, 0.1, 0.0);
  }
  conical::join_superstrate_conical(run);
  conical::scale_cross_blocks_conical(run);
  benchmark::DoNotOptimize(run.C.data());
}

template <typename Solve>
double seconds_of(Solve solve) {
  const auto t0 = Clock::now();
  solve();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The cosine solve timed by the benchmark, the lamellar one (best of three) beside it.
template <typename Solve>
void cosine_against_lamellar(benchmark::State& state, Solve solve) {
  const int n = static_cast<int>(state.range(0));
  const double y0 = static_cast<double>(state.range(1)) / 100.0;
  double lamellar = 1e30;
  for (int rep = 0; rep < 3; ++rep)
    lamellar = std::min(lamellar, seconds_of([&] { solve(n, -1.0); }));
  double total = 0.0;
  for (auto _ : state) total += seconds_of([&] { solve(n, y0); });
  const double per_run = total / static_cast<double>(state.iterations());
  state.counters["cosine_s"] = per_run;
  state.counters["lamellar_s"] = lamellar;
  state.counters["ratio"] = per_run / lamellar;
}

void BM_PlanarCosine(benchmark::State& state) { cosine_against_lamellar(state, solve_planar); }
void BM_ConicalCosine(benchmark::State& state) { cosine_against_lamellar(state, solve_conical); }

// Shallow cosines (y0 = 0.05) at 101 and 201 orders; a deep one (y0 = 5) at 41 orders.
BENCHMARK(BM_PlanarCosine)
    ->Args({101, 5})
    ->Args({201, 5})
    ->Args({41, 500})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConicalCosine)
    ->Args({101, 5})
    ->Args({201, 5})
    ->Args({41, 500})
    ->Unit(benchmark::kMillisecond);

}  // namespace
