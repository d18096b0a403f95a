#include "conical/rcwa1d_conical_main.h"

#include <new>
#include <stdexcept>

#include "conical/conical_layers.h"
#include "conical/conical_outputs.h"
#include "conical/conical_setup.h"
#include "planar/layer_records.h"
#include "planar/setup.h"
#include "planar/stack_check.h"
#include "planar/stack_driver.h"
#include "planar/toeplitz.h"
#include "platform/platform.h"

namespace conical {

using planar::Outcome;

namespace {

// Joins the layer of one record to the stack state; records of types 6 to 9 add none.
void join_layer(ConicalRun& run, planar::LayerRecord& rec) {
  const int n = run.n;
  switch (rec.type) {
    case 1:
      join_homogeneous_layer_conical(run, rec.eps, rec.d);
      break;
    case 2:
    case 3:
      join_profiled_interface_conical(run, rec.eps_1, rec.eps_2, rec.lpoly, rec.xs, rec.ys,
                                      rec.x0, rec.y0);
      break;
    case 4:
    case 5: {
      // Both matrices are n x n, one row and column per order, and live only until the layer is
      // joined.
      CMatrix E(n), A(n);
      if (rec.type == 4)
        fourier_eps_piecewise_conical(rec.ieps, rec.epsl, rec.xs_seg, n, E, A);
      else
        planar::toeplitz_eps_samples(rec.ieps, rec.epsl, n, E, A);
      join_grating_layer_conical(run, E, A, rec.d, rec.slant);
      break;
    }
    default:
      break;
  }
}

}  // namespace

Outcome solve_stack_conical(const planar::RunConfig& cfg,
                            std::unique_ptr<materials_io::RecordReader>& stack, ConicalRun& run) {
  const planar::SetupDialect& d = conical_setup_dialect();
  // R and T in full only when a diffraction-matrix file is asked for.
  const bool full_matrices = cfg.out_mat[0][0] != '0' || cfg.out_mat[2][0] != '0';
  start_run_conical(run, cfg.iomin, cfg.n, cfg.lambda, cfg.theta_i, cfg.phi_i, cfg.nk_sup,
                    cfg.d_sup, cfg.l_info,
                    full_matrices ? numerics::RtColumns::all : numerics::RtColumns::order0);
  // Efficiencies are referred to the power that order 0 carries toward the stack.
  if (!(run.kz_sup[-cfg.iomin].real() > 0.0))
    return planar::RunFailure::message(19, " error: grazing incidence, no power in order 0",
                                       planar::PauseKind::none);

  cplx nk_sub(0.0, 0.0);
  double d_sub = 0.0;
  if (auto f = planar::read_substrate(d, *stack, cfg.lambda, nk_sub, d_sub)) return f;

  join_substrate_conical(run, nk_sub, d_sub);
  rotate_to_fixed_frame(run);

  planar::LayerSource src;
  src.stack = stack.get();
  src.records_left = cfg.nlayer;
  const planar::LayerContext ctx{cfg.lambda, run.k0 * run.k0, cfg.perd, cfg.n, true, true};
  planar::LayerRecord rec;
  while (src.records_left > 0) {
    if (auto f = planar::next_layer_record(src, ctx, rec, conical_layer_dialect())) return f;
    --src.records_left;
    join_layer(run, rec);
  }
  src.sequence.reset();
  stack.reset();

  join_superstrate_conical(run);
  scale_cross_blocks_conical(run);
  return std::nullopt;
}

int rcwa1d_conical_main(int argc, char** argv) {
  platform::set_flush_to_zero();
  platform::ignore_file_size_signal();

  // No failure of the conical program pauses: its record is shown and the run ends.
  auto stop = [](const planar::RunFailure& f) {
    platform::console_line(f.line);
    if (!f.detail.empty()) platform::console_line(f.detail);
    return f.status;
  };

  try {
    planar::RunConfig cfg;
    planar::RunFiles files;
    if (auto f = conical_setup(argc, argv, cfg, files)) return stop(*f);

    ConicalRun run;
    if (auto f = solve_stack_conical(cfg, files.stack, run)) return stop(*f);

    if (auto f = write_conical_outputs(cfg, run)) return stop(*f);
    if (!cfg.lfout) platform::console_pause("hit any key to finish");
    return 1;
  } catch (const std::bad_alloc&) {
    // An order set whose matrices cannot be held (length_error: beyond any size).
  } catch (const std::length_error&) {
  }
  return stop(planar::not_enough_memory(planar::PauseKind::none));
}

}  // namespace conical
