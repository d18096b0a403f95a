// rcwa1d_conical as a process in a temporary folder: the result files and console rows
// of each output mode and result kind, the matrix files, the set-up differences and
// every failure status, and the physics of whole runs (an absorbing substrate against
// the thin-film formulas, conservation in lossless gratings, azimuth 0 against rcwa1d).
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "conical/conical_setup.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::RunResult;
using testing_support::TempDir;
using cplx = std::complex<double>;

const std::string kEnd = "\r\n";
// What a run may take in tests that must not take the machine's memory.
constexpr std::size_t kMemoryGuardMb = 1024;

std::string program(const std::string& env) {
  return testing_support::program_path(env.c_str());
}

// A lamellar grating at azimuth 30 degrees, orders -2..2, rows of orders -1..1 to
// the all-orders file res.txt.
struct ConicalFiles {
  std::map<std::string, std::string> files = {
      {"kelmar.ctr", "input.txt\nstack.txt\nout.ctr\n"},
      {"input.txt", "-2\n2\n10.0\n30.0\n1.0\nT\nT\n"},
      {"stack.txt",
       "1D_Stack\n1.5\n1\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n"
       "4\n2\n0\n(2.0,0.0)\n0.75\n0\n(1.0,0.0)\n1.5\n0.5 // grating\n"},
      {"out.ctr", "T\n6\nF\nres.txt\n0\nF\n-1 -1\n1 1\n0 0\n0 0\n0\n0\n0\n0\n1\nF\n"},
  };
  TempDir dir;

  // Replaces line `line` (0-based) of a file.
  ConicalFiles& set(const std::string& file, int line, const std::string& text) {
    std::string& s = files[file];
    std::size_t b = 0;
    for (int i = 0; i < line; ++i) b = s.find('\n', b) + 1;
    s.replace(b, s.find('\n', b) - b, text);
    return *this;
  }
  RunResult run(const std::string& env = "RCWA1D_CONICAL",
                const std::vector<std::string>& args = {}, std::size_t memory_mb = 0) {
    for (const auto& [name, text] : files) dir.write(name, text);
    return testing_support::run_program(program(env), args, dir.dir(), "", 300.0, memory_mb);
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find(kEnd, b);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(b, e - b));
    b = e + kEnd.size();
  }
  return out;
}

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

// The rows under the heading `head` ("reflection" or "transmission") up to the next
// empty line, by order.
std::map<int, std::vector<double>> block(const std::string& text, const std::string& head) {
  std::map<int, std::vector<double>> rows;
  const auto ls = lines_of(text);
  std::size_t i = 0;
  while (i < ls.size() && ls[i] != head) ++i;
  for (++i; i < ls.size() && !ls[i].empty(); ++i) {
    const auto v = numbers(ls[i]);
    rows[static_cast<int>(v.at(1))] = v;
  }
  return rows;
}

// A row with a bare (unquoted) marker for its kind: "R" a row, "" an empty line.
std::string shape(const std::string& text) {
  std::string s;
  for (const auto& l : lines_of(text)) {
    if (l.empty())
      s += "_";
    else if (l == "reflection")
      s += "r";
    else if (l == "transmission")
      s += "t";
    else if (l.rfind("parameter", 0) == 0 || l == "Efficiency")
      s += "h";
    else
      s += "R";
  }
  return s;
}

TEST(ConicalRun, AllOrdersBlockOfEachOutputMode) {
  struct Case {
    int i_out;
    std::string shape;  // h header/title, r/t headings, R rows, _ empty lines
  };
  const std::vector<Case> cases = {
      {4, "hhrRRR__"},
      {5, "hh_tRRR__"},
      {6, "hhrRRR_tRRR__"},
      {7, "hhRRR__"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i_out);
    ConicalFiles r;
    r.set("out.ctr", 1, std::to_string(c.i_out));
    const RunResult res = r.run();
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(shape(r.dir.read("res.txt")), c.shape);
    // A second run appends its block without a new header.
    r.run();
    EXPECT_EQ(shape(r.dir.read("res.txt")), c.shape + c.shape.substr(2));
    EXPECT_TRUE(r.dir.exists("energy_error.txt"));
  }
}

TEST(ConicalRun, PerOrderFilesOfEachResultKind) {
  const std::vector<std::string> all = {".ree", ".rem", ".rme", ".rmm",
                                        ".tee", ".tem", ".tme", ".tmm"};
  struct Case {
    int i_eff;
    std::vector<std::string> tagged;    // per order file extensions written
    std::vector<std::string> untagged;  // ellipsometric files
    std::size_t values;                 // values of a row after the scan value
  };
  const std::vector<Case> cases = {
      {0, all, {}, 1}, {1, all, {}, 2}, {2, all, {}, 2}, {3, all, {}, 1},
      {4, {".ree", ".rmm", ".tee", ".tmm"}, {}, 1},
      {5, {}, {".rta", ".rco", ".tta", ".tco"}, 1},
      {6, all, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i_eff);
    ConicalFiles r;
    r.set("out.ctr", 1, "3").set("out.ctr", 4, std::to_string(c.i_eff));
    ASSERT_EQ(r.run().status, 1);
    for (const char* tag : {"m01", "000", "p01"})
      for (const auto& ext : all) {
        const std::string name = std::string("res.txt") + tag + ext;
        bool want = false;
        for (const auto& e : c.tagged) want = want || e == ext;
        ASSERT_EQ(r.dir.exists(name), want) << name;
        if (want) {
          EXPECT_EQ(numbers(r.dir.read(name)).size(), 1 + c.values) << name;
        }
      }
    EXPECT_FALSE(r.dir.exists("resm02.ree"));
    for (const auto& ext : c.untagged)
      EXPECT_EQ(numbers(r.dir.read("res.txt" + ext)).size(), 2u) << ext;
    // Per-order modes write no energy row.
    EXPECT_FALSE(r.dir.exists("energy_error.txt"));
  }
}

TEST(ConicalRun, EllipsometricRowsFromTheSummedAmplitudes) {
  // i_eff 5 and 6 of the same run: tan and cos of order 0 from u = EM + MM, w = EE + ME.
  ConicalFiles r6;
  r6.set("out.ctr", 4, "6");
  ASSERT_EQ(r6.run().status, 1);
  ConicalFiles r5;
  r5.set("out.ctr", 4, "5").set("input.txt", 5, "F");  // pol_te is not used
  ASSERT_EQ(r5.run().status, 1);
  const std::string t6 = r6.dir.read("res.txt"), t5 = r5.dir.read("res.txt");
  for (const char* head : {"reflection", "transmission"}) {
    SCOPED_TRACE(head);
    const auto rows = block(t5, head);
    ASSERT_EQ(rows.size(), 1u);
    const auto v = block(t6, head).at(0);
    cplx ee(v[2], v[3]), em(v[4], v[5]), me(v[6], v[7]), mm(v[8], v[9]);
    if (std::string(head) == "transmission") {
      // The complex values carry k0 once more on the cross pairs.
      const double k0 = 2.0 * M_PI / 1.0;
      em *= k0;
      me /= k0;
    }
    const cplx u = em + mm, w = ee + me;
    EXPECT_NEAR(rows.at(0)[2], std::abs(u) / std::abs(w), 1e-6);
    EXPECT_NEAR(rows.at(0)[3], std::cos(std::arg(u) - std::arg(w)), 1e-6);
  }
}

TEST(ConicalRun, ConsoleRowsWithAndWithoutAngleColumns) {
  struct Case {
    int i_eff;
    std::size_t width;  // I4 [F11.4 F11.4] values
    std::size_t rows;   // reflected rows: the evanescent order m = -2 has no angle
  };
  const std::vector<Case> cases = {{0, 4 + 4 * 14, 5}, {10, 4 + 22 + 4 * 14, 3},
                                   {1, 4 + 4 * 25, 5}, {13, 4 + 22 + 4 * 11, 3},
                                   {14, 4 + 22 + 2 * 14, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i_eff);
    ConicalFiles r;
    r.set("out.ctr", 0, "F").set("out.ctr", 1, "4").set("out.ctr", 2, "T");
    r.set("out.ctr", 4, std::to_string(c.i_eff)).set("out.ctr", 6, "-2 -2").set("out.ctr", 7,
                                                                                  "2 2");
    const RunResult res = r.run();
    EXPECT_EQ(res.status, 1);
    const auto ls = lines_of(res.output);
    std::size_t i = 0;
    while (i < ls.size() && ls[i] != " reflection") ++i;
    ASSERT_LT(i, ls.size());
    std::size_t k = i + 1;
    for (; k < ls.size() && ls[k] != " transmission"; ++k) EXPECT_EQ(ls[k].size(), c.width);
    EXPECT_EQ(k - i - 1, c.rows);
    ASSERT_LT(k + 3, ls.size());
    EXPECT_EQ(ls[k + 1], "");
    EXPECT_EQ(ls[k + 2].substr(0, 12), " Error_TE = ");
    EXPECT_EQ(ls[k + 3], "hit any key to finish");
    EXPECT_FALSE(r.dir.exists("res.txt"));
    EXPECT_FALSE(r.dir.exists("energy_error.txt"));
  }
}

TEST(ConicalRun, DiffractionMatrixFiles) {
  ConicalFiles r;
  r.set("out.ctr", 10, "a").set("out.ctr", 11, "x").set("out.ctr", 12, "b");
  r.set("out.ctr", 13, "y").set("input.txt", 5, "F").set("input.txt", 6, "F");
  ASSERT_EQ(r.run().status, 1);
  const int n = 5;
  for (const char* name : {"a.rco", "b.tco"}) {
    const auto ls = lines_of(r.dir.read(name));
    ASSERT_EQ(ls.size(), 7u + 4 * n * n) << name;
    EXPECT_EQ(ls[0], "   -2");
    EXPECT_EQ(ls[1], "    2");
    EXPECT_EQ(ls[4], "   10.000000");
    EXPECT_EQ(ls[7].size(), 2 * 15 + 5u);
    EXPECT_EQ(ls[7].substr(ls[7].size() - 3), ")  ");
  }
  for (const char* name : {"x", "y", "x.rtm", "y.ttm", "a.rte", "b.tte"})
    EXPECT_FALSE(r.dir.exists(name)) << name;

  // The R file named like the stem of fname_out is also the ellipsometric cos_r file.
  ConicalFiles s;
  s.set("out.ctr", 1, "1").set("out.ctr", 3, "res").set("out.ctr", 4, "5");
  s.set("out.ctr", 10, "res");
  ASSERT_EQ(s.run().status, 1);
  const auto ls = lines_of(s.dir.read("res.rco"));
  ASSERT_EQ(ls.size(), 7u + 4 * n * n + 1);
  EXPECT_EQ(numbers(ls.back()).size(), 2u);
}

TEST(ConicalRun, SetUpDifferences) {
  // No pause after a failure, the conical statuses, and values that the planar program
  // would reject or scale.
  struct Case {
    const char* name;
    void (*change)(ConicalFiles&);
    std::string message;  // the last console record; empty: a normal run
    int status;
  };
  const std::vector<Case> cases = {
      {"no control file", [](ConicalFiles& r) { r.files.erase("kelmar.ctr"); },
       "  read error rcwt_1d.ctr", 101},
      {"control file ends", [](ConicalFiles& r) { r.files["kelmar.ctr"] = "input.txt\n"; },
       "  read error rcwt_1d.ctr", 101},
      {"no output-control file", [](ConicalFiles& r) { r.files.erase("out.ctr"); },
       " opening error:  " + std::string("out.ctr") + std::string(233, ' '), 113},
      {"negative k of the substrate", [](ConicalFiles& r) { r.set("stack.txt", 7, "(1.5,-0.1)"); },
       "  Error: Imag(n)<0 (sub/sup)", 16},
      {"i_out", [](ConicalFiles& r) { r.set("out.ctr", 1, "x"); }, "  read error: i_out", 52},
      {"i_format", [](ConicalFiles& r) { r.set("out.ctr", 14, "x"); }, "  read error: i_format", 56},
      {"ellipsometric values without TE", [](ConicalFiles& r) {
         r.set("input.txt", 5, "F").set("out.ctr", 4, "5");
       }, "", 1},
      {"type 9 as type 8", [](ConicalFiles& r) {
         r.set("stack.txt", 9, "9\nseq.txt\n1.0");
         r.files["seq.txt"] = "1D_Stack_Sequence\n1\n1\n0\n(1.2,0.0)\n0.1\n";
       }, "", 1},
      {"type 2 media are constants", [](ConicalFiles& r) {
         r.set("stack.txt", 9, "2\n(1.5,0.0)\n(1.0,0.0)\n2\n0.0 0.0\n1.5 0.0");
       }, "", 1},
      {"type 2 medium with k < 0", [](ConicalFiles& r) {
         r.set("stack.txt", 9, "2\n(1.5,-0.1)\n(1.0,0.0)\n2\n0.0 0.0\n1.5 0.0");
       }, "  Error: Imag(n)<0 (stack)", 26},
      {"type 3 medium as a material description", [](ConicalFiles& r) {
         r.set("stack.txt", 9, "3\n0\n(1.5,0.0)\n(1.0,0.0)\n0.0\n0.1");
       }, "  read error: eps (stack)", 27},
      {"f1d file with fewer samples than orders", [](ConicalFiles& r) {
         r.set("stack.txt", 9, "5\ns.f1d\n0.5");
         r.files["s.f1d"] = "4\n0\n(2.0,0.0)\n0\n(2.0,0.0)\n0\n(1.0,0.0)\n0\n(1.0,0.0)\n";
         r.set("input.txt", 0, "-3").set("input.txt", 1, "3");
       }, "  ieps of *.f1d file does not comply with order", 45},
      {"grating line with a word behind the thickness", [](ConicalFiles& r) {
         r.set("stack.txt", 17, "0.5 thick");
       }, "  read error: thickness (stack)", 28},
      {"slant of 90 degrees", [](ConicalFiles& r) { r.set("stack.txt", 17, "0.5 90"); },
       "  error: slant of 90 degrees (stack/RCWA)", 46},
      {"fak_thick", [](ConicalFiles& r) { r.set("stack.txt", 9, "8\nseq.txt\nx"); },
       "  read error: fak_thick", 81},
      {"no power in order 0", [](ConicalFiles& r) { r.set("stack.txt", 4, "(0.0,1.0)"); },
       "  error: grazing incidence, no power in order 0", 19},
      {"wavelength of zero", [](ConicalFiles& r) { r.set("input.txt", 4, "0.0"); },
       "  error: lambda <= 0", 37},
      {"negative period", [](ConicalFiles& r) { r.set("stack.txt", 1, "-1.5"); },
       "  error: perd <= 0 (stack)", 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConicalFiles r;
    c.change(r);
    const RunResult res = r.run();
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.output.find("hit any key"), std::string::npos);
    EXPECT_EQ(res.output.find("wait"), std::string::npos);
    if (!c.message.empty()) {
      const auto ls = lines_of(res.output);
      ASSERT_FALSE(ls.empty());
      EXPECT_EQ(ls.back(), c.message);
    }
  }
}

// The set-up stops the run before it allocates any array of the order set (the summary
// is not reached), also when the run may take no more than 1 GB.
TEST(ConicalRun, OrderSetTooLargeToBeHeld) {
  ConicalFiles r;
  r.set("input.txt", 0, "-2000000").set("input.txt", 1, "2000000");
  const RunResult res = r.run("RCWA1D_CONICAL", {}, kMemoryGuardMb);
  EXPECT_EQ(res.status, 99);
  const auto ls = lines_of(res.output);
  ASSERT_FALSE(ls.empty());
  EXPECT_EQ(ls.back(), "  error: not enough memory");
  EXPECT_EQ(res.output.find(" Incidence Angle ="), std::string::npos);
}

// Values at the edges of what the files can hold: each run ends as a careful user
// expects, with no undefined behaviour (the sanitizers watch) and no wrong result.
TEST(ConicalRun, InputAtTheEdges) {
  // Folders of 100 characters let a name of up to 260 characters reach a file.
  const std::string folder(100, 'd');
  auto long_name = [&](std::size_t stem) { return folder + "/" + std::string(stem - 101, 'x'); };
  struct Case {
    const char* name;
    std::function<void(ConicalFiles&)> change;
    int status;
    std::string message;  // the last console record; "" for a normal end
    std::function<void(const ConicalFiles&, const RunResult&)> check;
  };
  const std::vector<Case> cases = {
      {"2n beyond a 32-bit integer",
       [](ConicalFiles& r) { r.set("input.txt", 0, "0").set("input.txt", 1, "1073741824"); },
       99,
       "  error: not enough memory",
       [](const ConicalFiles&, const RunResult& res) {
         EXPECT_EQ(res.output.find(" Incidence Angle ="), std::string::npos);
       }},
      {"i_out of -2147483648 writes as |i_out| >= 7: the transmitted rows only",
       [](ConicalFiles& r) { r.set("out.ctr", 1, "-2147483648"); },
       1,
       "",
       [](const ConicalFiles& r, const RunResult&) {
         EXPECT_EQ(shape(r.dir.read("res.txt")), "hhRRR__");
         EXPECT_TRUE(r.dir.exists("energy_error.txt"));
       }},
      {"per-order names of exactly 260 characters",
       [&](ConicalFiles& r) {
         r.set("out.ctr", 1, "-1").set("out.ctr", 3, "'" + long_name(253) + "'");
       },
       1,
       "",
       [&](const ConicalFiles& r, const RunResult&) {
         for (const char* tag : {"m01.ree", "000.rem", "p01.rmm"})
           EXPECT_TRUE(r.dir.exists(long_name(253) + tag)) << tag;
       }},
      {"per-order names beyond 260 characters",
       [&](ConicalFiles& r) {
         r.set("out.ctr", 1, "-1").set("out.ctr", 3, "'" + long_name(254) + "'");
       },
       90,
       "  error: file name longer than 260 characters: " + long_name(254) + "m01.ree",
       nullptr},
      {"polygon whose points share one x",
       [](ConicalFiles& r) {
         r.set("stack.txt", 9, "2\n(1.5,0.0)\n(1.0,0.0)\n3\n0.3 0.0\n0.3 0.1\n0.3 0.05");
       },
       32,
       "  error: polygon has no width (stack/RF)",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConicalFiles r;
    c.change(r);
    std::filesystem::create_directory(r.dir.path(folder));
    const RunResult res = r.run("RCWA1D_CONICAL", {}, kMemoryGuardMb);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.errors, "");
    if (!c.message.empty()) {
      const auto ls = lines_of(res.output);
      ASSERT_FALSE(ls.empty());
      EXPECT_EQ(ls.back(), c.message);
    }
    if (c.check) c.check(r, res);
  }
}

// At an angle of incidence of 1e-160 degrees kx^2 + ky^2 of order 0 underflows; its
// basis still follows the azimuth, so the run equals the one at normal incidence.
TEST(ConicalRun, AngleOfIncidenceBelowUnderflowEqualsNormalIncidence) {
  ConicalFiles tiny, normal;
  tiny.set("input.txt", 2, "1e-160");
  normal.set("input.txt", 2, "0.0");
  for (ConicalFiles* r : {&tiny, &normal}) {
    r->set("out.ctr", 4, "6");
    const RunResult res = r->run();
    ASSERT_EQ(res.status, 1);
    EXPECT_EQ(res.output.find("rot_mat"), std::string::npos);
  }
  for (const char* head : {"reflection", "transmission"}) {
    SCOPED_TRACE(head);
    const auto rt = block(tiny.dir.read("res.txt"), head);
    const auto rn = block(normal.dir.read("res.txt"), head);
    ASSERT_EQ(rt.size(), 3u);
    ASSERT_EQ(rn.size(), 3u);
    for (const auto& [m, v] : rt) {
      SCOPED_TRACE(m);
      ASSERT_EQ(v.size(), rn.at(m).size());
      for (std::size_t k = 2; k < v.size(); ++k) EXPECT_NEAR(v[k], rn.at(m)[k], 1e-12) << k;
    }
  }
}

TEST(ConicalRun, InputFileHeldByAnotherProcess) {
  ConicalFiles r;
  for (const auto& [name, text] : r.files) r.dir.write(name, text);
  // An exclusive lock, as a writer takes it, on the stack file.
  const int fd = ::open(r.dir.path("stack.txt").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const RunResult res = testing_support::run_program(program("RCWA1D_CONICAL"), {}, r.dir.dir());
  ::close(fd);
  EXPECT_EQ(res.status, 112);
  EXPECT_FALSE(r.dir.exists("res.txt"));
}

TEST(ConicalRun, OutputFailures) {
  struct Case {
    const char* name;
    void (*change)(ConicalFiles&);
    std::string message;
    int status;
  };
  const std::vector<Case> cases = {
      {"matrix file", [](ConicalFiles& r) { r.set("out.ctr", 10, "'nodir/a'"); },
       "  cannot open diffraction matrix", 91},
      {"project file", [](ConicalFiles& r) { r.set("out.ctr", 15, "T\n'nodir/p.kpr'"); },
       "  Open error KelmarPRoject (.KPR) File ", 750 & 0xFF},
      {"all-orders file",
       [](ConicalFiles& r) { r.set("out.ctr", 1, "-6").set("out.ctr", 3, "'nodir/r'"); },
       "  error output initialization", 90},
      {"per-order file",
       [](ConicalFiles& r) { r.set("out.ctr", 1, "1").set("out.ctr", 3, "'nodir/r'"); },
       "  cannot open output file ", 95},
      {"no all-orders file at the end of i_out 0",
       [](ConicalFiles& r) { r.set("out.ctr", 1, "0"); }, "  cannot open output file ", 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConicalFiles r;
    c.change(r);
    const RunResult res = r.run();
    EXPECT_EQ(res.status, c.status);
    const auto ls = lines_of(res.output);
    ASSERT_FALSE(ls.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(ls.back(), c.message);
    }
    EXPECT_EQ(res.output.find("hit any key"), std::string::npos);
  }
}

// Transmittance of one film (index nf, thickness d) on a substrate of index ns from
// a superstrate of index 1, for s (te) or p: admittances kz (s) or kz/eps (p).
double film_transmittance(bool te, double lambda, double theta, cplx nf, double d, cplx ns) {
  const double k0 = 2.0 * M_PI / lambda;
  const double kx = k0 * std::sin(theta);
  auto kz = [&](cplx n) {
    cplx q = std::sqrt(k0 * k0 * n * n - kx * kx);
    return q.imag() < 0.0 ? -q : q;
  };
  const cplx k1 = kz(1.0), kf = kz(nf), k3 = kz(ns);
  const cplx y1 = te ? k1 : k1, yf = te ? kf : kf / (nf * nf), y3 = te ? k3 : k3 / (ns * ns);
  const cplx r1f = (y1 - yf) / (y1 + yf), rf3 = (yf - y3) / (yf + y3);
  const cplx t1f = 2.0 * y1 / (y1 + yf), tf3 = 2.0 * yf / (yf + y3);
  const cplx e = std::exp(cplx(0.0, 1.0) * kf * d);
  const cplx t = t1f * tf3 * e / (1.0 + r1f * rf3 * e * e);
  return std::norm(t) * y3.real() / y1.real();
}

TEST(ConicalRun, FilmOnAnAbsorbingSubstrateGivesTheThinFilmTransmittance) {
  for (double phi : {0.0, 40.0, 115.0}) {
    SCOPED_TRACE(phi);
    ConicalFiles r;
    r.files["input.txt"] = "-1\n1\n30.0\n" + std::to_string(phi) + "\n0.6328\nT\nT\n";
    r.files["stack.txt"] =
        "1D_Stack\n1.0\n1\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.2)\n0.0\n1\n0\n(2.0,0.0)\n0.1\n";
    r.set("out.ctr", 1, "6").set("out.ctr", 6, "0 0").set("out.ctr", 7, "0 0");
    ASSERT_EQ(r.run().status, 1);
    const auto t = block(r.dir.read("res.txt"), "transmission").at(0);
    const double theta = 30.0 * M_PI / 180.0;
    EXPECT_NEAR(t[2], film_transmittance(true, 0.6328, theta, 2.0, 0.1, cplx(1.5, 0.2)), 1e-7);
    EXPECT_NEAR(t[5], film_transmittance(false, 0.6328, theta, 2.0, 0.1, cplx(1.5, 0.2)), 1e-7);
    EXPECT_NEAR(t[3], 0.0, 1e-9);
    EXPECT_NEAR(t[4], 0.0, 1e-9);
    // The film is lossless: all light enters the substrate or is reflected.
    const auto e = numbers(r.dir.read("energy_error.txt"));
    EXPECT_NEAR(e.at(1), 0.0, 1e-12);
    EXPECT_NEAR(e.at(2), 0.0, 1e-12);
  }
}

TEST(ConicalRun, LosslessGratingsConserveEnergy) {
  struct Case {
    const char* name;
    std::string layer;  // records of the grating layer
  };
  const std::vector<Case> cases = {
      {"lamellar", "4\n2\n0\n(2.0,0.0)\n0.75\n0\n(1.0,0.0)\n1.5\n0.5 // grating\n"},
      {"slanted", "4\n2\n0\n(2.0,0.0)\n0.75\n0\n(1.0,0.0)\n1.5\n0.5 20 // slant\n"},
      {"sampled", "5\ns.f1d\n0.5\n"},
      {"film, grating and film",
       "1\n0\n(1.38,0.0)\n0.1\n4\n2\n0\n(2.0,0.0)\n0.75\n0\n(1.0,0.0)\n1.5\n0.5\n"
       "1\n0\n(1.6,0.0)\n0.2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConicalFiles r;
    const int nlayer = std::string(c.name) == "film, grating and film" ? 3 : 1;
    r.files["stack.txt"] = "1D_Stack\n1.5\n" + std::to_string(nlayer) +
                           "\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n" + c.layer;
    std::string f1d = "16\n";
    for (int k = 0; k < 16; ++k) f1d += k < 8 ? "0\n(2.0,0.0)\n" : "0\n(1.0,0.0)\n";
    r.files["s.f1d"] = f1d;
    r.set("input.txt", 0, "-6").set("input.txt", 1, "6");
    ASSERT_EQ(r.run().status, 1);
    const auto e = numbers(r.dir.read("energy_error.txt"));
    ASSERT_EQ(e.size(), 3u);
    EXPECT_LT(std::fabs(e[1]), 1e-10);
    EXPECT_LT(std::fabs(e[2]), 1e-10);
    // Diffraction into the cross pairs happens off the plane of the grating vector.
    const auto t = block(r.dir.read("res.txt"), "transmission");
    EXPECT_GT(t.at(-1)[3] + t.at(-1)[4], 1e-4);
  }
}

TEST(ConicalRun, AzimuthZeroEqualsThePlanarProgram) {
  ConicalFiles c;
  c.set("input.txt", 3, "0.0");
  ASSERT_EQ(c.run().status, 1);
  ConicalFiles p;
  p.set("input.txt", 3, "0.0");
  ASSERT_EQ(p.run("RCWA1D").status, 1);
  for (const char* head : {"reflection", "transmission"}) {
    SCOPED_TRACE(head);
    const auto rc = block(c.dir.read("res.txt"), head);
    const auto rp = block(p.dir.read("res.txt"), head);
    ASSERT_EQ(rc.size(), 3u);
    ASSERT_EQ(rp.size(), 3u);
    for (const auto& [m, v] : rc) {
      SCOPED_TRACE(m);
      EXPECT_NEAR(v[2], rp.at(m)[2], 1e-8);  // EE and TE
      EXPECT_NEAR(v[5], rp.at(m)[3], 1e-8);  // MM and TM
      EXPECT_NEAR(v[3], 0.0, 1e-12);
      EXPECT_NEAR(v[4], 0.0, 1e-12);
    }
  }
}

// A shallow cosine interface (y0 = 0.05, period 1.5, air over glass, wavelength 1, 10
// degrees, azimuth 30): at orders -120..120 its coupling needs J_m(z) up to m = 240 and
// |z| = 50, and its efficiencies equal those at -60..60, with energy figures at rounding
// level; a deep cosine (y0 = 5, orders -20..20, |z| up to 840) needs Bessel values beyond
// the double range and ends at once with the error of results that are not finite.
TEST(ConicalRun, CosineInterfaceAtHighOrderCounts) {
  auto cosine = [](ConicalFiles& r, int order, const std::string& y0) -> ConicalFiles& {
    r.files["input.txt"] = "-" + std::to_string(order) + "\n" + std::to_string(order) +
                           "\n10.0\n30.0\n1.0\nT\nT\n";
    r.files["stack.txt"] = "1D_Stack\n1.5\n1\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n"
                           "3\n(1.0,0.0)\n(1.5,0.0)\n0.0\n" + y0 + "\n";
    return r.set("out.ctr", 6, "-2 -2").set("out.ctr", 7, "2 2");
  };
  ConicalFiles low, high;
  ASSERT_EQ(cosine(low, 60, "0.05").run().status, 1);
  ASSERT_EQ(cosine(high, 120, "0.05").run().status, 1);
  for (const char* head : {"reflection", "transmission"}) {
    SCOPED_TRACE(head);
    const auto rl = block(low.dir.read("res.txt"), head);
    const auto rh = block(high.dir.read("res.txt"), head);
    ASSERT_EQ(rl.size(), 5u);
    ASSERT_EQ(rh.size(), 5u);
    for (const auto& [m, v] : rl) {
      SCOPED_TRACE(m);
      ASSERT_EQ(v.size(), 6u);
      ASSERT_EQ(rh.at(m).size(), 6u);
      for (int k = 2; k < 6; ++k) EXPECT_NEAR(rh.at(m)[k], v[k], 1e-6) << k;
    }
  }
  for (ConicalFiles* r : {&low, &high}) {
    const auto e = numbers(r->dir.read("energy_error.txt"));
    ASSERT_EQ(e.size(), 3u);
    EXPECT_LT(std::fabs(e[1]), 1e-9);
    EXPECT_LT(std::fabs(e[2]), 1e-9);
  }
  ConicalFiles deep;
  const RunResult res = cosine(deep, 20, "5.0").run();
  EXPECT_FALSE(res.timed_out);
  EXPECT_EQ(res.signal, 0);
  EXPECT_EQ(res.status, 94);
}

TEST(ConicalGratingLine, ThicknessAndSlant) {
  struct Case {
    std::string line;
    double thickness;
    double slant;
    int status;
  };
  const std::vector<Case> cases = {
      {"0.25 30", 0.25, 30.0, 0},        {"0.25 30 // note", 0.25, 30.0, 0},
      {"1 30", 1.0, 0.0, 0},             {" 0.25 30", 0.25, 0.0, 0},
      {"0.25 95", 0.25, 0.0, 0},         {"0.25 1e-14", 0.25, 0.0, 0},
      {"0.25 -90", 0.25, -90.0, 0},      {"0.25,30", 0.25, 0.0, 0},
      {"0.25 // 30", 0.25, 0.0, 0},      {"0.25", 0.25, 0.0, 0},
      {"0.25 abc", 0.25, 0.0, 28},       {"", 0.0, 0.0, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    line.resize(260, ' ');
    double d = 0.0, slant = -1.0;
    int status = -1;
    conical::parse_grating_line_conical(line, d, slant, status);
    EXPECT_EQ(status, c.status);
    if (c.status == 0) {
      EXPECT_DOUBLE_EQ(d, c.thickness);
      EXPECT_DOUBLE_EQ(slant, c.slant);
    }
  }
}

}  // namespace
