// A scan of three rcwa1d runs that share one iter: each run appends its block to the
// same all-orders file and its row to the same energy-error file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "planar/tests/output_test_support.h"
#include "testing/temp_dir.h"

namespace {

using output_test::lines_of;
using output_test::numbers;
using testing_support::TempDir;

TEST(Rcwa1dScan, ThreeRunsWithOneIterAppendToTheSameFiles) {
  TempDir dir;
  dir.write("kelmar.ctr", "input.txt\nstack.txt\nout.ctr\n");
  dir.write("input.txt", "-1\n1\n10.0\n0.0\n0.6328\nT\nT\n");
  dir.write("stack.txt",
            "1D_Stack\n1.0\n2\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n"
            "1\n0\n(2.0,0.0)\n0.1\n1\n0\n(1.38,0.0)\n0.1\n");
  // Results to files, iout 6, l_info, i_eff 0, orders -1 .. 1, i_format 2 (G11.4).
  dir.write("out.ctr", "T\n6\nT\nres.txt\n0\nF\n-1 -1\n1 1\n0 0\n0 0\n0\n0\n0\n0\n2\nF\n");

  const char* lambdas[3] = {"0.6", "0.65", "0.7"};
  for (const char* l : lambdas) {
    const testing_support::RunResult r = testing_support::run_program(
        testing_support::program_path("RCWA1D"), {l, "0", "7"}, dir.dir());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(" Error_TE/% ="), std::string::npos) << r.output;
  }
  EXPECT_FALSE(dir.exists("res.txt"));
  EXPECT_FALSE(dir.exists("energy_error.txt"));

  // Header, then one block per run: 'reflection', three rows, an empty record,
  // 'transmission', three rows, two empty records.
  const std::vector<std::string> all = lines_of(dir.read("res.txt7.txt"));
  ASSERT_EQ(all.size(), 2u + 3u * 11u);
  EXPECT_EQ(all[0], "parameter    order    TE          TM");
  EXPECT_EQ(all[1], "");
  const double lambda_v[3] = {0.6, 0.65, 0.7};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::size_t b = 2 + 11 * static_cast<std::size_t>(k);
    EXPECT_EQ(all[b], "reflection");
    EXPECT_EQ(all[b + 4], "");
    EXPECT_EQ(all[b + 5], "transmission");
    EXPECT_EQ(all[b + 9], "");
    EXPECT_EQ(all[b + 10], "");
    // Rows: scan value, order, TE and TM efficiency; a film stack keeps all light in
    // order 0, and the efficiencies of order 0 add up to 1 (G11.4 shows 4 digits).
    double sum_te = 0.0, sum_tm = 0.0;
    for (std::size_t r : {b + 1, b + 2, b + 3, b + 6, b + 7, b + 8}) {
      const std::vector<double> v = numbers(all[r]);
      ASSERT_EQ(v.size(), 4u) << all[r];
      EXPECT_DOUBLE_EQ(v[0], lambda_v[k]);
      EXPECT_EQ(v[1], (r - b - 1) % 5 - 1.0);
      sum_te += v[2];
      sum_tm += v[3];
    }
    EXPECT_NEAR(sum_te, 1.0, 2e-4);
    EXPECT_NEAR(sum_tm, 1.0, 2e-4);
  }

  const std::vector<std::string> energy = lines_of(dir.read("energy_error7.txt"));
  ASSERT_EQ(energy.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const std::vector<double> v = numbers(energy[k]);
    ASSERT_EQ(v.size(), 3u) << energy[k];
    EXPECT_DOUBLE_EQ(v[0], lambda_v[k]);
    EXPECT_LT(std::fabs(v[1]), 1e-12);
    EXPECT_LT(std::fabs(v[2]), 1e-12);
  }
}

}  // namespace
