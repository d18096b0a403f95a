// The output stretch of a planar run, after the superstrate step: diffraction-matrix
// files, project file, result table and result files, energy figures and the
// energy-error file, and the closing record of iout = 0. The pause of a run whose
// results do not go to files is the main routine's.
#pragma once

#include "planar/run_config.h"
#include "planar/run_failure.h"
#include "planar/stack_driver.h"

namespace planar {

// cfg.theta_i is in radians here. Returns the failure that stopped the outputs.
Outcome write_run_outputs(RunConfig& cfg, const PlanarRun& run);

}  // namespace planar
