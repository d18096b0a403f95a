// The LAPACK and BLAS that a build runs on: the libraries it was configured for, whatever
// the system's alternatives point at, and a BLAS without worker threads.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string real_path(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// The file of the shared library that the process takes the routine from, as the loader
// found it; empty when no shared library of the process holds it.
std::string library_file(const char* routine) {
  void* address = dlsym(RTLD_DEFAULT, routine);
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  return info.dli_fname;
}

// The files of a list that the build was configured with (entries separated by '|'),
// each as the file it finally names.
std::vector<std::string> configured_files(const std::string& list) {
  std::vector<std::string> files;
  std::stringstream in(list);
  for (std::string f; std::getline(in, f, '|');)
    if (!f.empty()) files.push_back(real_path(f));
  return files;
}

bool contains(const std::vector<std::string>& files, const std::string& f) {
  return std::find(files.begin(), files.end(), real_path(f)) != files.end();
}

bool any_static(const std::vector<std::string>& files) {
  for (const std::string& f : files)
    if (f.size() > 2 && f.compare(f.size() - 2, 2, ".a") == 0) return true;
  return false;
}

// False for an OpenBLAS built with worker threads; true for any other library.
bool blas_is_sequential() {
  using Query = int (*)();
  auto parallel = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "openblas_get_parallel"));
  return parallel == nullptr || parallel() == 0;
}

TEST(LinkedLibraries, AreTheFilesTheBuildWasConfiguredWith) {
  const std::vector<std::string> blas_files = configured_files(RCWA_BLAS_FILES);
  const std::vector<std::string> lapack_files = configured_files(RCWA_LAPACK_FILES);
  if (any_static(blas_files) || any_static(lapack_files))
    GTEST_SKIP() << "LAPACK or BLAS is linked statically: no library file to check";
  const std::string blas = library_file("zgemm_");
  const std::string lapack = library_file("zgeevx_");
  ASSERT_FALSE(blas.empty());
  ASSERT_FALSE(lapack.empty());
  EXPECT_TRUE(contains(blas_files, blas)) << blas << " is not one of " << RCWA_BLAS_FILES;
  EXPECT_TRUE(contains(lapack_files, lapack))
      << lapack << " is not one of " << RCWA_LAPACK_FILES;
}

// The Debian routes link a BLAS without threads; a LAPACK and BLAS that the system's
// find_package chose may start threads, and then the check has nothing to hold it to.
TEST(LinkedLibraries, BlasStartsNoWorkerThreads) {
  if (!blas_is_sequential() && !RCWA_BLAS_SEQUENTIAL)
    GTEST_SKIP() << "the BLAS found on the system (" << library_file("zgemm_")
                 << ") starts worker threads; the default build on Debian links one that "
                    "does not";
  EXPECT_TRUE(blas_is_sequential()) << library_file("zgemm_");
}

}  // namespace
