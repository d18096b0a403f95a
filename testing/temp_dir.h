// Test support: a temporary folder that is removed with its contents, and helpers
// to write and read the small files that a test uses as fixtures.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes the text as it is (no line-end translation).
  void write(const std::string& name, const std::string& text) const;
  // Writes the lines, each ended with LF.
  void write_lines(const std::string& name, const std::vector<std::string>& lines) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string dir_;
};

// Result of running a program as a process.
struct RunResult {
  int status = -1;         // exit status, or -1 when the program did not exit normally
  int signal = 0;          // the signal that ended the program
  bool timed_out = false;  // killed after the time bound
  std::string output;      // standard output
  std::string errors;      // standard error
};

// The exit statuses of a sanitizer finding in the sanitizer build: statuses that neither
// program has, so that a finding never reads as a normal end (1, the sanitizers' default).
constexpr int kAddressSanitizerStatus = 86;
constexpr int kUndefinedSanitizerStatus = 87;

// Runs the program with the arguments in the folder, with standard input closed after
// stdin_text (empty by default), and collects its standard output and standard error.
// A run that takes longer than `seconds` is killed and reported as timed out (a guard
// against hangs, not a measure of speed). A run with `memory_mb` > 0 cannot take more
// memory than that: its address space is limited (and a threaded BLAS starts no threads,
// whose buffers would fill it); under the address sanitizer, which reserves its shadow
// memory up front, the sanitizer's own limits stand in and a larger allocation ends the
// run with a sanitizer report. In the sanitizer build the program (and any program that a
// shell started by it starts) ends a finding with the statuses above, and UBSan halts at
// its first finding; a sanitizer option that the caller's environment sets stands.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workdir, const std::string& stdin_text = "",
                      double seconds = 300.0, std::size_t memory_mb = 0);

// Path of a program built beside the tests ("RCWA1D" or "RCWA1D_CONICAL"): the
// environment variable of that name when it is set, else the path of the build.
std::string program_path(const char* env_name);

}  // namespace testing_support
