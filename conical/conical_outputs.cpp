#include "conical/conical_outputs.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "conical/period_block.h"
#include "materials_io/row_writers.h"
#include "materials_io/text_records.h"
#include "numerics/special.h"
#include "planar/output_files.h"
#include "planar/result_names.h"

namespace conical {

using materials_io::Format;
using materials_io::RecordWriter;
using materials_io::WriteItem;
using planar::Outcome;
using planar::RunConfig;

namespace {

enum Pair { EE = 0, EM = 1, ME = 2, MM = 3 };

double norm2(cplx z) { return z.real() * z.real() + z.imag() * z.imag(); }

// The element of pair p for the diffracted order j (0-based): rows n.. belong to the
// TM-diffracted family, columns n.. to TM incidence; j0 is the column of order 0.
cplx pair_element(const CMatrix& M, int n, int j, int j0, int p) {
  const int row = (p == EM || p == MM) ? j + n : j;
  const int col = (p == ME || p == MM) ? j0 + n : j0;
  return M(row, col);
}

// One direction of the results: reflected (R) or transmitted (T).
struct Side {
  bool transmitted;
  const CMatrix& M;
  double n_out;  // Re of the index of the medium the orders travel in
  int ordmin, ordmax;
  const char* ext[4];      // per-order files of EE, EM, ME, MM
  const char* ell_ext[2];  // ellipsometric files of tan and cos
};

// What a row may hold of one order of one side.
struct OrderValues {
  int m = 0;
  double eff[4] = {0, 0, 0, 0};  // percent with lpercent
  double joint[2] = {0, 0};
  double mod[4] = {0, 0, 0, 0};
  double phase[4] = {0, 0, 0, 0};
  double re[4] = {0, 0, 0, 0};
  double im[4] = {0, 0, 0, 0};
  double theta = 0.0, phi = 0.0;
  double ell[2] = {0, 0};
};

// Polar angle (degrees, -90 for an order that does not propagate) and azimuth
// (0 to 180 degrees) of order j in a medium of real index n_out.
void order_angles(const ConicalRun& run, int j, double n_out, double& theta, double& phi) {
  const double pi = period_block.pi;
  const double g = std::sqrt(run.k2[j]);
  const double s = g / (run.k0 * n_out);
  theta = std::fabs(s) > 1.0 ? -90.0 : std::asin(s) * 180.0 / pi;
  phi = run.k2[j] == 0.0 ? 0.0 : std::acos(run.kx[j] / g) * 180.0 / pi;
}

// The values of a row, in the order of the row table, for result kind i_eff.
std::vector<double*> row_values(int i_eff, OrderValues& v) {
  switch (i_eff) {
    case 0:
      return {&v.eff[0], &v.eff[1], &v.eff[2], &v.eff[3]};
    case 1:
      return {&v.eff[0], &v.phase[0], &v.eff[1], &v.phase[1],
              &v.eff[2], &v.phase[2], &v.eff[3], &v.phase[3]};
    case 2:
      return {&v.mod[0], &v.phase[0], &v.mod[1], &v.phase[1],
              &v.mod[2], &v.phase[2], &v.mod[3], &v.phase[3]};
    case 3:
      return {&v.phase[0], &v.phase[1], &v.phase[2], &v.phase[3]};
    case 4:
      return {&v.joint[0], &v.joint[1]};
    case 5:
      return {&v.ell[0], &v.ell[1]};
    case 6:
      return {&v.re[0], &v.im[0], &v.re[1], &v.im[1], &v.re[2], &v.im[2], &v.re[3], &v.im[3]};
    default:
      return {};
  }
}

// Edit descriptors of the values of a console row, by result kind.
const char* console_values(int i_eff) {
  switch (i_eff) {
    case 0:
      return "F14.8,F14.8,F14.8,F14.8";
    case 1:
    case 2:
      return "F14.8,F11.3,F14.8,F11.3,F14.8,F11.3,F14.8,F11.3";
    case 3:
      return "F11.3,F11.3,F11.3,F11.3";
    case 4:
    case 5:
      return "F14.8,F14.8";
    default:
      return "F14.8,F14.8,F14.8,F14.8,F14.8,F14.8,F14.8,F14.8";
  }
}

// One row of the all-orders file (file given) or of the console (file null).
void write_order_row(RecordWriter* file, const RunConfig& cfg, bool lang, OrderValues& v,
                     int& ierr) {
  std::vector<double*> x = row_values(cfg.i_eff, v);
  if (x.empty()) return;
  if (!file) {
    std::string fmt = std::string("(I4,") + (lang ? "F11.4,F11.4," : "") +
                      console_values(cfg.i_eff) + ")";
    std::vector<WriteItem> items{WriteItem(v.m)};
    if (lang) {
      items.emplace_back(v.theta);
      items.emplace_back(v.phi);
    }
    for (double* p : x) items.emplace_back(*p);
    RecordWriter::console().write_formatted(Format(fmt), items);
    return;
  }
  using namespace materials_io;
  const int f = cfg.i_format;
  const double par = cfg.param[0];
  if (x.size() == 2) {
    if (lang)
      write_row_1ord_4val(*file, f, par, v.m, v.theta, v.phi, *x[0], *x[1], ierr);
    else
      write_row_1ord_2val(*file, f, par, v.m, *x[0], *x[1], ierr);
  } else if (x.size() == 4) {
    if (lang)
      write_row_1ord_ang_4val(*file, f, par, v.m, v.theta, v.phi, *x[0], *x[1], *x[2], *x[3],
                              ierr);
    else
      write_row_1ord_4val(*file, f, par, v.m, *x[0], *x[1], *x[2], *x[3], ierr);
  } else {
    if (lang)
      write_row_1ord_ang_8val(*file, f, par, v.m, v.theta, v.phi, *x[0], *x[1], *x[2], *x[3],
                              *x[4], *x[5], *x[6], *x[7], ierr);
    else
      write_row_1ord_8val(*file, f, par, v.m, *x[0], *x[1], *x[2], *x[3], *x[4], *x[5], *x[6],
                          *x[7], ierr);
  }
}

// Appends one row of one or two values to the result file `name`; 0, 95 (open) or 96
// (the file could not be written).
int append_par_row(const std::string& name, const RunConfig& cfg, double* a, double* b,
                   int& ierr) {
  auto file = planar::open_result_file(name, false);
  if (!file) return planar::kStatusOutputOpen;
  if (a && b)
    materials_io::write_row_par_2val(cfg.npar, *file, cfg.i_format, cfg.param, *a, *b, ierr);
  else if (a)
    materials_io::write_row_par_1val(cfg.npar, *file, cfg.i_format, cfg.param, *a, ierr);
  return file->close() ? 0 : planar::kStatusOutputWrite;
}

// The per-order files of one order (ellipsometric files for i_eff = 5); 0, 95 or 96.
int write_order_files(const RunConfig& cfg, const Side& side, OrderValues& v, int& ierr) {
  if (cfg.i_eff == 5) {
    if (v.m != 0) return 0;
    for (int k = 0; k < 2; ++k) {
      const std::string name = planar::untagged_file_name(cfg.fname_out, cfg.nstem, side.ell_ext[k]);
      if (int s = append_par_row(name, cfg, &v.ell[k], nullptr, ierr)) return s;
    }
    return 0;
  }
  for (int p = 0; p < 4; ++p) {
    double* a = nullptr;
    double* b = nullptr;
    switch (cfg.i_eff) {
      case 0:
        a = &v.eff[p];
        break;
      case 1:
        a = &v.eff[p], b = &v.phase[p];
        break;
      case 2:
        a = &v.mod[p], b = &v.phase[p];
        break;
      case 3:
        a = &v.phase[p];
        break;
      case 4:
        if (p == EM || p == ME) continue;
        a = &v.joint[p == EE ? 0 : 1];
        break;
      case 6:
        a = &v.re[p], b = &v.im[p];
        break;
      default:
        // No row; the cross-pair files are opened only below 4.
        if ((p == EM || p == ME) && cfg.i_eff >= 4) continue;
        break;
    }
    const std::string name = planar::order_file_name(cfg.fname_out, cfg.nstem, v.m, side.ext[p]);
    if (int s = append_par_row(name, cfg, a, b, ierr)) return s;
    if (ierr % 2 != 0) return planar::kStatusOutputWrite;
  }
  return 0;
}

// tan = |u|/|w| and cos of the phase difference of u and w; false when |w| is 0.
bool ellipsometric(cplx u, cplx w, double& tan, double& cos) {
  const double a = numerics::modulus(w);
  if (a == 0.0) return false;
  tan = numerics::modulus(u) / a;
  cos = std::cos((numerics::phase_deg(u) - numerics::phase_deg(w)) * period_block.pi / 180.0);
  return true;
}

// The rows and files of one side; sums gain the fractions of every order of the set.
int write_side(const RunConfig& cfg, const ConicalRun& run, const Side& side, bool lang,
               RecordWriter* all_orders, double& sum_te, double& sum_tm, int& ierr) {
  const int n = run.n, j0 = -run.iomin;
  const int a = std::abs(cfg.iout);
  const bool rows = side.transmitted ? a >= 5 : (a == 4 || a == 6);
  const bool files = cfg.lfout && (side.transmitted ? (cfg.iout == 2 || cfg.iout == 3)
                                                    : (cfg.iout == 1 || cfg.iout == 3));
  for (int j = 0; j < n; ++j) {
    OrderValues v;
    v.m = run.iomin + j;
    const PairValues e =
        side.transmitted ? transmitted_efficiencies(run, j) : reflected_efficiencies(run, j);
    sum_te += e.e[EE] + e.e[EM];
    sum_tm += e.e[ME] + e.e[MM];
    for (int p = 0; p < 4; ++p) v.eff[p] = cfg.lpercent ? e.e[p] * 100.0 : e.e[p];
    v.joint[0] = v.eff[EE] + v.eff[EM];
    v.joint[1] = v.eff[ME] + v.eff[MM];
    if (v.m < side.ordmin || v.m > side.ordmax) continue;

    cplx el[4];
    for (int p = 0; p < 4; ++p) {
      el[p] = pair_element(side.M, n, j, j0, p);
      v.mod[p] = numerics::modulus(el[p]);
      v.phase[p] = numerics::phase_deg(el[p]);
      cplx c = el[p];
      // The transmitted cross pairs as complex values carry one more k0.
      if (side.transmitted && p == EM) c /= run.k0;
      if (side.transmitted && p == ME) c *= run.k0;
      v.re[p] = c.real();
      v.im[p] = c.imag();
    }
    if (v.m == 0 && cfg.i_eff == 5 &&
        !ellipsometric(el[EM] + el[MM], el[EE] + el[ME], v.ell[0], v.ell[1]))
      return planar::kStatusDivisionByZero;

    if (rows) {
      bool pass = true;
      if (lang) {
        order_angles(run, j, side.n_out, v.theta, v.phi);
        pass = v.theta > -90.0;
      }
      if (pass && (cfg.i_eff != 5 || v.m == 0))
        write_order_row(cfg.lfout ? all_orders : nullptr, cfg, lang, v, ierr);
    }
    if (files) {
      if (int s = write_order_files(cfg, side, v, ierr)) return s;
    }
  }
  return 0;
}

// The diffraction-matrix files: R under the first name, T under the third.
int write_matrix_files(const RunConfig& cfg, const ConicalRun& run) {
  static const Format element("('(',G15.6E3,',',G15.6E3,')  ')");
  const double theta_deg = cfg.theta_i * 180.0 / period_block.pi;
  const CMatrix* mats[2] = {&run.C, &run.D};
  const std::string* names[2] = {&cfg.out_mat[0], &cfg.out_mat[2]};
  for (int k = 0; k < 2; ++k) {
    if ((*names[k])[0] == '0') continue;
    const int s = planar::write_matrix_file(*names[k], run.iomin, run.iomin + run.n - 1,
                                            run.lambda, period_block.perd, theta_deg, run.nk_sup,
                                            run.nk_sub, *mats[k], element);
    if (s != 0) return s;
  }
  return 0;
}

// Appends the run's block to the project file; 0, 750 (open) or 96 (write).
int write_project_file(const RunConfig& cfg, const ConicalRun& run) {
  static const Format f_param("(F12.6)");
  static const Format f_count("(I5)");
  static const Format f_refl("('reflection')");
  static const Format f_trans("('transmission')");
  auto f = planar::open_result_file(cfg.fname_project, false);
  if (!f) return planar::kStatusProjectOpen;
  const int n = run.n, j0 = -run.iomin;
  if (cfg.iter != 0) f->write_formatted(f_param, {WriteItem(cfg.param[0])});
  f->write_list({WriteItem(run.eps_sup.real()), WriteItem(run.eps_sub.real())});

  auto order_block = [&](const CMatrix& M, int j, double n_out) {
    double theta = 0.0, phi = 0.0;
    order_angles(run, j, n_out, theta, phi);
    // A propagating order whose sine rounds beyond 1 lies at grazing angle.
    if (theta < 0.0) theta = 90.0;
    f->write_list({WriteItem(static_cast<float>(theta)), WriteItem(static_cast<float>(phi))});
    for (int p = 0; p < 4; ++p) f->write_list({WriteItem(pair_element(M, n, j, j0, p))});
  };

  f->write_formatted(f_refl);
  f->write_formatted(f_count, {WriteItem(run.nprop_sup)});
  for (int j = run.ifirst_sup; j < run.ifirst_sup + run.nprop_sup; ++j) {
    f->write_list({WriteItem(run.iomin + j), WriteItem(planar::reflected_factor(run.kz_sup, j, j0))});
    order_block(run.C, j, run.nk_sup.real());
  }
  f->write_list(std::vector<WriteItem>{});
  f->write_formatted(f_trans);
  f->write_formatted(f_count, {WriteItem(run.nprop_sub)});
  for (int j = run.ifirst_sub; j < run.ifirst_sub + run.nprop_sub; ++j) {
    f->write_list({WriteItem(run.iomin + j),
                   WriteItem(planar::transmitted_factor_te(run.kz_sub, run.kz_sup, j, j0)),
                   WriteItem(planar::transmitted_factor_tm(run.kz_sub, run.kz_sup, run.eps_sub,
                                                           run.eps_sup, j, j0))});
    order_block(run.D, j, run.nk_sub.real());
  }
  return f->close() ? 0 : planar::kStatusOutputWrite;
}

// True when every value that the run writes is finite: R and T (the whole matrices when
// they were formed for the diffraction-matrix files, else their columns of incidence in
// order 0, the only ones formed), and the energy figures, whose sums hold every
// efficiency of every order and pair (and so every power factor).
bool results_finite(const RunConfig& cfg, const ConicalRun& run) {
  const int j0 = -run.iomin;
  for (const CMatrix* M : {&run.C, &run.D})
    if (run.full_matrices ? !planar::all_finite(*M)
                          : !planar::columns_finite(*M, {j0, run.n + j0}))
      return false;
  double sum_te = 0.0, sum_tm = 0.0;
  for (int j = 0; j < run.n; ++j) {
    for (const PairValues& e : {reflected_efficiencies(run, j), transmitted_efficiencies(run, j)}) {
      sum_te += e.e[EE] + e.e[EM];
      sum_tm += e.e[ME] + e.e[MM];
    }
  }
  return std::isfinite(planar::energy_figure(true, sum_te, cfg.lpercent)) &&
         std::isfinite(planar::energy_figure(true, sum_tm, cfg.lpercent));
}

}  // namespace

PairValues reflected_efficiencies(const ConicalRun& run, int j) {
  const int j0 = -run.iomin;
  const double rho = planar::reflected_factor(run.kz_sup, j, j0);
  PairValues e;
  for (int p = 0; p < 4; ++p) e.e[p] = norm2(pair_element(run.C, run.n, j, j0, p)) * rho;
  return e;
}

PairValues transmitted_efficiencies(const ConicalRun& run, int j) {
  const int n = run.n, j0 = -run.iomin;
  const double tau = planar::transmitted_factor_te(run.kz_sub, run.kz_sup, j, j0);
  const double f = planar::transmitted_factor_tm(run.kz_sub, run.kz_sup, run.eps_sub,
                                                 run.eps_sup, j, j0);
  const double g = (run.kz_sub[j] / run.eps_sub).real() * (run.k0 * run.k0) /
                   run.kz_sup[j0].real();
  PairValues e;
  e.e[EE] = norm2(pair_element(run.D, n, j, j0, EE)) * tau;
  e.e[EM] = norm2(pair_element(run.D, n, j, j0, EM)) * g;
  e.e[ME] = norm2(pair_element(run.D, n, j, j0, ME)) * tau * norm2(run.nk_sup);
  e.e[MM] = norm2(pair_element(run.D, n, j, j0, MM)) * f;
  return e;
}

Outcome write_conical_outputs(RunConfig& cfg, const ConicalRun& run) {
  using planar::output_failure;
  const auto none = planar::PauseKind::none;
  // Nothing of the run reaches a file unless all of its results are finite.
  if (!results_finite(cfg, run)) return output_failure(planar::kStatusNotFinite, none);
  if (int s = write_matrix_files(cfg, run)) return output_failure(s, none);

  bool lang = false;
  if (cfg.i_eff >= 10) {
    cfg.i_eff -= 10;
    lang = true;
  }
  double sum_te = 0.0, sum_tm = 0.0;
  if (cfg.lproject) {
    if (int s = write_project_file(cfg, run)) return output_failure(s, none);
  }

  RecordWriter& console = RecordWriter::console();
  console.write_list(std::vector<WriteItem>{});
  const int a = std::abs(cfg.iout);
  std::unique_ptr<RecordWriter> all_orders;
  if (cfg.lfout && a >= 4) {
    all_orders = planar::open_result_file(cfg.fname_out, false);
    if (!all_orders) return output_failure(planar::kStatusOutputOpen, none);
    if (a == 4 || a == 6) all_orders->write_formatted(Format("('reflection')"));
  } else if (!cfg.lfout) {
    console.write_list({WriteItem("reflection")});
  }

  int ierr = 0;
  const Side refl{false, run.C, run.nk_sup.real(), cfg.ordmin_r, cfg.ordmax_r,
                  {".ree", ".rem", ".rme", ".rmm"}, {".rta", ".rco"}};
  if (int s = write_side(cfg, run, refl, lang, all_orders.get(), sum_te, sum_tm, ierr))
    return output_failure(s, none);

  if (all_orders && (a == 5 || a == 6)) {
    all_orders->write_list(std::vector<WriteItem>{});
    all_orders->write_formatted(Format("('transmission')"));
  } else if (!cfg.lfout) {
    console.write_list({WriteItem("transmission")});
  }
  const Side trans{true, run.D, run.nk_sub.real(), cfg.ordmin_t, cfg.ordmax_t,
                   {".tee", ".tem", ".tme", ".tmm"}, {".tta", ".tco"}};
  if (int s = write_side(cfg, run, trans, lang, all_orders.get(), sum_te, sum_tm, ierr))
    return output_failure(s, none);

  if (all_orders) {
    // The run's block reaches the file in one piece, whole.
    all_orders->write_list(std::vector<WriteItem>{});
    all_orders->write_list(std::vector<WriteItem>{});
    if (!all_orders->close()) return output_failure(planar::kStatusOutputWrite, none);
  }

  const double e_te = planar::energy_figure(true, sum_te, cfg.lpercent);
  const double e_tm = planar::energy_figure(true, sum_tm, cfg.lpercent);
  if (cfg.lfout && (cfg.iout == 0 || cfg.iout >= 4)) {
    if (int s = planar::write_energy_error(cfg.iter, cfg.npar, cfg.i_format, cfg.param, e_te,
                                           e_tm))
      return output_failure(s, none);
  } else {
    console.write_list(std::vector<WriteItem>{});
    if (cfg.l_info)
      console.write_formatted(Format("(' Error_TE =',E14.6,5X,'Error_TM =',E14.6)"),
                              {WriteItem(e_te), WriteItem(e_tm)});
  }

  if (cfg.lfout && cfg.iout == 0) {
    if (int s = planar::append_closing_record(cfg.fname_out)) return output_failure(s, none);
  }
  return std::nullopt;
}

}  // namespace conical
