// rcwa1d as a process in a temporary folder: the console records of the set-up, the
// message, pause and exit status of each family of failures, and a cosine interface at
// high order counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace {

using testing_support::RunResult;
using testing_support::TempDir;

const std::string kEnd = "\r\n";

// A small film stack whose results stay on the console.
struct RunFiles {
  std::map<std::string, std::string> files = {
      {"kelmar.ctr", "input.txt\nstack.txt\nout.ctr\n"},
      {"input.txt", "-1\n1\n10.0\n0.0\n0.6328\nT\nT\n"},
      {"stack.txt",
       "1D_Stack\n1.0\n2\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n"
       "1\n0\n(2.0,0.0)\n0.1\n1\n0\n(1.38,0.0)\n0.1\n"},
      {"out.ctr", "F\n6\nF\nres.txt\n0\nF\n-1 -1\n1 1\n0 0\n0 0\n0\n0\n0\n0\n1\nF\n"},
  };
  // Replaces line `line` (0-based) of a file.
  void set_line(const std::string& file, int line, const std::string& text) {
    std::string& s = files[file];
    std::size_t b = 0;
    for (int i = 0; i < line; ++i) b = s.find('\n', b) + 1;
    s.replace(b, s.find('\n', b) - b, text);
  }
  RunResult run(const std::vector<std::string>& args = {}) const {
    TempDir dir;
    return run_in(dir, args);
  }
  // Runs in the caller's folder, whose result files outlive the run.
  RunResult run_in(const TempDir& dir, const std::vector<std::string>& args = {}) const {
    for (const auto& [name, text] : files) dir.write(name, text);
    return testing_support::run_program(testing_support::program_path("RCWA1D"), args, dir.dir());
  }
};

std::string padded(std::string s, std::size_t w) {
  s.resize(w, ' ');
  return s;
}

std::string banner() {
  const std::string stars = " " + std::string(44, '*') + kEnd;
  return kEnd + stars + " *         RCWA Grating Solver 1D           *" + kEnd +
         " *         V9.2 (X64) 15-07-2021            *" + kEnd +
         " *  Parallel Looping & Improved Slanted     *" + kEnd + stars + kEnd;
}

TEST(Rcwa1dRun, ConsoleOfTheSetUp) {
  struct Case {
    std::vector<std::string> args;
    std::string echo;  // the records of the scan echo after its empty record
    std::string summary;
  };
  const std::string stack_line = " Stack File: " + padded("stack.txt", 260) + kEnd;
  const std::vector<Case> cases = {
      {{},
       " parameter :    0.00000000000000     " + kEnd + " iter =            0" + kEnd,
       " Incidence Angle =   10.00" + kEnd + " Azimuth Angle =    0.00" + kEnd +
           " Wavelength =  632.80 nm" + kEnd + " Truncation:    -1   thru    1" + kEnd},
      {{"0.5", "0", "3"},
       " parameter :   0.500000000000000     " + kEnd + " iter =            3" + kEnd,
       " Incidence Angle =   10.00" + kEnd + " Azimuth Angle =    0.00" + kEnd +
           " Wavelength =  500.00 nm" + kEnd + " Truncation:    -1   thru    1" + kEnd},
      {{"30", "2", "0", "45", "4"},
       " parameter 1:    30.0000000000000       2:    45.0000000000000     " + kEnd +
           " iter =            0" + kEnd,
       " Incidence Angle =   30.00" + kEnd + " Azimuth Angle =   45.00" + kEnd +
           " Wavelength =  632.80 nm" + kEnd + " Truncation:    -1   thru    1" + kEnd},
      {{"7.9", "1"},
       " parameter :    7.90000000000000     " + kEnd + " iter =            0" + kEnd,
       " Incidence Angle =   10.00" + kEnd + " Azimuth Angle =    0.00" + kEnd +
           " Wavelength =  632.80 nm" + kEnd + " Truncation:    -7   thru    7" + kEnd},
      {{"0.5", "3"},
       " parameter :   0.500000000000000     " + kEnd + " iter =            0" + kEnd,
       " Incidence Angle =   10.00" + kEnd + " Azimuth Angle =    0.00" + kEnd +
           " Wavelength =  632.80 nm" + kEnd + " Truncation:    -1   thru    1" + kEnd},
  };
  for (const Case& c : cases) {
    const std::string arg1 = c.args.empty() ? "" : c.args[0];
    SCOPED_TRACE(arg1);
    const RunResult r = RunFiles().run(c.args);
    const std::string head = " arg    : " + padded(arg1, 60) + kEnd + banner() + kEnd + c.echo +
                             kEnd + c.summary + stack_line + kEnd;
    EXPECT_EQ(r.output.substr(0, head.size()), head);
    const std::string pause = "hit any key to finish" + kEnd;
    ASSERT_GE(r.output.size(), pause.size());
    EXPECT_EQ(r.output.substr(r.output.size() - pause.size()), pause);
    EXPECT_EQ(r.status, 1);
  }
}

// One case of each family: the last records on the console and the exit status.
TEST(Rcwa1dRun, Failures) {
  struct Case {
    const char* name;
    void (*change)(RunFiles&);
    std::vector<std::string> args;
    std::string tail;  // the message record and the pause
    int status;
  };
  const std::string finish = "hit any key to finish" + kEnd;
  auto msg = [&](const std::string& text) { return " " + text + kEnd + finish; };
  auto open_err = [&](const std::string& name) {
    return " opening error:  " + padded(name, 240) + kEnd + "error open file" + kEnd;
  };
  const std::vector<Case> cases = {
      {"no control file",
       [](RunFiles& f) { f.files.erase("kelmar.ctr"); },
       {},
       msg(" opening error kelmar.ctr"),
       100},
      {"control file ends",
       [](RunFiles& f) { f.files["kelmar.ctr"] = "input.txt\n"; },
       {},
       msg(" read error kelmar.ctr"),
       102},
      {"no input file",
       [](RunFiles& f) { f.files.erase("input.txt"); },
       {},
       open_err("input.txt"),
       111},
      {"no stack file",
       [](RunFiles& f) { f.files.erase("stack.txt"); },
       {},
       open_err("stack.txt"),
       112},
      {"no output-control file",
       [](RunFiles& f) { f.files.erase("out.ctr"); },
       {},
       open_err("out.ctr"),
       113},
      {"input: theta_i",
       [](RunFiles& f) { f.set_line("input.txt", 2, "abc"); },
       {},
       msg(" read error: theta_i (input)"),
       12},
      {"input ends before theta_i",
       [](RunFiles& f) { f.files["input.txt"] = "-1\n1\n"; },
       {},
       msg(" read error: theta_i (input)"),
       12},
      {"stack: perd",
       [](RunFiles& f) { f.set_line("stack.txt", 1, "x"); },
       {},
       msg(" read error: perd (stack)"),
       20},
      {"output control: iout",
       [](RunFiles& f) { f.set_line("out.ctr", 1, "2.5"); },
       {},
       msg(" read error: iout"),
       52},
      {"stack identifier",
       [](RunFiles& f) { f.set_line("stack.txt", 0, "1D_Stack_Sequence"); },
       {},
       msg(" Select 1D stack File "),
       151},
      {"ellipsometry with TE only",
       [](RunFiles& f) {
         f.set_line("input.txt", 6, "F");
         f.set_line("out.ctr", 4, "5");
       },
       {},
       msg(" logical error: Check both TE and TM for ellipsometric parameters !"),
       201},
      {"no orders", [](RunFiles&) {}, {"-1", "1"}, msg(" error: iomax < iomin (no orders)"), 10},
      {"order 0 missing",
       [](RunFiles& f) { f.set_line("input.txt", 0, "1"); },
       {},
       msg(" error: order 0 not in iomin..iomax"),
       18},
      {"wavelength of zero",
       [](RunFiles& f) { f.set_line("input.txt", 4, "0.0"); },
       {},
       msg(" error: lambda <= 0"),
       37},
      {"negative scan wavelength", [](RunFiles&) {}, {"-0.5", "0"}, msg(" error: lambda <= 0"), 37},
      {"negative period",
       [](RunFiles& f) { f.set_line("stack.txt", 1, "-1.0"); },
       {},
       msg(" error: perd <= 0 (stack)"),
       38},
      {"substrate thickness",
       [](RunFiles& f) { f.set_line("stack.txt", 8, "t"); },
       {},
       msg(" read error: thickness (stack)"),
       28},
      {"order count beyond 32 bits",
       [](RunFiles&) {},
       {"1.5e9", "1"},
       msg(" error: not enough memory"),
       99},
      {"no power in order 0 (superstrate without a real index)",
       [](RunFiles& f) { f.set_line("stack.txt", 4, "(0.0,1.0)"); },
       {},
       msg(" error: grazing incidence, no power in order 0"),
       19},
      {"layer record",
       [](RunFiles& f) { f.set_line("stack.txt", 9, "7"); },
       {},
       msg(" read error layer type 7: n_read"),
       71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFiles f;
    c.change(f);
    const RunResult r = f.run(c.args);
    ASSERT_GE(r.output.size(), c.tail.size());
    EXPECT_EQ(r.output.substr(r.output.size() - c.tail.size()), c.tail);
    EXPECT_EQ(r.status, c.status);
  }
}

// The numbers of a text, in order.
std::vector<double> numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const double x = std::strtod(word.c_str(), &end);
    if (end != word.c_str() && *end == '\0') v.push_back(x);
  }
  return v;
}

// The rows (order, TE, TM) of the all-orders file under the heading `head`, by order.
std::map<int, std::vector<double>> result_rows(const std::string& text, const std::string& head) {
  std::map<int, std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == head) {
      inside = true;
    } else if (inside && line.empty()) {
      break;
    } else if (inside) {
      const auto v = numbers(line);
      rows[static_cast<int>(v.at(1))] = v;
    }
  }
  return rows;
}

// A shallow cosine interface (y0 = 0.05, period 1.5, air over glass, wavelength 1, 10
// degrees): at orders -120..120 its coupling needs J_m(z) up to m = 240 and |z| = 50,
// and its efficiencies equal those at -60..60, with energy figures at rounding level.
TEST(Rcwa1dRun, CosineInterfaceAtHighOrderCounts) {
  auto cosine_run = [](int order, const std::string& y0, TempDir& dir) {
    RunFiles f;
    f.files["input.txt"] = "-" + std::to_string(order) + "\n" + std::to_string(order) +
                           "\n10.0\n0.0\n1.0\nT\nT\n";
    f.files["stack.txt"] =
        "1D_Stack\n1.5\n1\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n"
        "3\n0\n(1.0,0.0)\n0\n(1.5,0.0)\n0.0\n" + y0 + "\n";
    f.set_line("out.ctr", 0, "T");
    f.set_line("out.ctr", 6, "-2 -2");
    f.set_line("out.ctr", 7, "2 2");
    return f.run_in(dir);
  };
  TempDir low, high;
  ASSERT_EQ(cosine_run(60, "0.05", low).status, 1);
  ASSERT_EQ(cosine_run(120, "0.05", high).status, 1);
  for (const char* head : {"reflection", "transmission"}) {
    SCOPED_TRACE(head);
    const auto rl = result_rows(low.read("res.txt"), head);
    const auto rh = result_rows(high.read("res.txt"), head);
    ASSERT_EQ(rl.size(), 5u);
    ASSERT_EQ(rh.size(), 5u);
    for (const auto& [m, v] : rl) {
      SCOPED_TRACE(m);
      ASSERT_EQ(v.size(), 4u);
      ASSERT_EQ(rh.at(m).size(), 4u);
      EXPECT_NEAR(rh.at(m)[2], v[2], 1e-6);
      EXPECT_NEAR(rh.at(m)[3], v[3], 1e-6);
    }
  }
  EXPECT_NEAR(result_rows(high.read("res.txt"), "reflection").at(0)[2], 0.035083458, 1e-8);
  for (TempDir* d : {&low, &high}) {
    const auto e = numbers(d->read("energy_error.txt"));
    ASSERT_EQ(e.size(), 3u);
    EXPECT_LT(std::fabs(e[1]), 1e-9);
    EXPECT_LT(std::fabs(e[2]), 1e-9);
  }
  // A deep cosine (y0 = 5, orders -20..20) needs J_m(z) beyond the double range
  // (|z| up to 840); the run still ends by itself.
  TempDir deep;
  const RunResult r = cosine_run(20, "5.0", deep);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, 0);
  EXPECT_GE(r.status, 1);
}

// The matrices of 400000001 orders cannot be allocated: the run stops with its message.
TEST(Rcwa1dRun, OrderSetBeyondMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer ends a process whose allocation fails";
#endif
  const RunResult r = RunFiles().run({"2e8", "1"});
  const std::string tail = "  error: not enough memory" + kEnd + "hit any key to finish" + kEnd;
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
  EXPECT_EQ(r.status, 99);
}

}  // namespace
