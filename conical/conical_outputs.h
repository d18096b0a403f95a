// The output stretch of a conical run, once C = R and D = T (order 2n): the two
// diffraction-matrix files, the project file, the per-order values of the four
// polarisation pairs EE, EM, ME, MM (efficiencies, joint efficiencies, moduli, phases,
// complex values, the angles theta and phi, the ellipsometric values of order 0) as
// rows of the all-orders file, of per-order files or of the console, the energy
// figures, and the closing record of i_out = 0. No failure pauses.
#pragma once

#include "conical/conical_stack.h"
#include "planar/run_config.h"
#include "planar/run_failure.h"

namespace conical {

// Efficiencies (as fractions) of one diffracted order j for the pairs EE, EM, ME, MM.
struct PairValues {
  double e[4];
};

// Reflected: |R_p|^2 Re kz_sup(j)/Re kz_sup(j0) for every pair.
PairValues reflected_efficiencies(const ConicalRun& run, int j);
// Transmitted, with f(j) = Re(kz_sub(j)/eps_sub) Re(eps_sup)/Re kz_sup(j0):
// E_EE = |T_EE|^2 Re kz_sub(j)/Re kz_sup(j0), E_EM = |T_EM|^2 Re(kz_sub(j)/eps_sub) k0^2
// /Re kz_sup(j0), E_ME = |T_ME|^2 Re kz_sub(j)/Re kz_sup(j0) |nk_sup|^2,
// E_MM = |T_MM|^2 f(j). The TM-diffracted pairs carry the power of the TM field in an
// absorbing substrate, Re(kz/eps), which reduces to kz/n^2 for a real index.
PairValues transmitted_efficiencies(const ConicalRun& run, int j);

// cfg.theta_i and cfg.phi_i are in radians here; i_eff loses its 10 of angle columns.
// Returns the failure that stopped the outputs.
planar::Outcome write_conical_outputs(planar::RunConfig& cfg, const ConicalRun& run);

}  // namespace conical
