#include "planar/output_init.h"

#include <cstdlib>

#include "planar/result_file_init.h"

namespace planar {

namespace {

// Which polarisations a header row serves (ipol 1 both, 2 TE only, 3 TM only).
enum class Pol { both, one, te, tm };
// Which number form a header row serves.
enum class Width { any, wide, narrow };

// One header layout (header_line form). Placeholders: L the label of the one
// polarisation, r and i its pair for g = 6, a and b the ellipsometric pair.
struct HeaderRow {
  const char* kinds;  // the result kinds g served, e.g. "034"
  bool angles;        // angle columns
  Pol pol;
  const char* iouts;  // the values of |iout| served
  Width width;
  const char* layout;
};

// The headers of init_output; the first row that fits is taken, none: no header.
const HeaderRow kHeaders[] = {
    {"034", false, Pol::both, "456", Width::any, "P 8/4 TE 14/10 TM"},
    {"034", false, Pol::one, "456", Width::any, "P 8/4 L"},
    {"12", false, Pol::both, "456", Width::any, "P 8/4 TE 24/20 TM"},
    {"12", false, Pol::one, "456", Width::any, "P 8/4 L"},
    {"5", false, Pol::both, "456", Width::any, "S 9 a 11/7 b"},
    {"6", false, Pol::both, "456", Width::any,
     "Q 9/6 r_TE 12/8 i_TE 12/8 r_TM 12/8 i_TM"},
    {"6", false, Pol::one, "456", Width::any, "Q 9/6 r 12/8 i"},

    {"034", true, Pol::both, "456", Width::any, "P 5 H 8/4 TE 14/10 TM"},
    {"034", true, Pol::one, "456", Width::any, "P 5 H 8/4 L"},
    {"12", true, Pol::both, "45", Width::wide, "P 5 H 8 TE 24 TM"},
    {"12", true, Pol::both, "6", Width::wide, "P 3 H' 12 TE 24 TM"},
    {"12", true, Pol::both, "456", Width::narrow, "P 3 H' 8 TE 20 TM"},
    {"12", true, Pol::one, "456", Width::any, "P 5 H 8/4 L"},
    {"5", true, Pol::both, "456", Width::any, "S 5 H 9 a 11/7 b"},
    {"6", true, Pol::both, "456", Width::any,
     "Q 5 H 9/6 r_TE 12/8 i_TE 12/8 r_TM 12/8 i_TM"},
    {"6", true, Pol::one, "456", Width::any, "Q 5 H 9/6 r 12/8 i"},
};

// The headers of init_output_old (no angle columns).
const HeaderRow kOldHeaders[] = {
    {"0123", false, Pol::both, "4", Width::any, "P 8/4 RE 14/10 RM"},
    {"0123", false, Pol::te, "4", Width::any, "P 8/4 RE"},
    {"0123", false, Pol::tm, "4", Width::any, "P 8/4 RM"},
    {"0123", false, Pol::both, "5", Width::any, "P 8/4 TE 14/10 TM"},
    {"0123", false, Pol::te, "5", Width::any, "P 8/4 TE"},
    {"0123", false, Pol::tm, "5", Width::any, "P 8/4 TM"},
    {"0123", false, Pol::both, "6", Width::any, "P 8/4 RE 14/10 RM 14/10 TE 14/10 TM"},
    {"0123", false, Pol::te, "6", Width::any, "P 8/4 RE 14/10 TE"},
    {"0123", false, Pol::tm, "6", Width::any, "P 8/4 RM 14/10 TM"},
    {"5", false, Pol::both, "4", Width::any, "S 9 tan_r 11/7 cos_r"},
    {"5", false, Pol::both, "5", Width::any, "S 9 tan_t 11/7 cos_t"},
    {"5", false, Pol::both, "6", Width::any, "S 9 tan_r 11/7 cos_r 11/7 tan_t 11/7 cos_t"},
    {"6", false, Pol::both, "456", Width::any,
     "Q 9/6 r_TE 12/8 i_TE 12/8 r_TM 12/8 i_TM"},
    {"6", false, Pol::one, "456", Width::any, "Q 9/6 r 12/8 i"},
};

bool has_digit(const char* set, long long v) {
  if (v < 0 || v > 9) return false;
  for (const char* c = set; *c; ++c)
    if (*c - '0' == v) return true;
  return false;
}

bool pol_fits(Pol pol, int ipol) {
  switch (pol) {
    case Pol::both: return ipol == 1;
    case Pol::one: return ipol == 2 || ipol == 3;
    case Pol::te: return ipol == 2;
    case Pol::tm: return ipol == 3;
  }
  return false;
}

// The header line for kind g, or "" when none is written.
template <std::size_t N>
std::string header_for(const HeaderRow (&table)[N], int g, bool angles, int ipol,
                       long long iout_mag, int i_format) {
  const bool narrow = narrow_form(i_format);
  for (const HeaderRow& row : table) {
    if (!has_digit(row.kinds, g) || row.angles != angles || !pol_fits(row.pol, ipol) ||
        !has_digit(row.iouts, iout_mag))
      continue;
    if ((row.width == Width::wide && narrow) || (row.width == Width::narrow && !narrow)) continue;
    const std::string l = ipol == 2 ? "TE" : "TM";
    HeaderNames names = {{"L", {l}}, {"r", {"r_" + l}}, {"i", {"i_" + l}}};
    if (iout_mag == 4) {
      names["a"] = {"tan_r"};
      names["b"] = {"cos_r"};
    } else if (iout_mag == 5) {
      names["a"] = {"tan_t"};
      names["b"] = {"cos_t"};
    } else {
      names["a"] = {"tan_psi"};
      names["b"] = {"cos_delta"};
    }
    return header_line(row.layout, narrow, names);
  }
  return "";
}

// Steps shared by both forms: the per-order deletions, or the all-orders file with
// the header that `header` gives for (g, angle columns).
template <class HeaderOf>
void init_output_with(int iout, int i_eff, int ordmin_r, int ordmax_r, int n,
                      const std::string& fname_out, int& ierr, int& nstem, HeaderOf header) {
  ierr = 0;
  const long long iout_mag = std::llabs(static_cast<long long>(iout));
  if (iout_mag < 4) {
    nstem = stem_position(fname_out);
    const OrderFileSet reflected{{".re", ".rm"}, {".rta", ".rco"}};
    const OrderFileSet transmitted{{".te", ".tm"}, {".tta", ".tco"}};
    if (!order_names_fit(iout, ordmin_r, ordmax_r, n, nstem, reflected, transmitted) ||
        !delete_order_files(iout, ordmin_r, ordmax_r, n, fname_out, nstem, reflected,
                            transmitted))
      ierr = -1;
    return;
  }
  // A negative i_eff gets the header of g = 0 without angle columns.
  bool angles = false;
  int g = i_eff < 0 ? 0 : i_eff;
  if (i_eff >= 10) {
    angles = true;
    g = i_eff - 10;
  }
  std::string line;
  if (i_eff < 20) line = header(g, angles, iout_mag);
  std::vector<std::string> lines;
  if (!line.empty()) lines = {line, ""};
  if (!prepare_all_orders_file(iout, fname_out, lines)) ierr = -1;
}

}  // namespace

void init_output(int iout, int i_eff, int i_format, int ipol, int ordmin_r, int ordmax_r, int n,
                 const std::string& fname_out, int& ierr, int& nstem) {
  init_output_with(iout, i_eff, ordmin_r, ordmax_r, n, fname_out, ierr, nstem,
                   [&](int g, bool angles, long long iout_mag) {
                     return header_for(kHeaders, g, angles, ipol, iout_mag, i_format);
                   });
}

void init_output_old(int iout, int i_eff, int i_format, int ipol, int ordmin_r, int ordmax_r,
                     int n, const std::string& fname_out, int& ierr, int& nstem) {
  init_output_with(iout, i_eff, ordmin_r, ordmax_r, n, fname_out, ierr, nstem,
                   [&](int g, bool angles, long long iout_mag) {
                     // No angle columns in this form: i_eff of 10 or more gets no header.
                     if (angles) return std::string();
                     return header_for(kOldHeaders, g, angles, ipol, iout_mag, i_format);
                   });
}

}  // namespace planar
