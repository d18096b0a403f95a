// rcwa1d as a process in a temporary folder: the console records of the set-up, and
// the message, pause and exit status of each family of failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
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
       " error output initialization",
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
       " error output initialization",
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

}  // namespace
