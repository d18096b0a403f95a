/*
 * Checks init_output_conical against real files in a temporary folder: what it writes to a new
 * result file, when it keeps or replaces an old one, and which companion files it deletes. In the
 * tables an i_out of magnitude 4 to 7 concerns one file under the plain name, and magnitude 1 to 3
 * concerns files whose names extend that one. A negative i_out clears old results and a positive
 * one leaves them. Every case gets its own TempDir, so none sees files left by another.
 */
#include "conical/output_init_conical.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "materials_io/file_names.h"
#include "testing/temp_dir.h"

namespace conical {
namespace {

using materials_io::make_name;
using testing_support::TempDir;

// A new file begins with the header line and a line holding only the title; the
// ellipsometric kind has an empty line in place of the title.
TEST(InitOutputConical, HeaderAndTitle) {
  // In these cases an odd i_format goes with wide value columns and an even one with narrow
  // columns, and an i_eff of 10 or more adds theta and phi. The blanks follow no single rule, so
  // each header is spelled out: for i_eff 4 there are four after "parameter" with i_format 1 but
  // three with i_format 2.
  const struct {
    int i_eff;
    int i_format;
    const char* header;
    const char* title;
  } cases[] = {
      {0, 1, "parameter    order        TE->TE          TE->TM          TM->TE          TM->TM", "Efficiency"},
      {3, 2, "parameter    order    TE->TE      TE->TM      TM->TE      TM->TM", "Phase"},
      {10, 3, "parameter    order    theta        phi            TE->TE          TE->TM          TM->TE          TM->TM", "Efficiency"},
      {13, 4, "parameter    order    theta        phi        TE->TE      TE->TM      TM->TE      TM->TM", "Phase"},
      {1, 5, "parameter    order        TE->TE                          TE->TM                          TM->TE                          TM->TM", "Efficiency & Phase"},
      {2, 6, "parameter    order    TE->TE                  TE->TM                  TM->TE                  TM->TM", "Amplitude & Phase"},
      {11, 1, "parameter    order    theta        phi            TE->TE                          TE->TM                          TM->TE                          TM->TM", "Efficiency & Phase"},
      {12, 2, "parameter    order    theta        phi        TE->TE                  TE->TM                  TM->TE                  TM->TM", "Amplitude & Phase"},
      {4, 1, "parameter    order      RE              RM", "Joint Efficiency"},
      {4, 2, "parameter   order      RE          RM", "Joint Efficiency"},
      {14, 3, "parameter   order     theta        phi                    RE              RM", "Joint Efficiency"},
      {14, 4, "parameter   order     theta        phi                    RE          RM", "Joint Efficiency"},
      {5, 1, "parameter         tan_r           cos_r", ""},
      {5, 2, "parameter         tan_r       cos_r", ""},
      {6, 1, "parameter     order          r_EE            i_EE            r_EM            i_EM            r_ME            i_ME            r_MM            i_MM", "Complex Value"},
      {6, 2, "parameter     order      r_EE        i_EE        r_EM        i_EM        r_ME        i_ME        r_MM        i_MM", "Complex Value"},
      {16, 5, "parameter     order   theta        phi            r_EE            i_EE            r_EM            i_EM            r_ME            i_ME            r_MM            i_MM", "Complex Value"},
      {16, 2, "parameter     order   theta        phi        r_EE        i_EE        r_EM        i_EM        r_ME        i_ME        r_MM        i_MM", "Complex Value"},
  };
  for (const auto& c : cases) {
    for (int i_out : {4, -5, 6, 7}) {  // the header does not depend on |i_out|
      SCOPED_TRACE("i_eff " + std::to_string(c.i_eff) + " i_format " +
                   std::to_string(c.i_format) + " i_out " + std::to_string(i_out));
      TempDir dir;
      // The two start values are tested in opposite ways: 99 has to become 0, while -5 has to
      // survive, since nstem is not set for a single file.
      int ierr = 99, nstem = -5;
      init_output_conical(i_out, c.i_eff, c.i_format, 0, 0, 1, make_name(dir.path("res")), ierr,
                          nstem);
      EXPECT_EQ(ierr, 0);
      EXPECT_EQ(nstem, -5);
      // The empty title of i_eff 5 still gets its line end, so that file closes with two line ends
      // in a row.
      EXPECT_EQ(dir.read("res"), std::string(c.header) + "\r\n" + c.title + "\r\n");
    }
  }
}

TEST(InitOutputConical, AllOrdersFile) {
  const std::string efficiency =
      "parameter    order        TE->TE          TE->TM          TM->TE          TM->TM\r\n"
      "Efficiency\r\n";
  // The sign of i_out decides the fate of an old file: -6 replaces the old rows with a fresh
  // header, while 5 keeps them and adds no second header.
  const struct {
    int i_out;
    int i_eff;
    const char* before;  // nullptr: no file before
    std::string after;
  } cases[] = {
      {4, 0, nullptr, efficiency},
      {-6, 0, "old rows\r\n", efficiency},
      {5, 0, "old rows\r\n", "old rows\r\n"},
      {4, 15, nullptr, ""},  // created and closed empty
      {4, 7, nullptr, ""},
      {4, 19, nullptr, ""},
      {4, 20, nullptr, ""},
      {-4, -1, "old rows\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("i_out " + std::to_string(c.i_out) + " i_eff " + std::to_string(c.i_eff));
    TempDir dir;
    if (c.before) dir.write("res", c.before);
    int ierr = 99, nstem = 0;
    init_output_conical(c.i_out, c.i_eff, 1, 0, 0, 1, make_name(dir.path("res")), ierr, nstem);
    EXPECT_EQ(ierr, 0);
    // Existence is tested apart from the text, so the cases that expect empty text also require
    // the file to be there.
    EXPECT_TRUE(dir.exists("res"));
    EXPECT_EQ(dir.read("res"), c.after);
  }
  // The folder "missing" is not created, so the file cannot be opened; ierr starts at 0 here to
  // show that the call itself sets -1.
  TempDir dir;
  int ierr = 0, nstem = 0;
  init_output_conical(4, 0, 1, 0, 0, 1, make_name(dir.path("missing/res")), ierr, nstem);
  EXPECT_EQ(ierr, -1);
}

// i_out -1, ordmin_r -1, ordmax_r 0, n 3: orders -1 and 0 lose their reflected files;
// the ellipsometric kind (g = 5) concerns the untagged files only.
TEST(InitOutputConical, PerOrderDeletions) {
  // The set includes a name just outside the range: resp01.ree is a reflected file of order 1,
  // above ordmax_r 0, and has to survive every case.
  const char* const all[] = {"resm01.ree", "resm01.rem", "resm01.rme", "resm01.rmm",
                             "res000.ree", "res000.rem", "res000.rme", "res000.rmm",
                             "resp01.ree", "resm01.tee", "res000.tmm", "res.rta",
                             "res.rco",    "res.tta",    "res.tco"};
  // i_out -1 removes reflected files, -2 transmitted ones and -3 both, while 1 and 3 remove
  // nothing. With i_eff 5 or 15 the order files stay even when i_out is negative.
  const struct {
    int i_out;
    int i_eff;
    std::vector<std::string> gone;
  } cases[] = {
      {-1, 2,
       {"resm01.ree", "resm01.rem", "resm01.rme", "resm01.rmm", "res000.ree", "res000.rem",
        "res000.rme", "res000.rmm"}},
      {-1, 15, {"res.rta", "res.rco"}},
      {-3, 5, {"res.rta", "res.rco", "res.tta", "res.tco"}},
      {-2, 0, {"resm01.tee", "res000.tmm"}},
      {1, 2, {}},
      {3, 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("i_out " + std::to_string(c.i_out) + " i_eff " + std::to_string(c.i_eff));
    TempDir dir;
    for (const char* f : all) dir.write(f, "row\r\n");
    int ierr = 99, nstem = 0;
    init_output_conical(c.i_out, c.i_eff, 1, -1, 0, 3, make_name(dir.path("res")), ierr, nstem);
    EXPECT_EQ(ierr, 0);
    // nstem is the position just after the stem, counted from 1: a path of 20 characters gives 21.
    EXPECT_EQ(nstem, static_cast<int>(dir.path("res").size()) + 1);
    for (const char* f : all) {
      // The elements of gone are std::string, so the search compares text and not pointers.
      const bool gone = std::find(c.gone.begin(), c.gone.end(), f) != c.gone.end();
      EXPECT_EQ(dir.exists(f), !gone) << f;
    }
    EXPECT_FALSE(dir.exists("res"));
  }
}

}  // namespace
}  // namespace conical
