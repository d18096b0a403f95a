/*
 * Checks what the output initialisation leaves on disk, for init_output and init_output_old alike.
 * Header tables go through expect_headers and new_file, which run one form in a folder of its own
 * and compare the whole text of the resulting file with the wanted header. The other tests call
 * the functions directly, mostly on files laid out beforehand, to see which are deleted, kept or
 * created. The value of iout steers this: the cases with |iout| of 4 or more concern one file for
 * all orders, those from -3 to 3 separate files per order.
 */
#include "planar/output_init.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "materials_io/file_names.h"
#include "testing/temp_dir.h"

namespace planar {
namespace {

using materials_io::make_name;
using testing_support::TempDir;

// ipol 1 asks for both TE and TM columns, 2 for TE alone, 3 for TM alone and 0 for neither. A
// negative i_eff is laid out like 0.
struct HeaderCase {
  int iout;
  int i_eff;
  int i_format;
  int ipol;
  const char* line;  // "" for no header
};

// Runs one form of the initialisation for a new all-orders file and returns the file.
template <class Init>
std::string new_file(Init init, const HeaderCase& c, int* ierr_out = nullptr) {
  TempDir dir;
  // Both start at values that the checks can tell apart from a result: an ierr left untouched
  // fails the comparison with 0, and a write to nstem shows against -5.
  int ierr = 99, nstem = -5;
  // The three numbers before the name are ordmin_r, ordmax_r and n, here the three orders -1, 0
  // and 1.
  init(c.iout, c.i_eff, c.i_format, c.ipol, -1, 1, 3, make_name(dir.path("all.txt")), ierr, nstem);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nstem, -5);  // nstem is only set in the per-order modes
  // Checked separately because a case without a header expects an empty text, which alone would
  // not prove that the file was created.
  EXPECT_TRUE(dir.exists("all.txt"));
  if (ierr_out) *ierr_out = ierr;
  return dir.read("all.txt");
}

// Takes a plain function pointer, since both forms share one signature and can then run through
// the same loop.
void expect_headers(void (*init)(int, int, int, int, int, int, int, const std::string&, int&, int&),
                    const std::vector<HeaderCase>& cases) {
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE("iout " + std::to_string(c.iout) + " i_eff " + std::to_string(c.i_eff) +
                 " i_format " + std::to_string(c.i_format) + " ipol " + std::to_string(c.ipol));
    // A header is followed by its own CR LF and one blank record. The test on the first character
    // keeps a case with "" from expecting two bare line ends.
    const std::string expected = *c.line ? std::string(c.line) + "\r\n\r\n" : "";
    EXPECT_EQ(new_file(init, c), expected);
  }
}

// One case per distinct layout: the result kinds, one or both polarisations, wide and
// narrow forms, angle columns (with the |iout| = 6 and narrow variants of g = 1, 2),
// the ellipsometric pairs of |iout| 4, 5, 6 and a negative i_eff.
TEST(InitOutput, HeaderLines) {
  // The units digit of i_eff selects the kind of result and a tens digit of 1 adds the theta and
  // phi columns. So 5 gives the tan and cos pair alone, and 15 gives the same pair after the two
  // angles.
  expect_headers(
      init_output,
      {
          {6, 0, 1, 1, "parameter    order        TE              TM"},
          {4, 0, 2, 3, "parameter    order    TM"},
          {-5, 3, 5, 2, "parameter    order        TE"},
          {4, 1, 2, 1, "parameter    order    TE                    TM"},
          {6, 2, 3, 1, "parameter    order        TE                        TM"},
          {4, 5, 1, 1, "parameter         tan_r           cos_r"},
          {5, 5, 2, 1, "parameter         tan_t       cos_t"},
          {6, 5, 3, 1, "parameter         tan_psi           cos_delta"},
          {4, 6, 1, 1,
           "parameter   order         r_TE            i_TE            r_TM            i_TM"},
          {5, 6, 4, 2, "parameter   order      r_TE        i_TE"},
          {4, 10, 1, 1,
           "parameter    order     theta          phi              TE              TM"},
          {6, 14, 6, 2, "parameter    order     theta          phi          TE"},
          {5, 11, 1, 1,
           "parameter    order     theta          phi              TE                        TM"},
          {6, 11, 5, 1,
           "parameter    order   theta        phi                  TE                        TM"},
          {4, 12, 2, 1,
           "parameter    order   theta        phi              TE                    TM"},
          {6, 12, 1, 3, "parameter    order     theta          phi              TM"},
          {6, 15, 6, 1, "parameter     theta          phi               tan_psi       cos_delta"},
          {4, 15, 1, 1, "parameter     theta          phi               tan_r           cos_r"},
          {5, 16, 3, 3,
           "parameter   order     theta          phi               r_TM            i_TM"},
          {4, 16, 2, 1,
           "parameter   order     theta          phi            r_TE        i_TE        r_TM       "
           " i_TM"},
          {4, -1, 7, 1, "parameter    order        TE              TM"},
          {4, -3, 2, 2, "parameter    order    TE"},
      });
}

TEST(InitOutput, CasesWithoutHeader) {
  // These combinations are not errors: new_file still demands ierr 0 and an existing file for each
  // of them.
  expect_headers(init_output, {
                                  {4, 0, 1, 0, ""},   // no polarisation
                                  {5, 7, 1, 1, ""},   // g = 7
                                  {6, 19, 2, 1, ""},  // g = 9
                                  {4, 20, 1, 1, ""},  // i_eff 20 and more
                                  {4, 5, 1, 3, ""},  // ellipsometric values need both polarisations
                                  {6, 15, 2, 2, ""},
                                  {7, 0, 1, 1, ""},  // |iout| 7 and more
                                  {-9, 0, 1, 1, ""},
                              });
}

// The older form: labels by block, no angle columns, no header for g = 4 or i_eff >= 10.
TEST(InitOutputOld, HeaderLines) {
  // For i_eff up to 3 the first letter of a label is the block, R for |iout| 4 and T for |iout| 5,
  // and the second the polarisation. |iout| 6 puts both blocks side by side, so with ipol 1 it has
  // four columns, RE, RM, TE and TM. With i_eff 6 the labels begin with r_ and i_ even for |iout|
  // 5.
  expect_headers(
      init_output_old,
      {
          {4, 0, 1, 1, "parameter    order        RE              RM"},
          {-4, 1, 1, 2, "parameter    order        RE"},
          {5, 2, 1, 3, "parameter    order        TM"},
          {5, -2, 2, 1, "parameter    order    TE          TM"},
          {6, 3, 2, 1, "parameter    order    RE          RM          TE          TM"},
          {6, 0, 3, 2, "parameter    order        RE              TE"},
          {6, 1, 4, 3, "parameter    order    RM          TM"},
          {4, 5, 1, 1, "parameter         tan_r           cos_r"},
          {5, 5, 1, 1, "parameter         tan_t           cos_t"},
          {6, 5, 2, 1, "parameter         tan_r       cos_r       tan_t       cos_t"},
          {5, 6, 6, 1, "parameter   order      r_TE        i_TE        r_TM        i_TM"},
          {4, 6, 1, 3, "parameter   order         r_TM            i_TM"},
          {4, 4, 1, 1, ""},
          {4, 10, 1, 1, ""},
          {6, 5, 1, 2, ""},
          {6, 0, 1, 0, ""},
      });
}

// ---------------------------------------------------------------- all-orders file

TEST(InitOutput, AllOrdersFile) {
  const std::string header = "parameter    order        TE              TM\r\n\r\n";
  const struct {
    int iout;
    const char* before;  // nullptr: no file before
    std::string after;
  } cases[] = {
      {4, nullptr, header},
      {-4, "old rows\r\n", header},         // deleted and begun again
      {5, "old rows\r\n", "old rows\r\n"},  // a later run of a scan keeps the file
      {-6, nullptr, header},
      {7, nullptr, ""},
      {-7, "old rows\r\n", ""},
  };
  // A negative iout starts the file afresh, while a positive one leaves existing rows alone and
  // adds no second header. With |iout| 7 the same deletion happens, but the new file stays empty.
  for (const auto& c : cases) {
    SCOPED_TRACE("iout " + std::to_string(c.iout));
    TempDir dir;
    if (c.before) dir.write("res", c.before);
    int ierr = 99, nstem = -5;
    init_output(c.iout, 0, 1, 1, 0, 0, 1, make_name(dir.path("res")), ierr, nstem);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(dir.read("res"), c.after);
  }
}

TEST(InitOutput, AllOrdersFileThatCannotBeCreated) {
  TempDir dir;
  int ierr = 0, nstem = 0;
  // The folder "missing" is never made, so the file cannot be opened for writing and the call has
  // to report -1 through ierr.
  init_output(4, 0, 1, 1, 0, 0, 1, make_name(dir.path("missing/res")), ierr, nstem);
  EXPECT_EQ(ierr, -1);
  init_output_old(-6, 0, 1, 1, 0, 0, 1, make_name(dir.path("missing/res")), ierr, nstem);
  EXPECT_EQ(ierr, -1);
}

// ---------------------------------------------------------------- per-order files

// Orders -2 .. 1 are visited (ordmin_r -2, ordmax_r 1, n 5); order 2 never is.
TEST(InitOutput, PerOrderDeletions) {
  // One file laid out before the call, with the two facts that decide whether it may survive.
  struct File {
    std::string name;
    bool reflected;  // a reflected file (else transmitted)
    bool visited;    // belongs to an order of the loop
  };
  std::vector<File> files;
  // The tag is the sign and two digits of the order, so m02 is order -2 and p01 is order 1. The
  // letter after the dot separates reflected from transmitted files.
  for (const char* tag : {"m02", "m01", "000", "p01", "p02"})
    for (const char* ext : {".re", ".rm", ".te", ".tm"})
      files.push_back(
          {std::string("results.txt") + tag + ext, ext[1] == 'r', std::string(tag) != "p02"});
  // The ellipsometric files carry no order tag. They count as visited, so only the reflected or
  // transmitted side decides their fate.
  for (const char* ext : {".rta", ".rco", ".tta", ".tco"})
    files.push_back({std::string("results.txt") + ext, ext[1] == 'r', true});

  // Only negative values delete: -1 the reflected files, -2 the transmitted ones and -3 both. Zero
  // and the positive values must leave every file in place.
  const struct {
    int iout;
    bool reflected;
    bool transmitted;
  } cases[] = {{-3, true, true},  {-1, true, false}, {-2, false, true}, {0, false, false},
               {1, false, false}, {2, false, false}, {3, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("iout " + std::to_string(c.iout));
    TempDir dir;
    dir.write("results.txt", "row\r\n");
    for (const File& f : files) dir.write(f.name, "row\r\n");

    const std::string fname_out = make_name(dir.path("results.txt"));
    int ierr = 99, nstem = 0;
    // Five orders from -2 would reach 2, but ordmax_r 1 ends the loop earlier, which is why the
    // p02 files have to survive.
    init_output(c.iout, 2, 1, 1, -2, 1, 5, fname_out, ierr, nstem);
    EXPECT_EQ(ierr, 0);
    // nstem is one more than the length of the full path, the position just behind the name when
    // counting from 1.
    EXPECT_EQ(nstem, static_cast<int>(dir.path("results.txt").size()) + 1);
    EXPECT_EQ(dir.read("results.txt"), "row\r\n");
    for (const File& f : files) {
      // A file must vanish only if both conditions hold, its order is in the loop and its side is
      // selected by iout. Checking the survivors too catches deletions that go too far.
      const bool gone = f.visited && (f.reflected ? c.reflected : c.transmitted);
      EXPECT_EQ(dir.exists(f.name), !gone) << f.name;
    }
  }
}

// The loop runs over n orders from ordmin_r, whatever ordmax_r allows beyond them.
TEST(InitOutput, PerOrderLoopCoversNOrders) {
  TempDir dir;
  // With the stem "r", the name rm12.re is the reflected TE file of order -12.
  for (const char* f : {"rm12.re", "rm11.re", "rm10.re", "rm09.re"}) dir.write(f, "");
  int ierr = 0, nstem = 0;
  // n is 3, so the loop visits -12, -11 and -10 and stops there although ordmax_r is 12. The file
  // of order -9 marks the first one beyond it.
  init_output_old(-1, 0, 1, 1, -12, 12, 3, make_name(dir.path("r")), ierr, nstem);
  EXPECT_EQ(ierr, 0);
  EXPECT_FALSE(dir.exists("rm12.re"));
  EXPECT_FALSE(dir.exists("rm11.re"));
  EXPECT_FALSE(dir.exists("rm10.re"));
  EXPECT_TRUE(dir.exists("rm09.re"));
  EXPECT_FALSE(dir.exists("r"));  // per-order modes never create the all-orders file
}

}  // namespace
}  // namespace planar
