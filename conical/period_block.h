// The one record shared by the conical program: the grating period and pi. The main
// routine fills perd when it reads the period; the Fourier routine of the step
// profiles and the wave numbers of the run read both.
#pragma once

namespace conical {

struct PeriodBlock {
  double perd = 0.0;
  double pi = 3.141592653589793;
};

inline PeriodBlock period_block;

}  // namespace conical
