// Radix-2 complex FFT with single-precision twiddle factors, and the operations
// built on it. Unnormalised: X_k = sum_j x_j exp(i isign 2 pi j k / n).
#pragma once

#include "numerics/cmatrix.h"

namespace numerics {

// x (n values, n a power of two) is replaced by its transform.
void fft_inplace(int n, cplx* x, int isign);
// Centred transform: halves exchanged before and after the transform.
void fft_shifted(int n, cplx* x, int isign);
// Two-dimensional transform of an n x n column-major array.
void fft_2d(int n, cplx* x, int isign);
void swap_c16(cplx& a, cplx& b);

}  // namespace numerics
