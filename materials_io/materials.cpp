#include "materials_io/materials.h"

#include <cmath>
#include <vector>

#include "materials_io/file_names.h"
#include "platform/platform.h"

namespace materials_io {

namespace {

// The name under which an n,k table is opened: the name itself when such a file
// exists; otherwise, when it holds a backslash, the folder NKData of the working
// directory followed by the part after the last backslash (the directory part, drive
// included, is replaced). The replaced name is not tested before the open.
std::string table_path(const std::string& name) {
  const std::string path = name_path(name);
  if (platform::file_exists(path)) return path;
  const std::size_t h = path.rfind('\\');
  if (h == std::string::npos) return path;
  return name_path(make_name("NKData/" + path.substr(h + 1)));
}

// Model 1: n + i|k| interpolated linearly in the table at lambda. The rows are read
// only up to the first one at or beyond lambda. False on an open or read error, and
// when the table does not bracket lambda (its first row already lies above lambda, or
// no row reaches it), so that no index is left silently unset. The file is closed on
// every return. `opened`, when set, receives the identity of the file opened.
bool table_nk(const std::string& name, double lambda, cplx& nk,
              std::vector<platform::FileId>* opened) {
  std::unique_ptr<RecordReader> table =
      RecordReader::open_file(table_path(name), platform::OpenMode::read_existing);
  if (!table) return false;
  if (opened) opened->push_back(platform::file_id(table->handle()));
  std::string title;
  int npts = 0;
  if (failed(table->read({text_item(title, kNameLength)}))) return false;
  if (failed(table->read({npts}))) return false;
  // The arrays grow with the rows actually read: the count comes from the file and
  // may be wrong.
  std::vector<double> wl;
  std::vector<cplx> nks;
  for (int i = 0; i < npts; ++i) {
    double w = 0.0, n = 0.0, k = 0.0;
    if (failed(table->read({w, n, k}))) return false;
    // Table wavelengths are in nanometres; the sign of k is dropped.
    wl.push_back(w / 1000.0);
    nks.emplace_back(n, std::fabs(k));
    if (wl[i] > lambda) {
      if (i == 0) return false;
      const double a = lambda - wl[i - 1];
      const double b = wl[i] - lambda;
      const double den = wl[i] - wl[i - 1];
      nk = cplx((a * nks[i].real() + b * nks[i - 1].real()) / den,
                (a * nks[i].imag() + b * nks[i - 1].imag()) / den);
      return true;
    }
    if (wl[i] == lambda) {
      nk = nks[i];
      return true;
    }
  }
  return false;
}

// Reads `count` coefficients, one record each.
bool read_coefficients(RecordReader& f, double* c, int count) {
  for (int i = 0; i < count; ++i)
    if (failed(f.read({c[i]}))) return false;
  return true;
}

// Number of coefficients of models 2 to 6; 0 for the others.
int coefficient_count(int itype) {
  switch (itype) {
    case 2: return 4;
    case 3: return 3;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    default: return 0;
  }
}

}  // namespace

void eval_nk(cplx& nk, double lambda, int isrc, const MaterialFiles& files, int& ierr,
             bool& lkneg) {
  ierr = 0;
  lkneg = false;
  RecordReader* f = files.pick(isrc);
  int itype = 0;
  if (!f || failed(f->read({itype}))) {
    ierr = -1;
    return;
  }
  if (itype == 1) {
    std::string name;
    if (failed(f->read({text_item(name, kNameLength)})) ||
        !table_nk(name, lambda, nk, files.opened))
      ierr = -1;
    return;
  }
  const int count = coefficient_count(itype);
  if (count == 0) {
    cplx c;
    if (failed(f->read({c}))) {
      ierr = -1;
      return;
    }
    nk = c;
    lkneg = c.imag() < 0.0;
    return;
  }
  double p[5] = {0, 0, 0, 0, 0};
  if (!read_coefficients(*f, p, count)) {
    ierr = -1;
    return;
  }
  const double l2 = lambda * lambda;
  switch (itype) {
    case 2: {
      // The factor is the single-precision 0.001.
      const double milli = static_cast<double>(0.001f);
      double x = (lambda - p[3]) * milli;
      x = x / (2.5 * x + 1.0);
      nk = cplx(x * (p[2] * x + p[1]) + p[0], 0.0);
      return;
    }
    case 3: {
      const double l4 = l2 * l2;
      nk = cplx((p[2] / l4 + p[0]) + p[1] / l2, 0.0);
      return;
    }
    case 4: {
      const double e_inf = p[0], lp = p[1], lc = p[2];
      const double m = lp * lp * (l2 + lc * lc);
      const double e1 = e_inf - lc * lc * l2 / m;
      const double e2 = lc * (lambda * lambda * lambda) / m;
      const double r = std::sqrt(e1 * e1 + e2 * e2);
      nk = cplx(std::sqrt((e1 + r) / 2.0), std::sqrt((r - e1) / 2.0));
      return;
    }
    case 5:
      // Read and not evaluated: report it rather than leave the index unset.
      ierr = -1;
      return;
    case 6: {
      const double n = std::sqrt(p[0] / (p[1] / l2 + 1.0) + 1.0);
      const double k =
          p[2] / ((p[3] * n * lambda + p[4] / lambda) + 1.0 / (lambda * lambda * lambda));
      nk = cplx(n, k);
      return;
    }
    default:
      return;
  }
}

void read_material(RecordReader& file, int& itype, cplx& nk, std::string& name, double par[5],
                   int& ierr) {
  ierr = 0;
  if (failed(file.read({itype}))) {
    ierr = -1;
    return;
  }
  if (itype == 1) {
    if (failed(file.read({text_item(name, kNameLength)}))) ierr = -1;
    return;
  }
  const int count = coefficient_count(itype);
  if (count == 0) {
    if (failed(file.read({nk}))) ierr = -1;
    return;
  }
  if (!read_coefficients(file, par, count)) ierr = -1;
}

void write_material(RecordWriter& file, int itype, cplx nk, const std::string& name, double c1,
                    double c2, double c3, double c4, double c5, int& ierr) {
  ierr = 0;
  if (!file.write_list({WriteItem(itype)})) {
    ierr = -1;
    return;
  }
  if (itype == 1) {
    // Quoted, with no leading blank, so that a name with single blanks reads back whole;
    // an apostrophe inside the name is doubled for the same reason.
    std::string quoted = "'";
    for (char ch : name_path(name)) {
      quoted.push_back(ch);
      if (ch == '\'') quoted.push_back('\'');
    }
    quoted.push_back('\'');
    if (!file.write_formatted(Format("(A)"), {WriteItem(quoted)})) ierr = -1;
    return;
  }
  const int count = coefficient_count(itype);
  if (count == 0) {
    if (!file.write_list({WriteItem(nk)})) ierr = -1;
    return;
  }
  const double c[5] = {c1, c2, c3, c4, c5};
  for (int i = 0; i < count; ++i) {
    if (!file.write_list({WriteItem(c[i])})) {
      ierr = -1;
      return;
    }
  }
}

}  // namespace materials_io
