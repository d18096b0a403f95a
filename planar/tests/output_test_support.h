// Helpers of the output tests: running a test inside a temporary folder, and the
// records and numbers of a written file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace output_test {

// Runs the test inside a temporary folder and returns to the old one afterwards.
class InTempDir {
 public:
  InTempDir() {
    char buf[4096];
    old_ = getcwd(buf, sizeof buf) ? buf : ".";
    EXPECT_EQ(chdir(dir.dir().c_str()), 0);
  }
  ~InTempDir() {
    if (chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_;
  }
  testing_support::TempDir dir;

 private:
  std::string old_;
};

// The records of a text whose lines end with CR LF.
inline std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < s.size()) {
    std::size_t e = s.find("\r\n", p);
    if (e == std::string::npos) e = s.size();
    out.push_back(s.substr(p, e - p));
    p = e + 2;
  }
  return out;
}

// The numbers of a record; parentheses and commas of complex values count as blanks.
inline std::vector<double> numbers(const std::string& line) {
  std::string s = line;
  for (char& ch : s)
    if (ch == '(' || ch == ')' || ch == ',') ch = ' ';
  std::istringstream in(s);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

}  // namespace output_test
