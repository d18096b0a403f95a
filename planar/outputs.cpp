#include "planar/outputs.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "materials_io/file_names.h"
#include "materials_io/text_records.h"
#include "numerics/special.h"
#include "planar/output_files.h"
#include "planar/results.h"

namespace planar {

using materials_io::Format;
using materials_io::RecordWriter;
using materials_io::WriteItem;

namespace {

constexpr double kPi = 3.141592653589793;

double norm2(cplx z) { return z.real() * z.real() + z.imag() * z.imag(); }

// The principal square root of (n + ik)^2, formed as the set-up forms it.
cplx principal_index(cplx nk) {
  const double n = nk.real(), k = nk.imag();
  return std::sqrt(cplx(n * n - k * k, 2.0 * n * k));
}

// The four diffraction-matrix files: R_te, R_tm, T_te, T_tm, each when its
// polarisation is solved and its name does not begin with '0'.
int write_matrix_files(const RunConfig& cfg, const PlanarRun& run) {
  static const Format element("('(',G14.6,',',G14.6,')  ')");
  const CMatrix* mats[4] = {&run.C_te, &run.C_tm, &run.D_te, &run.D_tm};
  const bool solved[4] = {cfg.pol_te, cfg.pol_tm, cfg.pol_te, cfg.pol_tm};
  const double theta_deg = cfg.theta_i * 180.0 / kPi;
  for (int k = 0; k < 4; ++k) {
    if (!solved[k] || cfg.out_mat[k][0] == '0') continue;
    // The first file shows the indices as evaluated, the others their principal form.
    const cplx nk_sup = k == 0 ? run.nk_sup : principal_index(run.nk_sup);
    const cplx nk_sub = k == 0 ? run.nk_sub : principal_index(run.nk_sub);
    const int status =
        write_matrix_file(cfg.out_mat[k], run.iomin, run.iomin + run.n - 1, run.lambda, run.perd,
                          theta_deg, nk_sup, nk_sub, *mats[k], element);
    if (status != 0) return status;
  }
  return 0;
}

// Angle of a propagating order in the project file, rounded to single precision. A
// propagating order whose sine rounds beyond 1 lies at grazing angle.
float project_angle(int m, double lambda, double perd, double theta_i, double n_inc, double n_out) {
  double s = (m * lambda / perd + std::sin(theta_i) * n_inc) / n_out;
  if (s > 1.0) s = 1.0;
  if (s < -1.0) s = -1.0;
  return static_cast<float>(std::asin(s) * 180.0 / kPi);
}

// True when every value that the run writes is finite: R and T (the whole matrices when
// they were formed for the diffraction-matrix files, else their column of incidence in
// order 0, the only one formed); the efficiencies of both polarisations in every order
// (rows show both, solved or not) and so the power factors; the amplitudes of incidence
// in order 0 in single precision, whose modulus and phase the rows show; the energy
// figures.
bool results_finite(const RunConfig& cfg, const PlanarRun& run, int j0) {
  for (const CMatrix* M : {&run.C_te, &run.C_tm, &run.D_te, &run.D_tm})
    if (run.full_matrices ? !all_finite(*M) : !columns_finite(*M, {j0})) return false;
  const double single_max = std::numeric_limits<float>::max();
  double sum_te = 0.0, sum_tm = 0.0;
  for (int i = 0; i < run.n; ++i) {
    const double rho = reflected_factor(run.kz_sup, i, j0);
    const double tau = transmitted_factor_te(run.kz_sub, run.kz_sup, i, j0);
    const double f = transmitted_factor_tm(run.kz_sub, run.kz_sup, run.eps_sub, run.eps_sup, i, j0);
    const cplx a[4] = {run.C_te(i, j0), run.C_tm(i, j0), run.D_te(i, j0), run.D_tm(i, j0)};
    sum_te += norm2(a[0]) * rho + norm2(a[2]) * tau;
    sum_tm += norm2(a[1]) * rho + norm2(a[3]) * f;
    for (const cplx& z : a)
      if (!(std::fabs(z.real()) <= single_max && std::fabs(z.imag()) <= single_max)) return false;
  }
  return std::isfinite(energy_figure(true, sum_te, cfg.lpercent)) &&
         std::isfinite(energy_figure(true, sum_tm, cfg.lpercent));
}

// Appends the run's block to the project file; 0, 750 (open) or 96 (write).
int write_project_file(const RunConfig& cfg, const PlanarRun& run, int j0) {
  static const Format f_param("(F12.6)");
  static const Format f_count("(I5)");
  static const Format f_refl("('reflection')");
  static const Format f_trans("('transmission')");
  auto f = open_result_file(cfg.fname_project, false);
  if (!f) return kStatusProjectOpen;
  if (cfg.iter != 0) f->write_formatted(f_param, {WriteItem(cfg.param[0])});

  const double n_sup = run.nk_sup.real();
  auto angle_records = [&](float theta) {
    const float phi = theta >= 0.0f ? 0.0f : 180.0f;
    f->write_list({WriteItem(std::fabs(theta)), WriteItem(phi)});
  };

  f->write_formatted(f_refl);
  f->write_formatted(f_count, {WriteItem(run.nprop_sup)});
  for (int j = run.ifirst_sup; j < run.ifirst_sup + run.nprop_sup; ++j) {
    const int m = run.iomin + j;
    f->write_list({WriteItem(m), WriteItem(reflected_factor(run.kz_sup, j, j0))});
    angle_records(project_angle(m, run.lambda, run.perd, cfg.theta_i, n_sup, n_sup));
    f->write_list({WriteItem(run.C_te(j, j0))});
    f->write_list({WriteItem(run.C_tm(j, j0))});
  }
  f->write_list(std::vector<WriteItem>{});
  f->write_formatted(f_trans);
  f->write_formatted(f_count, {WriteItem(run.nprop_sub)});
  for (int j = run.ifirst_sub; j < run.ifirst_sub + run.nprop_sub; ++j) {
    const int m = run.iomin + j;
    f->write_list({WriteItem(m), WriteItem(transmitted_factor_te(run.kz_sub, run.kz_sup, j, j0)),
                   WriteItem(transmitted_factor_tm(run.kz_sub, run.kz_sup, run.eps_sub, run.eps_sup,
                                                   j, j0))});
    angle_records(project_angle(m, run.lambda, run.perd, cfg.theta_i, n_sup, run.nk_sub.real()));
    f->write_list({WriteItem(run.D_te(j, j0))});
    f->write_list({WriteItem(run.D_tm(j, j0))});
  }
  return f->close() ? 0 : kStatusOutputWrite;
}

// tan and cos of the ellipsometric values from the TE and TM amplitudes of order 0;
// false when the TE modulus is exactly 0.
bool ellipsometric(cplx a_te, cplx a_tm, double& tan, double& cos) {
  const double a = numerics::modulus(a_te);
  const double b = numerics::modulus(a_tm);
  if (a == 0.0) return false;
  tan = b / a;
  cos = std::cos((numerics::phase_deg(a_tm) - numerics::phase_deg(a_te)) * kPi / 180.0);
  return true;
}

void fill_amplitudes(ResultRow& row, cplx a_te, cplx a_tm, double eff_te, double eff_tm,
                     bool lpercent) {
  row.v[col_re_te] = a_te.real();
  row.v[col_im_te] = a_te.imag();
  row.v[col_re_tm] = a_tm.real();
  row.v[col_im_tm] = a_tm.imag();
  row.v[col_eff_te] = lpercent ? eff_te * 100.0 : eff_te;
  row.v[col_eff_tm] = lpercent ? eff_tm * 100.0 : eff_tm;
}

}  // namespace

Outcome write_run_outputs(RunConfig& cfg, const PlanarRun& run) {
  const int n = run.n;
  const int j0 = -run.iomin;  // the position of order 0

  // Nothing of the run reaches a file unless all of its results are finite.
  if (!results_finite(cfg, run, j0)) return output_failure(kStatusNotFinite);
  if (const int s = write_matrix_files(cfg, run)) return output_failure(s);

  bool lang = false;
  if (cfg.i_eff >= 10) {
    cfg.i_eff -= 10;
    lang = true;
  }
  double sum_te = 0.0, sum_tm = 0.0;

  if (cfg.lproject) {
    if (const int s = write_project_file(cfg, run, j0)) return output_failure(s);
  }

  RecordWriter::console().write_list(std::vector<WriteItem>{});
  ResultTable eff_r(cfg.ordmin_r, cfg.ordmax_r, run.iomin, run.iomin + n - 1);
  ResultTable eff_t(cfg.ordmin_t, cfg.ordmax_t, run.iomin, run.iomin + n - 1);
  Ellipsometry ell;
  for (int i = 0; i < n; ++i) {
    const int m = run.iomin + i;

    const double rho = reflected_factor(run.kz_sup, i, j0);
    const cplx r_te = run.C_te(i, j0), r_tm = run.C_tm(i, j0);
    const double er_te = norm2(r_te) * rho, er_tm = norm2(r_tm) * rho;
    if (cfg.pol_te) sum_te += er_te;
    if (cfg.pol_tm) sum_tm += er_tm;
    if (ResultRow* row = eff_r.row_of(m)) {
      fill_amplitudes(*row, r_te, r_tm, er_te, er_tm, cfg.lpercent);
      if (lang) row->v[col_angle] = result_angle(run.k2[i], run.k0, run.nk_sup.real());
      if (m == 0 && cfg.i_eff == 5 && !ellipsometric(r_te, r_tm, ell.tan_r, ell.cos_r))
        return output_failure(kStatusDivisionByZero);
    }

    const double tau = transmitted_factor_te(run.kz_sub, run.kz_sup, i, j0);
    const double f = transmitted_factor_tm(run.kz_sub, run.kz_sup, run.eps_sub, run.eps_sup, i, j0);
    const cplx t_te = run.D_te(i, j0), t_tm = run.D_tm(i, j0);
    const double et_te = norm2(t_te) * tau, et_tm = norm2(t_tm) * f;
    if (cfg.pol_te) sum_te += et_te;
    if (cfg.pol_tm) sum_tm += et_tm;
    if (ResultRow* row = eff_t.row_of(m)) {
      fill_amplitudes(*row, t_te, t_tm, et_te, et_tm, cfg.lpercent);
      if (lang) row->v[col_angle] = result_angle(run.k2[i], run.k0, run.nk_sub.real());
      if (m == 0 && cfg.i_eff == 5 && !ellipsometric(t_te, t_tm, ell.tan_t, ell.cos_t))
        return output_failure(kStatusDivisionByZero);
    }
  }

  int ierr = 0;
  write_order_results(cfg.lfout, cfg.i_eff, cfg.iout, cfg.i_format, cfg.fname_out, cfg.nstem,
                      cfg.pol_te, cfg.pol_tm, lang, ell, cfg.npar, cfg.param, eff_r, eff_t, ierr);
  if (ierr == 1) return output_failure(kStatusOutputOpen);
  if (ierr == 2) return output_failure(kStatusOutputWrite);

  const double e_te = energy_figure(cfg.pol_te, sum_te, cfg.lpercent);
  const double e_tm = energy_figure(cfg.pol_tm, sum_tm, cfg.lpercent);

  if (cfg.lfout && (cfg.iout == 0 || cfg.iout >= 4)) {
    if (const int s = write_energy_error(cfg.iter, cfg.npar, cfg.i_format, cfg.param, e_te, e_tm))
      return output_failure(s);
  }

  if (cfg.l_info) {
    static const Format both("(' Error_TE/% =',E14.6,5X,'Error_TM/% =',E14.6)");
    static const Format te_only("(' Error_TE/% =',E14.6)");
    static const Format tm_only("(' Error_TM/% =',E14.6)");
    RecordWriter& con = RecordWriter::console();
    if (cfg.pol_te && cfg.pol_tm)
      con.write_formatted(both, {WriteItem(e_te), WriteItem(e_tm)});
    else if (cfg.pol_te)
      con.write_formatted(te_only, {WriteItem(e_te)});
    else if (cfg.pol_tm)
      con.write_formatted(tm_only, {WriteItem(e_tm)});
  }

  if (cfg.lfout && cfg.iout == 0) {
    if (const int s = append_closing_record(cfg.fname_out)) return output_failure(s);
  }
  return std::nullopt;
}

}  // namespace planar
