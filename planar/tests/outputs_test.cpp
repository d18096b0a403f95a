// The output stretch of a planar run on hand-made R and T: result rows and blocks,
// per-order and ellipsometric files, diffraction-matrix, project and energy-error
// files, the console records and the failure statuses.
#include "planar/outputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "materials_io/file_names.h"
#include "planar/output_files.h"
#include "planar/result_names.h"
#include "planar/results.h"
#include "planar/tests/output_test_support.h"
#include "testing/temp_dir.h"

namespace {

using materials_io::make_name;
using output_test::InTempDir;
using output_test::lines_of;
using output_test::numbers;
using planar::cplx;
using planar::Outcome;
using planar::PlanarRun;
using planar::RunConfig;
using testing_support::TempDir;

// Expected fields, edited independently of the system's editor.
std::string F(double v, int w, int d) {
  // The width is a minimum, so a value too long for its field widens the text instead of turning
  // into asterisks. The expected rows rely on test values that fit; 0.18 in width 11 with 4
  // decimals becomes five blanks and 0.1800.
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  return b;
}
// Pads with blanks and counts the sign in the width: -1 gives one blank and "-1", 0 gives two
// blanks and "0".
std::string I3(int m) {
  char b[16];
  std::snprintf(b, sizeof b, "%3d", m);
  return b;
}

// Every expected record ends in this pair. The comparison holds only because read_file opens in
// binary mode and leaves the carriage returns in place.
const std::string kCrLf = "\r\n";
// Row prefix of the one-order writers with i_format 4: G10.4 scan value, I3 order.
std::string pre(const std::string& g104, int m) { return g104 + "  " + I3(m) + "  "; }
// Joins F11.4 fields with one blank. The blank is left out while the string is still empty, so the
// first field follows the row prefix directly.
std::string vals(std::initializer_list<double> v) {
  std::string s;
  for (double x : v) s += (s.empty() ? "" : " ") + F(x, 11, 4);
  return s;
}
// Rows of write_row_1ord_2val / 4val (i_format 4) and write_row_1ord_ang_4val.
std::string row(int m, std::initializer_list<double> v, const std::string& g = "0.5000    ") {
  // The default prefix is the scan value 0.5 of make_case edited as G10.4. A test that changes
  // param[0] must pass its own text for g.
  return pre(g, m) + vals(v) + kCrLf;
}
// The second angle column is fixed at 0.0, because the cases here have no azimuth to show.
std::string row_ang(int m, double th, std::initializer_list<double> v) {
  return pre("0.5000    ", m) + "  " + F(th, 12, 5) + " " + F(0.0, 12, 5) + " " + vals(v) + kCrLf;
}
// Rows of write_row_par_1val / 2val with npar 1 and i_format 4.
std::string par_row(std::initializer_list<double> v, const std::string& g = "  0.5000    ") {
  // The string already holds the prefix when the values are added, so a flag marks the first value
  // instead of the empty-string test used in vals. The separator here is two blanks, against one
  // in vals.
  std::string s = g + "  ";
  bool first = true;
  for (double x : v) {
    s += (first ? "" : "  ") + F(x, 11, 4);
    first = false;
  }
  return s + kCrLf;
}

// Three orders -1, 0, 1 with hand-made amplitudes of incidence in order 0 and power
// factors rho = (0.5, 1, 0.5), tau = (1, 1.5, 1), f = (0.5, 0.75, 0.5). Efficiencies:
//   R_te 0.18 0.25 0.08   R_tm 0.02 0.25 0      T_te 0.04 0.24 0.36   T_tm 0.08 0.12 0.02
// so E_TE = 1 - 1.15 = -0.15 and E_TM = 1 - 0.49 = 0.51. Angles (k0 = 1, k2 = 0.25, 0,
// 4): reflected 30, 0, evanescent; transmitted asin(1/3), 0, evanescent.
struct Case {
  // What the run was asked for: polarisations, output mode, file names, order ranges and number
  // format.
  RunConfig cfg;
  // What the solver would have left behind: wave numbers, counts of propagating orders and the
  // amplitude matrices. Some values, such as lambda and the polarisation flags, stand in both
  // members, and a test that changes one does not change the other.
  PlanarRun run;
};

// Builds the common starting point. Each test changes a few fields of its own copy, so a new value
// here shifts the expected rows of nearly the whole file.
Case make_case() {
  Case c;
  RunConfig& g = c.cfg;
  PlanarRun& r = c.run;
  g.iomin = -1;
  g.iomax = 1;
  g.n = 3;
  g.lambda = 1.0;
  g.perd = 2.0;
  g.theta_i = 0.0;
  g.pol_te = g.pol_tm = true;
  g.ipol = 1;
  g.param[0] = 0.5;
  g.npar = 1;
  g.lfout = true;
  g.iout = 6;
  g.fname_out = make_name("res.dat");
  // One more than the seven characters of res.dat, so the order tag lands right behind the name,
  // as in res.datm01.re. A name of another length needs a matching value, which is why the scan
  // test sets 9 for its eight-character names.
  g.nstem = 8;
  g.i_eff = 0;
  g.ordmin_r = g.ordmin_t = -1;
  g.ordmax_r = g.ordmax_t = 1;
  // The name "0" means that no matrix file is wanted; DiffractionMatrixFiles checks that no file
  // called 0 appears.
  for (auto& m : g.out_mat) m = make_name("0");
  g.i_format = 4;

  r.n = 3;
  r.iomin = -1;
  r.pol_te = r.pol_tm = true;
  r.lambda = 1.0;
  r.perd = 2.0;
  r.k0 = 1.0;
  r.k0sq = 1.0;
  // Squares of the wave number along the surface. The root of 0.25 is 0.5, giving asin(0.5 / 1) =
  // 30 degrees above and asin(0.5 / 1.5) below. The root of 4 is 2, larger than both indices, so
  // order 1 has no real angle on either side.
  r.k2 = {0.25, 0.0, 4.0};
  r.nk_sup = 1.0;
  r.nk_sub = 1.5;
  r.eps_sup = 1.0;
  r.eps_sub = 2.0;
  // With the incident value 1.0 these are the factors rho directly. The substrate values give tau
  // in the same way, and tau divided by eps_sub = 2 gives f = 0.5, 0.75, 0.5.
  r.kz_sup = {0.5, 1.0, 0.5};
  r.kz_sub = {1.0, 1.5, 1.0};
  // The project file test expects these counts, 2 reflected and 3 transmitted, starting at array
  // index 0, which is order -1.
  r.nprop_sup = 2;
  r.ifirst_sup = 0;
  r.nprop_sub = 3;
  r.ifirst_sub = 0;
  for (auto* m : {&r.C_te, &r.C_tm, &r.D_te, &r.D_tm}) m->resize(3);
  // Column of the incident order 0: its index is 0 - iomin = 1. Rows are the diffracted orders -1,
  // 0 and 1 in the same numbering.
  const int j0 = 1;
  const cplx rte[3] = {{0.6, 0}, {0, 0.5}, {-0.4, 0}};
  const cplx rtm[3] = {{0.2, 0}, {0.3, 0.4}, {0, 0}};
  const cplx tte[3] = {{0.2, 0}, {0.4, 0}, {0.6, 0}};
  const cplx ttm[3] = {{0.4, 0}, {0.4, 0}, {0.2, 0}};
  for (int i = 0; i < 3; ++i) {
    // An efficiency is the squared modulus times the power factor: for order -1 in TE, 0.6 * 0.6 *
    // 0.5 = 0.18 reflected and 0.2 * 0.2 * 1 = 0.04 transmitted.
    r.C_te(i, j0) = rte[i];
    r.C_tm(i, j0) = rtm[i];
    r.D_te(i, j0) = tte[i];
    r.D_tm(i, j0) = ttm[i];
    // Other incident columns must not reach any result.
    r.C_te(i, 0) = r.C_tm(i, 2) = r.D_te(i, 2) = r.D_tm(i, 0) = cplx(9.0, 9.0);
  }
  return c;
}

// Takes the case by value, so whatever the call does to the configuration or the run cannot reach
// the caller's copy.
Outcome run_outputs(Case c) { return planar::write_run_outputs(c.cfg, c.run); }

// Returns the bytes unchanged. A file that cannot be opened gives "<missing>", which keeps it
// apart from a file that exists but is empty; PerOrderRowsByResultKind depends on that difference.
std::string read_file(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char b[4096];
  size_t k;
  while ((k = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, k);
  std::fclose(f);
  return s;
}
bool exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}
// The casts round 0.4 and 0.3 to single precision before the angle is taken in double, the same
// order of steps as in the modulus and phase results. At four decimals the rounding does not show.
const double kPhTm0 =
    std::atan2(double(0.4f), double(0.3f)) * 180.0 / 3.141592653589793;  // 53.1301

// ---------------------------------------------------------------- all-orders blocks

TEST(RunOutputs, AllOrdersBlockByOutputMode) {
  const std::string refl =
      "reflection" + kCrLf + row(-1, {0.18, 0.02}) + row(0, {0.25, 0.25}) + row(1, {0.08, 0.0});
  const std::string trans =
      "transmission" + kCrLf + row(-1, {0.04, 0.08}) + row(0, {0.24, 0.12}) + row(1, {0.36, 0.02});
  // Mode 4 writes the reflected block, 5 the transmitted one and 6 both. Mode 5 starts with the
  // empty record that separates the two blocks in mode 6, so a reader finds 'transmission' behind
  // an empty record in both.
  const struct {
    int iout;
    std::string block;
  } cases[] = {
      {4, refl + kCrLf + kCrLf},
      {5, kCrLf + trans + kCrLf + kCrLf},
      {6, refl + kCrLf + trans + kCrLf + kCrLf},
      {7, kCrLf + kCrLf},  // no header, no rows: only the closing records
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.iout);
    // Result files are opened for appending, so each case needs a fresh directory; otherwise its
    // text would follow that of the case before.
    InTempDir t;
    Case c = make_case();
    c.cfg.iout = tc.iout;
    EXPECT_FALSE(run_outputs(c).has_value());
    EXPECT_EQ(read_file("res.dat"), tc.block);
    // The energy row goes to the energy-error file in every all-orders mode.
    EXPECT_EQ(read_file("energy_error.txt"), par_row({-0.15, 0.51}));
  }
}

TEST(RunOutputs, RowValuesByResultKind) {
  // Reflected block only (iout 4); with angle columns the evanescent order 1 is dropped.
  const struct {
    // Kinds 10 and up put angle columns before the values of the kind ten lower. Kind 5 has a row
    // for order 0 alone: TE is 0.5i and TM is 0.3 + 0.4i, so the moduli have ratio 1 and the phase
    // difference 90 - 53.13 = 36.87 degrees has cosine 0.8.
    int i_eff;
    std::string rows;
  } cases[] = {
      {0, row(-1, {0.18, 0.02}) + row(0, {0.25, 0.25}) + row(1, {0.08, 0})},
      {4, row(-1, {0.18, 0.02}) + row(0, {0.25, 0.25}) + row(1, {0.08, 0})},
      {1,
       row(-1, {0.18, 0, 0.02, 0}) + row(0, {0.25, 90, 0.25, kPhTm0}) + row(1, {0.08, 180, 0, 0})},
      {2, row(-1, {0.6, 0, 0.2, 0}) + row(0, {0.5, 90, 0.5, kPhTm0}) + row(1, {0.4, 180, 0, 0})},
      {3, row(-1, {0, 0}) + row(0, {90, kPhTm0}) + row(1, {180, 0})},
      {5, row(0, {1.0, 0.8})},
      {6, row(-1, {0.6, 0, 0.2, 0}) + row(0, {0, 0.5, 0.3, 0.4}) + row(1, {-0.4, 0, 0, 0})},
      {7, ""},
      {10, row(-1, {30, 0, 0.18, 0.02}) + row(0, {0, 0, 0.25, 0.25})},
      {11, row_ang(-1, 30, {0.18, 0, 0.02, 0}) + row_ang(0, 0, {0.25, 90, 0.25, kPhTm0})},
      {12, row_ang(-1, 30, {0.6, 0, 0.2, 0}) + row_ang(0, 0, {0.5, 90, 0.5, kPhTm0})},
      {13, row(-1, {30, 0, 0, 0}) + row(0, {0, 0, 90, kPhTm0})},
      {15, row(0, {0, 0, 1.0, 0.8})},
      {16, row_ang(-1, 30, {0.6, 0, 0.2, 0}) + row_ang(0, 0, {0, 0.5, 0.3, 0.4})},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.i_eff);
    InTempDir t;
    Case c = make_case();
    c.cfg.iout = 4;
    c.cfg.i_eff = tc.i_eff;
    EXPECT_FALSE(run_outputs(c).has_value());
    EXPECT_EQ(read_file("res.dat"), "reflection" + kCrLf + tc.rows + kCrLf + kCrLf);
  }
}

TEST(RunOutputs, TransmittedAnglesAndEllipsometry) {
  InTempDir t;
  Case c = make_case();
  c.cfg.iout = 5;
  c.cfg.i_eff = 10;
  EXPECT_FALSE(run_outputs(c).has_value());
  // Worked out in double, while the program's angle is rounded to single. Both print as 19.4712,
  // so the comparison of text still holds.
  const double th = std::asin(1.0 / 3.0) * 180.0 / 3.141592653589793;
  EXPECT_EQ(read_file("res.dat"), kCrLf + "transmission" + kCrLf + row(-1, {th, 0, 0.04, 0.08}) +
                                      row(0, {0, 0, 0.24, 0.12}) + kCrLf + kCrLf);

  // Ellipsometric values of the transmitted order 0: equal moduli and phases.
  InTempDir t2;
  Case e = make_case();
  e.cfg.iout = 5;
  e.cfg.i_eff = 5;
  EXPECT_FALSE(run_outputs(e).has_value());
  EXPECT_EQ(read_file("res.dat"),
            kCrLf + "transmission" + kCrLf + row(0, {1.0, 1.0}) + kCrLf + kCrLf);
}

TEST(RunOutputs, ResultAngleIsSinglePrecision) {
  // An evanescent order is marked by -90 exactly, a value that can be tested for equality: the
  // root of 4 exceeds the index 1.
  EXPECT_EQ(planar::result_angle(4.0, 1.0, 1.0), -90.0);
  EXPECT_EQ(planar::result_angle(0.0, 1.0, 1.0), 0.0);
  const double a = planar::result_angle(0.25, 1.0, 1.0);
  EXPECT_NEAR(a, 30.0, 1e-5);
  // Near 30 but not equal to the double result: this is the check that notices when the rounding
  // to single precision is lost.
  EXPECT_NE(a, std::asin(0.5) * 180.0 / 3.141592653589793);
}

TEST(RunOutputs, ModulusAndPhaseOfSinglePrecisionAmplitudes) {
  // 1/3 rounded to single precision shows in the eighth digit: the modulus is taken of
  // the rounded amplitude, the efficiency and the real part keep full precision.
  const struct {
    int i_eff;
    std::string row0;
  } cases[] = {
      // G10.4, 2X, I3, 2X, 3X, then G15.8 fields with one blank between them.
      {2, "0.5000        0      0.33333334       0.0000000       0.0000000       0.0000000    "},
      {6, "0.5000        0      0.33333333       0.0000000       0.0000000       0.0000000    "},
      {0, "0.5000        0      0.11111111       0.0000000    "},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.i_eff);
    InTempDir t;
    Case c = make_case();
    c.cfg.iout = 4;
    c.cfg.i_format = 1;
    c.cfg.i_eff = tc.i_eff;
    // With order 0 as the whole range, the row under test is the record right after the heading,
    // index 1 in lines_of.
    c.cfg.ordmin_r = c.cfg.ordmax_r = 0;
    // In single precision 1/3 is 0.33333334. Squaring the rounded value would print 0.11111112, so
    // the expected 0.11111111 shows that the efficiency uses the unrounded amplitude.
    c.run.C_te(1, 1) = 1.0 / 3.0;
    c.run.C_tm(1, 1) = 0.0;
    EXPECT_FALSE(run_outputs(c).has_value());
    EXPECT_EQ(lines_of(read_file("res.dat"))[1], tc.row0);
  }
}

TEST(RunOutputs, PercentScalesEfficienciesOnly) {
  InTempDir t;
  Case c = make_case();
  c.cfg.iout = 4;
  c.cfg.i_eff = 1;
  c.cfg.lpercent = true;
  // Narrows the reflected rows only. Order 0 then shows 0.25 as 25, while its phases of 90 and
  // 53.1301 degrees stay as they are.
  c.cfg.ordmin_r = c.cfg.ordmax_r = 0;
  EXPECT_FALSE(run_outputs(c).has_value());
  EXPECT_EQ(read_file("res.dat"),
            "reflection" + kCrLf + row(0, {25, 90, 25, kPhTm0}) + kCrLf + kCrLf);
  // The energy sum still covers all orders, not just the written one: 1 - 0.51 - 0.64 = -0.15, or
  // -15 percent. Counting only the reflected order 0 would give 1 - 0.25 - 0.64, or 11 percent.
  EXPECT_EQ(read_file("energy_error.txt"), par_row({-15, 51}));
}

TEST(RunOutputs, OutputRangeBeyondOrderSetAndEmptyRange) {
  // The reflected range against the orders -1..1; the transmitted range is empty, so
  // it gets no heading.
  const std::string all_rows = row(-1, {0.18, 0.02}) + row(0, {0.25, 0.25}) + row(1, {0.08, 0.0});
  struct Range {
    int ordmin_r, ordmax_r;
    std::string rows;
  };
  // The output range is cut to the orders that exist. A range that misses them all, such as 5 to
  // 8, still gets its heading, unlike a range whose minimum is above its maximum.
  const Range cases[] = {
      {-3, 3, all_rows},
      {-2147483647, 2147483647, all_rows},  // the whole 32-bit range asks for no more memory
      {5, 8, ""},                           // outside the set: the heading alone
  };
  for (const Range& rc : cases) {
    SCOPED_TRACE(rc.ordmin_r);
    InTempDir t;
    Case c = make_case();
    c.cfg.iout = 6;
    c.cfg.ordmin_r = rc.ordmin_r;
    c.cfg.ordmax_r = rc.ordmax_r;
    // Minimum above maximum makes the transmitted range empty. Although iout is 6, the file then
    // reads like mode 4: the reflected block and two empty records.
    c.cfg.ordmin_t = 2;
    c.cfg.ordmax_t = 1;
    EXPECT_FALSE(run_outputs(c).has_value());
    EXPECT_EQ(read_file("res.dat"), "reflection" + kCrLf + rc.rows + kCrLf + kCrLf);
  }
}

TEST(RunOutputs, TeOnlyRunStillWritesTmColumns) {
  InTempDir t;
  Case c = make_case();
  c.cfg.pol_tm = false;
  c.cfg.ipol = 2;
  c.run.pol_tm = false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      c.run.C_tm(i, j) = 0.0;
      // A unit matrix for the unsolved polarisation leaves amplitude 1 at order 0, so its TM
      // column shows 1 * 1 * 0.75 = 0.75 and the other orders show 0. The columns stay in place,
      // which keeps the row layout the same for every choice of polarisation.
      c.run.D_tm(i, j) = i == j ? 1.0 : 0.0;
    }
  c.cfg.iout = 5;
  EXPECT_FALSE(run_outputs(c).has_value());
  EXPECT_EQ(read_file("res.dat"), kCrLf + "transmission" + kCrLf + row(-1, {0.04, 0}) +
                                      row(0, {0.24, 0.75}) + row(1, {0.36, 0}) + kCrLf + kCrLf);
  // The TM energy figure of an unsolved polarisation is 0.
  EXPECT_EQ(read_file("energy_error.txt"), par_row({-0.15, 0.0}));
}

// ---------------------------------------------------------------- per-order files

TEST(RunOutputs, PerOrderFilesByOutputMode) {
  // Modes 1, 2 and 3 write reflected, transmitted and both. The extension is r or t followed by e
  // or m. Here an unsolved polarisation gets no file at all, while the all-orders rows keep its
  // columns.
  const struct {
    int iout;
    bool pol_tm;
    std::vector<std::string> present, absent;
  } cases[] = {
      {1, true, {"res.datm01.re", "res.dat000.rm", "res.datp01.re"}, {"res.dat000.te"}},
      {2, true, {"res.datm01.te", "res.dat000.tm", "res.datp01.tm"}, {"res.dat000.re"}},
      {3, true, {"res.dat000.re", "res.dat000.tm"}, {"res.dat.rta", "res.dat"}},
      {3, false, {"res.dat000.re", "res.dat000.te"}, {"res.dat000.rm", "res.dat000.tm"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.iout);
    InTempDir t;
    Case c = make_case();
    c.cfg.iout = tc.iout;
    // Only the configuration changes; the run's own flag stays true. The absent .rm and .tm files
    // therefore show that the configuration decides.
    c.cfg.pol_tm = tc.pol_tm;
    EXPECT_FALSE(run_outputs(c).has_value());
    for (const auto& f : tc.present) EXPECT_TRUE(exists(f)) << f;
    for (const auto& f : tc.absent) EXPECT_FALSE(exists(f)) << f;
    // Per-order modes write no energy row.
    EXPECT_FALSE(exists("energy_error.txt"));
  }
}

// Order tags of per-order file names: two digits at least, every digit from 100 on.
TEST(RunOutputs, OrderTagsOfPerOrderNames) {
  // The last case is the smallest int, written as a difference because 2147483648 does not fit an
  // int literal. Its magnitude does not fit either, so negating it as an int would overflow.
  const struct {
    int m;
    const char* tag;
  } cases[] = {{0, "000"},    {-3, "m03"},     {12, "p12"},
               {-99, "m99"},  {100, "p100"},   {-123, "m123"},
               {-2147483647 - 1, "m2147483648"}};
  for (const auto& tc : cases) {
    EXPECT_EQ(planar::order_tag(tc.m), tc.tag) << tc.m;
    EXPECT_EQ(planar::order_file_name(materials_io::make_name("res.dat"), 8, tc.m, ".re"),
              materials_io::make_name(std::string("res.dat") + tc.tag + ".re"));
  }
}

TEST(RunOutputs, PerOrderRowsByResultKind) {
  // These rows carry the scan value but no order column, since the order is in the file name.
  // Angle columns are missing too: kind 13 writes just the phase, yet still skips orders without a
  // real angle.
  const struct {
    int i_eff;
    std::string re0, tm1;  // rows of res.dat000.re and res.datp01.tm
  } cases[] = {
      {0, par_row({0.25}), par_row({0.02})},
      {4, par_row({0.25}), par_row({0.02})},
      {1, par_row({0.25, 90}), par_row({0.02, 0})},
      {2, par_row({0.5, 90}), par_row({0.2, 0})},
      {3, par_row({90}), par_row({0})},
      {6, par_row({0, 0.5}), par_row({0.2, 0})},
      {8, "", ""},                       // files opened, no row
      {13, par_row({90}), "<missing>"},  // order 1 transmitted does not propagate
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.i_eff);
    InTempDir t;
    Case c = make_case();
    c.cfg.iout = 3;
    c.cfg.i_eff = tc.i_eff;
    EXPECT_FALSE(run_outputs(c).has_value());
    EXPECT_EQ(read_file("res.dat000.re"), tc.re0);
    EXPECT_EQ(read_file("res.datp01.tm"), tc.tm1);
  }
}

TEST(RunOutputs, EllipsometricFiles) {
  // Kind 5 replaces the per-order files with four files for order 0, the ratio and the cosine for
  // each side. Reflection gives 1.0 and 0.8; in transmission both amplitudes are 0.4, so both
  // values are 1.0.
  InTempDir t;
  Case c = make_case();
  c.cfg.iout = 3;
  c.cfg.i_eff = 5;
  EXPECT_FALSE(run_outputs(c).has_value());
  EXPECT_EQ(read_file("res.dat.rta"), par_row({1.0}));
  EXPECT_EQ(read_file("res.dat.rco"), par_row({0.8}));
  EXPECT_EQ(read_file("res.dat.tta"), par_row({1.0}));
  EXPECT_EQ(read_file("res.dat.tco"), par_row({1.0}));
  EXPECT_FALSE(exists("res.dat000.re"));
}

// ---------------------------------------------------------------- scans

TEST(RunOutputs, ScanRunsAppendToTheSameFiles) {
  InTempDir t;
  const double params[3] = {0.1, 0.2, 0.3};
  const char* g104[3] = {"0.1000    ", "0.2000    ", "0.3000    "};
  const char* g124[3] = {"  0.1000    ", "  0.2000    ", "  0.3000    "};
  std::string all, per, energy;
  for (int k = 0; k < 3; ++k) {
    // Alternates an all-orders and a per-order run for each scan value, so the result files grow
    // in turns and each must keep its own sequence.
    for (int iout : {4, 1}) {
      Case c = make_case();
      // The number becomes part of the energy-error name, so the rows go to energy_error5.txt and
      // the plain name must not appear.
      c.cfg.iter = 5;
      c.cfg.param[0] = params[k];
      c.cfg.fname_out = make_name(iout == 4 ? "res5.txt" : "per5.txt");
      c.cfg.nstem = 9;
      c.cfg.iout = iout;
      c.cfg.ordmin_r = c.cfg.ordmax_r = 0;
      EXPECT_FALSE(run_outputs(c).has_value());
    }
    all += "reflection" + kCrLf + row(0, {0.25, 0.25}, g104[k]) + kCrLf + kCrLf;
    per += par_row({0.25}, g124[k]);
    // One row per scan value although two runs were made: the iout 1 run writes no energy row.
    energy += par_row({-0.15, 0.51}, g124[k]);
  }
  EXPECT_EQ(read_file("res5.txt"), all);
  EXPECT_EQ(read_file("per5.txt000.re"), per);
  EXPECT_EQ(read_file("energy_error5.txt"), energy);
  EXPECT_FALSE(exists("energy_error.txt"));
}

TEST(RunOutputs, EnergyErrorFileNames) {
  // The sign is dropped, so -7 and 7 share one file. A number of more than four digits does not
  // fit the field and becomes four asterisks, which means all such numbers share one name as well.
  const struct {
    int iter;
    const char* name;
  } cases[] = {{0, "energy_error.txt"},        {5, "energy_error5.txt"},
               {-7, "energy_error7.txt"},      {123, "energy_error123.txt"},
               {2021, "energy_error2021.txt"}, {12345, "energy_error****.txt"}};
  for (const auto& tc : cases) EXPECT_EQ(planar::energy_error_name(tc.iter), tc.name) << tc.iter;
}

TEST(RunOutputs, TwoScanValuesInEnergyRow) {
  InTempDir t;
  Case c = make_case();
  // Both scan values are written, each in its own 12-character field with nothing added between;
  // the six blanks in the expected text are four from the first field and two from the second.
  c.cfg.npar = 2;
  c.cfg.param[1] = 0.25;
  c.cfg.iout = 4;
  EXPECT_FALSE(run_outputs(c).has_value());
  EXPECT_EQ(read_file("energy_error.txt"), par_row({-0.15, 0.51}, "  0.5000      0.2500    "));
}

// ---------------------------------------------------------------- iout 0, console

TEST(RunOutputs, EnergyOnlyModeClosesWithAnEmptyRecord) {
  InTempDir t;
  // Mode 0 extends an all-orders file that must already exist, so the test creates one with a head
  // line first.
  t.dir.write("res.dat", "head\r\n");
  Case c = make_case();
  c.cfg.iout = 0;
  EXPECT_FALSE(run_outputs(c).has_value());
  EXPECT_EQ(read_file("res.dat"), "head\r\n\r\n");
  EXPECT_EQ(read_file("energy_error.txt"), par_row({-0.15, 0.51}));

  // Without the all-orders file the energy row is written, then the run fails.
  InTempDir t2;
  Case m = make_case();
  m.cfg.iout = 0;
  const Outcome o = run_outputs(m);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->status, 95);
  EXPECT_EQ(read_file("energy_error.txt"), par_row({-0.15, 0.51}));
  EXPECT_FALSE(exists("res.dat"));
}

TEST(RunOutputs, ConsoleWithoutResultFiles) {
  // An ordmax_t of -2 lies below ordmin_t = -1, which makes the transmitted range empty and drops
  // its heading. Each energy figure appears only for a solved polarisation, and with neither
  // solved the whole line is left out.
  const struct {
    bool pol_te, pol_tm;
    int ordmax_t;
    std::string console;
  } cases[] = {
      {true, true, 1,
       " reflection\r\n transmission\r\n Error_TE/% = -0.150000E+00     Error_TM/% =  "
       "0.510000E+00\r\n"},
      {true, false, -2, " reflection\r\n Error_TE/% = -0.150000E+00\r\n"},
      {false, true, -2, " reflection\r\n Error_TM/% =  0.510000E+00\r\n"},
      {false, false, -2, " reflection\r\n"},
  };
  for (const auto& tc : cases) {
    InTempDir t;
    Case c = make_case();
    c.cfg.lfout = false;
    c.cfg.l_info = true;
    c.cfg.pol_te = tc.pol_te;
    c.cfg.pol_tm = tc.pol_tm;
    c.cfg.ordmax_t = tc.ordmax_t;
    testing::internal::CaptureStdout();
    const Outcome o = run_outputs(c);
    // Fetching the text also ends the capture, so it comes before the checks and their messages
    // reach the real console.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(o.has_value());
    EXPECT_EQ(out, kCrLf + tc.console);
    EXPECT_FALSE(exists("res.dat"));
    EXPECT_FALSE(exists("energy_error.txt"));
  }
}

TEST(RunOutputs, EnergyLineAlsoWithResultFiles) {
  InTempDir t;
  Case c = make_case();
  // With result files on, the block headings go to the file and stay off the console; the energy
  // line is printed in either case.
  c.cfg.l_info = true;
  c.cfg.iout = 4;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(run_outputs(c).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            kCrLf + " Error_TE/% = -0.150000E+00     Error_TM/% =  0.510000E+00" + kCrLf);
}

// ---------------------------------------------------------------- matrix and project files

TEST(RunOutputs, DiffractionMatrixFiles) {
  InTempDir t;
  Case c = make_case();
  c.cfg.pol_tm = false;
  // The configuration holds radians and the file shows degrees, hence 30.000000 in the fifth
  // record.
  c.cfg.theta_i = 30.0 * 3.141592653589793 / 180.0;
  c.cfg.out_mat[0] = make_name("m.rte");
  c.cfg.out_mat[1] = make_name("m.rtm");  // TM not solved: no file
  c.cfg.out_mat[2] = make_name("m.tte");
  c.cfg.out_mat[3] = make_name("0");
  c.run.nk_sub = cplx(1.5, 0.25);
  EXPECT_FALSE(run_outputs(c).has_value());
  EXPECT_FALSE(exists("m.rtm"));
  EXPECT_FALSE(exists("0"));

  const std::vector<std::string> r = lines_of(read_file("m.rte"));
  // Seven leading records (first and last order, wavelength, period, angle, two refractive
  // indices), then the 3 by 3 matrix with one element per record.
  ASSERT_EQ(r.size(), 7u + 9u);
  EXPECT_EQ(r[0], "   -1");
  EXPECT_EQ(r[1], "    1");
  EXPECT_EQ(r[2], "    1.000000");
  EXPECT_EQ(r[3], "    2.000000");
  EXPECT_EQ(r[4], "   30.000000");
  EXPECT_EQ(r[5], " (1.00000000000000,0.00000000000000)");
  EXPECT_EQ(r[6], " (1.50000000000000,0.250000000000000)");
  // Row by row: element (0, 0), (0, 1), (0, 2), (1, 0), ...
  EXPECT_EQ(r[7], "(   9.00000    ,   9.00000    )  ");
  // Element (i, j) is record 7 + 3 * i + j, so the incident column j = 1 is found at 8, 11 and 14.
  // The whole matrix is written here, including the 9.0 fillers that the result rows must leave
  // out.
  EXPECT_EQ(r[8], "(  0.600000    ,   0.00000    )  ");
  EXPECT_EQ(r[11], "(   0.00000    ,  0.500000    )  ");
  EXPECT_EQ(r[14], "( -0.400000    ,   0.00000    )  ");

  const std::vector<std::string> tt = lines_of(read_file("m.tte"));
  ASSERT_EQ(tt.size(), 16u);
  EXPECT_EQ(tt[8], "(  0.200000    ,   0.00000    )  ");
  EXPECT_EQ(tt[6], " (1.50000000000000,0.250000000000000)");
}

TEST(RunOutputs, ProjectFile) {
  InTempDir t;
  // Two runs append to one file. With iter 0 the block starts at its heading; with iter 5 a record
  // with the scan value comes first, which accounts for the one extra record.
  for (int iter : {0, 5}) {
    Case c = make_case();
    c.cfg.lproject = true;
    c.cfg.fname_project = make_name("run.kpr");
    c.cfg.iter = iter;
    c.cfg.param[0] = 0.75;
    EXPECT_FALSE(run_outputs(c).has_value());
  }
  const std::vector<std::string> p = lines_of(read_file("run.kpr"));
  // Block of 2 + 4 * 2 + 1 + 2 + 4 * 3 records; the second block leads with param.
  ASSERT_EQ(p.size(), 2u * 25u + 1u);
  EXPECT_EQ(p[0], "reflection");
  EXPECT_EQ(p[1], "    2");
  // Each order takes four records: order with its power factors, polar angle with azimuth, TE
  // amplitude, TM amplitude. Reflected orders carry the one factor rho.
  EXPECT_EQ(numbers(p[2]), (std::vector<double>{-1, 0.5}));
  const std::vector<double> ang = numbers(p[3]);
  ASSERT_EQ(ang.size(), 2u);
  EXPECT_NEAR(ang[0], 30.0, 1e-5);  // |theta| of order -1, azimuth 180
  EXPECT_EQ(ang[1], 180.0);
  EXPECT_EQ(numbers(p[4]), (std::vector<double>{0.6, 0}));
  EXPECT_EQ(numbers(p[5]), (std::vector<double>{0.2, 0}));
  EXPECT_EQ(numbers(p[7]), (std::vector<double>{0, 0}));  // order 0: angle 0, azimuth 0
  EXPECT_EQ(p[10], "");
  EXPECT_EQ(p[11], "transmission");
  EXPECT_EQ(p[12], "    3");
  // Transmitted orders carry two factors, tau for TE and f for TM.
  EXPECT_EQ(numbers(p[13]), (std::vector<double>{-1, 1.0, 0.5}));
  EXPECT_NEAR(numbers(p[14])[0], std::asin(1.0 / 3.0) * 180.0 / 3.141592653589793, 1e-5);
  EXPECT_EQ(numbers(p[14])[1], 180.0);
  // Third transmitted order: 13 + 2 * 4 = 21. Its azimuth is 0 because the order is positive,
  // while order -1 has 180 and an angle without sign.
  EXPECT_EQ(numbers(p[21]), (std::vector<double>{1, 1.0, 0.5}));
  EXPECT_EQ(numbers(p[22])[1], 0.0);
  EXPECT_EQ(numbers(p[23]), (std::vector<double>{0.6, 0}));
  EXPECT_EQ(numbers(p[24]), (std::vector<double>{0.2, 0}));
  EXPECT_EQ(p[25], "    0.750000");
  EXPECT_EQ(p[26], "reflection");
}

// ---------------------------------------------------------------- failures

TEST(RunOutputs, FailureStatuses) {
  const struct {
    const char* what;
    int status;
    std::string line;
    // Lambdas without captures convert to this plain function pointer, so each case can carry its
    // own change to the common setup.
    void (*set)(Case&);
  } cases[] = {
      {"matrix open", 91, "  cannot open diffraction matrix",
       [](Case& c) { c.cfg.out_mat[0] = make_name("no/such/dir/m.rte"); }},
      {"matrix write", 92, "  write error diffraction matrix",
       [](Case& c) { c.cfg.out_mat[2] = make_name("/dev/full"); }},
      {"project open", 750, "  Open error KelmarPRoject (.KPR) File ",
       [](Case& c) {
         c.cfg.lproject = true;
         // The parent directory does not exist, so the open itself fails. The write failures use
         // /dev/full instead, a Linux device that opens normally and refuses data with a disk-full
         // error.
         c.cfg.fname_project = make_name("no/such/dir/p.kpr");
       }},
      {"result open", 95, "  cannot open output file ",
       [](Case& c) { c.cfg.fname_out = make_name("no/such/dir/res.dat"); }},
      {"per-order open", 95, "  cannot open output file ",
       [](Case& c) {
         c.cfg.iout = 1;
         c.cfg.fname_out = make_name("no/such/dir/res.dat");
       }},
      {"result write", 96, "  write error output file",
       [](Case& c) { c.cfg.fname_out = make_name("/dev/full"); }},
      {"energy open", 95, "  cannot open output file ",
       [](Case&) { mkdir("energy_error.txt", 0755); }},
      {"ellipsometric", 60, "  error: division by zero",
       [](Case& c) {
         c.cfg.i_eff = 5;
         // The TE amplitude is the divisor of the ellipsometric ratio, so zero at order 0 ends the
         // run with status 60 instead of writing an infinite value.
         c.run.C_te(1, 1) = 0.0;
       }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    InTempDir t;
    Case c = make_case();
    // Must follow the change of directory: the energy case creates a folder named energy_error.txt
    // under a relative path, which then blocks opening the file of that name.
    tc.set(c);
    const Outcome o = run_outputs(c);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->status, tc.status);
    // The text is compared exactly, with leading and trailing blanks.
    EXPECT_EQ(o->line, tc.line);
    EXPECT_EQ(o->pause, planar::PauseKind::finish);
  }
}

}  // namespace
