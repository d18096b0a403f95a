// The set-up of a run: command line, banner, scan echo, control file "kelmar.ctr", the
// input file, the stack-file head and the output-control file, the command-line
// overrides and the checks of each value, the output initialisation and the console
// summary. The result is a filled RunConfig and the stack file left open at the
// substrate's material description.
//
// The readers take a SetupDialect: the messages and statuses of every failure and the
// few behaviours in which the programs differ (pauses, control-file attempts, which
// diffraction-matrix names get which extension, the ellipsometric check, the output
// initialisation). The planar program's dialect is planar_setup_dialect().
#pragma once

#include <memory>
#include <vector>

#include "materials_io/text_records.h"
#include "planar/run_config.h"
#include "planar/run_failure.h"

namespace planar {

// Every failure of the set-up that has a message of its own.
enum class SetupMsg {
  ctr_missing,  // no control file
  ctr_read,     // a name of the control file cannot be read (also: it cannot be opened)
  iomin_iomax,
  stack_id_read,
  stack_id_wrong,
  theta_i,
  phi_i,
  lambda,
  pol,
  no_orders,  // n < 1
  no_order0,  // order 0 outside iomin..iomax
  perd,
  nlayer,
  eps_halfspace,   // material of the superstrate or the substrate
  kneg_halfspace,  // constant index with k < 0 there
  thickness,       // d_sup or d_sub
  lfout,
  iout,
  l_info,
  fname_out,
  i_eff,
  ell_pols,  // i_eff = 5 without both polarisations
  lpercent,
  nop,
  out_mat,
  i_format,
  init_output,
  count
};

struct SetupMessage {
  const char* text;  // begins with a blank
  int status;
};

// Output initialisation of the program: receives the run (iout after its sign rule)
// and gives back ierr (0 or -1) and nstem.
using InitOutputFn = void (*)(const RunConfig& cfg, int iout, int& ierr, int& nstem);

struct SetupDialect {
  const char* title_line;      // the banner's title line, 44 characters
  PauseKind pause;             // after a message (the open failure of a named file has its own)
  PauseKind open_pause;        // after the open failure of a named file
  bool ctr_exists_test;        // test that "kelmar.ctr" exists before opening it
  int ctr_attempts;            // open attempts, each failed one followed by 10 ms and "wait"
  bool check_ell_pols;         // i_eff = 5 needs both polarisations
  const char* out_mat_ext[4];  // extension of each diffraction-matrix name; nullptr: none
  InitOutputFn init_output;
  SetupMessage msg[static_cast<int>(SetupMsg::count)];
  // Take a shared advisory lock on the control file and the three named files once
  // they are open (a file that cannot be locked counts as one that cannot be opened).
  bool lock_inputs = false;
  // Bytes that a run takes from the set-up on, at their peak (see run_bytes), and
  // whether it calls the BLAS library.
  double (*run_bytes)(int n, const StackKinds& kinds, int ipol, bool matrix_files) = nullptr;
  bool (*run_calls_library)(const StackKinds& kinds) = nullptr;
  // Extensions of the per-order result files (after the order tag); nullptr: none.
  const char* order_exts[8] = {};
  // The output modes |iout| from 4 up to this one write result rows to the all-orders
  // file (those beyond it write none).
  long long max_rows_iout = 6;

  RunFailure fail(SetupMsg m) const;
};

const SetupDialect& planar_setup_dialect();

// A run whose arrays cannot be allocated: " error: not enough memory", status 99.
RunFailure not_enough_memory(PauseKind pause);

// Whether the run fits in the memory the process can still be given: what the run
// needs for its order count, the kinds of its stack, its polarisations and matrix
// files as far as they are read, and the BLAS library's own buffer when the run calls
// the library, with a margin of 10 % and 2 MiB. A run that fits has the library take
// its buffer at once, so that no later request of the library can fail; one that does
// not gives " error: not enough memory", status 99, before anything is allocated.
Outcome check_run_memory(const SetupDialect& dialect, const RunConfig& cfg);

// The files of the set-up while it reads them; `stack` stays open for the layer loop.
struct RunFiles {
  std::unique_ptr<materials_io::RecordReader> ctr;
  std::unique_ptr<materials_io::RecordReader> input;
  std::unique_ptr<materials_io::RecordReader> stack;
  std::unique_ptr<materials_io::RecordReader> outctl;
  // The files that no output may be: the control file, the input, stack and
  // output-control files, as opened; and the n,k tables, sequence files and f1d sample
  // files that the stack's records opened.
  platform::FileId input_ids[4];
  std::vector<platform::FileId> stack_input_ids;
};

// The steps of the set-up, in the order of a run.
// Scan values, selectors, iter and npar from argv[1..5]; writes the "arg    : " record.
// Returns the number (1 to 5) of the first argument that holds text but does not read as
// its value (a finite real for 1 and 4, an integer for the others), 0 when there is none;
// an empty or blank argument leaves its value at 0.
int read_command_line(int argc, char** argv, RunConfig& cfg);
void write_banner(const SetupDialect& dialect);
// The scan values and "iter = ".
void write_scan_echo(const RunConfig& cfg);
// The command line, the banner and the scan echo. An argument that cannot be read stops
// the run right after the banner (status 97, the message names the argument); an iter of
// magnitude beyond 9999 right after the scan echo (status 98).
Outcome command_line_and_banner(const SetupDialect& d, int argc, char** argv, RunConfig& cfg);
// Finds and opens the control file and the three files it names.
Outcome open_run_files(const SetupDialect& dialect, RunConfig& cfg, RunFiles& files);
// The input file and the stack-file head with the overrides; closes the control file
// and the input file. Leaves the stack file at the substrate.
Outcome read_input_and_stack_head(const SetupDialect& dialect, RunConfig& cfg, RunFiles& files);
// Applies one scan value by its selector (0 lambda, 1 order range, 2 theta_i, 4 phi_i).
void apply_override(RunConfig& cfg, double value, int selector);
// The output-control file with the iter rule for fname_out and the sign rule for iout;
// closes the output-control file.
Outcome read_output_control(const SetupDialect& dialect, RunConfig& cfg, RunFiles& files);
// The check that no output is an input file (status 93) and the output initialisation;
// afterwards iout is not negative.
Outcome prepare_outputs(const SetupDialect& dialect, RunConfig& cfg, const RunFiles& files);
// The console summary; converts theta_i to radians on the way.
void write_summary(RunConfig& cfg);

// The whole set-up of a planar run.
Outcome planar_setup(int argc, char** argv, RunConfig& cfg, RunFiles& files);

}  // namespace planar
