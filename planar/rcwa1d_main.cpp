#include "planar/rcwa1d_main.h"

#include <new>
#include <stdexcept>

#include "materials_io/text_records.h"
#include "planar/layer_records.h"
#include "planar/outputs.h"
#include "planar/run_config.h"
#include "planar/run_failure.h"
#include "planar/setup.h"
#include "planar/stack_driver.h"
#include "platform/platform.h"

namespace planar {

namespace {

// Shows the failure's record, pauses by its kind and gives its status.
int stop(const RunFailure& f) {
  platform::console_line(f.line);
  if (!f.detail.empty()) platform::console_line(f.detail);
  switch (f.pause) {
    case PauseKind::finish:
      platform::console_pause("hit any key to finish");
      break;
    case PauseKind::open_error:
      platform::console_pause("error open file");
      break;
    case PauseKind::none:
      break;
  }
  return f.status;
}

// The run from the set-up to the end of its outputs.
int run_planar(int argc, char** argv) {
  RunConfig cfg;
  RunFiles files;
  if (auto f = planar_setup(argc, argv, cfg, files)) return stop(*f);

  PlanarRun run;
  if (auto f = solve_stack(cfg, files.stack, run)) return stop(*f);

  if (auto f = write_run_outputs(cfg, run)) return stop(*f);
  if (!cfg.lfout) platform::console_pause("hit any key to finish");
  return 1;
}

}  // namespace

int rcwa1d_main(int argc, char** argv) {
  platform::set_flush_to_zero();
  platform::ignore_file_size_signal();
  try {
    return run_planar(argc, argv);
  } catch (const std::bad_alloc&) {
    // Arrays of a huge order set (or of a huge grating record) cannot be allocated.
  } catch (const std::length_error&) {
    // A matrix whose element count exceeds what one array can address.
  }
  return stop(not_enough_memory(PauseKind::finish));
}

}  // namespace planar
