#include "planar/outputs.h"

namespace planar {

// Placeholder until the outputs are built.
Outcome write_run_outputs(RunConfig&, const PlanarRun&) { return std::nullopt; }

}  // namespace planar
