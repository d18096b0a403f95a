#include "conical/output_init_conical.h"

#include <cstdlib>
#include <vector>

#include "planar/result_file_init.h"

namespace conical {

namespace {

enum class Width { any, wide, narrow };

// One header layout (planar::header_line form); K stands for the four polarisation
// pairs and C for the real and imaginary parts of the four pairs.
struct HeaderRow {
  const char* kinds;  // the result kinds g served
  bool angles;        // angle columns
  Width width;
  const char* layout;
};

const HeaderRow kHeaders[] = {
    {"03", false, Width::any, "P 8/4 K(10/6)"},
    {"03", true, Width::any, "A 11/7 K(10/6)"},
    {"12", false, Width::any, "P 8/4 K(26/18)"},
    {"12", true, Width::any, "A 11/7 K(26/18)"},
    {"4", false, Width::wide, "P 6 RE 14 RM"},
    {"4", false, Width::narrow, "Q 6 RE 10 RM"},
    {"4", true, Width::any, "A4 6 RE 14/10 RM"},
    {"5", false, Width::any, "S 9 tan_r 11/7 cos_r"},
    {"6", false, Width::any, "P' 10/6 C(12/8)"},
    {"6", true, Width::any, "A6 10/6 C(12/8)"},
};

// The title line under the header, by g; g = 5 has none (an empty line follows).
const char* const kTitles[] = {"Efficiency", "Efficiency & Phase", "Amplitude & Phase",
                               "Phase",      "Joint Efficiency",   "",
                               "Complex Value"};

bool has_digit(const char* set, int v) {
  for (const char* c = set; *c; ++c)
    if (*c - '0' == v) return true;
  return false;
}

// The header and title lines of a new all-orders file; empty when it gets none.
std::vector<std::string> header_lines(int i_eff, int i_format) {
  if (i_eff < 0 || i_eff >= 20) return {};
  const bool angles = i_eff >= 10;
  const int g = angles ? i_eff - 10 : i_eff;
  if (g > 6) return {};
  const bool narrow = planar::narrow_form(i_format);
  const planar::HeaderNames names = {
      {"K", {"TE->TE", "TE->TM", "TM->TE", "TM->TM"}},
      {"C", {"r_EE", "i_EE", "r_EM", "i_EM", "r_ME", "i_ME", "r_MM", "i_MM"}},
  };
  for (const HeaderRow& row : kHeaders) {
    if (!has_digit(row.kinds, g) || row.angles != angles) continue;
    if ((row.width == Width::wide && narrow) || (row.width == Width::narrow && !narrow)) continue;
    return {planar::header_line(row.layout, narrow, names), kTitles[g]};
  }
  return {};
}

}  // namespace

void init_output_conical(int i_out, int i_eff, int i_format, int ordmin_r, int ordmax_r, int n,
                         const std::string& fname_out, int& ierr, int& nstem) {
  ierr = 0;
  const long long mag = std::llabs(static_cast<long long>(i_out));
  if (mag < 4) {
    nstem = planar::stem_position(fname_out);
    const int g = i_eff >= 10 ? i_eff - 10 : i_eff;
    const bool ellipsometric = g == 5;
    const planar::OrderFileSet reflected =
        ellipsometric ? planar::OrderFileSet{{}, {".rta", ".rco"}}
                      : planar::OrderFileSet{{".ree", ".rem", ".rme", ".rmm"}, {}};
    const planar::OrderFileSet transmitted =
        ellipsometric ? planar::OrderFileSet{{}, {".tta", ".tco"}}
                      : planar::OrderFileSet{{".tee", ".tem", ".tme", ".tmm"}, {}};
    if (!planar::order_names_fit(i_out, ordmin_r, ordmax_r, n, nstem, reflected, transmitted) ||
        !planar::delete_order_files(i_out, ordmin_r, ordmax_r, n, fname_out, nstem, reflected,
                                    transmitted))
      ierr = -1;
    return;
  }
  if (!planar::prepare_all_orders_file(i_out, fname_out, header_lines(i_eff, i_format)))
    ierr = -1;
}

}  // namespace conical
