// Scans: runs that share one iter append their blocks and rows to the same files, one
// after another (rcwa1d) and all at once (both programs), and every run's rows stay
// together.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "planar/result_names.h"
#include "planar/tests/output_test_support.h"
#include "testing/temp_dir.h"

namespace {

using output_test::lines_of;
using output_test::numbers;
using testing_support::TempDir;

// The control file and the three files it names.
void write_run_files(const TempDir& dir, const std::string& input, const std::string& stack,
                     const std::string& out_ctr) {
  dir.write("kelmar.ctr", "input.txt\nstack.txt\nout.ctr\n");
  dir.write("input.txt", input);
  dir.write("stack.txt", stack);
  dir.write("out.ctr", out_ctr);
}

TEST(Rcwa1dScan, ThreeRunsWithOneIterAppendToTheSameFiles) {
  TempDir dir;
  // Results to files, iout 6, l_info, i_eff 0, orders -1 .. 1, i_format 2 (G11.4).
  write_run_files(dir, "-1\n1\n10.0\n0.0\n0.6328\nT\nT\n",
                  "1D_Stack\n1.0\n2\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n"
                  "1\n0\n(2.0,0.0)\n0.1\n1\n0\n(1.38,0.0)\n0.1\n",
                  "T\n6\nT\nres.txt\n0\nF\n-1 -1\n1 1\n0 0\n0 0\n0\n0\n0\n0\n2\nF\n");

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

// ---------------------------------------------------------------- parallel scans

constexpr int kRuns = 18;
constexpr int kTop = 20;  // orders -20 .. 20, all of them written

// The run of a scan value: the wavelength 0.50 + 0.01 k.
int run_of(double lambda) { return static_cast<int>(std::lround((lambda - 0.5) / 0.01)); }

// Adds a failure unless the lines from `b` form one whole block of the all-orders file:
// 'reflection', the rows of orders -20 .. 20, an empty record, 'transmission', the rows
// again, two empty records, each row with the block's scan value. Returns the run of
// the block (-1 when it is not whole) and moves b past it.
int whole_block(const std::vector<std::string>& all, std::size_t& b) {
  const std::size_t rows = 2 * kTop + 1, size = 2 * rows + 5;
  if (b + size > all.size()) {
    ADD_FAILURE() << "block at line " << b << " ends early";
    b = all.size();
    return -1;
  }
  const std::size_t r0 = b + 1, t0 = b + rows + 3;
  bool whole = all[b] == "reflection" && all[r0 + rows] == "" &&
               all[r0 + rows + 1] == "transmission" && all[t0 + rows] == "" &&
               all[t0 + rows + 1] == "";
  const std::vector<double> first = numbers(all[r0]);
  const int run = first.empty() ? -1 : run_of(first[0]);
  for (std::size_t k = 0; k < rows && whole; ++k) {
    for (std::size_t line : {r0 + k, t0 + k}) {
      const std::vector<double> v = numbers(all[line]);
      whole = whole && v.size() >= 3 && run_of(v[0]) == run && v[1] == -kTop + double(k);
    }
  }
  EXPECT_TRUE(whole) << "block at line " << b;
  b += size;
  return whole ? run : -1;
}

// Adds a failure unless the project file is a sequence of whole blocks (the scan value,
// for the conical program the two permittivities, then each direction's heading, count
// and records of its propagating orders); returns the runs of the blocks.
std::multiset<int> project_runs(const std::vector<std::string>& p, bool conical) {
  std::multiset<int> runs;
  const std::size_t per_order = conical ? 6 : 4;
  std::size_t i = 0;
  auto fail = [&](const char* what) {
    ADD_FAILURE() << what << " at line " << i << ": " << (i < p.size() ? p[i] : "<end>");
    i = p.size();
  };
  while (i < p.size()) {
    const std::vector<double> param = numbers(p[i++]);
    if (param.size() != 1) return fail("scan value"), runs;
    if (conical && numbers(p[i++]).size() != 2) return fail("permittivities"), runs;
    for (const char* head : {"reflection", "transmission"}) {
      if (i + 1 >= p.size() || p[i] != head) return fail("heading"), runs;
      const std::size_t count = static_cast<std::size_t>(std::stoi(p[i + 1]));
      i += 2;
      for (std::size_t k = 0; k < count; ++k, i += per_order) {
        const std::size_t factors = head[0] == 'r' ? 2 : 3;
        if (i + per_order > p.size() || numbers(p[i]).size() != factors ||
            numbers(p[i + 1]).size() != 2)
          return fail("order record"), runs;
        for (std::size_t c = 2; c < per_order; ++c)
          if (p[i + c].rfind(" (", 0) != 0 || numbers(p[i + c]).size() != 2)
            return fail("amplitude"), runs;
      }
      if (head[0] == 'r' && (i >= p.size() || p[i++] != "")) return fail("empty record"), runs;
    }
    runs.insert(run_of(param[0]));
  }
  return runs;
}

// 18 runs of each program started together in one folder, with one iter and the same
// result files: the all-orders file (iout 6) with the energy-error and project files,
// or the per-order files (iout 3). Every block and row is whole, and each run has one.
TEST(ParallelScan, EveryRunKeepsItsRowsTogether) {
  std::multiset<int> all_runs;
  for (int k = 0; k < kRuns; ++k) all_runs.insert(k);
  for (const char* env : {"RCWA1D", "RCWA1D_CONICAL"}) {
    const bool conical = std::string(env) == "RCWA1D_CONICAL";
    for (int iout : {6, 3}) {
      SCOPED_TRACE(std::string(env) + " iout " + std::to_string(iout));
      TempDir dir;
      // A lamellar grating at azimuth 30 degrees, orders -20 .. 20, project file.
      write_run_files(dir, "-20\n20\n10.0\n30.0\n0.6\nT\nT\n",
                      "1D_Stack\n0.4\n1\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n"
                      "4\n2\n0\n(2.0,0.0)\n0.2\n0\n(1.0,0.0)\n0.4\n0.1\n",
                      "T\n" + std::to_string(iout) +
                          "\nF\nres.txt\n0\nF\n-20 -20\n20 20\n0 0\n0 0\n0\n0\n0\n0\n1\n"
                          "T\nproj.kpr\n");
      std::vector<testing_support::RunResult> results(kRuns);
      std::vector<std::thread> runs;
      for (int k = 0; k < kRuns; ++k) {
        runs.emplace_back([&, k] {
          results[k] = testing_support::run_program(testing_support::program_path(env),
                                                    {std::to_string(0.5 + 0.01 * k), "0", "5"},
                                                    dir.dir());
        });
      }
      for (std::thread& t : runs) t.join();
      for (const auto& r : results) ASSERT_EQ(r.status, 1) << r.output;

      EXPECT_EQ(project_runs(lines_of(dir.read("proj.kpr")), conical), all_runs);
      if (iout == 6) {
        const std::vector<std::string> all = lines_of(dir.read("res.txt5.txt"));
        std::multiset<int> blocks;
        for (std::size_t b = 2; b < all.size();) blocks.insert(whole_block(all, b));
        EXPECT_EQ(blocks, all_runs);
        std::multiset<int> energy;
        for (const std::string& row : lines_of(dir.read("energy_error5.txt"))) {
          const std::vector<double> v = numbers(row);
          EXPECT_EQ(v.size(), 3u) << row;
          energy.insert(v.empty() ? -1 : run_of(v[0]));
        }
        EXPECT_EQ(energy, all_runs);
        continue;
      }
      // Per-order files: one whole row of each run, every row of one file alike in length.
      const std::vector<std::string> exts =
          conical ? std::vector<std::string>{".ree", ".rem", ".rme", ".rmm", ".tee", ".tem",
                                             ".tme", ".tmm"}
                  : std::vector<std::string>{".re", ".rm", ".te", ".tm"};
      for (int m = -kTop; m <= kTop; ++m) {
        for (const std::string& ext : exts) {
          const std::string name = "res.txt5.txt" + planar::order_tag(m) + ext;
          const std::vector<std::string> rows = lines_of(dir.read(name));
          std::multiset<int> found;
          for (const std::string& row : rows) {
            const std::vector<double> v = numbers(row);
            EXPECT_TRUE(v.size() == 2 && row.size() == rows[0].size()) << name << ": " << row;
            found.insert(v.empty() ? -1 : run_of(v[0]));
          }
          EXPECT_EQ(found, all_runs) << name;
        }
      }
    }
  }
}

}  // namespace
