// rcwa1d and rcwa1d_conical on damaged copies of a rich valid set of input
// files: every truncation of each file and a few corruptions of each line end
// with a documented status and its message, never with a crash, a sanitizer
// report or a hang.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "testing/input_sweep.h"
#include "testing/temp_dir.h"

namespace {

struct Program {
  const char* env;     // the program's environment name
  bool conical;        // the set of files rcwa1d_conical reads
  const char* matrix;  // the diffraction-matrix file of the set
};
const Program kPlanar = {"RCWA1D", false, "dm.rte"};
const Program kConical = {"RCWA1D_CONICAL", true, "dm.rco"};

class RobustInput : public ::testing::TestWithParam<Program> {};

TEST_P(RobustInput, TheFixtureRunsToItsResults) {
  testing_support::TempDir dir;
  for (const auto& [name, text] : testing_support::rich_input_files(GetParam().conical))
    dir.write(name, text);
  const auto r =
      testing_support::run_program(testing_support::program_path(GetParam().env), {}, dir.dir());
  EXPECT_EQ(r.status, 1);
  for (const char* name : {"res.txt", GetParam().matrix, "proj.txt", "energy_error.txt"})
    EXPECT_TRUE(dir.exists(name)) << name;
  EXPECT_EQ(dir.read("res.txt").find("NaN"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, RobustInput, ::testing::Values(kPlanar, kConical),
                         [](const auto& info) { return std::string(info.param.env); });

class DamagedFile : public ::testing::TestWithParam<std::tuple<Program, const char*>> {};

TEST_P(DamagedFile, EndsWithADocumentedStatus) {
  const auto& [program, file] = GetParam();
  testing_support::expect_sound_ends(testing_support::program_path(program.env),
                                     testing_support::rich_input_files(program.conical), file);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, DamagedFile,
                         ::testing::Combine(::testing::Values(kPlanar, kConical),
                                            ::testing::Values("kelmar.ctr", "input.txt",
                                                              "stack.txt", "grating.f1d", "seq.txt",
                                                              "out.ctr")),
                         [](const auto& info) {
                           std::string s = std::string(std::get<0>(info.param).env) + "_" +
                                           std::get<1>(info.param);
                           for (char& c : s)
                             if (c == '.') c = '_';
                           return s;
                         });

}  // namespace
