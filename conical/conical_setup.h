// The set-up of a conical run and its reading of layer records: the planar readers
// with the conical messages, statuses and behaviours (no pause after any message, one
// attempt at the control file, shared advisory locks on the input files, ".rco" and
// ".tco" on the first and third diffraction-matrix names, no ellipsometric check),
// and the layer-record differences (media of profiled interfaces as complex
// constants used as read, type 9 as type 8, the conical grating-line rule).
#pragma once

#include <memory>
#include <string>

#include "materials_io/text_records.h"
#include "planar/layer_records.h"
#include "planar/run_config.h"
#include "planar/run_failure.h"
#include "planar/setup.h"

namespace conical {

const planar::SetupDialect& conical_setup_dialect();
const planar::LayerDialect& conical_layer_dialect();

// Thickness and slant (degrees) of a grating line of 260 characters: the thickness is
// the line's first value; the slant the first value after the line's first blank, or 0
// when that blank stands at position 1 or 2, when no value follows, when its magnitude
// is below 1e-13 (single precision) or above 90. status 28 when no thickness can be
// read or the slant text is not a number.
void parse_grating_line_conical(const std::string& line, double& thickness, double& slant,
                                int& status);

// The whole set-up of a conical run, up to the console summary; afterwards theta_i and
// phi_i are in radians, period_block holds perd, and files.stack stands at the
// substrate's material description.
planar::Outcome conical_setup(int argc, char** argv, planar::RunConfig& cfg,
                              planar::RunFiles& files);

}  // namespace conical
