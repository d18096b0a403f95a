// The files of the output stretch that both programs write alike: the power factors
// of an order's efficiency, the diffraction-matrix file, the energy-error file, the
// closing record of a run that writes no result rows, and the console records of
// the output failures.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "materials_io/text_records.h"
#include "numerics/cmatrix.h"
#include "planar/run_failure.h"

namespace planar {

using numerics::CMatrix;
using numerics::cplx;
using numerics::CVector;

// Statuses of the output stretch.
constexpr int kStatusDivisionByZero = 60;
constexpr int kStatusMatrixOpen = 91;
constexpr int kStatusMatrixWrite = 92;
constexpr int kStatusOutputOpen = 95;
constexpr int kStatusOutputWrite = 96;
constexpr int kStatusProjectOpen = 750;
// R, T or the energy figures hold a value that is not finite; nothing is written.
constexpr int kStatusNotFinite = 94;

// The failure of an output status (60, 91, 92, 94, 95, 96, 750) as the main routine
// shows it: its message record followed by the given pause.
RunFailure output_failure(int status, PauseKind pause = PauseKind::finish);

// True when every element of M is finite.
bool all_finite(const CMatrix& M);
// True when every element of the columns `cols` (0-based) of M is finite.
bool columns_finite(const CMatrix& M, std::initializer_list<int> cols);

// Power factors of the order at position j (j0: position of order 0):
// reflected Re kz_sup(j)/Re kz_sup(j0); transmitted TE Re kz_sub(j)/Re kz_sup(j0);
// transmitted TM Re(kz_sub(j)/eps_sub) Re(eps_sup)/Re kz_sup(j0).
double reflected_factor(const CVector& kz_sup, int j, int j0);
double transmitted_factor_te(const CVector& kz_sub, const CVector& kz_sup, int j, int j0);
double transmitted_factor_tm(const CVector& kz_sub, const CVector& kz_sup, cplx eps_sub,
                             cplx eps_sup, int j, int j0);

// Energy figure of one incident polarisation from the sum of its efficiencies (as
// fractions) over every order of the set: 1 - sum, times 100 with lpercent; 0.0 when
// the polarisation was not solved.
double energy_figure(bool solved, double sum, bool lpercent);

// Opens a result file named by a blank-padded name for appending (created when
// missing unless must_exist); nullptr when it cannot be opened. What is written reaches
// the file in one piece at close(), under an exclusive lock, so that the runs of a scan
// that append to one file at the same time leave whole rows and blocks.
std::unique_ptr<materials_io::RecordWriter> open_result_file(const std::string& name,
                                                             bool must_exist);

// Writes one diffraction-matrix file `name` (blank-padded), replacing it whole once
// complete (a failed run leaves the previous file):
// iomin, iomax (I5), lambda, perd, theta in degrees (F12.6), the two refractive
// indices (list-directed), then the order(M)^2 elements row by row, one record each,
// edited by `element` (a format of two reals). Returns 0, 91 (open) or 92 (write).
int write_matrix_file(const std::string& name, int iomin, int iomax, double lambda, double perd,
                      double theta_deg, cplx nk_sup, cplx nk_sub, const CMatrix& M,
                      const materials_io::Format& element);

// "energy_error.txt" for iter = 0, else "energy_error" // iter_digits(iter) // ".txt".
std::string energy_error_name(int iter);
// Appends the energy row (write_row_par_2val with E_TE, E_TM) to the energy-error
// file in the working directory. Returns 0, 95 (open) or 96 (write).
int write_energy_error(int iter, int npar, int i_format, const double param[2], double e_te,
                       double e_tm);

// The closing record of a run with iout = 0: one empty record appended to the
// existing all-orders file. Returns 0, 95 (missing or not opened) or 96 (write).
int append_closing_record(const std::string& fname_out);

}  // namespace planar
