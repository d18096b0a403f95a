// The main routine of the conical solver rcwa1d_conical; returns the exit status.
#pragma once

#include <memory>

#include "conical/conical_stack.h"
#include "materials_io/text_records.h"
#include "planar/run_config.h"
#include "planar/run_failure.h"

namespace conical {

int rcwa1d_conical_main(int argc, char** argv);

// The stack solution from the substrate on: reads the substrate, sets the start state,
// rotates it into the fixed frame, joins every layer record, rotates back, takes the
// superstrate step and scales the cross blocks, so that run.C = R and run.D = T. The
// stack file (at the substrate's material description) is closed here.
planar::Outcome solve_stack_conical(const planar::RunConfig& cfg,
                                    std::unique_ptr<materials_io::RecordReader>& stack,
                                    ConicalRun& run);

}  // namespace conical
