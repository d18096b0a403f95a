// The planar stack driver: the order set, the start states after the substrate, the
// joining of each layer to the stack states of TE and TM, and the superstrate step
// after which (C_te, D_te) and (C_tm, D_tm) hold R and T.
#pragma once

#include <vector>

#include "numerics/cmatrix.h"
#include "numerics/film_stack.h"
#include "numerics/recursion.h"
#include "numerics/workspace.h"
#include "planar/run_config.h"
#include "planar/run_failure.h"

namespace materials_io {
class RecordReader;
}

namespace planar {

struct SetupDialect;

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;
using numerics::IVector;
using numerics::RVector;

// The arrays and scalars of the stack solution of one run (TE and TM apart, n x n).
struct PlanarRun {
  int n = 0;
  int iomin = 0;
  bool pol_te = false;
  bool pol_tm = false;
  bool l_info = false;
  bool diag_state = true;  // true until the first layer that couples the orders
  // False when the superstrate step forms only the column of incidence in order 0 of R and
  // T (set by start_run).
  bool full_matrices = false;
  // When set (as in the program), a homogeneous film joined after the first coupling layer
  // is held back in films_above (its trace labels written) until the next coupling layer
  // joins it step by step or the superstrate step joins all of them at once; until then C
  // and D are the state below the films held back. Cleared, every film is joined at once.
  bool defer_films = true;
  std::vector<numerics::Film> films_above;

  double lambda = 0.0;
  double perd = 0.0;
  double k0 = 0.0;
  double k0sq = 0.0;
  double K = 0.0;
  double kx0 = 0.0;
  double ky = 0.0;
  RVector kx;
  IVector idx;  // idx[j] = j (0-based)
  RVector k2;

  cplx nk_sup, nk_sub;
  cplx eps_sup, eps_sub;  // scaled permittivities k0^2 (n + ik)^2
  double d_sup = 0.0;
  double d_sub = 0.0;
  CVector kz_sup, kz_sub;
  int nprop_sup = 0, ifirst_sup = 0, nprop_sub = 0, ifirst_sub = 0;  // ifirst 0-based

  CVector layer_vec1, layer_vec2;
  CMatrix C_te, D_te, C_tm, D_tm;
  CMatrix M1, M2, M3, M4;
  CMatrix W1, W2;
  numerics::Workspace ws;  // scratch of the steps, inversions and eigen solutions
};

// kx(j) = (iomin + j) K + kx0, k2(j) = kx(j)^2 + ky^2, idx(j) = j.
void set_kx_orders(int iomin, int n, double K, double kx0, double ky, RVector& kx, IVector& idx,
                   RVector& k2);
// C := 0, D := I.
void init_stack_state(int n, CMatrix& C, CMatrix& D);
// C(j, i) *= e(j) e(i), D(j, i) *= e(i), e(k) = exp(i kz(k) d).
void propagate_homog(double d, const CVector& kz, CMatrix& C, CMatrix& D, int n);
// A2 = A1 = I, B2 = diag(Y), B1 = -diag(Y), Y = kz (TE) or kz/(-eps) (TM). The driver's
// superstrate step takes the half-space by its admittances (rti_link_admittance); the tests
// check that step against rti_link_layer with A2 and B2.
void halfspace_modes(bool l_te, const CVector& kz, cplx eps, CMatrix& A2, CMatrix& A1,
                     CMatrix& B2, CMatrix& B1, int n);

// Bytes that a run of n orders takes from the set-up on, at their peak, for a stack of
// the given kinds, the polarisations ipol (1 both, 2 TE, 3 TM; 0, not yet read, counts
// as both) and with or without diffraction-matrix files: the whole-run arrays and the
// workspace, the matrices of the largest layer, the text of a matrix file and the
// values of the largest record. A real, so that no count can overflow; +infinity when
// the workspace 3N of a slanted layer's eigenproblem (order N = 2n) is beyond a 32-bit
// integer.
double run_bytes(int n, const StackKinds& kinds, int ipol, bool matrix_files);
// Whether such a run calls the BLAS library: always (the superstrate step factorises).
bool run_calls_library(const StackKinds& kinds);

// Driver steps, in the order of a run.
// Wave numbers, order set, the run's arrays and the superstrate's kz (theta_i in radians);
// `columns`: what the superstrate step forms of R and T.
void start_run(PlanarRun& run, int iomin, int n, double lambda, double perd, double theta_i,
               cplx nk_sup, double d_sup, bool pol_te, bool pol_tm, bool l_info,
               numerics::RtColumns columns);
// The substrate and the start states of the requested polarisations.
void join_substrate(PlanarRun& run, cplx nk_sub, double d_sub);
// A homogeneous film of scaled permittivity eps and thickness d (held back when
// defer_films, see there).
void join_homogeneous_layer(PlanarRun& run, cplx eps, double d);
// The films held back, joined step by step.
void join_films_above(PlanarRun& run);
// A profiled interface between medium 1 (above) and medium 2 (below): a polygon
// (lpoly, points xs, ys) or a cosine (x0, y0).
void join_profiled_interface(PlanarRun& run, cplx eps_1, cplx eps_2, bool lpoly,
                             const RVector& xs, const RVector& ys, double x0, double y0);
// A grating layer with Toeplitz matrices E (and A when TM is requested), thickness d
// and slant in degrees (0: unslanted). E and A may be overwritten.
void join_grating_layer(PlanarRun& run, CMatrix& E, CMatrix& A, double d, double slant_deg);
// The superstrate step: afterwards C = R and D = T for each requested polarisation (only
// their column of order 0 unless full_matrices; the other elements are then NaN).
void join_superstrate(PlanarRun& run);

}  // namespace planar
