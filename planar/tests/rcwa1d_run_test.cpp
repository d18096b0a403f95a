// rcwa1d as a process in a temporary folder: the console records of the set-up, the
// message, pause and exit status of each family of failures, a cosine interface at high
// order counts; and both programs on failures that must leave their files sound (write
// errors, rewritten files behind links, inputs named as outputs, results that are not
// finite, names that would be cut, output values that write nothing, command-line values
// that cannot be read).
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace {

using testing_support::RunResult;
using testing_support::TempDir;

const std::string kEnd = "\r\n";
// What a run may take in tests that must not take the machine's memory.
constexpr std::size_t kMemoryGuardMb = 1024;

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
  RunResult run(const std::vector<std::string>& args = {}, std::size_t memory_mb = 0) const {
    TempDir dir;
    return run_in(dir, args, memory_mb);
  }
  // Runs in the caller's folder, whose result files outlive the run.
  RunResult run_in(const TempDir& dir, const std::vector<std::string>& args = {},
                   std::size_t memory_mb = 0) const {
    for (const auto& [name, text] : files) dir.write(name, text);
    return testing_support::run_program(testing_support::program_path("RCWA1D"), args, dir.dir(),
                                        "", 300.0, memory_mb);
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
  // (|z| up to 840): the run ends at once with the error of results that are not finite.
  TempDir deep;
  const RunResult r = cosine_run(20, "5.0", deep);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 94);
}

// The matrices of 400000001 orders cannot be held: the set-up stops the run with its
// message before it allocates any of them (the summary is not reached), also when the
// run may take no more than 1 GB.
TEST(Rcwa1dRun, OrderSetBeyondMemory) {
  const RunResult r = RunFiles().run({"2e8", "1"}, kMemoryGuardMb);
  const std::string tail = "  error: not enough memory" + kEnd + "hit any key to finish" + kEnd;
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
  EXPECT_EQ(r.output.find(" Incidence Angle ="), std::string::npos);
  EXPECT_EQ(r.status, 99);
}

// Values at the edges of what the files can hold: each run ends as a careful user
// expects, with no undefined behaviour (the sanitizers watch) and no wrong result.
TEST(Rcwa1dRun, InputAtTheEdges) {
  // Folders of 100 characters let a name of up to 260 characters reach a file.
  const std::string folder(100, 'd');
  auto long_name = [&](std::size_t stem) { return folder + "/" + std::string(stem - 101, 'x'); };
  struct Case {
    const char* name;
    std::function<void(RunFiles&)> change;
    std::vector<std::string> args;
    int status;
    std::string message;  // the last record before the pause; "" for a normal end
    std::function<void(const TempDir&, const RunResult&)> check;
    bool needs_address_limit = false;
  };
  const std::vector<Case> cases = {
      {"order set beyond the address-space limit",
       [](RunFiles& f) {
         f.set_line("input.txt", 0, "-2200");
         f.set_line("input.txt", 1, "2200");
       },
       {},
       99,
       " error: not enough memory",
       [](const TempDir&, const RunResult& r) {
         EXPECT_EQ(r.output.find(" Incidence Angle ="), std::string::npos);
       },
       true},
      {"iout of -2147483648 writes as |iout| >= 7",
       [](RunFiles& f) {
         f.set_line("out.ctr", 0, "T");
         f.set_line("out.ctr", 1, "-2147483648");
       },
       {},
       1,
       "",
       [](const TempDir& dir, const RunResult&) {
         EXPECT_EQ(dir.read("res.txt"), kEnd + kEnd);
         EXPECT_TRUE(dir.exists("energy_error.txt"));
       }},
      {"lowest reflected order -2147483648",
       [](RunFiles& f) {
         f.set_line("out.ctr", 0, "T");
         f.set_line("out.ctr", 1, "-1");
         f.set_line("out.ctr", 6, "-2147483648 -1");
       },
       {},
       1,
       "",
       [](const TempDir& dir, const RunResult&) {
         for (const char* name : {"res.txtm01.re", "res.txt000.re", "res.txtp01.rm"})
           EXPECT_TRUE(dir.exists(name)) << name;
       }},
      {"per-order names of exactly 260 characters",
       [&](RunFiles& f) {
         f.set_line("out.ctr", 0, "T");
         f.set_line("out.ctr", 1, "-1");
         f.set_line("out.ctr", 3, "'" + long_name(254) + "'");
       },
       {},
       1,
       "",
       [&](const TempDir& dir, const RunResult&) {
         for (const char* tag : {"m01.re", "000.re", "p01.rm"})
           EXPECT_TRUE(dir.exists(long_name(254) + tag)) << tag;
       }},
      {"per-order names beyond 260 characters",
       [&](RunFiles& f) {
         f.set_line("out.ctr", 0, "T");
         f.set_line("out.ctr", 1, "-1");
         f.set_line("out.ctr", 3, "'" + long_name(255) + "'");
       },
       {},
       90,
       " error: file name longer than 260 characters: " + long_name(255) + "m01.re",
       [&](const TempDir& dir, const RunResult&) {
         // The name that order 0's file would have been cut to is not deleted.
         EXPECT_TRUE(dir.exists(long_name(255) + "000.r"));
       }},
      {"iter digits leave no room for the order tags",
       [&](RunFiles& f) {
         f.set_line("out.ctr", 0, "T");
         f.set_line("out.ctr", 1, "1");
         f.set_line("out.ctr", 3, "'" + long_name(250) + "'");
       },
       {"0.6328", "0", "7"},
       90,
       " error: file name longer than 260 characters: " + long_name(250) + "7.txtm01.re",
       [&](const TempDir& dir, const RunResult&) {
         EXPECT_FALSE(dir.exists(long_name(250) + "7.txt000.r"));
       }},
      {"polygon whose points share one x",
       [](RunFiles& f) {
         f.set_line("stack.txt", 2, "3");
         f.files["stack.txt"] += "2\n0\n(1.0,0.0)\n0\n(1.5,0.0)\n3\n0.3 0.0\n0.3 0.1\n0.3 0.05\n";
       },
       {},
       32,
       " error: polygon has no width (stack/RF)",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer cannot start under a limit of its address space.
    if (c.needs_address_limit) continue;
#endif
    RunFiles f;
    c.change(f);
    TempDir dir;
    std::filesystem::create_directory(dir.path(folder));
    // A file under the name to which a per-order name of 261 characters would be cut.
    dir.write(long_name(255) + "000.r", "");
    for (const auto& [name, text] : f.files) dir.write(name, text);
    const RunResult r = testing_support::run_program(testing_support::program_path("RCWA1D"),
                                                     c.args, dir.dir(), "", 300.0, kMemoryGuardMb);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors, "");
    if (!c.message.empty()) {
      const std::string tail = " " + c.message + kEnd + "hit any key to finish" + kEnd;
      ASSERT_GE(r.output.size(), tail.size());
      EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
    }
    if (c.check) c.check(dir, r);
  }
}

// ---------------------------------------------------------------- sound files, both programs

const char* const kPrograms[] = {"RCWA1D", "RCWA1D_CONICAL"};

// The film stack of RunFiles with its results in files: rows of orders -1..1 to res.txt
// (iout 6), no matrix or project file.
RunFiles to_files() {
  RunFiles f;
  f.files["out.ctr"] = "T\n6\nF\nres.txt\n0\nF\n-1 -1\n1 1\n0 0\n0 0\n0\n0\n0\n0\n1\nF\n";
  return f;
}

// Runs the program in `dir`, which holds the files of `f` and the symbolic links
// `links`; with a file-size limit of `blocks` blocks of 512 bytes when it is not negative,
// set as a user's shell sets it.
RunResult run_in(const TempDir& dir, const RunFiles& f, const char* env,
                 const std::map<std::string, std::string>& links = {}, int blocks = -1,
                 const std::vector<std::string>& args = {}) {
  for (const auto& [name, text] : f.files) dir.write(name, text);
  for (const auto& [name, target] : links)
    EXPECT_EQ(::symlink(target.c_str(), dir.path(name).c_str()), 0) << name;
  const std::string program = testing_support::program_path(env);
  if (blocks < 0) return testing_support::run_program(program, args, dir.dir());
  std::vector<std::string> sh = {
      "-c", "ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"", program};
  sh.insert(sh.end(), args.begin(), args.end());
  return testing_support::run_program("/bin/sh", sh, dir.dir());
}

// The last records of a failure of either program: its message and, in rcwa1d, the pause.
std::string failure_tail(const std::string& message, bool conical) {
  return " " + message + kEnd + (conical ? "" : "hit any key to finish" + kEnd);
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A failed write, flush or close of any result file ends the run with its message and
// status, never with status 1: result files on a full device (links to /dev/full), and
// under a file-size limit (0, or 512 bytes, which the run's block passes half-way).
TEST(SoundFiles, WriteFailuresEndTheRun) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> out_ctr;  // lines of out.ctr replaced
    std::string planar_link, conical_link;             // the name linked to /dev/full
    int blocks;  // file-size limit in blocks of 512 bytes; -1: none
    std::string message;
    int status;
    bool earlier_kept = true;  // res.txt keeps what it held (the failure precedes the block)
    std::vector<std::pair<int, std::string>> conical_out_ctr = {};  // for rcwa1d_conical, if set
  };
  const std::string write_error = " write error output file";
  const std::vector<Case> cases = {
      {"per-order file", {{1, "1"}, {3, "r"}}, "r000.re", "r000.ree", -1, write_error, 96},
      {"ellipsometric file", {{1, "1"}, {3, "r"}, {4, "5"}}, "r.rta", "r.rta", -1, write_error,
       96},
      {"energy-error file", {}, "energy_error.txt", "energy_error.txt", -1, write_error, 96,
       false},
      {"project file", {{15, "T\np.kpr"}}, "p.kpr", "p.kpr", -1, write_error, 96},
      // No header (rcwa1d: output mode 7, whose block holds the closing records only;
      // rcwa1d_conical: ellipsometric rows with angle columns), so the all-orders block is
      // the first write.
      {"all-orders file", {{3, "r"}, {1, "7"}}, "r", "r", -1, write_error, 96, true,
       {{3, "r"}, {4, "15"}}},
      {"diffraction-matrix file", {{10, "m"}}, "m.rte", "m.rco", -1,
       " write error diffraction matrix", 92},
      {"per-order rows, no space", {{1, "1"}}, "", "", 0, write_error, 96},
      {"energy row, no space", {{1, "0"}}, "", "", 0, write_error, 96},
      {"all-orders block cut off by the limit", {}, "", "", 1, write_error, 96},
  };
  for (const char* env : kPrograms) {
    const bool conical = std::string(env) == "RCWA1D_CONICAL";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(env) + ": " + c.name);
      RunFiles f = to_files();
      const auto& out_ctr = conical && !c.conical_out_ctr.empty() ? c.conical_out_ctr : c.out_ctr;
      for (const auto& [line, text] : out_ctr) f.set_line("out.ctr", line, text);
      TempDir dir;
      // An all-orders file of 499 bytes from earlier runs of the scan, which the run
      // appends to.
      std::string earlier = "parameter    order" + kEnd + kEnd;
      for (int k = 0; k < 9; ++k)
        earlier += " 0.500        0      0.20379083E-01  0.20531704E-01" + kEnd;
      dir.write("res.txt", earlier);
      std::map<std::string, std::string> links;
      const std::string& link = conical ? c.conical_link : c.planar_link;
      if (!link.empty()) links[link] = "/dev/full";
      const RunResult r = run_in(dir, f, env, links, c.blocks);
      EXPECT_EQ(r.status, c.status) << r.output;
      EXPECT_TRUE(ends_with(r.output, failure_tail(c.message, conical))) << r.output;
      // The earlier rows stay as they were; /dev/full is still the device.
      if (c.earlier_kept) {
        EXPECT_EQ(dir.read("res.txt"), earlier);
      }
      struct stat st;
      if (!link.empty()) {
        EXPECT_TRUE(::stat(dir.path(link).c_str(), &st) == 0 && S_ISCHR(st.st_mode));
      }
    }
  }
}

// A file that a run rewrites from its start is replaced whole: when the new text cannot
// be written (here under a file-size limit) the file of the earlier run stays as it was,
// and no temporary file is left.
TEST(SoundFiles, FailedRewriteKeepsThePreviousFile) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> out_ctr;
    std::string planar_file, conical_file;  // the file rewritten
    int blocks;
    std::string message;
    int status;
  };
  const std::vector<Case> cases = {
      {"diffraction-matrix file", {{10, "m"}}, "m.rte", "m.rco", 1,
       " write error diffraction matrix", 92},
      {"all-orders file of a fresh start", {{1, "-6"}}, "res.txt", "res.txt", 0,
       " error output initialization", 90},
  };
  for (const char* env : kPrograms) {
    const bool conical = std::string(env) == "RCWA1D_CONICAL";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(env) + ": " + c.name);
      RunFiles f = to_files();
      f.set_line("input.txt", 0, "-3");
      f.set_line("input.txt", 1, "3");
      for (const auto& [line, text] : c.out_ctr) f.set_line("out.ctr", line, text);
      TempDir dir;
      ASSERT_EQ(run_in(dir, f, env).status, 1);
      const std::string& name = conical ? c.conical_file : c.planar_file;
      const std::string before = dir.read(name);
      ASSERT_GT(before.size(), 512u * c.blocks);  // the new text passes the limit
      const RunResult r = run_in(dir, f, env, {}, c.blocks, {"0.55", "0"});
      EXPECT_EQ(r.status, c.status) << r.output;
      EXPECT_TRUE(ends_with(r.output, failure_tail(c.message, conical))) << r.output;
      EXPECT_EQ(dir.read(name), before);
      for (const auto& e : std::filesystem::directory_iterator(dir.dir()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
  }
}

// A file that a run rewrites keeps what its name stands for. Through a symbolic link (also
// a chain, also one whose file is missing; a relative link is read from its own folder)
// the file at the end is written and every link stays. A file that a rename would not keep
// as it is (another hard link, another owner, also in a sticky folder of another user) is
// rewritten in place: same inode, owner and mode. No temporary file is left.
TEST(SoundFiles, RewriteKeepsWhatTheNameStandsFor) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t other_uid = nobody->pw_uid;
  const gid_t other_gid = nobody->pw_gid;
  // An earlier file of the name, of another mode than a new file gets.
  auto earlier = [](const TempDir& dir, const std::string& name) {
    dir.write(name, "earlier text\r\n");
    ASSERT_EQ(::chmod(dir.path(name).c_str(), 0640), 0);
  };
  auto link = [](const TempDir& dir, const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), dir.path(name).c_str()), 0) << name;
  };
  auto folder = [](const TempDir& dir, const std::string& name) {
    std::filesystem::create_directory(dir.path(name));
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> out_ctr;
    std::string planar_file, conical_file;  // the name the run rewrites
    // Lays out the folder; gives the file at the end of the name's links.
    std::function<std::string(const TempDir&, const std::string& name)> arrange;
    bool in_place = false;
    bool other_owner = false;  // the file belongs to "nobody" (a run as root can do this)
  };
  const std::vector<Case> cases = {
      {"a link from a subfolder whose file is missing",
       {{10, "'sub/m'"}}, "sub/m.rte", "sub/m.rco",
       [&](const TempDir& dir, const std::string& name) {
         folder(dir, "sub");
         folder(dir, "store");
         const std::string end = "store/" + name.substr(4);
         link(dir, "../" + end, name);
         return end;
       }},
      {"a link to an existing file", {{10, "m"}}, "m.rte", "m.rco",
       [&](const TempDir& dir, const std::string& name) {
         folder(dir, "data");
         earlier(dir, "data/" + name);
         link(dir, dir.path("data/" + name), name);
         return "data/" + name;
       }},
      {"a chain of links to the all-orders file of a fresh start, its file missing",
       {{1, "-6"}}, "res.txt", "res.txt",
       [&](const TempDir& dir, const std::string& name) {
         folder(dir, "data");
         link(dir, "hop", name);
         link(dir, "data/" + name, "hop");
         return "data/" + name;
       }},
      {"a file with another hard link", {{10, "m"}}, "m.rte", "m.rco",
       [&](const TempDir& dir, const std::string& name) {
         earlier(dir, name);
         EXPECT_EQ(::link(dir.path(name).c_str(), dir.path("copy").c_str()), 0);
         return name;
       },
       true},
      {"a file of another owner", {{10, "m"}}, "m.rte", "m.rco",
       [&](const TempDir& dir, const std::string& name) {
         earlier(dir, name);
         EXPECT_EQ(::chown(dir.path(name).c_str(), other_uid, other_gid), 0);
         return name;
       },
       true},
      {"a file of another owner in that owner's sticky folder", {{10, "'shared/m'"}},
       "shared/m.rte", "shared/m.rco",
       [&](const TempDir& dir, const std::string& name) {
         folder(dir, "shared");
         EXPECT_EQ(::chown(dir.path("shared").c_str(), other_uid, other_gid), 0);
         EXPECT_EQ(::chmod(dir.path("shared").c_str(), 01777), 0);
         earlier(dir, name);
         EXPECT_EQ(::chown(dir.path(name).c_str(), other_uid, other_gid), 0);
         return name;
       },
       true},
  };
  // The links of the folder, each with its target.
  auto links_of = [](const TempDir& dir) {
    std::map<std::string, std::string> links;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.dir()))
      if (e.is_symlink()) links[e.path().string()] = std::filesystem::read_symlink(e.path());
    return links;
  };
  for (const char* env : kPrograms) {
    const bool conical = std::string(env) == "RCWA1D_CONICAL";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(env) + ": " + c.name);
      // Another owner needs a run as root, as in CI.
      if (c.other_owner && ::geteuid() != 0) continue;
      RunFiles f = to_files();
      for (const auto& [line, text] : c.out_ctr) f.set_line("out.ctr", line, text);
      const std::string& name = conical ? c.conical_file : c.planar_file;
      // The text of the file when the name is a new plain file.
      TempDir fresh;
      std::filesystem::create_directories(std::filesystem::path(fresh.path(name)).parent_path());
      ASSERT_EQ(run_in(fresh, f, env).status, 1);
      const std::string text = fresh.read(name);
      ASSERT_FALSE(text.empty());

      TempDir dir;
      const std::string end = c.arrange(dir, name);
      const auto links = links_of(dir);
      struct stat before {};
      const bool existed = ::stat(dir.path(end).c_str(), &before) == 0;
      const RunResult r = run_in(dir, f, env);
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_EQ(links_of(dir), links);
      EXPECT_EQ(dir.read(end), text);
      struct stat after {};
      const bool written = ::lstat(dir.path(end).c_str(), &after) == 0 && S_ISREG(after.st_mode);
      EXPECT_TRUE(written);
      if (existed && written) {
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (c.in_place) {
          EXPECT_EQ(after.st_ino, before.st_ino);
        }
      }
      for (const auto& e : std::filesystem::recursive_directory_iterator(dir.dir()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
  }
}

// The stack of to_files() with other layer records above the same half-spaces; the
// substrate a material description of its own when `substrate` is given.
std::string stack_of(int nlayer, const std::string& layers,
                     const std::string& substrate = "0\n(1.5,0.0)\n") {
  return "1D_Stack\n1.0\n" + std::to_string(nlayer) + "\n0\n(1.0,0.0)\n0.0\n" + substrate +
         "0.0\n" + layers;
}

// An n,k table that covers the wavelength of to_files(), and an f1d sample file of four
// samples (the orders -1..1) whose second sample is the material `sample`.
const std::string kTable = "glass\n2\n500 1.52 0.0\n700 1.51 0.0\n";
std::string f1d_with(const std::string& sample) {
  return "4\n0\n(1.0,0.0)\n" + sample + "0\n(1.5,0.0)\n0\n(1.0,0.0)\n";
}

// A run whose outputs include one of its input files (by name or through a link) stops
// before it deletes or writes any file, and names that file: the control file, the three
// files it names, and the n,k tables, sequence files and f1d sample files that the stack
// opens (also those named inside sequence and f1d files, and the NKData file opened for a
// missing table).
TEST(SoundFiles, InputFilesAreNeverOverwritten) {
  struct Case {
    const char* name;
    void (*change)(RunFiles&, bool conical);
    std::map<std::string, std::string> links;
    std::string planar_file, conical_file;  // the output named in the message
  };
  // Renames one of the files and its record in kelmar.ctr.
  auto rename = [](RunFiles& f, const std::string& from, const std::string& to) {
    f.files[to] = f.files[from];
    f.files.erase(from);
    std::string& ctr = f.files["kelmar.ctr"];
    ctr.replace(ctr.find(from), from.size(), to);
  };
  static decltype(rename) s_rename = rename;
  const std::vector<Case> cases = {
      {"stack file as the all-orders file of a fresh start",
       [](RunFiles& f, bool) {
         f.set_line("out.ctr", 1, "-6");
         f.set_line("out.ctr", 3, "stack.txt");
       },
       {}, "stack.txt", "stack.txt"},
      {"a link to the stack file as the all-orders file", [](RunFiles&, bool) {},
       {{"res.txt", "stack.txt"}}, "res.txt", "res.txt"},
      {"input file as a per-order file",
       [](RunFiles& f, bool conical) {
         s_rename(f, "input.txt", conical ? "r000.tee" : "r000.te");
         f.set_line("out.ctr", 1, "-3");
         f.set_line("out.ctr", 3, "r");
       },
       {}, "r000.te", "r000.tee"},
      {"output-control file as a diffraction-matrix file",
       [](RunFiles& f, bool conical) {
         s_rename(f, "out.ctr", conical ? "m.tco" : "m.tte");
         f.set_line(conical ? "m.tco" : "m.tte", 12, "m");
       },
       {}, "m.tte", "m.tco"},
      {"control file as the project file",
       [](RunFiles& f, bool) { f.set_line("out.ctr", 15, "T\nkelmar.ctr"); }, {}, "kelmar.ctr",
       "kelmar.ctr"},
      {"input file as the energy-error file",
       [](RunFiles& f, bool) {
         s_rename(f, "input.txt", "energy_error.txt");
         f.set_line("out.ctr", 1, "0");
       },
       {}, "energy_error.txt", "energy_error.txt"},
      {"the substrate's n,k table as the all-orders file of a fresh start",
       [](RunFiles& f, bool) {
         f.files["stack.txt"] = stack_of(0, "", "1\nglass.nk\n");
         f.files["glass.nk"] = kTable;
         f.set_line("out.ctr", 1, "-6");
         f.set_line("out.ctr", 3, "glass.nk");
       },
       {}, "glass.nk", "glass.nk"},
      {"a sequence file as the all-orders file",
       [](RunFiles& f, bool) {
         f.files["stack.txt"] = stack_of(1, "8\nseq.txt\n1.0\n");
         f.files["seq.txt"] = "1D_Stack_Sequence\n1\n1\n0\n(2.0,0.0)\n0.1\n";
         f.set_line("out.ctr", 3, "seq.txt");
       },
       {}, "seq.txt", "seq.txt"},
      {"an f1d file as a diffraction-matrix file",
       [](RunFiles& f, bool conical) {
         const std::string name = conical ? "m.rco" : "m.rte";
         f.files["stack.txt"] = stack_of(1, "5\n" + name + "\n0.1\n");
         f.files[name] = f1d_with("0\n(1.5,0.0)\n");
         f.set_line("out.ctr", 10, "m");
       },
       {}, "m.rte", "m.rco"},
      {"an f1d file named in a sequence file as the project file",
       [](RunFiles& f, bool) {
         f.files["stack.txt"] = stack_of(1, "8\nseq.txt\n1.0\n");
         f.files["seq.txt"] = "1D_Stack_Sequence\n1\n5\ngrating.f1d\n0.1\n";
         f.files["grating.f1d"] = f1d_with("0\n(1.5,0.0)\n");
         f.set_line("out.ctr", 15, "T\ngrating.f1d");
       },
       {}, "grating.f1d", "grating.f1d"},
      {"the NKData table of a sample as the all-orders file of a fresh start",
       [](RunFiles& f, bool) {
         f.files["stack.txt"] = stack_of(1, "5\ngrating.f1d\n0.1\n");
         f.files["grating.f1d"] = f1d_with("1\n'C:\\nk\\glass.nk'\n");
         f.files["NKData/glass.nk"] = kTable;
         f.set_line("out.ctr", 1, "-6");
         f.set_line("out.ctr", 3, "'NKData/glass.nk'");
       },
       {}, "NKData/glass.nk", "NKData/glass.nk"},
  };
  for (const char* env : kPrograms) {
    const bool conical = std::string(env) == "RCWA1D_CONICAL";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(env) + ": " + c.name);
      RunFiles f = to_files();
      c.change(f, conical);
      TempDir dir;
      std::filesystem::create_directory(dir.path("NKData"));
      const RunResult r = run_in(dir, f, env, c.links);
      EXPECT_EQ(r.status, 93) << r.output;
      const std::string named = conical ? c.conical_file : c.planar_file;
      EXPECT_TRUE(ends_with(
          r.output, failure_tail(" error: output file is an input file: " + named, conical)))
          << r.output;
      // Every input keeps its text, and no file has been added.
      std::set<std::string> names;
      for (const auto& e : std::filesystem::recursive_directory_iterator(dir.dir()))
        if (!e.is_directory()) names.insert(e.path().lexically_relative(dir.dir()).string());
      std::set<std::string> expected;
      for (const auto& [name, text] : f.files) {
        expected.insert(name);
        EXPECT_EQ(dir.read(name), text) << name;
      }
      for (const auto& [name, target] : c.links) expected.insert(name);
      EXPECT_EQ(names, expected);
    }
  }
}

// A faulty record anywhere in the stack (late in a sequence file, in an f1d file, the
// last record) stops the run before any layer is solved (no trace label) and before any
// file is deleted or written: the all-orders file of a fresh start keeps its earlier rows.
TEST(SoundFiles, FaultyRecordStopsTheRunBeforeItsOutputs) {
  // A grating layer that the run would solve first.
  const std::string grating = "4\n2\n0\n(2.0,0.0)\n0.5\n0\n(1.0,0.0)\n1.0\n0.2\n";
  struct Case {
    const char* name;
    std::string stack;
    std::map<std::string, std::string> more;  // further input files
    std::string message;
    int status;
    std::string created;  // the file that the run creates, or ""
  };
  const std::vector<Case> cases = {
      {"a bad boundary in the last record of a sequence",
       stack_of(2, grating + "8\nseq.txt\n1.0\n"),
       {{"seq.txt", "1D_Stack_Sequence\n2\n1\n0\n(1.7,0.0)\n0.05\n4\n1\n0\n(1.5,0.0)\nx\n0.1\n"}},
       " read error: xs (stack/RCWA)", 42, ""},
      {"an f1d file with fewer samples than orders", stack_of(2, grating + "5\ns.f1d\n0.1\n"),
       {{"s.f1d", "2\n0\n(1.5,0.0)\n0\n(1.0,0.0)\n"}},
       " ieps of *.f1d file does not comply with order", 45, ""},
      {"a missing f1d file", stack_of(2, grating + "5\nmissing.f1d\n0.1\n"), {},
       " read error: ieps (stack/RCWA)", 40, "missing.f1d"},
      {"a stack that ends before its last record", stack_of(3, grating + grating), {},
       " read error: type (stack)", 22, ""},
  };
  const std::string earlier = "parameter    order" + kEnd + kEnd + " 0.500   0   0.2E-01" + kEnd;
  for (const char* env : kPrograms) {
    const bool conical = std::string(env) == "RCWA1D_CONICAL";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(env) + ": " + c.name);
      RunFiles f = to_files();
      f.set_line("out.ctr", 1, "-6");
      f.set_line("out.ctr", 2, "T");
      f.files["stack.txt"] = c.stack;
      for (const auto& [name, text] : c.more) f.files[name] = text;
      f.files["res.txt"] = earlier;
      TempDir dir;
      const RunResult r = run_in(dir, f, env);
      EXPECT_EQ(r.status, c.status) << r.output;
      EXPECT_TRUE(ends_with(r.output, failure_tail(c.message, conical))) << r.output;
      EXPECT_EQ(r.output.find("link"), std::string::npos) << r.output;
      std::set<std::string> names, expected;
      for (const auto& e : std::filesystem::directory_iterator(dir.dir()))
        names.insert(e.path().filename().string());
      for (const auto& [name, text] : f.files) {
        expected.insert(name);
        EXPECT_EQ(dir.read(name), text) << name;
      }
      if (!c.created.empty()) expected.insert(c.created);
      EXPECT_EQ(names, expected);
    }
  }
}

// Results that are not finite stop the run before anything of it is written: no
// diffraction-matrix file, project block, result row or energy row.
TEST(SoundFiles, NonFiniteResultsWriteNothing) {
  struct Case {
    const char* name;
    const char* layer;  // the layer record of the stack
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"a ridge of index 0 (TM)", "4\n2\n0\n(0.0,0.0)\n0.5\n0\n(1.0,0.0)\n1.0\n0.3\n", {}},
      {"a film whose index record is left at 0 by a slash", "1\n0\n/\n0.2\n", {}},
      {"a wavelength of 1e308", "1\n0\n(2.0,0.0)\n0.1\n", {"1e308", "0"}},
  };
  for (const char* env : kPrograms) {
    const bool conical = std::string(env) == "RCWA1D_CONICAL";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(env) + ": " + c.name);
      RunFiles f = to_files();
      f.files["stack.txt"] =
          std::string("1D_Stack\n1.0\n1\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n") + c.layer;
      f.set_line("out.ctr", 10, "m");
      f.set_line("out.ctr", 15, "T\np.kpr");
      TempDir dir;
      const RunResult r = run_in(dir, f, env, {}, -1, c.args);
      EXPECT_EQ(r.status, 94) << r.output;
      EXPECT_TRUE(ends_with(r.output, failure_tail(" error: results not finite (a permittivity "
                                                   "of 0, or a profile the method cannot resolve)",
                                                   conical)))
          << r.output;
      // Only the header that the output initialisation gave the new all-orders file.
      EXPECT_EQ(dir.read("res.txt").find("reflection"), std::string::npos);
      for (const char* name : {"m.rte", "m.rco", "p.kpr", "energy_error.txt"})
        EXPECT_FALSE(dir.exists(name)) << name;
    }
  }
}

// ---------------------------------------------------------------- memory limits, both programs

// The files of a run of `orders` orders (-(orders - 1)/2 .. (orders - 1)/2) through one
// layer over glass, its rows of order 0 to res.txt (iout 6).
RunFiles one_layer_run(int orders, const std::string& layer) {
  RunFiles f;
  const std::string h = std::to_string((orders - 1) / 2);
  f.files["input.txt"] = "-" + h + "\n" + h + "\n10.0\n30.0\n1.0\nT\nT\n";
  f.files["stack.txt"] = "1D_Stack\n1.5\n1\n0\n(1.0,0.0)\n0.0\n0\n(1.5,0.0)\n0.0\n" + layer;
  f.files["out.ctr"] = "T\n6\nF\nres.txt\n0\nF\n0 0\n0 0\n0 0\n0 0\n0\n0\n0\n0\n1\nF\n";
  return f;
}

// Under a limit of its address space (ulimit -v) or of its data size (ulimit -d) a run
// completes, or it is refused at once with status 99, before its summary and before it
// writes a file: it never hangs in the linear-algebra library, nor runs out of memory
// half-way. Each kind of stack under a limit just below the measured peak of a run of
// the reference build (the OpenBLAS build needs 128 MiB more, its library's buffer) and
// under one comfortably above the peak of the OpenBLAS build; between the two the run
// may end either way.
TEST(SoundFiles, MemoryLimitGivesAResultOrStatus99) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves its shadow memory when it starts, which "
                  "no address-space or data-size limit of these sizes leaves room for";
#endif
  struct Case {
    const char* env;
    const char* name;
    std::string layer;
    int orders;
    const char* option;  // of ulimit: -v address space, -d data size
    // Limits in kB: the run is refused under `below`, completes under `above`, and
    // either under `between` (0: none).
    int below, between, above;
  };
  const std::string film = "1\n0\n(2.0,0.0)\n0.1\n";
  const std::string polygon = "2\n0\n(1.0,0.0)\n0\n(1.5,0.0)\n3\n0.0 0.0\n0.75 0.1\n1.5 0.0\n";
  const std::string polygon_conical = "2\n(1.0,0.0)\n(1.5,0.0)\n3\n0.0 0.0\n0.75 0.1\n1.5 0.0\n";
  const std::string grating = "4\n2\n0\n(2.0,0.0)\n0.75\n0\n(1.0,0.0)\n1.5\n0.5 // lamellar\n";
  const std::string slanted = "4\n2\n0\n(2.0,0.0)\n0.75\n0\n(1.0,0.0)\n1.5\n0.5 20 // slanted\n";
  const std::vector<Case> cases = {
      {"RCWA1D", "film", film, 501, "-v", 64000, 0, 300000},
      {"RCWA1D", "polygon", polygon, 501, "-v", 68000, 0, 300000},
      {"RCWA1D", "grating", grating, 401, "-v", 64000, 0, 300000},
      {"RCWA1D", "slanted grating", slanted, 301, "-v", 57000, 0, 300000},
      {"RCWA1D", "film", film, 201, "-d", 8000, 100000, 190000},
      {"RCWA1D_CONICAL", "film", film, 301, "-v", 51000, 0, 110000},
      {"RCWA1D_CONICAL", "polygon", polygon_conical, 251, "-v", 66000, 0, 300000},
      {"RCWA1D_CONICAL", "grating", grating, 301, "-v", 78000, 0, 320000},
      {"RCWA1D_CONICAL", "slanted grating", slanted, 201, "-v", 63000, 0, 300000},
      {"RCWA1D_CONICAL", "grating", grating, 201, "-d", 0, 100000, 220000},
  };
  enum Outcome { refused, either, completes };
  for (const Case& c : cases) {
    const bool conical = std::string(c.env) == "RCWA1D_CONICAL";
    for (const Outcome outcome : {refused, either, completes}) {
      const int kb = outcome == refused ? c.below : outcome == either ? c.between : c.above;
      if (kb == 0) continue;
      const std::string name = std::string(c.env) + ": " + c.name + ", ulimit " + c.option +
                               " " + std::to_string(kb);
      SCOPED_TRACE(name);
      TempDir dir;
      for (const auto& [file, text] : one_layer_run(c.orders, c.layer).files)
        dir.write(file, text);
      const std::string limit = "ulimit " + std::string(c.option) + " " + std::to_string(kb);
      const RunResult r = testing_support::run_program(
          "/bin/sh", {"-c", limit + " && exec \"$0\"", testing_support::program_path(c.env)},
          dir.dir(), "", 120.0);
      ASSERT_FALSE(r.timed_out);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.errors, "");
      const bool done = r.status == 1;
      if (outcome != either) {
        EXPECT_EQ(done, outcome == completes) << r.output;
      }
      if (done) {
        EXPECT_NE(dir.read("res.txt").find("reflection"), std::string::npos);
        EXPECT_TRUE(dir.exists("energy_error.txt"));
      } else {
        EXPECT_EQ(r.status, 99);
        EXPECT_TRUE(ends_with(r.output, failure_tail(" error: not enough memory", conical)))
            << r.output;
        EXPECT_EQ(r.output.find(" Incidence Angle ="), std::string::npos);
        EXPECT_FALSE(dir.exists("res.txt"));
        EXPECT_FALSE(dir.exists("energy_error.txt"));
      }
    }
  }
}

// Every file under the folder (in subfolders as "sub/name") with its text.
std::map<std::string, std::string> folder_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.dir()))
    if (e.is_regular_file()) {
      const std::string name = std::filesystem::relative(e.path(), dir.dir()).string();
      files[name] = dir.read(name);
    }
  return files;
}

// An output name is used whole or the run stops before it deletes or writes any file:
// names that their extension or the digits of iter would take beyond 260 characters, or
// that are longer, end with status 90 and a record naming the file (they were cut and
// written under the cut name, each matrix of a name of 257 characters into ".rt"); a NUL
// byte in a name is a read error of its record (it ended the name); an iter beyond 9999
// (whose digits the names cannot hold) ends the run with 98.
TEST(SoundFiles, OutputNamesAreUsedWholeOrRefused) {
  // Folders of 100 characters let a name of up to 260 characters reach a file.
  const std::string folder(100, 'd');
  auto long_name = [&](std::size_t n) { return folder + "/" + std::string(n - 101, 'x'); };
  auto quoted = [](const std::string& name) { return "'" + name + "'"; };
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> out_ctr;
    std::vector<std::string> args;
    int status;
    // The last record before the pause (the name in it ends with the extensions of
    // rcwa1d and rcwa1d_conical); for status 1 the files written.
    std::string planar_text, conical_text;
  };
  const std::string kLong = " error: file name longer than 260 characters: ";
  const std::vector<Case> cases = {
      {"diffraction-matrix name that its extension takes beyond 260 characters",
       {{10, quoted(long_name(257))}}, {}, 90, kLong + long_name(257) + ".rte",
       kLong + long_name(257) + ".rco"},
      {"diffraction-matrix name that fits with its extension",
       {{10, quoted(long_name(256))}}, {}, 1, long_name(256) + ".rte", long_name(256) + ".rco"},
      {"result-file name beyond 260 characters", {{3, quoted(long_name(261))}}, {}, 90,
       kLong + long_name(261), kLong + long_name(261)},
      {"iter digits take the result-file name beyond 260 characters",
       {{3, quoted(long_name(255))}}, {"0.6328", "0", "12"}, 90, kLong + long_name(255) + "12.txt",
       kLong + long_name(255) + "12.txt"},
      {"project name beyond 260 characters", {{15, "T\n" + quoted(long_name(261))}}, {}, 90,
       kLong + long_name(261), kLong + long_name(261)},
      {"NUL byte in a quoted result-file name", {{3, std::string("'r\0s.txt'", 9)}}, {}, 54,
       " read error: fname_out", " read error: fname_out"},
      {"NUL byte in a quoted diffraction-matrix name", {{10, std::string("'m\0n'", 5)}}, {}, 59,
       " read error: fname out_mat", " read error: fname out_mat"},
      {"iter of 10000", {}, {"0.6328", "0", "10000"}, 98, " error: iter must be -9999 to 9999",
       " error: iter must be -9999 to 9999"},
      {"iter of -10001", {}, {"0.6328", "0", "-10001"}, 98, " error: iter must be -9999 to 9999",
       " error: iter must be -9999 to 9999"},
      {"iter of -9999 keeps its digits", {}, {"0.6328", "0", "-9999"}, 1, "res.txt9999.txt",
       "res.txt9999.txt"},
  };
  for (const char* env : kPrograms) {
    const bool conical = std::string(env) == "RCWA1D_CONICAL";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(env) + ": " + c.name);
      RunFiles f = to_files();
      // A fresh start, which would replace the all-orders file of earlier runs.
      f.set_line("out.ctr", 1, "-6");
      for (const auto& [line, text] : c.out_ctr) f.set_line("out.ctr", line, text);
      TempDir dir;
      std::filesystem::create_directory(dir.path(folder));
      dir.write("res.txt", "earlier runs" + kEnd);
      for (const auto& [name, text] : f.files) dir.write(name, text);
      const auto before = folder_files(dir);
      const RunResult r = run_in(dir, f, env, {}, -1, c.args);
      EXPECT_EQ(r.status, c.status) << r.output;
      const std::string& text = conical ? c.conical_text : c.planar_text;
      if (c.status == 1) {
        EXPECT_TRUE(dir.exists(text)) << text;
        continue;
      }
      const std::string record = c.status == 90 ? " error output initialization" : "";
      const std::string tail =
          (record.empty() ? "" : " " + record + kEnd) + failure_tail(text, conical);
      EXPECT_TRUE(ends_with(r.output, tail)) << r.output;
      EXPECT_EQ(folder_files(dir), before);
    }
  }
}

// Output-control values with which the row writers write nothing are refused at the
// read of their record when results go to files (they gave status 1 with a header-only
// all-orders file, empty per-order files or an empty energy file): an i_format of 0,
// beyond 6, or negative for rows of the all-orders file, and an i_eff outside 0 to 6 and
// 10 to 16. rcwa1d also refuses ellipsometric values with angle columns from one
// polarisation, like those without.
TEST(SoundFiles, OutputValuesThatWriteNothingAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> out_ctr;
    bool te_only;
    int planar_status, conical_status;
    std::string message;  // of a refusal; rcwa1d's when the programs differ
    // For a normal end: a file that gets a row, in rcwa1d and in rcwa1d_conical.
    std::string planar_file = "", conical_file = "";
  };
  const std::string all_orders = " error: i_format must be 1 to 6 for rows of the all-orders file";
  const std::string magnitude = " error: i_format must be 1 to 6 or -6 to -1";
  const std::string kinds = " error: i_eff must be 0 to 6 or 10 to 16";
  const std::vector<Case> cases = {
      {"i_format 0 for rows of the all-orders file", {{14, "0"}}, false, 56, 56, all_orders},
      {"negative i_format for rows of the all-orders file", {{14, "-3"}}, false, 56, 56,
       all_orders},
      {"i_format 7 for per-order rows", {{1, "3"}, {14, "7"}}, false, 56, 56, magnitude},
      {"i_format 0 for the energy row", {{1, "0"}, {14, "0"}}, false, 56, 56, magnitude},
      {"negative i_format for per-order rows", {{1, "3"}, {14, "-3"}}, false, 1, 1, "",
       "res.txt000.re", "res.txt000.ree"},
      {"i_eff 7 for rows of the all-orders file", {{4, "7"}}, false, 55, 55, kinds},
      {"i_eff -1 for per-order rows", {{1, "3"}, {4, "-1"}}, false, 55, 55, kinds},
      {"i_eff 17 for rows of the all-orders file", {{4, "17"}}, false, 55, 55, kinds},
      {"i_eff 9 and i_format 0 with the results on the console", {{0, "F"}, {4, "9"}, {14, "0"}},
       false, 1, 1, ""},
      {"i_eff 15 from TE alone", {{4, "15"}}, true, 201, 1,
       " logical error: Check both TE and TM for ellipsometric parameters !", "", "res.txt"},
  };
  for (const char* env : kPrograms) {
    const bool conical = std::string(env) == "RCWA1D_CONICAL";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(env) + ": " + c.name);
      RunFiles f = to_files();
      for (const auto& [line, text] : c.out_ctr) f.set_line("out.ctr", line, text);
      if (c.te_only) f.set_line("input.txt", 6, "F");
      TempDir dir;
      // An all-orders file of earlier runs, which iout 0 needs.
      dir.write("res.txt", "earlier runs" + kEnd);
      const RunResult r = run_in(dir, f, env);
      const int status = conical ? c.conical_status : c.planar_status;
      EXPECT_EQ(r.status, status) << r.output;
      if (status == 1) {
        const std::string& file = conical ? c.conical_file : c.planar_file;
        // A row, which begins with the scan value 0.
        if (!file.empty()) {
          EXPECT_NE(dir.read(file).find(" 0.000 "), std::string::npos) << dir.read(file);
        }
        continue;
      }
      EXPECT_TRUE(ends_with(r.output, failure_tail(c.message, conical))) << r.output;
      EXPECT_EQ(dir.read("res.txt"), "earlier runs" + kEnd);
      EXPECT_FALSE(dir.exists("energy_error.txt"));
    }
  }
}

// A command-line argument that holds text but does not read as its value (a finite real
// for the scan values, an integer for the selectors and iter) ends the run right after
// the banner with status 97 and a message naming it, before any file is read or written
// (it counted as 0: "nan 2 0" ran at an angle of incidence of 0). An empty or blank
// argument still counts as 0.
TEST(SoundFiles, CommandLineValuesThatCannotBeReadAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // "" for a normal end
  };
  const std::string arg = " error: command-line argument ";
  const std::vector<Case> cases = {
      {{"nan", "2", "0"}, arg + "1 cannot be read as a finite number: nan"},
      {{"1e999", "0"}, arg + "1 cannot be read as a finite number: 1e999"},
      {{"0.55", "two"}, arg + "2 cannot be read as an integer: two"},
      {{"0.55", "0", "2.0"}, arg + "3 cannot be read as an integer: 2.0"},
      {{"0.55", "0", "0", "30deg", "2"}, arg + "4 cannot be read as a finite number: 30deg"},
      {{"0.55", "0", "0", "30", "-"}, arg + "5 cannot be read as an integer: -"},
      {{"0.55", " ", ""}, ""},
  };
  for (const char* env : kPrograms) {
    const bool conical = std::string(env) == "RCWA1D_CONICAL";
    for (const Case& c : cases) {
      std::string trace = env;
      for (const std::string& a : c.args) trace += " '" + a + "'";
      SCOPED_TRACE(trace);
      TempDir dir;
      const RunResult r = run_in(dir, to_files(), env, {}, -1, c.args);
      if (c.message.empty()) {
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(" Wavelength =  550.00 nm"), std::string::npos) << r.output;
        continue;
      }
      EXPECT_EQ(r.status, 97) << r.output;
      // The banner is shown, the scan echo is not.
      const std::string banner_end = " *  Parallel Looping & Improved Slanted     *" + kEnd +
                                     " " + std::string(44, '*') + kEnd + kEnd;
      EXPECT_TRUE(ends_with(r.output, banner_end + failure_tail(c.message, conical))) << r.output;
      EXPECT_FALSE(dir.exists("res.txt"));
    }
  }
}

}  // namespace
