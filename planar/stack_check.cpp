/*
 * Walks the stack's records in the order solve_stack takes them, substrate first, and returns the
 * first failure. Both passes share read_substrate. Here its optical results are dropped and only
 * the tallies in cfg.kinds, the input that run_bytes takes, are kept.
 */
#include "planar/stack_check.h"

#include <algorithm>

#include "materials_io/materials.h"

namespace planar {

Outcome read_substrate(const SetupDialect& d, materials_io::RecordReader& stack, double lambda,
                       cplx& nk_sub, double& d_sub, std::vector<platform::FileId>* opened) {
  int ierr = 0;
  bool lkneg = false;
  materials_io::MaterialFiles mf;
  mf.stack = &stack;
  mf.opened = opened;
  materials_io::eval_nk(nk_sub, lambda, 0, mf, ierr, lkneg);
  if (ierr != 0) return d.fail(SetupMsg::eps_halfspace);
  if (lkneg) return d.fail(SetupMsg::kneg_halfspace);
  // Comes after eval_nk, which takes the material description from the same reader.
  if (materials_io::failed(stack.read({d_sub}))) return d.fail(SetupMsg::thickness);
  return std::nullopt;
}

Outcome check_stack_records(const SetupDialect& d, const LayerDialect& ld, RunConfig& cfg,
                            RunFiles& files) {
  materials_io::RecordReader& st = *files.stack;
  // The stack file is a regular file, read again from here by the layer loop; a file that
  // cannot be positioned fails as the read of the substrate's record.
  const long long substrate = st.position();
  if (substrate < 0) return d.fail(SetupMsg::eps_halfspace);

  cplx nk_sub(0.0, 0.0);
  double d_sub = 0.0;
  // nk_sub and d_sub go unused; the call checks the substrate and moves the reader to the first
  // layer record.
  if (auto f = read_substrate(d, st, cfg.lambda, nk_sub, d_sub, &files.stack_input_ids)) return f;

  LayerSource src;
  src.stack = &st;
  src.records_left = cfg.nlayer;
  src.opened = &files.stack_input_ids;
  LayerContext ctx{cfg.lambda, cfg.k0sq, cfg.perd, cfg.n, cfg.pol_te, cfg.pol_tm};
  ctx.check_only = true;
  StackKinds& kinds = cfg.kinds;
  kinds = StackKinds();
  LayerRecord rec;
  while (src.records_left > 0) {
    if (auto f = next_layer_record(src, ctx, rec, ld)) return f;
    --src.records_left;
    switch (rec.type) {
      case 2:
      case 3:
        // A count, not a flag: run_bytes adds the workspace left by an earlier coupling layer only
        // above 1.
        ++kinds.coupling;
        kinds.profiled = true;
        // Records share rec in turn, so the largest matters, not the sum: 40 then 25 values give
        // 40.
        kinds.max_values = std::max<long long>(kinds.max_values, rec.ns);
        break;
      case 4:
      case 5:
        ++kinds.coupling;
        (rec.slant == 0.0 ? kinds.grating : kinds.slanted) = true;
        kinds.max_values = std::max<long long>(kinds.max_values, rec.ieps);
        break;
      default:
        break;
    }
  }
  src.sequence.reset();

  // Reached only after all records pass; a failure returns without rewinding.
  if (!st.seek(substrate)) return d.fail(SetupMsg::eps_halfspace);
  return std::nullopt;
}

}  // namespace planar
