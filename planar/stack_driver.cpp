#include "planar/stack_driver.h"

#include <cmath>
#include <limits>
#include <string>

#include "numerics/film_stack.h"
#include "numerics/recursion.h"
#include "numerics/wavevectors.h"
#include "planar/layer_records.h"
#include "planar/setup.h"
#include "planar/stack_check.h"
#include "platform/platform.h"

namespace planar {

// Order 0 lands at index -iomin: iomin = -2 and n = 5 give m = 0 and kx = kx0 at j = 2. The arrays
// must already hold n elements, as nothing is resized here.
void set_kx_orders(int iomin, int n, double K, double kx0, double ky, RVector& kx, IVector& idx,
                   RVector& k2) {
  if (n < 1) return;
  const double ky2 = ky * ky;
  for (int j = 0; j < n; ++j) {
    idx[j] = j;
    const double m = static_cast<double>(iomin + j);
    const double mk = m * K;
    kx[j] = mk + kx0;
    k2[j] = kx[j] * kx[j] + ky2;
  }
}

void init_stack_state(int n, CMatrix& C, CMatrix& D) {
  if (n < 1) return;
  C.fill(cplx(0.0, 0.0));
  D.set_identity();
}

void propagate_homog(double d, const CVector& kz, CMatrix& C, CMatrix& D, int n) {
  if (n < 1) return;
  CVector e(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) e[k] = numerics::phase_factor(kz[k], d);
  for (int i = 0; i < n; ++i) {
    cplx* c = C.col(i);
    cplx* dd = D.col(i);
    for (int j = 0; j < n; ++j) {
      const cplx f = e[j] * e[i];
      c[j] = c[j] * f;
      dd[j] = dd[j] * e[i];
    }
  }
}

void halfspace_modes(bool l_te, const CVector& kz, cplx eps, CMatrix& A2, CMatrix& A1, CMatrix& B2,
                     CMatrix& B1, int n) {
  if (n < 1) return;
  A2.set_identity();
  A1.set_identity();
  B2.fill(cplx(0.0, 0.0));
  B1.fill(cplx(0.0, 0.0));
  for (int i = 0; i < n; ++i) {
    // The two waves of an order share their first field component and differ in the sign of the
    // second. TM divides by the scaled permittivity, which must not be zero.
    const cplx y = l_te ? kz[i] : kz[i] / (-eps);
    B2(i, i) = y;
    B1(i, i) = -y;
  }
}

double run_bytes(int n, const StackKinds& kinds, int ipol, bool matrix_files) {
  if (n > std::numeric_limits<int>::max() / 6) return HUGE_VAL;
  const double dn = n;
  const bool te = ipol != 3, tm = ipol != 2;
  const bool coupling = kinds.profiled || kinds.grating || kinds.slanted;
  const bool toeplitz = kinds.grating || kinds.slanted;
  // Counted in matrices of order n, beside the whole run's ten (states, mode and work
  // matrices). The workspace of the full steps: the LU factors, the right-hand sides and
  // their transpose, and the identity of the inverses of a grating in TM.
  const double steps = 3.0 + (toeplitz && tm ? 1.0 : 0.0);
  // The workspace that a layer finds when another coupling layer came before it.
  const double found = kinds.coupling > 1 ? steps : 0.0;
  double layer = 0.0;
  if (kinds.profiled) layer = std::fmax(layer, steps);
  // E, A, the eigen-matrix and the eigenvectors; for TM the inverses of E and A.
  if (kinds.grating) layer = std::fmax(layer, (tm ? 6.0 : 4.0) + steps);
  if (kinds.slanted) {
    // E, A, the eigen-matrix and the eigenvectors of order 2n, and while these are
    // reordered their copy; for TM also the inverse of A, the matrix that the eigen-matrix
    // does not read and the five matrices that build it (or the copy), beside the
    // workspace of TE's steps and the inverse's identity.
    if (te) layer = std::fmax(layer, 14.0 + found);
    if (tm) layer = std::fmax(layer, 17.0 + (te ? steps : std::fmax(found, 1.0)));
    layer = std::fmax(layer, 10.0 + (tm ? 2.0 : 0.0) + steps);
  }
  // The superstrate step: the LU factors and two products (a stack of films alone), or
  // the workspace with a second product, E and A of the last grating record and, for
  // full matrices, the columns through the films above the last coupling layer.
  const double last = coupling ? steps + 1.0 : 3.0;
  const double columns = matrix_files && coupling ? 1.0 : 0.0;
  layer = std::fmax(layer, last + (toeplitz ? 2.0 : 0.0) + columns);
  // The text of a diffraction-matrix file, 35 characters per element, while its string
  // grows: up to three times that.
  if (matrix_files) layer = std::fmax(layer, last + 3.0 * 35.0 / sizeof(cplx));
  const double matrices = (10.0 + layer) * dn * dn * sizeof(cplx);
  // Vectors of n elements (order set, kz, the eigen solver's, the row products' strips)
  // and the points, segments or samples of one record with their scratch.
  return matrices + 4096.0 * dn + 128.0 * static_cast<double>(kinds.max_values);
}

bool run_calls_library(const StackKinds&) { return true; }

void start_run(PlanarRun& run, int iomin, int n, double lambda, double perd, double theta_i,
               cplx nk_sup, double d_sup, bool pol_te, bool pol_tm, bool l_info,
               numerics::RtColumns columns) {
  run.n = n;
  run.iomin = iomin;
  run.pol_te = pol_te;
  run.pol_tm = pol_tm;
  run.l_info = l_info;
  run.full_matrices = columns == numerics::RtColumns::all;
  run.diag_state = true;
  run.lambda = lambda;
  run.perd = perd;
  run.k0 = 6.283185307179586 / lambda;
  run.k0sq = run.k0 * run.k0;
  const double nr = nk_sup.real(), ni = nk_sup.imag();
  run.nk_sup = nk_sup;
  run.eps_sup = cplx(run.k0sq * (nr * nr - ni * ni), run.k0sq * (2.0 * nr * ni));
  run.d_sup = d_sup;

  run.K = 6.283185307179586 / perd;
  const double k0n = run.k0 * nk_sup.real();
  run.kx0 = std::sin(theta_i) * k0n;
  run.ky = 0.0;

  // The matrices first: an order count too large for memory fails on their request
  // before the vectors have taken what there is.
  for (CMatrix* m : {&run.C_te, &run.D_te, &run.C_tm, &run.D_tm, &run.M1, &run.M2, &run.M3, &run.M4,
                     &run.W1, &run.W2})
    m->resize(n);
  const std::size_t sn = static_cast<std::size_t>(n > 0 ? n : 0);
  run.kx.assign(sn, 0.0);
  run.idx.assign(sn, 0);
  run.k2.assign(sn, 0.0);
  run.kz_sup.assign(sn, cplx(0.0, 0.0));
  run.kz_sub.assign(sn, cplx(0.0, 0.0));
  run.layer_vec1.assign(sn, cplx(0.0, 0.0));
  run.layer_vec2.assign(sn, cplx(0.0, 0.0));

  set_kx_orders(iomin, n, run.K, run.kx0, 0.0, run.kx, run.idx, run.k2);
  numerics::calc_kz(n, true, run.eps_sup, run.idx, run.k2, run.kz_sup);
  numerics::count_prop_orders(n, run.eps_sup.real(), run.k2, run.idx, run.nprop_sup,
                              run.ifirst_sup);
}

void join_substrate(PlanarRun& run, cplx nk_sub, double d_sub) {
  const int n = run.n;
  const double nr = nk_sub.real(), ni = nk_sub.imag();
  run.nk_sub = nk_sub;
  run.d_sub = d_sub;
  run.eps_sub = cplx(run.k0sq * (nr * nr - ni * ni), run.k0sq * (2.0 * nr * ni));
  numerics::calc_kz(n, true, run.eps_sub, run.idx, run.k2, run.kz_sub);
  numerics::count_prop_orders(n, run.eps_sub.real(), run.k2, run.idx, run.nprop_sub,
                              run.ifirst_sub);

  // Both states are reset whatever was requested; a polarisation left out keeps C = 0 and D = I.
  init_stack_state(n, run.C_te, run.D_te);
  if (run.pol_te) {
    propagate_homog(d_sub, run.kz_sub, run.C_te, run.D_te, n);
    numerics::rt_link_homog_diag(true, run.kz_sub, run.eps_sub, run.C_te, run.D_te, n);
  }
  init_stack_state(n, run.C_tm, run.D_tm);
  if (run.pol_tm) {
    propagate_homog(d_sub, run.kz_sub, run.C_tm, run.D_tm, n);
    numerics::rt_link_homog_diag(false, run.kz_sub, run.eps_sub, run.C_tm, run.D_tm, n);
  }
  run.diag_state = true;
}

namespace {

void trace(const PlanarRun& run, const char* label) {
  if (run.l_info) platform::console_write(label);
}

const char* const kFilmLabels[2][2] = {{"rti_link: g1 _te", "rt _link: g1 _te"},
                                       {"rti_link: g1 _tm", "rt _link: g1 _tm"}};

// The film's steps for each requested polarisation.
void join_film(PlanarRun& run, cplx eps, double d) {
  const int n = run.n;
  numerics::calc_kz(n, true, eps, run.idx, run.k2, run.layer_vec1);
  CVector y(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int pol = 0; pol < 2; ++pol) {
    const bool l_te = pol == 0;
    if (l_te ? !run.pol_te : !run.pol_tm) continue;
    CMatrix& C = l_te ? run.C_te : run.C_tm;
    CMatrix& D = l_te ? run.D_te : run.D_tm;
    if (run.diag_state) {
      numerics::rti_link_homog_diag(l_te, run.layer_vec1, eps, C, D, n);
    } else {
      numerics::rti_link_homog(run.l_info, l_te, run.layer_vec1, eps, y, C, D, run.W1, run.W2, n,
                               &run.ws);
    }
    propagate_homog(d, run.layer_vec1, C, D, n);
    if (run.diag_state) {
      numerics::rt_link_homog_diag(l_te, run.layer_vec1, eps, C, D, n);
    } else {
      numerics::rt_link_homog(run.l_info, l_te, run.layer_vec1, eps, y, C, D, run.W1, run.W2, n,
                              &run.ws);
    }
  }
}

// The superstrate step of one polarisation through the films held back.
void join_superstrate_through_films(PlanarRun& run, bool l_te, CMatrix& C, CMatrix& D,
                                    const IVector* cols) {
  const int n = run.n;
  const std::size_t sn = static_cast<std::size_t>(n);
  const CVector ones(sn, cplx(1.0, 0.0));
  auto modes = [&](const CVector& kz, cplx eps) {
    numerics::MediumModes m{ones, ones, CVector(sn), CVector(sn)};
    for (int i = 0; i < n; ++i) {
      m.B2[i] = l_te ? kz[i] : kz[i] / (-eps);
      m.B1[i] = -m.B2[i];
    }
    return m;
  };
  std::vector<numerics::MediumModes> films;
  std::vector<CVector> e;
  numerics::held_films(n, run.films_above, run.idx, run.k2, modes, films, e);
  numerics::rti_link_films(n, 1, films, e, modes(run.kz_sup, run.eps_sup), C, D, &run.ws, cols);
}

}  // namespace

void join_homogeneous_layer(PlanarRun& run, cplx eps, double d) {
  // The full forms of the steps are traced, also when the film is held back.
  if (!run.diag_state)
    for (int pol = 0; pol < 2; ++pol)
      if (pol == 0 ? run.pol_te : run.pol_tm) {
        trace(run, kFilmLabels[pol][0]);
        trace(run, kFilmLabels[pol][1]);
      }
  if (run.defer_films && !run.diag_state)
    run.films_above.push_back({eps, d});
  else
    join_film(run, eps, d);
}

void join_films_above(PlanarRun& run) {
  for (const numerics::Film& f : run.films_above) join_film(run, f.eps, f.d);
  run.films_above.clear();
}

void join_superstrate(PlanarRun& run) {
  const int n = run.n;
  const IVector order0{-run.iomin};
  // A null pointer asks for all columns; otherwise only column -iomin, incidence in order 0, is
  // formed.
  const IVector* cols = run.full_matrices ? nullptr : &order0;
  CVector y(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int pol = 0; pol < 2; ++pol) {
    const bool l_te = pol == 0;
    if (l_te ? !run.pol_te : !run.pol_tm) continue;
    trace(run, l_te ? "rt _link: g1i_te" : "rt _link: g1i_tm");
    CMatrix& C = l_te ? run.C_te : run.C_tm;
    CMatrix& D = l_te ? run.D_te : run.D_tm;
    if (!run.films_above.empty()) {
      join_superstrate_through_films(run, l_te, C, D, cols);
    } else {
      // The half-space's modes A = I, B = diag(Y).
      for (int i = 0; i < n; ++i) y[i] = l_te ? run.kz_sup[i] : run.kz_sup[i] / (-run.eps_sup);
      numerics::rti_link_admittance(y, C, D, n, &run.ws, cols);
    }
    propagate_homog(run.d_sup, run.kz_sup, C, D, n);
  }
  // Cleared only after the loop, since TE and TM both go through the same films.
  run.films_above.clear();
}

Outcome solve_stack(const RunConfig& cfg, std::unique_ptr<materials_io::RecordReader>& stack,
                    PlanarRun& run) {
  const int n = cfg.n;
  // R and T in full only when a diffraction-matrix file is asked for.
  bool full_matrices = false;
  for (const std::string& name : cfg.out_mat) full_matrices |= name[0] != '0';
  start_run(run, cfg.iomin, n, cfg.lambda, cfg.perd, cfg.theta_i, cfg.nk_sup, cfg.d_sup, cfg.pol_te,
            cfg.pol_tm, cfg.l_info,
            full_matrices ? numerics::RtColumns::all : numerics::RtColumns::order0);
  // Efficiencies are referred to the power that order 0 carries toward the stack.
  const int j0 = -cfg.iomin;
  if (!(run.kz_sup[j0].real() > 0.0))
    return RunFailure::message(19, " error: grazing incidence, no power in order 0");

  cplx nk_sub(0.0, 0.0);
  double d_sub = 0.0;
  if (auto f = read_substrate(planar_setup_dialect(), *stack, cfg.lambda, nk_sub, d_sub)) return f;
  join_substrate(run, nk_sub, d_sub);

  LayerSource src;
  src.stack = stack.get();
  src.records_left = cfg.nlayer;
  const LayerContext ctx{cfg.lambda, run.k0sq, cfg.perd, n, cfg.pol_te, cfg.pol_tm};
  LayerRecord rec;
  while (src.records_left > 0) {
    if (auto f = next_layer_record(src, ctx, rec)) return f;
    --src.records_left;
    switch (rec.type) {
      case 1:
        join_homogeneous_layer(run, rec.eps, rec.d);
        break;
      case 2:
      case 3:
        join_profiled_interface(run, rec.eps_1, rec.eps_2, rec.lpoly, rec.xs, rec.ys, rec.x0,
                                rec.y0);
        run.diag_state = false;
        break;
      case 4:
      case 5:
        join_grating_layer(run, rec.E, rec.A, rec.d, rec.slant);
        run.diag_state = false;
        break;
      default:
        break;  // an include: the next record comes from the sequence file
    }
  }
  src.sequence.reset();
  stack.reset();

  join_superstrate(run);
  return std::nullopt;
}

}  // namespace planar
