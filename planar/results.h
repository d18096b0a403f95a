// The result table of a planar run and the result rows it gives: the all-orders
// file, the per-order files and the console headings.
#pragma once

#include <string>
#include <vector>

namespace planar {

// Columns of a result row (0-based): TE efficiency, Re and Im of the TE amplitude,
// six zeros, TM efficiency, Re and Im of the TM amplitude, the diffraction angle in
// degrees (-90.0 for an order that does not propagate, 0.0 without angle columns)
// and the azimuth column, 0.0.
enum ResultColumn {
  col_eff_te = 0,
  col_re_te = 1,
  col_im_te = 2,
  col_eff_tm = 9,
  col_re_tm = 10,
  col_im_tm = 11,
  col_angle = 12,
  col_azimuth = 13,
  kResultColumns = 14,
};

struct ResultRow {
  double v[kResultColumns] = {};
};

// The rows of one output range ordmin .. ordmax. Only orders of the set iomin .. iomax
// get values, so only they have rows: row r belongs to the order first + r.
struct ResultTable {
  bool ranged = false;  // the output range holds at least one order
  int first = 0;
  std::vector<ResultRow> rows;

  // A table for the range ordmin .. ordmax within the orders iomin .. iomax.
  ResultTable(int ordmin, int ordmax, int iomin, int iomax);
  int count() const { return static_cast<int>(rows.size()); }
  // The row of order m, or nullptr when m has none.
  ResultRow* row_of(int m);
};

// The ellipsometric values of order 0.
struct Ellipsometry {
  double tan_r = 0.0, cos_r = 0.0, tan_t = 0.0, cos_t = 0.0;
};

// The diffraction angle of a result row: s = sqrt(k2) / (k0 Re n) in single
// precision; -90.0 when |s| > 1, else asin(s) 180 in single precision, widened and
// divided by pi.
double result_angle(double k2, double k0, double n_re);

// Appends the rows of one run (i_eff without its angle flag; lang: angle columns).
// iout is the output mode after the output initialisation (not negative). ierr: 0,
// 1 when a result file could not be opened, 2 when a result file could not be written.
// The run's block of the all-orders file and each per-order row reach their file in
// one piece. With angle columns an order that does not propagate gets no row. With
// lfout false only the headings of the non-empty ranges go to the console.
void write_order_results(bool lfout, int i_eff, int iout, int i_format,
                         const std::string& fname_out, int nstem, bool pol_te, bool pol_tm,
                         bool lang, const Ellipsometry& ell, int npar, const double param[2],
                         const ResultTable& eff_r, const ResultTable& eff_t, int& ierr);

}  // namespace planar
