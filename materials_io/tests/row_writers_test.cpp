/*
 * Checks the result-row writers by comparing the exact text they leave in a file, blanks and line
 * end included, and the values and status they leave in the caller's variables. A table of
 * adapters gives writers with different argument lists one common signature, so a test can pick a
 * writer by a short name and run it from a list of cases. One helper takes such a name, writes a
 * single row to a new temporary file, closes it and hands back the text. Because the writers take
 * result values by reference, the tests build a new value array for each case. The status test
 * also calls two writers directly, on a device that refuses data.
 */
#include "materials_io/row_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "testing/temp_dir.h"

namespace materials_io {
namespace {

// Calls one writer with the orders -1 and 2, the angles 12.5 and 0.0, the scan values
// (param, 1.25) and as many of v[0..7] as the writer takes.
using Caller = std::function<void(RecordWriter&, int i_format, int npar, double param,
                                  double* v, int& ierr)>;

// The key is the function name without write_row_, and the case tables below refer to writers by
// it. The key also carries meaning: FormatsThatWriteNothing runs over the whole map and decides
// from the name whether a writer zeroes its values, so a new entry is tested there as soon as it
// is added.
const std::map<std::string, Caller>& writers() {
  // Built on the first call and kept for the whole run, so the reference returned stays valid for
  // the tests that loop over it.
  static const std::map<std::string, Caller> all = {
      {"2ord_ang_8val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         // The result values go in as elements of the caller's array, not as copies, so a value
         // the writer sets to zero can be seen by the test afterwards. The unnamed int is npar,
         // which only the two scan-value adapters use.
         write_row_2ord_ang_8val(f, fmt, p, -1, 2, 12.5, 0.0, v[0], v[1], v[2], v[3], v[4], v[5],
                                 v[6], v[7], e);
       }},
      {"1ord_ang_8val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         // With one order the row carries just the -1. The 2 appears only in the full rows of the
         // two-order writers, which makes a dropped or misplaced second order easy to spot in the
         // expected text.
         write_row_1ord_ang_8val(f, fmt, p, -1, 12.5, 0.0, v[0], v[1], v[2], v[3], v[4], v[5],
                                 v[6], v[7], e);
       }},
      {"2ord_8val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         write_row_2ord_8val(f, fmt, p, -1, 2, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], e);
       }},
      {"1ord_8val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         write_row_1ord_8val(f, fmt, p, -1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], e);
       }},
      {"2ord_ang_4val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         // Only v[0] to v[3] are passed. The angle 0.0 goes in by value and is printed in the
         // row's angle form, for example 0.00000E+00 for i_format 5.
         write_row_2ord_ang_4val(f, fmt, p, -1, 2, 12.5, 0.0, v[0], v[1], v[2], v[3], e);
       }},
      {"1ord_ang_4val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         write_row_1ord_ang_4val(f, fmt, p, -1, 12.5, 0.0, v[0], v[1], v[2], v[3], e);
       }},
      {"2ord_4val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         write_row_2ord_4val(f, fmt, p, -1, 2, v[0], v[1], v[2], v[3], e);
       }},
      {"1ord_4val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         write_row_1ord_4val(f, fmt, p, -1, v[0], v[1], v[2], v[3], e);
       }},
      {"4val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         // No orders are passed, so the values follow the scan value directly. This writer leaves
         // tiny values alone, and the zeroing tests treat its key as a special case.
         write_row_4val(f, fmt, p, v[0], v[1], v[2], v[3], e);
       }},
      {"2ord_2val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         write_row_2ord_2val(f, fmt, p, -1, 2, v[0], v[1], e);
       }},
      {"1ord_2val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         write_row_1ord_2val(f, fmt, p, -1, v[0], v[1], e);
       }},
      {"2ord_1val",
       [](RecordWriter& f, int fmt, int, double p, double* v, int& e) {
         write_row_2ord_1val(f, fmt, p, -1, 2, v[0], e);
       }},
      {"par_2val",
       [](RecordWriter& f, int fmt, int npar, double p, double* v, int& e) {
         // The writer expects an array of two scan values even when npar is 1. The fixed second
         // one is printed as 1.250, so its presence in the row shows whether npar selected one or
         // two scan values.
         const double param[2] = {p, 1.25};
         write_row_par_2val(npar, f, fmt, param, v[0], v[1], e);
       }},
      {"par_1val",
       [](RecordWriter& f, int fmt, int npar, double p, double* v, int& e) {
         const double param[2] = {p, 1.25};
         write_row_par_1val(npar, f, fmt, param, v[0], e);
       }},
  };
  return all;
}

// Writes one row into a fresh file and returns the file's whole text.
std::string write_one(const std::string& writer, int i_format, int npar, double param, double* v,
                      int& ierr) {
  // Each call gets its own folder, so a row can't be appended to the output of an earlier case
  // although the file is opened for appending. The folder must outlive the read at the end.
  testing_support::TempDir dir;
  {
    // The inner block destroys the writer before the file is read. Without it, a row still held in
    // the writer's buffer could be missing from the returned text.
    auto file = RecordWriter::open_file(dir.path("rows"), platform::OpenMode::append_create);
    // at() throws for a key that is not in the map, so a misspelled writer name in a case table
    // fails the test instead of passing as an empty row.
    writers().at(writer)(*file, i_format, npar, param, v, ierr);
  }
  return dir.read("rows");
}

// Traces one complete call: form 4 prints four decimals, so 0.25 gives 0.2500 and the tiny fourth
// value gives 0.0000.
TEST(RowWriters, ExampleRowZeroesTheCallersValue) {
  double v[8] = {0.25, 0.0, 0.75, 1e-20};
  int ierr = 0;
  EXPECT_EQ(write_one("1ord_4val", 4, 0, 0.5, v, ierr),
            "0.5000       -1       0.2500      0.0000      0.7500      0.0000\r\n");
  // The printed text alone can't prove the zeroing, since 1e-20 would also show as 0.0000 with
  // four decimals. The caller's variable has to be checked as well.
  EXPECT_EQ(v[3], 0.0);
  EXPECT_EQ(ierr, 0);
}

// One case per layout of each writer: the forms whose widths or blanks differ, the
// short rows of the two-order writers, npar 1, 2, 0 and 3, |i_format| of the writers
// without zeroing, and a negative scan value in the exponent form of G10.4.
struct FormCase {
  // A key of writers().
  const char* writer;
  // For a two-order writer a negative value selects the short row in form |i_format|, without the
  // second order and without angles. The plain four-value and scan-value writers treat -3 like 3.
  int i_format;
  // Matters only to the par_ writers: 1 prints the first scan value alone, while 2, 0 and 3 print
  // both. The other rows hold 0 here.
  int npar;
  double param;
  // The expected row without its line end, which the test adds. Trailing blanks count: the G forms
  // leave four after a number printed without an exponent.
  const char* line;
};

// The values come from the array in LayoutOfEveryForm. In wide G (form 1) eight significant digits
// are kept, so 0.25 prints as 0.25000000 but 1.0 as 1.0000000, and -0.0625, being below 0.1 in
// magnitude, changes to -0.62500000E-01. Form 3 keeps eight decimals instead, so 1.0 prints as
// 1.00000000. A scan value of -0.05 needs eleven characters as -0.5000E-01, so the ten-character
// field drops the leading zero and shows -.5000E-01.
const FormCase kForms[] = {
      {"1ord_ang_4val", 5, 0, 0.5, "0.5000       -1     1.25000E+01  0.00000E+00     2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00"},
      {"1ord_ang_4val", 6, 0, 0.5, "0.5000       -1     1.25000E+01  0.00000E+00     2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00"},
      {"1ord_ang_4val", 3, 0, 0.5, "0.5000       -1        12.50000      0.00000      0.25000000     -0.50000000      0.75000000      1.00000000"},
      {"1ord_ang_4val", 4, 0, 0.5, "0.5000       -1        12.50000      0.00000      0.2500     -0.5000      0.7500      1.0000"},
      {"1ord_4val", 1, 0, 0.5, "0.5000       -1      0.25000000     -0.50000000      0.75000000       1.0000000    "},
      {"1ord_4val", 2, 0, 0.5, "0.5000       -1      0.2500     -0.5000      0.7500       1.000    "},
      {"1ord_4val", 5, 0, 0.5, "0.5000       -1   2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00"},
      {"1ord_4val", 6, 0, 0.5, "0.5000       -1   2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00"},
      {"1ord_2val", 1, 0, 0.5, "0.5000       -1      0.25000000     -0.50000000    "},
      {"1ord_2val", 2, 0, 0.5, "0.5000       -1      0.2500     -0.5000    "},
      {"1ord_2val", 5, 0, 0.5, "0.5000       -1   2.50000000E-01 -5.00000000E-01"},
      {"1ord_2val", 6, 0, 0.5, "0.5000       -1   2.5000E-01 -5.0000E-01"},
      {"1ord_ang_8val", 5, 0, 0.5, "0.5000       -1     1.25000E+01 0.00000E+00   2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00  1.25000000E-01  2.50000000E+00 -6.25000000E-02  3.75000000E-01"},
      {"1ord_ang_8val", 6, 0, 0.5, "0.5000       -1     1.25000E+01 0.00000E+00 2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00  1.2500E-01  2.5000E+00 -6.2500E-02  3.7500E-01"},
      {"1ord_8val", 1, 0, 0.5, "0.5000       -1     0.25000000     -0.50000000      0.75000000       1.0000000      0.12500000       2.5000000     -0.62500000E-01  0.37500000    "},
      {"1ord_8val", 6, 0, 0.5, "0.5000       -1   2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00  1.2500E-01  2.5000E+00 -6.2500E-02  3.7500E-01"},
      {"1ord_8val", 5, 0, 0.5, "0.5000       -1   2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00  1.25000000E-01  2.50000000E+00 -6.25000000E-02  3.75000000E-01"},
      {"2ord_ang_8val", 5, 0, 0.5, "0.5000       -1    2     1.25000E+01 0.00000E+00   2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00  1.25000000E-01  2.50000000E+00 -6.25000000E-02  3.75000000E-01"},
      {"2ord_ang_8val", 6, 0, 0.5, "0.5000       -1    2     1.25000E+01 0.00000E+00 2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00  1.2500E-01  2.5000E+00 -6.2500E-02  3.7500E-01"},
      {"2ord_ang_8val", 4, 0, 0.5, "0.5000       -1    2      12.50000     0.00000     0.2500     -0.5000      0.7500      1.0000      0.1250      2.5000     -0.0625      0.3750"},
      {"2ord_ang_8val", -1, 0, 0.5, "0.5000       -1     0.25000000     -0.50000000      0.75000000       1.0000000      0.12500000       2.5000000     -0.62500000E-01  0.37500000    "},
      {"2ord_ang_8val", -2, 0, 0.5, "0.5000       -1     0.2500     -0.5000      0.7500       1.000      0.1250       2.500     -0.6250E-01  0.3750    "},
      {"2ord_ang_8val", -5, 0, 0.5, "0.5000       -1   2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00  1.25000000E-01  2.50000000E+00 -6.25000000E-02  3.75000000E-01"},
      {"2ord_ang_8val", -4, 0, 0.5, "0.5000       -1     0.2500     -0.5000      0.7500      1.0000      0.1250      2.5000     -0.0625      0.3750"},
      {"2ord_ang_8val", -6, 0, 0.5, "0.5000       -1   2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00  1.2500E-01  2.5000E+00 -6.2500E-02  3.7500E-01"},
      {"2ord_8val", 1, 0, 0.5, "0.5000       -1    2     0.25000000     -0.50000000      0.75000000       1.0000000      0.12500000       2.5000000     -0.62500000E-01  0.37500000    "},
      {"2ord_8val", 6, 0, 0.5, "0.5000       -1    2   2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00  1.2500E-01  2.5000E+00 -6.2500E-02  3.7500E-01"},
      {"2ord_8val", 5, 0, 0.5, "0.5000       -1    2   2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00  1.25000000E-01  2.50000000E+00 -6.25000000E-02  3.75000000E-01"},
      {"2ord_8val", 4, 0, 0.5, "0.5000       -1    2     0.2500     -0.5000      0.7500      1.0000      0.1250      2.5000     -0.0625      0.3750"},
      {"2ord_8val", -1, 0, 0.5, "0.5000       -1     0.25000000     -0.50000000      0.75000000       1.0000000      0.12500000       2.5000000     -0.62500000E-01  0.37500000    "},
      {"2ord_8val", -2, 0, 0.5, "0.5000       -1     0.2500     -0.5000      0.7500       1.000      0.1250       2.500     -0.6250E-01  0.3750    "},
      {"2ord_8val", -5, 0, 0.5, "0.5000       -1   2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00  1.25000000E-01  2.50000000E+00 -6.25000000E-02  3.75000000E-01"},
      {"2ord_8val", -4, 0, 0.5, "0.5000       -1     0.2500     -0.5000      0.7500      1.0000      0.1250      2.5000     -0.0625      0.3750"},
      {"2ord_8val", -6, 0, 0.5, "0.5000       -1   2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00  1.2500E-01  2.5000E+00 -6.2500E-02  3.7500E-01"},
      {"2ord_ang_4val", 5, 0, 0.5, "0.5000       -1    2     1.25000E+01  0.00000E+00     2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00"},
      {"2ord_ang_4val", 6, 0, 0.5, "0.5000       -1    2     1.25000E+01  0.00000E+00     2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00"},
      {"2ord_ang_4val", 3, 0, 0.5, "0.5000       -1    2        12.50000      0.00000      0.25000000     -0.50000000      0.75000000      1.00000000"},
      {"2ord_ang_4val", 4, 0, 0.5, "0.5000       -1    2        12.50000      0.00000      0.2500     -0.5000      0.7500      1.0000"},
      {"2ord_ang_4val", -5, 0, 0.5, "0.5000       -1   2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00"},
      {"2ord_ang_4val", -2, 0, 0.5, "0.5000       -1     0.2500     -0.5000      0.7500       1.000    "},
      {"2ord_ang_4val", -6, 0, 0.5, "0.5000       -1   2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00"},
      {"2ord_4val", 1, 0, 0.5, "0.5000       -1    2      0.25000000     -0.50000000      0.75000000       1.0000000    "},
      {"2ord_4val", 2, 0, 0.5, "0.5000       -1    2      0.2500     -0.5000      0.7500       1.000    "},
      {"2ord_4val", 5, 0, 0.5, "0.5000       -1    2   2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00"},
      {"2ord_4val", 6, 0, 0.5, "0.5000       -1    2   2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00"},
      {"2ord_4val", -5, 0, 0.5, "0.5000       -1   2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00"},
      {"2ord_4val", -2, 0, 0.5, "0.5000       -1     0.2500     -0.5000      0.7500       1.000    "},
      {"2ord_4val", -6, 0, 0.5, "0.5000       -1   2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00"},
      {"2ord_2val", 1, 0, 0.5, "0.5000       -1    2      0.25000000     -0.50000000    "},
      {"2ord_2val", 2, 0, 0.5, "0.5000       -1    2      0.2500     -0.5000    "},
      {"2ord_2val", 5, 0, 0.5, "0.5000       -1    2   2.50000000E-01 -5.00000000E-01"},
      {"2ord_2val", 6, 0, 0.5, "0.5000       -1    2   2.5000E-01 -5.0000E-01"},
      {"2ord_2val", -5, 0, 0.5, "0.5000       -1   2.50000000E-01 -5.00000000E-01"},
      {"2ord_2val", -2, 0, 0.5, "0.5000       -1     0.2500     -0.5000    "},
      {"2ord_2val", -6, 0, 0.5, "0.5000       -1   2.5000E-01 -5.0000E-01"},
      {"2ord_1val", 1, 0, 0.5, "0.5000       -1    2      0.25000000    "},
      {"2ord_1val", 2, 0, 0.5, "0.5000       -1    2      0.2500    "},
      {"2ord_1val", 5, 0, 0.5, "0.5000       -1    2   2.50000000E-01"},
      {"2ord_1val", 6, 0, 0.5, "0.5000       -1    2   2.5000E-01"},
      {"2ord_1val", -5, 0, 0.5, "0.5000       -1   2.50000000E-01"},
      {"2ord_1val", -2, 0, 0.5, "0.5000       -1     0.2500    "},
      {"2ord_1val", -6, 0, 0.5, "0.5000       -1   2.5000E-01"},
      {"4val", 1, 0, 0.5, "0.5000         0.25000000     -0.50000000      0.75000000       1.0000000    "},
      {"4val", 2, 0, 0.5, "0.5000           0.2500     -0.5000      0.7500       1.000    "},
      {"4val", 5, 0, 0.5, "0.5000       2.50000000E-01 -5.00000000E-01  7.50000000E-01  1.00000000E+00"},
      {"4val", 6, 0, 0.5, "0.5000       2.5000E-01 -5.0000E-01  7.5000E-01  1.0000E+00"},
      {"par_2val", 1, 1, 0.5, "  0.5000       0.2500000000000000      -0.5000000000000000    "},
      {"par_2val", 6, 1, 0.5, "  0.5000       2.5000E-01  -5.0000E-01"},
      {"par_2val", 5, 1, 0.5, "  0.5000       2.50000000E-01  -5.00000000E-01"},
      {"par_2val", 1, 2, 0.5, "  0.5000       1.250       0.2500000000000000      -0.5000000000000000    "},
      {"par_2val", 6, 2, 0.5, "  0.5000       1.250       2.5000E-01  -5.0000E-01"},
      {"par_2val", 5, 2, 0.5, "  0.5000       1.250       2.50000000E-01  -5.00000000E-01"},
      {"par_1val", 5, 1, 0.5, "  0.5000       2.50000000E-01"},
      {"par_1val", 6, 1, 0.5, "  0.5000       2.5000E-01"},
      {"par_1val", 5, 2, 0.5, "  0.5000       1.250       2.50000000E-01"},
      {"par_1val", 6, 2, 0.5, "  0.5000       1.250       2.5000E-01"},
      {"1ord_2val", 1, 0, -0.05, "-.5000E-01   -1      0.25000000     -0.50000000    "},
      {"4val", -3, 0, 0.5, "0.5000           0.25000000     -0.50000000      0.75000000      1.00000000"},
      {"par_1val", -3, 2, 0.5, "  0.5000       1.250           0.25000000"},
      {"par_2val", 1, 0, 0.5, "  0.5000       1.250       0.2500000000000000      -0.5000000000000000    "},
      {"par_2val", 1, 3, 0.5, "  0.5000       1.250       0.2500000000000000      -0.5000000000000000    "},
};

TEST(RowWriters, LayoutOfEveryForm) {
  for (const FormCase& c : kForms) {
    // Names the case in a failure message, since the loop's cases share the same assertions.
    SCOPED_TRACE(std::string(c.writer) + " i_format " + std::to_string(c.i_format) + " npar " +
                 std::to_string(c.npar));
    // These are exact binary fractions, so no expected digit depends on how a decimal was rounded
    // on input. All lie far above the zeroing threshold, and -0.0625 is there to bring out the
    // exponent branch of the G forms. An expected row in kForms must change if a value here does.
    double v[8] = {0.25, -0.5, 0.75, 1.0, 0.125, 2.5, -0.0625, 0.375};
    int ierr = 0;
    EXPECT_EQ(write_one(c.writer, c.i_format, c.npar, c.param, v, ierr),
              std::string(c.line) + "\r\n");
    EXPECT_EQ(ierr, 0);
  }
}

// i_format values that write nothing; every value is still zeroed where the writer
// zeroes.
TEST(RowWriters, FormatsThatWriteNothing) {
  // A negative format writes nothing in the one-order writers, although 3 itself is a valid form.
  // For the others the magnitude must be outside 1 to 6, as with -7. The last entry is the
  // smallest int, whose magnitude does not fit in an int; it is spelled as a subtraction because
  // 2147483648 is not an int literal.
  const struct {
    const char* writer;
    int i_format;
  } cases[] = {
      {"1ord_ang_8val", -3}, {"1ord_8val", -3},     {"1ord_ang_4val", -3}, {"1ord_4val", -3},
      {"1ord_2val", -3},     {"1ord_2val", 7},      {"2ord_8val", -7},     {"2ord_1val", 7},
      {"4val", 7},           {"par_1val", -7},      {"par_2val", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.writer) + " " + std::to_string(c.i_format));
    double v[8] = {1e-17, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17};
    int ierr = 0;
    // The empty text means that not even a line end was written. Skipping the row is not an error,
    // so ierr keeps its 0.
    EXPECT_EQ(write_one(c.writer, c.i_format, 2, 0.5, v, ierr), "");
    EXPECT_EQ(ierr, 0);
  }
  // i_format 0 writes nothing for any writer in the map, which makes it the one value that can be
  // tried on all of them in a single loop.
  for (const auto& w : writers()) {
    SCOPED_TRACE(w.first);
    double v[8] = {1e-17, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17, 1e-17};
    int ierr = 0;
    EXPECT_EQ(write_one(w.first, 0, 2, 0.5, v, ierr), "");
    // rfind with start position 0 can match only at the beginning of the string, so this tests for
    // the prefix par_.
    const bool zeroes = w.first != "4val" && w.first.rfind("par_", 0) != 0;
    // Zeroing happens even though no row is written, so a caller can't use i_format 0 to keep its
    // tiny values unchanged.
    EXPECT_EQ(v[0], zeroes ? 0.0 : 1e-17);
  }
}

// Values strictly below the single-precision 1e-16 become +0.0 in the caller's
// variable and in the row; the threshold itself and anything in write_row_4val and
// the scan-value writers stay as they are.
TEST(RowWriters, ZeroingOfTinyValues) {
  // The single-precision 1e-16 widened to double, which is slightly larger than the double 1e-16.
  // The comparison is strict: 9.9999e-17 is zeroed, while this exact value is kept with either
  // sign. Writing 1e-16 here would test a value below the threshold.
  const double threshold = 1.0000000168623835e-16;
  const struct {
    const char* writer;
    double value;
    double kept;
    const char* line;
  } cases[] = {
      {"2ord_1val", 1e-17, 0.0, "0.5000       -1    2   0.0000E+00"},
      {"2ord_1val", -1e-17, 0.0, "0.5000       -1    2   0.0000E+00"},
      {"2ord_1val", -0.0, 0.0, "0.5000       -1    2   0.0000E+00"},
      {"2ord_1val", threshold, threshold, "0.5000       -1    2   1.0000E-16"},
      {"2ord_1val", -threshold, -threshold, "0.5000       -1    2  -1.0000E-16"},
      {"2ord_1val", 9.9999e-17, 0.0, "0.5000       -1    2   0.0000E+00"},
      {"4val", 1e-17, 1e-17, "0.5000       1.0000E-17"},
      {"par_1val", -1e-17, -1e-17, "  0.5000       1.250      -1.0000E-17"},
      {"par_2val", 1e-17, 1e-17, "  0.5000       1.250       1.0000E-17   1.0000E-17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.writer) + " " + std::to_string(c.value));
    double v[8] = {c.value, c.value, c.value, c.value, c.value, c.value, c.value, c.value};
    int ierr = 0;
    // Form 6 prints an exponent, so a kept 1e-17 shows as 1.0000E-17 and can be told apart from a
    // zeroed 0.0000E+00. With npar 2 the par_ rows also contain 1.250.
    std::string text = write_one(c.writer, 6, 2, 0.5, v, ierr);
    // Four equal values are written, but the expected text stops after the first: 6 characters for
    // 0.5000, 7 blanks and 10 for 1.0000E-17 make 23. For the other writers only the two
    // characters of the line end are removed.
    if (std::string(c.writer) == "4val") text = text.substr(0, 23);  // the first value
    else text = text.substr(0, text.size() - 2);
    EXPECT_EQ(text, c.line);
    EXPECT_EQ(v[0], c.kept);
    // Needed because -0.0 compares equal to 0.0, so the check above would accept a negative zero.
    // The second condition exempts the kept negative values, whose sign bit is meant to be set.
    EXPECT_FALSE(std::signbit(v[0]) && c.kept == 0.0);
  }
}

// A failed write sets ierr to -1; a good write never clears or changes it.
TEST(RowWriters, WriteStatus) {
  double v[8] = {0.25, -0.5, 0.75, 1.0, 0.125, 2.5, -0.0625, 0.375};
  // Any value other than 0 and -1 would do: it shows that success neither resets the status nor
  // reports an error.
  int ierr = 7;
  write_one("1ord_8val", 1, 0, 0.5, v, ierr);
  EXPECT_EQ(ierr, 7);

  // /dev/full takes a row into its buffer and refuses it when the buffer is written.
  auto full = RecordWriter::open_file("/dev/full", platform::OpenMode::append_create);
  // The device doesn't exist on every platform. The check of a good write has already run by this
  // point, so only the failure part is skipped.
  if (!full) GTEST_SKIP() << "no /dev/full";
  ierr = 0;
  // One row could stay in the buffer and seem to succeed, so enough rows are written to force the
  // buffer out. The loop doesn't stop at the first failure; ierr must still be -1 after the later
  // calls.
  for (int k = 0; k < 200; ++k) write_row_1ord_8val(*full, 1, 0.5, k, v[0], v[1], v[2], v[3],
                                                    v[4], v[5], v[6], v[7], ierr);
  EXPECT_EQ(ierr, -1);
  // The array v serves as the scan values and v[0] also as the result, which works because this
  // writer doesn't change its value. Whatever this call's own outcome, the -1 from the loop must
  // remain.
  write_row_par_1val(1, *full, 1, v, v[0], ierr);
  EXPECT_EQ(ierr, -1);
}

}  // namespace
}  // namespace materials_io
