// Test aid for orderings of a mode set: column j of the eigenvector matrix is W(j)
// times (1, 2, 3, ...), so that after a reordering a test sees whether every column
// travelled with its eigenvalue.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "numerics/cmatrix.h"

namespace numerics_test {

inline numerics::CMatrix tagged_columns(const numerics::CVector& W) {
  const int n = static_cast<int>(W.size());
  numerics::CMatrix VR(n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) VR(i, j) = W[j] * static_cast<double>(i + 1);
  return VR;
}

inline void expect_columns_follow(const numerics::CVector& W, const numerics::CMatrix& VR,
                                  const std::string& what) {
  ASSERT_LE(static_cast<std::size_t>(VR.order()), W.size()) << what;
  for (int j = 0; j < VR.order(); ++j)
    for (int i = 0; i < VR.order(); ++i)
      EXPECT_EQ(VR(i, j), W[j] * static_cast<double>(i + 1)) << what << ", column " << j;
}

}  // namespace numerics_test
