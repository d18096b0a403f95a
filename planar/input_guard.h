// A run never overwrites its own inputs: before the output initialisation deletes or
// writes anything, every file that the run may delete or write is compared with the
// control file, the three files it names and the files that the stack's records name.
#pragma once

#include "planar/run_failure.h"
#include "planar/setup.h"

namespace planar {

// The files a run set up by `cfg` (iout after its sign rule, fname_out with the iter
// digits, the diffraction-matrix names with their extensions) may delete or write: the
// all-orders file, the per-order and ellipsometric files of every order that the
// deletions or the rows visit, the diffraction-matrix files, the project file and the
// energy-error file. The first of them that is the same file (device and inode) as one
// of files.input_ids or files.stack_input_ids stops the run with " error: output file
// is an input file: " followed by its name, status 93.
Outcome check_inputs_kept(const SetupDialect& d, const RunConfig& cfg, const RunFiles& files);

}  // namespace planar
