#include "conical/conical_setup.h"

#include <cmath>
#include <limits>

#include "conical/conical_stack.h"
#include "conical/output_init_conical.h"
#include "conical/period_block.h"
#include "planar/stack_check.h"

namespace conical {

using materials_io::ReadStatus;
using materials_io::RecordReader;
using planar::Outcome;
using planar::PauseKind;
using planar::RunConfig;

namespace {

void conical_init_output(const RunConfig& cfg, int i_out, int& ierr, int& nstem) {
  init_output_conical(i_out, cfg.i_eff, cfg.i_format, cfg.ordmin_r, cfg.ordmax_r, cfg.n,
                      cfg.fname_out, ierr, nstem);
}

// The control file is opened once, with no existence test before; a control file that
// cannot be opened (missing, or held by a writer) gives the message of its read error.
const planar::SetupDialect kConical = {
    "*      RCWA Grating Solver 1D conical      *",
    PauseKind::none,
    PauseKind::none,
    false,
    1,
    false,
    {".rco", nullptr, ".tco", nullptr},
    conical_init_output,
    {
        {" read error rcwt_1d.ctr", 101},
        {" read error rcwt_1d.ctr", 101},
        {" read error: iomin,iomax", 11},
        {" read error stack ID ", 70},
        {" Select 1D stack File ", 151},
        {" read error: theta_i (input)", 12},
        {" read error: phi_i (input)", 13},
        {" read error: lambda (input)", 14},
        {" read error: pol_te/tm (input)", 15},
        {" error: iomax < iomin (no orders)", 10},
        {" error: order 0 not in iomin..iomax", 18},
        {" read error: perd (stack)", 20},
        {" read error: nlayer (stack)", 21},
        {" read error: eps (stack, superstrate)", 17},
        {" Error: Imag(n)<0 (sub/sup)", 16},
        {" read error: thickness (stack)", 28},
        {" read error: lfout", 51},
        {" read error: i_out", 52},
        {" read error: l_info", 53},
        {" read error: fname_out", 54},
        {" read error: i_eff", 55},
        {"", 201},
        {" read error: lpercent", 57},
        {" read error: nop", 58},
        {" read error: fname out_mat", 59},
        {" read error: i_format", 56},
        {" error output initialization", 90},
    },
    true,
    run_bytes_conical,
    run_calls_library_conical,
    {".ree", ".rem", ".rme", ".rmm", ".tee", ".tem", ".tme", ".tmm"},
    // The transmitted rows are written for every |i_out| from 5 up.
    std::numeric_limits<long long>::max(),
};

// The conical grating line, and a slant of exactly 90 degrees rejected: its layer
// would be stretched by 1/cos(90 degrees), some 1e16 times its thickness.
void conical_grating_line(const std::string& line, double& thickness, double& slant,
                          int& status) {
  parse_grating_line_conical(line, thickness, slant, status);
  // Only a magnitude of exactly 90 can fail here: the parser has already turned larger ones into
  // slant 0, so 95 passes as unslanted. A status already set by the parser is kept.
  if (status == 0 && std::fabs(slant) == 90.0) status = 46;
}

const planar::LayerDialect kConicalLayers = {
    PauseKind::none, " Error: Imag(n)<0 (stack)", true, true, true, conical_grating_line,
};

}  // namespace

const planar::SetupDialect& conical_setup_dialect() { return kConical; }
const planar::LayerDialect& conical_layer_dialect() { return kConicalLayers; }

void parse_grating_line_conical(const std::string& line, double& thickness, double& slant,
                                int& status) {
  // NaN is preset in each read target, so a read that reports ok but stores no number can still be
  // told from a real value.
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  // The single-precision 1e-13.
  constexpr double kSmallest = static_cast<double>(1e-13f);
  status = 0;
  double t = kNone;
  // On this failure thickness and slant keep the caller's values; a bad slant text further down
  // leaves the new thickness and slant 0.
  if (RecordReader::from_text(line)->read({t}) != ReadStatus::ok || std::isnan(t)) {
    status = 28;
    return;
  }
  thickness = t;

  slant = 0.0;
  const std::size_t p = line.find(' ');  // 0-based: position p + 1
  // For "0.5 30" the blank is at p = 3 and the slant is read from " 30"; for "5 30" p = 1, so the
  // slant stays 0.
  if (p == std::string::npos || p + 1 <= 2) return;
  double s = kNone;
  const ReadStatus rs = RecordReader::from_text(line.substr(p))->read({s});
  if (rs == ReadStatus::error) {
    status = 28;
    return;
  }
  if (rs != ReadStatus::ok || std::isnan(s)) return;
  const double a = std::fabs(s);
  if (a < kSmallest || a > 90.0) return;
  slant = s;
}

Outcome conical_setup(int argc, char** argv, RunConfig& cfg, planar::RunFiles& files) {
  const planar::SetupDialect& d = conical_setup_dialect();
  if (auto f = planar::command_line_and_banner(d, argc, argv, cfg)) return f;
  if (auto f = planar::open_run_files(d, cfg, files)) return f;
  if (auto f = planar::read_input_and_stack_head(d, cfg, files)) return f;
  period_block.perd = cfg.perd;
  if (auto f = planar::read_output_control(d, cfg, files)) return f;
  // The stack's records are checked after the output-control records and before any file
  // is deleted or written: a bad record stops the run first, and every file they open is
  // guarded as an input.
  if (auto f = planar::check_stack_records(d, kConicalLayers, cfg, files)) return f;
  // The stack is known from here on (cfg.kinds); nothing has been deleted or written.
  if (auto f = planar::check_run_memory(d, cfg)) return f;
  if (auto f = planar::prepare_outputs(d, cfg, files)) return f;
  // The summary shows both angles in degrees and leaves theta_i in radians.
  planar::write_summary(cfg);
  cfg.phi_i = cfg.phi_i * period_block.pi / 180.0;
  return std::nullopt;
}

}  // namespace conical
