#include "planar/results.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "materials_io/row_writers.h"
#include "materials_io/text_records.h"
#include "numerics/special.h"
#include "planar/output_files.h"
#include "planar/result_names.h"

namespace planar {

using materials_io::Format;
using materials_io::RecordWriter;
using materials_io::WriteItem;

ResultTable::ResultTable(int ordmin, int ordmax, int iomin, int iomax)
    : ranged(ordmax >= ordmin), first(ordmin > iomin ? ordmin : iomin) {
  const int last = ordmax < iomax ? ordmax : iomax;
  if (last >= first)
    rows.resize(static_cast<std::size_t>(static_cast<long long>(last) - first) + 1);
}

ResultRow* ResultTable::row_of(int m) {
  const long long r = static_cast<long long>(m) - first;
  if (r < 0 || r >= count()) return nullptr;
  return &rows[static_cast<std::size_t>(r)];
}

double result_angle(double k2, double k0, double n_re) {
  const float s = static_cast<float>(std::sqrt(k2) / (k0 * n_re));
  if (std::fabs(s) > 1.0f) return -90.0;
  const float deg = std::asin(s) * 180.0f;
  return static_cast<double>(deg) / 3.141592653589793;
}

namespace {

// The values of one polarisation of a row. The modulus and phase are taken of the
// amplitude rounded to single precision, as the result files have always shown them;
// efficiency and real and imaginary parts keep full precision.
struct PolValues {
  double eff, re, im, mod, phase;
};

// Rounds to single precision and widens again. The volatile store keeps the rounding:
// GCC 12 at -O3 folds two adjacent narrowing-widening pairs away when it vectorises
// them.
double to_single(double x) {
  volatile float f = static_cast<float>(x);
  return f;
}

PolValues pol_values(const ResultRow& row, int c_eff, int c_re, int c_im) {
  const numerics::cplx a(to_single(row.v[c_re]), to_single(row.v[c_im]));
  return PolValues{row.v[c_eff], row.v[c_re], row.v[c_im], numerics::modulus(a),
                   numerics::phase_deg(a)};
}

// What tells the reflected block from the transmitted one.
struct Block {
  const char* heading;
  bool empty_before_heading;
  int rows_mode;   // |iout| that writes this block's all-orders rows (besides 6)
  int files_mode;  // iout that writes this block's per-order files (besides 3)
  const char* ext_te;
  const char* ext_tm;
  const char* ext_tan;
  const char* ext_cos;
};

const Block kReflected{"reflection", false, 4, 1, ".re", ".rm", ".rta", ".rco"};
const Block kTransmitted{"transmission", true, 5, 2, ".te", ".tm", ".tta", ".tco"};

// One row of the all-orders file; ierr as the row writers leave it.
void write_all_orders_row(RecordWriter& f, int i_format, double p, int m, const ResultRow& row,
                          int i_eff, bool lang, double tan, double cos, int& ierr) {
  using namespace materials_io;
  PolValues te = pol_values(row, col_eff_te, col_re_te, col_im_te);
  PolValues tm = pol_values(row, col_eff_tm, col_re_tm, col_im_tm);
  double th = row.v[col_angle];
  double az = row.v[col_azimuth];
  switch (i_eff) {
    case 0:
    case 4:
      if (lang)
        write_row_1ord_4val(f, i_format, p, m, th, az, te.eff, tm.eff, ierr);
      else
        write_row_1ord_2val(f, i_format, p, m, te.eff, tm.eff, ierr);
      break;
    case 1:
      if (lang)
        write_row_1ord_ang_4val(f, i_format, p, m, th, az, te.eff, te.phase, tm.eff, tm.phase,
                                ierr);
      else
        write_row_1ord_4val(f, i_format, p, m, te.eff, te.phase, tm.eff, tm.phase, ierr);
      break;
    case 2:
      if (lang)
        write_row_1ord_ang_4val(f, i_format, p, m, th, az, te.mod, te.phase, tm.mod, tm.phase,
                                ierr);
      else
        write_row_1ord_4val(f, i_format, p, m, te.mod, te.phase, tm.mod, tm.phase, ierr);
      break;
    case 3:
      if (lang)
        write_row_1ord_4val(f, i_format, p, m, th, az, te.phase, tm.phase, ierr);
      else
        write_row_1ord_2val(f, i_format, p, m, te.phase, tm.phase, ierr);
      break;
    case 5:
      if (m != 0) break;
      if (lang)
        write_row_1ord_4val(f, i_format, p, m, th, az, tan, cos, ierr);
      else
        write_row_1ord_2val(f, i_format, p, m, tan, cos, ierr);
      break;
    case 6:
      if (lang)
        write_row_1ord_ang_4val(f, i_format, p, m, th, az, te.re, te.im, tm.re, tm.im, ierr);
      else
        write_row_1ord_4val(f, i_format, p, m, te.re, te.im, tm.re, tm.im, ierr);
      break;
    default:
      break;
  }
}

// Appends one row of one value (n_vals = 1) or two to the per-order file `name`;
// the status of write_order_results: 0, 1 (open) or 2 (write).
int append_per_order_row(const std::string& name, int npar, int i_format, const double param[2],
                         int n_vals, double v1, double v2) {
  auto f = open_result_file(name, false);
  if (!f) return 1;
  int ierr = 0;
  if (n_vals == 1)
    materials_io::write_row_par_1val(npar, *f, i_format, param, v1, ierr);
  else if (n_vals == 2)
    materials_io::write_row_par_2val(npar, *f, i_format, param, v1, v2, ierr);
  if (ierr % 2 != 0) return 2;
  return f->close() ? 0 : 2;
}

// The per-order row of one polarisation: the number of values and the values.
int per_order_values(const PolValues& v, int i_eff, double& v1, double& v2) {
  switch (i_eff) {
    case 0:
    case 4:
      v1 = v.eff;
      return 1;
    case 1:
      v1 = v.eff;
      v2 = v.phase;
      return 2;
    case 2:
      v1 = v.mod;
      v2 = v.phase;
      return 2;
    case 3:
      v1 = v.phase;
      return 1;
    case 6:
      v1 = v.re;
      v2 = v.im;
      return 2;
    default:
      return 0;
  }
}

struct BlockArgs {
  bool lfout;
  int i_eff, iout, i_format;
  const std::string& fname_out;
  int nstem;
  bool pol_te, pol_tm, lang;
  int npar;
  const double* param;
};

// The per-order files of one order; the status of write_order_results.
int write_per_order_files(const Block& b, const BlockArgs& a, int m, const ResultRow& row,
                          double tan, double cos) {
  if (a.i_eff == 5) {
    if (m != 0 || !a.pol_te || !a.pol_tm) return 0;
    if (const int s = append_per_order_row(untagged_file_name(a.fname_out, a.nstem, b.ext_tan),
                                           a.npar, a.i_format, a.param, 1, tan, 0.0))
      return s;
    return append_per_order_row(untagged_file_name(a.fname_out, a.nstem, b.ext_cos), a.npar,
                                a.i_format, a.param, 1, cos, 0.0);
  }
  struct Pol {
    bool solved;
    const char* ext;
    PolValues v;
  };
  const Pol pols[2] = {
      {a.pol_te, b.ext_te, pol_values(row, col_eff_te, col_re_te, col_im_te)},
      {a.pol_tm, b.ext_tm, pol_values(row, col_eff_tm, col_re_tm, col_im_tm)},
  };
  for (const Pol& p : pols) {
    if (!p.solved) continue;
    double v1 = 0.0, v2 = 0.0;
    const int n_vals = per_order_values(p.v, a.i_eff, v1, v2);
    if (const int s = append_per_order_row(order_file_name(a.fname_out, a.nstem, m, p.ext),
                                           a.npar, a.i_format, a.param, n_vals, v1, v2))
      return s;
  }
  return 0;
}

// One block of the run: its heading and rows into the run's block of the all-orders file
// (`all`, null unless lfout and |iout| >= 4), or its per-order rows, or its console
// heading. Returns the status of write_order_results.
int write_block(const Block& b, const BlockArgs& a, const ResultTable& t, double tan, double cos,
                RecordWriter* all) {
  const int aiout = std::abs(a.iout);
  const bool rows_here = aiout == b.rows_mode || aiout == 6;
  const bool files_here = a.iout == b.files_mode || a.iout == 3;
  if (all) {
    bool ok = true;
    if (rows_here && t.ranged) {
      if (b.empty_before_heading) ok = all->write_list(std::vector<WriteItem>{});
      ok = all->write_formatted(Format(std::string("('") + b.heading + "')")) && ok;
    }
    if (!ok) return 2;
  } else if (!a.lfout && t.ranged) {
    materials_io::console_message(b.heading);
  }
  if (!a.lfout) return 0;

  for (int r = 0; r < t.count(); ++r) {
    const ResultRow& row = t.rows[static_cast<std::size_t>(r)];
    const int m = t.first + r;
    if (!(row.v[col_angle] > -90.0)) continue;
    if (rows_here && all) {
      int ierr_w = 0;
      write_all_orders_row(*all, a.i_format, a.param[0], m, row, a.i_eff, a.lang, tan, cos,
                           ierr_w);
      if (ierr_w % 2 != 0) return 2;
    } else if (files_here) {
      if (const int s = write_per_order_files(b, a, m, row, tan, cos)) return s;
    }
  }
  return 0;
}

}  // namespace

void write_order_results(bool lfout, int i_eff, int iout, int i_format,
                         const std::string& fname_out, int nstem, bool pol_te, bool pol_tm,
                         bool lang, const Ellipsometry& ell, int npar, const double param[2],
                         const ResultTable& eff_r, const ResultTable& eff_t, int& ierr) {
  ierr = 0;
  const BlockArgs a{lfout,  i_eff,  iout, i_format, fname_out, nstem,
                    pol_te, pol_tm, lang, npar,     param};
  // The run's block of the all-orders file is appended in one piece once it is complete,
  // so that the runs of a parallel scan keep their rows together; a failed run adds none.
  std::unique_ptr<RecordWriter> all;
  if (lfout && std::abs(iout) >= 4) {
    all = open_result_file(fname_out, false);
    if (!all) {
      ierr = 1;
      return;
    }
  }
  ierr = write_block(kReflected, a, eff_r, ell.tan_r, ell.cos_r, all.get());
  if (ierr != 0) return;
  ierr = write_block(kTransmitted, a, eff_t, ell.tan_t, ell.cos_t, all.get());
  if (ierr != 0) return;
  if (all) {
    bool ok = all->write_list(std::vector<WriteItem>{});
    ok = all->write_list(std::vector<WriteItem>{}) && ok;
    ok = ok && all->close();
    if (!ok) ierr = 2;
  }
}

}  // namespace planar
