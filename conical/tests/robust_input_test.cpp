// rcwa1d_conical on damaged copies of a rich valid set of input files: every truncation of each
// file and a few corruptions of each line end with a documented status and its message,
// never with a crash, a sanitizer report or a hang.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/input_sweep.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::FileSet;

// A stack with films, a type-4 and a slanted type-5 grating, a polygon and a cosine
// profile (their media as constants) and a sequence include, at an azimuth of 30
// degrees; results, a diffraction matrix and a project file are written to files.
FileSet rich_files() {
  return {
      {"kelmar.ctr", "input.txt\nstack.txt\nout.ctr\n"},
      {"input.txt", "-2\n2\n15.0\n30.0\n0.6328\nT\nT\n"},
      {"stack.txt",
       "1D_Stack\n0.8\n6\n"
       "0\n(1.0,0.0)\n0.1\n"
       "3\n1.45\n0.004\n0.0\n0.05\n"
       "1\n0\n(1.38,0.0)\n0.1\n"
       "4\n2\n0\n(1.0,0.0)\n0.2\n0\n(2.0,0.05)\n0.6\n0.15\n"
       "5\ngrating.f1d\n0.1 10 // slanted\n"
       "2\n(1.0,0.0)\n(1.5,0.0)\n3\n0.0 0.05\n0.4 0.08\n0.8 0.05\n"
       "3\n(1.0,0.0)\n(1.6,0.0)\n0.2\n0.02\n"
       "8\nseq.txt\n1.5\n"},
      {"grating.f1d",
       "8\n0\n(1.0,0.0)\n0\n(1.0,0.0)\n0\n(1.5,0.0)\n0\n(1.5,0.0)\n"
       "0\n(1.5,0.0)\n0\n(1.0,0.0)\n0\n(1.0,0.0)\n0\n(1.0,0.0)\n"},
      {"seq.txt",
       "1D_Stack_Sequence\n2\n"
       "1\n0\n(1.7,0.0)\n0.05\n"
       "4\n2\n0\n(1.0,0.0)\n0.5\n0\n(1.5,0.0)\n1.0\n0.08\n"},
      {"out.ctr", "T\n6\nF\nres.txt\n1\nF\n-2 -2\n2 2\n0 0\n0 0\ndm\n0\n0\n0\n1\nT\nproj.txt\n"},
  };
}

TEST(Rcwa1dConicalRobustInput, TheFixtureRunsToItsResults) {
  testing_support::TempDir dir;
  for (const auto& [name, text] : rich_files()) dir.write(name, text);
  const auto r = testing_support::run_program(testing_support::program_path("RCWA1D_CONICAL"), {},
                                              dir.dir());
  EXPECT_EQ(r.status, 1);
  for (const char* name : {"res.txt", "dm.rco", "proj.txt", "energy_error.txt"})
    EXPECT_TRUE(dir.exists(name)) << name;
  EXPECT_EQ(dir.read("res.txt").find("NaN"), std::string::npos);
}

class Rcwa1dConicalDamagedFile : public ::testing::TestWithParam<const char*> {};

TEST_P(Rcwa1dConicalDamagedFile, EndsWithADocumentedStatus) {
  const auto variants = testing_support::damaged_variants(
      rich_files(), GetParam(), {"x", "", "1e308", "-1", "2147483647"});
  const auto faults = testing_support::sweep(testing_support::program_path("RCWA1D_CONICAL"), variants,
                                             testing_support::documented_statuses());
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, Rcwa1dConicalDamagedFile,
                         ::testing::Values("kelmar.ctr", "input.txt", "stack.txt", "grating.f1d",
                                           "seq.txt", "out.ctr"),
                         [](const auto& info) {
                           std::string s = info.param;
                           for (char& c : s)
                             if (c == '.') c = '_';
                           return s;
                         });

}  // namespace
