// The LAPACK and BLAS that a build runs on: the libraries it was configured for, whatever
// the system's alternatives point at, and a BLAS without worker threads.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "numerics/lapack.h"

namespace {

std::string real_path(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

TEST(LinkedLibraries, AreTheFilesTheBuildWasConfiguredWith) {
  const std::string blas = numerics::lapack::blas_library_file();
  const std::string lapack = numerics::lapack::lapack_library_file();
  ASSERT_FALSE(blas.empty());
  ASSERT_FALSE(lapack.empty());
  EXPECT_EQ(real_path(blas), real_path(RCWA_BLAS_FILE));
  EXPECT_EQ(real_path(lapack), real_path(RCWA_LAPACK_FILE));
}

TEST(LinkedLibraries, BlasStartsNoWorkerThreads) {
  EXPECT_TRUE(numerics::lapack::blas_is_sequential());
}

}  // namespace
