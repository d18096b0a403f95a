// The read of the stack ahead of the output initialisation: the substrate and every
// layer record (those of sequence files too) are read and checked as the layer loop
// reads them, with nothing solved and nothing written, so that a faulty record ends the
// run before any file is deleted or written, and every file that the records open is
// known as an input of the run.
#pragma once

#include <vector>

#include "materials_io/text_records.h"
#include "planar/layer_records.h"
#include "planar/run_config.h"
#include "planar/run_failure.h"
#include "planar/setup.h"

namespace planar {

// The substrate's material description, evaluated at lambda, and its thickness, read from
// `stack` at the substrate; a failure has the dialect's message and status of the
// half-spaces. `opened`, when set, receives the identity of an n,k table file opened.
Outcome read_substrate(const SetupDialect& d, materials_io::RecordReader& stack, double lambda,
                       cplx& nk_sub, double& d_sub,
                       std::vector<platform::FileId>* opened = nullptr);

// Reads the substrate and all layer records from files.stack, which stands at the
// substrate, with the checks, messages, statuses and pauses of the layer loop (`ld`
// reading the records, `d` giving the substrate's messages) but no Toeplitz matrix and
// no console record. Fills cfg.kinds, adds every sequence, f1d sample and n,k table file
// opened to files.stack_input_ids, and leaves files.stack at the substrate again.
Outcome check_stack_records(const SetupDialect& d, const LayerDialect& ld, RunConfig& cfg,
                            RunFiles& files);

}  // namespace planar
