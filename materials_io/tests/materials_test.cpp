#include "materials_io/materials.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "materials_io/file_names.h"
#include "testing/temp_dir.h"

namespace materials_io {
namespace {

const cplx kUnset(-7.0, -7.0);

struct EvalResult {
  cplx nk = kUnset;
  int ierr = 99;
  bool lkneg = true;
  std::string next;  // the record after the description
};

// Evaluates the description held in `text` (read from the stack file) at lambda.
EvalResult eval(const std::string& text, double lambda) {
  auto f = RecordReader::from_lines(text + "\nNEXT\n");
  MaterialFiles files;
  files.stack = f.get();
  EvalResult r;
  eval_nk(r.nk, lambda, 0, files, r.ierr, r.lkneg);
  f->read({text_item(r.next, 4)});
  return r;
}

// Runs the test body with the working directory set to a fresh temporary folder.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.dir());
  }
  void TearDown() override { std::filesystem::current_path(saved_); }
  testing_support::TempDir dir_;
  std::filesystem::path saved_;
};

TEST(EvalNk, ConstantIndexAndNegativeK) {
  struct Case {
    const char* text;
    cplx nk;
    bool lkneg;
  };
  const Case cases[] = {
      {"0\n(1.5,0.01)", cplx(1.5, 0.01), false},
      {"7\n(2.0, 0.5)", cplx(2.0, 0.5), false},  // any number outside 1 to 6 is a constant
      {"-1\n(1.2,0)", cplx(1.2, 0.0), false},
      {"0\n(1.5,-0.1)", cplx(1.5, -0.1), true},  // returned as read, flagged
      {"0\n(1.5,-0.0)", cplx(1.5, 0.0), false},
  };
  for (const Case& c : cases) {
    EvalResult r = eval(c.text, 0.5);
    EXPECT_EQ(r.ierr, 0) << c.text;
    EXPECT_EQ(r.nk, c.nk) << c.text;
    EXPECT_EQ(r.lkneg, c.lkneg) << c.text;
    EXPECT_EQ(r.next, "NEXT") << c.text;
  }
}

TEST(EvalNk, DispersionFormulas) {
  // Model 2: the factor 0.001 is single precision, which a double 0.001 would miss.
  EvalResult m2 = eval("2\n0\n1\n0\n0.3", 1000.3);
  EXPECT_EQ(m2.ierr, 0);
  EXPECT_DOUBLE_EQ(m2.nk.real(), 0.28571428959162853);
  EXPECT_NE(m2.nk.real(), 1.0 / 3.5);
  EXPECT_EQ(m2.nk.imag(), 0.0);
  EXPECT_EQ(eval("2\n1.45\n0.3\n0.2\n0.633", 0.633).nk, cplx(1.45, 0.0));  // lambda = a3

  // Model 3: n = A + B/lambda^2 + C/lambda^4.
  EXPECT_NEAR(eval("3\n1.5\n0.01\n0.001", 0.5).nk.real(), 1.556, 1e-14);

  // Model 4: the principal root of e_inf - (lambda/lp)^2 / (1 + i lambda/lc).
  const double lambda = 0.8, e_inf = 9.0, lp = 0.14, lc = 25.0;
  const cplx eps = e_inf - (lambda / lp) * (lambda / lp) / (1.0 + cplx(0, lambda / lc));
  EvalResult m4 = eval("4\n9.0\n0.14\n25.0", lambda);
  EXPECT_EQ(m4.ierr, 0);
  EXPECT_NEAR(std::abs(m4.nk - std::sqrt(eps)), 0.0, 1e-12);
  EXPECT_GT(m4.nk.imag(), 0.0);
  EXPECT_EQ(m4.next, "NEXT");

  // Model 6: A = 1, B = 0 give n = sqrt(2); C = 1, D = E = 0 give k = lambda^3.
  EvalResult m6 = eval("6\n1\n0\n1\n0\n0", 0.5);
  EXPECT_NEAR(m6.nk.real(), std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(m6.nk.imag(), 0.125, 1e-15);
  EXPECT_EQ(m6.next, "NEXT");
}

TEST(EvalNk, ErrorsAndModelFive) {
  // Model 5 is read whole but has no index: an error, nk untouched.
  EvalResult m5 = eval("5\n1\n2\n3\n4", 0.5);
  EXPECT_EQ(m5.ierr, -1);
  EXPECT_EQ(m5.nk, kUnset);
  EXPECT_EQ(m5.next, "NEXT");
  for (const char* bad : {"x", "1.5\n(1,0)", "0\n1.5", "2\n1\n2\nthree\n4", "3\n1\n2"}) {
    EvalResult r = eval(bad, 0.5);
    EXPECT_EQ(r.ierr, -1) << bad;
    EXPECT_EQ(r.nk, kUnset) << bad;
  }
}

TEST(EvalNk, SourceSelector) {
  auto stack = RecordReader::from_lines("0\n(1.0,0)\n0\n(1.0,0)\n");
  auto seq = RecordReader::from_lines("0\n(2.0,0)\n");
  auto f1d = RecordReader::from_lines("0\n(3.0,0)\n");
  MaterialFiles files{stack.get(), seq.get(), f1d.get()};
  const std::pair<int, double> cases[] = {{1, 2.0}, {2, 3.0}, {0, 1.0}, {3, 1.0}};
  for (auto [isrc, n] : cases) {
    cplx nk;
    int ierr = 5;
    bool lkneg = true;
    eval_nk(nk, 0.5, isrc, files, ierr, lkneg);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nk, cplx(n, 0.0)) << isrc;
  }
}

class TableNk : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    dir_.write_lines("gold.nk", {"gold from somewhere", "4", "400 1.5 -0.2", "500 1.0 0.6",
                                 "600 2.0 1.0 extra", "not a row"});
  }
};

TEST_F(TableNk, InterpolationExactHitAndRange) {
  struct Case {
    double lambda;
    cplx nk;
    int ierr;
  };
  const Case cases[] = {
      {0.45, cplx(1.25, 0.4), 0},   // midway, with |k| of the first row
      {0.575, cplx(1.75, 0.9), 0},  // rows after the bracket (the bad one) are not read
      {0.5, cplx(1.0, 0.6), 0},     // exact hit
      {0.6, cplx(2.0, 1.0), 0},
      {0.3, kUnset, -1},            // first row already above lambda
      {0.7, kUnset, -1},            // no row at or beyond lambda
  };
  for (const Case& c : cases) {
    EvalResult r = eval("1\ngold.nk", c.lambda);
    EXPECT_EQ(r.ierr, c.ierr) << c.lambda;
    EXPECT_NEAR(std::abs(r.nk - c.nk), 0.0, 1e-14) << c.lambda;
    EXPECT_FALSE(r.lkneg);
    EXPECT_EQ(r.next, "NEXT");
  }
  EXPECT_EQ(eval("1\ngold.nk", 0.5).nk, cplx(1.0, 0.6));
}

TEST_F(TableNk, MalformedTables) {
  struct Case {
    std::vector<std::string> lines;
    double lambda;
    cplx nk;
    int ierr;
  };
  const Case cases[] = {
      {{"t", "0"}, 0.5, kUnset, -1},
      {{"t", "two"}, 0.5, kUnset, -1},
      {{"t", "2", "400 1.0 0.1", "500 x 0.2"}, 0.45, kUnset, -1},
      {{"t", "2", "400 1.0 0.1"}, 0.45, kUnset, -1},  // the input ends inside the rows
      {{"t"}, 0.45, kUnset, -1},
      // A row with two values takes its third from the next line: the rows shift.
      {{"t", "3", "400 1.0", "500 2.0 0.3", "600 3.0 0.5"}, 0.5, cplx(2.0, 250.25), 0},
      // ... while a row split over two lines reads whole.
      {{"t", "3", "400 1.0", "0.1", "500 2.0 0.3", "600 3.0 0.5"}, 0.5, cplx(2.0, 0.3), 0},
      // A wrong, huge row count: the rows up to lambda still give the index.
      {{"t", "2147483647", "400 1.0 0.1", "500 2.0 0.3"}, 0.45, cplx(1.5, 0.2), 0},
      {{"t", "2147483647", "400 1.0 0.1"}, 0.45, kUnset, -1},
  };
  const auto open_files = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator{});
  };
  const auto before = open_files();
  for (const Case& c : cases) {
    dir_.write_lines("t.nk", c.lines);
    EvalResult r = eval("1\n't.nk'", c.lambda);
    EXPECT_EQ(r.ierr, c.ierr) << c.lines.size();
    EXPECT_NEAR(std::abs(r.nk - c.nk), 0.0, 1e-12) << c.lines.size();
  }
  EXPECT_EQ(open_files(), before);  // the table is closed after every error
}

TEST_F(TableNk, FallbackFolder) {
  std::filesystem::create_directory("NKData");
  dir_.write_lines("NKData/silver.nk", {"silver", "2", "400 0.1 2.0", "600 0.3 4.0"});
  // A missing file with a backslash is opened from NKData under the working directory.
  EXPECT_NEAR(std::abs(eval("1\nC:\\mat\\silver.nk", 0.5).nk - cplx(0.2, 3.0)), 0.0, 1e-14);
  EXPECT_EQ(eval("1\n'D:\\my data\\silver.nk'", 0.5).ierr, 0);
  // Without a backslash nothing is replaced; forward slashes do not count.
  EXPECT_EQ(eval("1\nsilver.nk", 0.5).ierr, -1);
  EXPECT_EQ(eval("1\nother/silver.nk", 0.5).ierr, -1);
  EXPECT_EQ(eval("1\nC:\\mat\\missing.nk", 0.5).ierr, -1);
  // An existing file is always opened under its own name, backslashes and all.
  dir_.write_lines("C:\\mat\\silver.nk", {"own", "1", "500 9.0 0.0"});
  EXPECT_EQ(eval("1\nC:\\mat\\silver.nk", 0.5).nk, cplx(9.0, 0.0));
}

TEST_F(InTempDir, WriteMaterialRoundTrip) {
  struct Case {
    int itype;
    cplx nk;
    std::string name;
    double c[5];
    const char* text;
  };
  const Case cases[] = {
      {0, cplx(1.5, -0.01), "", {}, "           0\r\n (1.50000000000000,-1.000000000000000E-002)\r\n"},
      {1, cplx(), "my dir\\it's.nk", {}, "           1\r\n'my dir\\it''s.nk'\r\n"},
      {3, cplx(), "", {1.5, 0.004, 0.0001, 9, 9},
       "           3\r\n   1.50000000000000     \r\n  4.000000000000000E-003\r\n"
       "  1.000000000000000E-004\r\n"},
      {6, cplx(), "", {1, 2, 3, 4, 5}, nullptr},
      {2, cplx(), "", {1.45, -0.3, 0.2, 0.633, 9}, nullptr},
      {4, cplx(), "", {9.0, 0.14, 25.0, 0, 0}, nullptr},
      {5, cplx(), "", {1, 2, 3, 4, 0}, nullptr},
      {-3, cplx(2.0, 0.0), "", {}, nullptr},
  };
  for (const Case& c : cases) {
    {
      auto w = RecordWriter::open_file("m.txt", platform::OpenMode::write_replace);
      ASSERT_TRUE(w);
      int ierr = 5;
      write_material(*w, c.itype, c.nk, make_name(c.name), c.c[0], c.c[1], c.c[2], c.c[3],
                     c.c[4], ierr);
      EXPECT_EQ(ierr, 0);
    }
    if (c.text) {
      EXPECT_EQ(dir_.read("m.txt"), c.text) << c.itype;
    }
    auto r = RecordReader::open_file("m.txt");
    int itype = 99, ierr = 5;
    cplx nk(-1, -1);
    std::string name = "untouched";
    double par[5] = {-1, -1, -1, -1, -1};
    read_material(*r, itype, nk, name, par, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(itype, c.itype);
    const int count[] = {0, 0, 4, 3, 3, 4, 5};
    const int nc = c.itype >= 0 && c.itype <= 6 ? count[c.itype] : 0;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(par[i], i < nc ? c.c[i] : -1.0) << c.itype;
    EXPECT_EQ(nk, c.itype == 1 || nc > 0 ? cplx(-1, -1) : c.nk);
    EXPECT_EQ(name, c.itype == 1 ? make_name(c.name) : "untouched");
    EXPECT_EQ(r->read_line(name, 4), ReadStatus::end);  // nothing left over
  }
}

TEST(ReadMaterial, ErrorsStopReading) {
  auto r = RecordReader::from_lines("2\n1.0\nbad\n3.0\n");
  int itype = 0, ierr = 0;
  cplx nk;
  std::string name;
  double par[5] = {0, 0, 0, 0, 0};
  read_material(*r, itype, nk, name, par, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(itype, 2);
  EXPECT_EQ(par[0], 1.0);
  EXPECT_EQ(par[2], 0.0);
  auto e = RecordReader::from_lines("");
  read_material(*e, itype, nk, name, par, ierr);
  EXPECT_EQ(ierr, -1);
}

}  // namespace
}  // namespace materials_io
