/*
 * Turns output statuses into failure records, tests matrices for finite values, computes power
 * factors and energy figures, and writes the small files around the result rows. The writers share
 * one pattern: open the file, gather success in a flag while records are written, close, then map
 * the outcome to an open or a write status. A caller can hand that status to output_failure to get
 * the message. No state is kept between calls apart from constant formats.
 */
#include "planar/output_files.h"

#include <cmath>
#include <vector>

#include "materials_io/file_names.h"
#include "materials_io/row_writers.h"
#include "planar/result_names.h"

namespace planar {

using materials_io::Format;
using materials_io::RecordWriter;
using materials_io::WriteItem;

// An unlisted status still yields a failure with that status and pause, only with empty text.
RunFailure output_failure(int status, PauseKind pause) {
  const char* text = "";
  switch (status) {
    case kStatusDivisionByZero:
      text = " error: division by zero";
      break;
    case kStatusMatrixOpen:
      text = " cannot open diffraction matrix";
      break;
    case kStatusMatrixWrite:
      text = " write error diffraction matrix";
      break;
    case kStatusOutputOpen:
      text = " cannot open output file ";
      break;
    case kStatusOutputWrite:
      text = " write error output file";
      break;
    case kStatusProjectOpen:
      text = " Open error KelmarPRoject (.KPR) File ";
      break;
    case kStatusNotFinite:
      text = " error: results not finite (a permittivity of 0, or a profile the method "
             "cannot resolve)";
      break;
    default:
      break;
  }
  return RunFailure::message(status, text, pause);
}

namespace {

// Both parts of each element are tested, since either may overflow alone; a count of 0 gives true.
bool all_finite(std::size_t count, const cplx* a) {
  for (std::size_t k = 0; k < count; ++k)
    if (!std::isfinite(a[k].real()) || !std::isfinite(a[k].imag())) return false;
  return true;
}

}  // namespace

bool all_finite(const CMatrix& M) {
  // The cast comes before the multiplication, so the element count is formed in size_t rather than
  // int.
  return all_finite(static_cast<std::size_t>(M.order()) * M.order(), M.data());
}

bool columns_finite(const CMatrix& M, std::initializer_list<int> cols) {
  for (const int j : cols)
    if (!all_finite(static_cast<std::size_t>(M.order()), M.col(j))) return false;
  return true;
}

// Gives 1 for j = j0 and 0 for an order whose kz is purely imaginary. The real part at j0 must not
// be 0, or the quotient is not finite; this holds for all three factors.
double reflected_factor(const CVector& kz_sup, int j, int j0) {
  return kz_sup[j].real() / kz_sup[j0].real();
}

double transmitted_factor_te(const CVector& kz_sub, const CVector& kz_sup, int j, int j0) {
  return kz_sub[j].real() / kz_sup[j0].real();
}

double transmitted_factor_tm(const CVector& kz_sub, const CVector& kz_sup, cplx eps_sub,
                             cplx eps_sup, int j, int j0) {
  // The complex division must precede taking the real part. With kz_sub = 2+i and eps_sub = 3+4i
  // the quotient is 0.4-0.2i, so 0.4 counts, whereas 2/3 would come from the real parts alone.
  return (kz_sub[j] / eps_sub).real() * eps_sup.real() / kz_sup[j0].real();
}

double energy_figure(bool solved, double sum, bool lpercent) {
  if (!solved) return 0.0;
  // A sum of 0.98 gives 0.02, or 2 with lpercent; a sum above 1 gives a negative figure.
  const double e = 1.0 - sum;
  return lpercent ? e * 100.0 : e;
}

std::unique_ptr<RecordWriter> open_result_file(const std::string& name, bool must_exist) {
  return RecordWriter::open_whole(
      materials_io::name_path(name),
      must_exist ? platform::OpenMode::append_existing : platform::OpenMode::append_create);
}

int write_matrix_file(const std::string& name, int iomin, int iomax, double lambda, double perd,
                      double theta_deg, cplx nk_sup, cplx nk_sub, const CMatrix& M,
                      const Format& element) {
  static const Format f_int("(I5)");
  static const Format f_real("(F12.6)");
  auto file =
      RecordWriter::open_whole(materials_io::name_path(name), platform::OpenMode::write_replace);
  if (!file) return kStatusMatrixOpen;
  bool ok = file->write_formatted(f_int, {WriteItem(iomin)});
  // The write stands left of && so it is attempted even after an earlier failure, while ok stays
  // false once any record has failed.
  ok = file->write_formatted(f_int, {WriteItem(iomax)}) && ok;
  ok = file->write_formatted(f_real, {WriteItem(lambda)}) && ok;
  ok = file->write_formatted(f_real, {WriteItem(perd)}) && ok;
  ok = file->write_formatted(f_real, {WriteItem(theta_deg)}) && ok;
  ok = file->write_list({WriteItem(nk_sup)}) && ok;
  ok = file->write_list({WriteItem(nk_sub)}) && ok;
  const int n = M.order();
  for (int i = 0; i < n && ok; ++i) {
    for (int j = 0; j < n && ok; ++j) {
      ok = file->write_formatted(element, {WriteItem(M(i, j).real()), WriteItem(M(i, j).imag())});
    }
  }
  // close() comes first so that it runs even when ok is already false; its own failure also counts
  // as a write error.
  ok = file->close() && ok;
  return ok ? 0 : kStatusMatrixWrite;
}

std::string energy_error_name(int iter) {
  if (iter == 0) return "energy_error.txt";
  return "energy_error" + iter_digits(iter) + ".txt";
}

int write_energy_error(int iter, int npar, int i_format, const double param[2], double e_te,
                       double e_tm) {
  auto file = RecordWriter::open_whole(energy_error_name(iter), platform::OpenMode::append_create);
  if (!file) return kStatusOutputOpen;
  int ierr = 0;
  materials_io::write_row_par_2val(npar, *file, i_format, param, e_te, e_tm, ierr);
  const bool closed = file->close();
  // An odd ierr or a failed close gives the write status; an even ierr counts as success.
  return closed && ierr % 2 == 0 ? 0 : kStatusOutputWrite;
}

int append_closing_record(const std::string& fname_out) {
  auto file = open_result_file(fname_out, true);
  if (!file) return kStatusOutputOpen;
  bool ok = file->write_list(std::vector<WriteItem>{});
  ok = file->close() && ok;
  return ok ? 0 : kStatusOutputWrite;
}

}  // namespace planar
