// Grating solves of both programs beside their floor, and the CPU time of whole runs.
//
// The floor is what a solve cannot avoid: the eigenproblems of the grating layer, two
// ZGEEVX of order n (TE and TM in the planar program, the two families of an unslanted
// conical layer), timed on a random complex matrix in the same process, best of five.
// Each solve benchmark reports its best time (solve_s), the floor (floor_s) and their
// ratio. The whole-run benchmarks run the programs as processes on a lamellar stack and
// report the CPU time of the child (user and system) per second of wall time; the
// environment variables RCWA1D and RCWA1D_CONICAL name other builds' programs for them.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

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

// Seconds of two ZGEEVX of order n, the best of five.
double floor_seconds(int n) {
  const CMatrix A0 = random_matrix(n);
  double best = 1e30;
  for (int rep = 0; rep < 5; ++rep) {
    CMatrix A = A0, B = A0;
    const auto t0 = Clock::now();
    zgeevx_once(n, A);
    zgeevx_once(n, B);
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

// Runs the solve once per iteration and reports its best time beside the floor.
template <class Solve>
void time_against_floor(benchmark::State& state, int n, Solve solve) {
  const double floor_s = floor_seconds(n);
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    solve();
    best = std::min(best, seconds_since(t0));
  }
  state.counters["solve_s"] = best;
  state.counters["floor_s"] = floor_s;
  state.counters["ratio"] = best / floor_s;
}

// The stack of every solve: superstrate n = 1, the layers given, substrate n = 1.5;
// wavelength 1, period 1.5, incidence 10 degrees. The lamellar grating has a ridge of
// n = 2 over half of the period and is 0.5 thick; the films below and above it are
// n = 1.7 and n = 1.38, 0.1 thick, and the 50 films of the film stack alternate n = 1.38
// and n = 2.1, 0.05 thick.
constexpr double kLambda = 1.0, kPerd = 1.5, kTheta = 10.0 * kPi / 180.0;
constexpr int kFilms = 50;

cplx film_index(int k) { return k % 2 == 0 ? cplx(1.38, 0.0) : cplx(2.1, 0.0); }

void lamellar_toeplitz(int n, double k0sq, CMatrix& E, CMatrix& A) {
  CVector v{k0sq * 4.0, k0sq * 1.0};
  E.resize(n);
  A.resize(n);
  planar::toeplitz_eps_steps(2, v, RVector{0.75, 1.5}, kPerd, n, E, A);
}

// As the programs solve when no diffraction-matrix file is asked for.
void solve_planar(int n, bool many_films, planar::PlanarRun& run) {
  planar::start_run(run, -(n - 1) / 2, n, kLambda, kPerd, kTheta, cplx(1.0, 0.0), 0.0, true,
                    true, false, numerics::RtColumns::order0);
  planar::join_substrate(run, cplx(1.5, 0.0), 0.0);
  if (!many_films) planar::join_homogeneous_layer(run, run.k0sq * 1.7 * 1.7, 0.1);
  CMatrix E, A;
  lamellar_toeplitz(n, run.k0sq, E, A);
  planar::join_grating_layer(run, E, A, 0.5, 0.0);
  if (many_films) {
    for (int k = 0; k < kFilms; ++k)
      planar::join_homogeneous_layer(run, run.k0sq * film_index(k) * film_index(k), 0.05);
  } else {
    planar::join_homogeneous_layer(run, run.k0sq * 1.38 * 1.38, 0.1);
  }
  planar::join_superstrate(run);
}

// At azimuth 30 degrees, as the program solves when no diffraction-matrix file is asked for.
void solve_conical(int n, bool many_films, conical::ConicalRun& run) {
  conical::period_block.perd = kPerd;
  conical::start_run_conical(run, -(n - 1) / 2, n, kLambda, kTheta, 30.0 * kPi / 180.0,
                             cplx(1.0, 0.0), 0.0, false, numerics::RtColumns::order0);
  conical::join_substrate_conical(run, cplx(1.5, 0.0), 0.0);
  conical::rotate_to_fixed_frame(run);
  const double k0sq = run.k0 * run.k0;
  if (!many_films) conical::join_homogeneous_layer_conical(run, k0sq * 1.7 * 1.7, 0.1);
  CMatrix E, A;
  lamellar_toeplitz(n, k0sq, E, A);
  conical::join_grating_layer_conical(run, E, A, 0.5, 0.0);
  if (many_films) {
    for (int k = 0; k < kFilms; ++k)
      conical::join_homogeneous_layer_conical(run, k0sq * film_index(k) * film_index(k), 0.05);
  } else {
    conical::join_homogeneous_layer_conical(run, k0sq * 1.38 * 1.38, 0.1);
  }
  conical::join_superstrate_conical(run);
  conical::scale_cross_blocks_conical(run);
}

void BM_PlanarLamellar(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  time_against_floor(state, n, [&] {
    planar::PlanarRun run;
    solve_planar(n, false, run);
    benchmark::DoNotOptimize(run.C_te.data());
  });
}

void BM_ConicalLamellar(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  time_against_floor(state, n, [&] {
    conical::ConicalRun run;
    solve_conical(n, false, run);
    benchmark::DoNotOptimize(run.C.data());
  });
}

void BM_PlanarFilmsOnGrating(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  time_against_floor(state, n, [&] {
    planar::PlanarRun run;
    solve_planar(n, true, run);
    benchmark::DoNotOptimize(run.C_te.data());
  });
}

void BM_ConicalFilmsOnGrating(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  time_against_floor(state, n, [&] {
    conical::ConicalRun run;
    solve_conical(n, true, run);
    benchmark::DoNotOptimize(run.C.data());
  });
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

// The files of a whole run of the lamellar stack with orders -m..m, results of orders
// -2..2 to the all-orders file, in a fresh folder.
std::string write_run_folder(int m, bool conical) {
  char tmpl[] = "/tmp/rcwa_bench_XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (dir == nullptr) return std::string();
  const std::string d(dir);
  auto put = [&](const char* name, const std::string& text) {
    std::ofstream(d + "/" + name) << text;
  };
  put("kelmar.ctr", "input.txt\nstack.txt\nout.ctr\n");
  put("input.txt", "-" + std::to_string(m) + "\n" + std::to_string(m) + "\n10.0\n" +
                       (conical ? "30.0" : "0.0") + "\n1.0\nT\nT\n");
  put("stack.txt",
      "1D_Stack\n1.5\n3\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n"
      "1\n0\n(1.7,0.0)\n0.1\n"
      "4\n2\n0\n(2.0,0.0)\n0.75\n0\n(1.0,0.0)\n1.5\n0.5\n"
      "1\n0\n(1.38,0.0)\n0.1\n");
  put("out.ctr",
      "T\n6\nF\nres.txt\n0\nF\n-2 -2\n2 2\n0 0\n0 0\n0\n0\n0\n0\n1\nF\n");
  return d;
}

// Runs the program in the folder; wall and CPU seconds (user and system) of the child.
bool run_child(const std::string& program, const std::string& dir, double& wall, double& cpu) {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::freopen("/dev/null", "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return false;
  wall = seconds_since(t0);
  cpu = ru.ru_utime.tv_sec + 1e-6 * ru.ru_utime.tv_usec + ru.ru_stime.tv_sec +
        1e-6 * ru.ru_stime.tv_usec;
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

void whole_run(benchmark::State& state, const char* program, bool conical) {
  const int m = static_cast<int>(state.range(0));
  const std::string dir = write_run_folder(m, conical);
  double wall_sum = 0.0, cpu_sum = 0.0;
  for (auto _ : state) {
    double wall = 0.0, cpu = 0.0;
    if (dir.empty() || !run_child(program, dir, wall, cpu)) {
      state.SkipWithError("the program did not end normally");
      break;
    }
    wall_sum += wall;
    cpu_sum += cpu;
    std::remove((dir + "/res.txt").c_str());
  }
  state.counters["wall_s"] = wall_sum / std::max<double>(1.0, state.iterations());
  state.counters["cpu_per_wall"] = wall_sum > 0.0 ? cpu_sum / wall_sum : 0.0;
  for (const char* f : {"kelmar.ctr", "input.txt", "stack.txt", "out.ctr", "res.txt",
                        "energy_error.txt"})
    std::remove((dir + "/" + f).c_str());
  rmdir(dir.c_str());
}

// The programs of the build, or those named by RCWA1D and RCWA1D_CONICAL (to compare builds).
const char* program(const char* env_name, const char* built) {
  const char* p = std::getenv(env_name);
  return p != nullptr && *p != '\0' ? p : built;
}

void BM_WholeRunPlanar(benchmark::State& state) {
  whole_run(state, program("RCWA1D", RCWA1D_PATH), false);
}
void BM_WholeRunConical(benchmark::State& state) {
  whole_run(state, program("RCWA1D_CONICAL", RCWA1D_CONICAL_PATH), true);
}

BENCHMARK(BM_PlanarLamellar)->Arg(51)->Arg(101)->Arg(201)->Arg(401)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConicalLamellar)->Arg(51)->Arg(101)->Arg(201)->Arg(401)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanarFilmsOnGrating)->Arg(51)->Arg(201)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConicalFilmsOnGrating)->Arg(51)->Arg(201)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zgeevx)->Arg(51)->Arg(101)->Arg(201)->Arg(401)->Unit(benchmark::kMillisecond);
// Orders -100..100.
BENCHMARK(BM_WholeRunPlanar)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRunConical)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
