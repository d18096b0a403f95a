/*
 * Writes one line of results per call, in a layout chosen by the kind of row and by i_format. Each
 * public function only packs its arguments into lists and names its row; write_row does the work,
 * taking the rules from kRows and the parsed layout from row_format. Depending on the row, tiny
 * values are first set to zero in the caller's own variables. An i_format that the row does not
 * accept writes nothing and reports nothing, and ierr is touched only when a write fails, so the
 * caller has to set it to 0 beforehand.
 */
#include "materials_io/row_writers.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace materials_io {
namespace {

// The single-precision value of 1e-16: result values strictly below it in magnitude
// are written (and left in the caller's variable) as +0.0.
const double kZeroBelow = static_cast<double>(1e-16f);

// How a writer picks its descriptor list from i_format.
enum class Selection {
  // With i_format -3 or 7 such a row returns without a line and without an error.
  one_order,    // 1..6; anything else writes nothing
  // For example 3 takes lists[2][0] and -3 takes lists[2][1].
  two_orders,   // 1..6 full row; -1..-6 short row (scan value, ord1, values)
  // The sign has no effect: 3 and -3 give the same line.
  magnitude,    // |i_format| 1..6
  scan_values,  // |i_format| 1..6; npar = 1 writes the first scan value only
};

// The rules for one kind of row. The first index of lists is |i_format| - 1; the second is 1 only
// for two_orders and scan_values rows, so the other selections hold nullptr there.
struct RowShape {
  Selection selection;
  // True when values below kZeroBelow are cleared before writing.
  bool zeroes;
  // Descriptor lists by |i_format| 1..6: [0] the main form, [1] the alternative form
  // (the short row of a two-order writer, npar = 1 of a scan-value writer).
  const char* lists[6][2];
};

// The enumerators index kRows, so both must keep the same order; the compiler does not notice two
// swapped entries. kRowCount has to stay last, because it sizes the table and the parsed lists.
enum Row : int {
  k2ordAng8val,
  k1ordAng8val,
  k2ord8val,
  k1ord8val,
  k2ordAng4val,
  k1ordAng4val,
  k2ord4val,
  k1ord4val,
  k4val,
  k2ord2val,
  k1ord2val,
  k2ord1val,
  kPar2val,
  kPar1val,
  kRowCount
};

// Formats 1 and 2 use G, 3 and 4 use F, 5 and 6 use ES for the values, with width 15.8 for odd and
// 11.4 for even numbers; the one exception is G23.16 in the two-value scan row. The descriptors
// that take data must match, in number and type, the items write_row collects: the first list
// takes 1 scan value, 2 orders, 2 angles and 8 values, 13 in all, and its short form 10. The
// blanks vary from list to list, so one cannot be derived from another.
const RowShape kRows[kRowCount] = {
    // write_row_2ord_ang_8val
    {Selection::two_orders, true,
     {{"G10.4,2X,2(I3,2X),2X,2(G12.5),2X,8(G15.8,1X)", "G10.4,2X,I3,4X,8(G15.8,1X)"},
      {"G10.4,2X,2(I3,2X),2X,2(G12.5),8(G11.4,1X)", "G10.4,2X,I3,4X,8(G11.4,1X)"},
      {"G10.4,2X,2(I3,2X),2X,2(F12.5),2X,8(F15.8,1X)", "G10.4,2X,I3,2X,8(F15.8,1X)"},
      {"G10.4,2X,I3,2X,I3,2X,2(F12.5),8(F11.4,1X)", "G10.4,2X,I3,8(F11.4,1X)"},
      {"G10.4,2X,2(I3,2X),2X,2(ES12.5),2X,8(ES15.8,1X)", "G10.4,2X,I3,2X,8(ES15.8,1X)"},
      {"G10.4,2X,2(I3,2X),2X,2(ES12.5),8(ES11.4,1X)", "G10.4,2X,I3,2X,8(ES11.4,1X)"}}},
    // write_row_1ord_ang_8val
    {Selection::one_order, true,
     {{"G10.4,2X,I3,2X,2X,2(G12.5),2X,8(G15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,2X,2(G12.5),8(G11.4,1X)", nullptr},
      {"G10.4,2X,I3,2X,2X,2(F12.5),2X,8(F15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,2X,2(F12.5),8(F11.4,1X)", nullptr},
      {"G10.4,2X,I3,2X,2X,2(ES12.5),2X,8(ES15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,2X,2(ES12.5),8(ES11.4,1X)", nullptr}}},
    // write_row_2ord_8val
    {Selection::two_orders, true,
     {{"G10.4,2X,2(I3,2X),2X,8(G15.8,1X)", "G10.4,2X,I3,4X,8(G15.8,1X)"},
      {"G10.4,2X,2(I3,2X),8(G11.4,1X)", "G10.4,2X,I3,4X,8(G11.4,1X)"},
      {"G10.4,2X,2(I3,2X),8(F15.8,1X)", "G10.4,2X,I3,2X,8(F15.8,1X)"},
      {"G10.4,2X,I3,2X,I3,8(F11.4,1X)", "G10.4,2X,I3,8(F11.4,1X)"},
      {"G10.4,2X,2(I3,2X),8(ES15.8,1X)", "G10.4,2X,I3,2X,8(ES15.8,1X)"},
      {"G10.4,2X,2(I3,2X),8(ES11.4,1X)", "G10.4,2X,I3,2X,8(ES11.4,1X)"}}},
    // write_row_1ord_8val
    {Selection::one_order, true,
     {{"G10.4,2X,I3,2X,2X,8(G15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,8(G11.4,1X)", nullptr},
      {"G10.4,2X,I3,2X,8(F15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,8(F11.4,1X)", nullptr},
      {"G10.4,2X,I3,2X,8(ES15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,8(ES11.4,1X)", nullptr}}},
    // write_row_2ord_ang_4val
    {Selection::two_orders, true,
     {{"G10.4,2X,2(I3,2X),2X,2(G12.5,1X),3X,4(G15.8,1X)", "G10.4,2X,I3,2X,4(G15.8,1X)"},
      {"G10.4,2X,2(I3,2X),2X,2(G12.5,1X),3X,4(G11.4,1X)", "G10.4,2X,I3,4X,4(G11.4,1X)"},
      {"G10.4,2X,2(I3,2X),2X,2(F12.5,1X),4(F15.8,1X)", "G10.4,2X,I3,2X,4(F15.8,1X)"},
      {"G10.4,2X,2(I3,2X),2X,2(F12.5,1X),4(F11.4,1X)", "G10.4,2X,I3,2X,4(F11.4,1X)"},
      {"G10.4,2X,2(I3,2X),2X,2(ES12.5,1X),3X,4(ES15.8,1X)", "G10.4,2X,I3,2X,4(ES15.8,1X)"},
      {"G10.4,2X,2(I3,2X),2X,2(ES12.5,1X),3X,4(ES11.4,1X)", "G10.4,2X,I3,2X,4(ES11.4,1X)"}}},
    // write_row_1ord_ang_4val
    {Selection::one_order, true,
     {{"G10.4,2X,I3,2X,2X,2(G12.5,1X),3X,4(G15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,2X,2(G12.5,1X),3X,4(G11.4,1X)", nullptr},
      {"G10.4,2X,I3,2X,2X,2(F12.5,1X),4(F15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,2X,2(F12.5,1X),4(F11.4,1X)", nullptr},
      {"G10.4,2X,I3,2X,2X,2(ES12.5,1X),3X,4(ES15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,2X,2(ES12.5,1X),3X,4(ES11.4,1X)", nullptr}}},
    // write_row_2ord_4val
    {Selection::two_orders, true,
     {{"G10.4,2X,2(I3,2X),3X,4(G15.8,1X)", "G10.4,2X,I3,2X,4(G15.8,1X)"},
      {"G10.4,2X,2(I3,2X),3X,4(G11.4,1X)", "G10.4,2X,I3,4X,4(G11.4,1X)"},
      {"G10.4,2X,2(I3,2X),4(F15.8,1X)", "G10.4,2X,I3,2X,4(F15.8,1X)"},
      {"G10.4,2X,2(I3,2X),4(F11.4,1X)", "G10.4,2X,I3,2X,4(F11.4,1X)"},
      {"G10.4,2X,2(I3,2X),4(ES15.8,1X)", "G10.4,2X,I3,2X,4(ES15.8,1X)"},
      {"G10.4,2X,2(I3,2X),4(ES11.4,1X)", "G10.4,2X,I3,2X,4(ES11.4,1X)"}}},
    // write_row_1ord_4val
    {Selection::one_order, true,
     {{"G10.4,2X,I3,2X,3X,4(G15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,3X,4(G11.4,1X)", nullptr},
      {"G10.4,2X,I3,2X,4(F15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,4(F11.4,1X)", nullptr},
      {"G10.4,2X,I3,2X,4(ES15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,4(ES11.4,1X)", nullptr}}},
    // write_row_4val
    {Selection::magnitude, false,
     {{"G10.4,4X,4(G15.8,1X)", nullptr},
      {"G10.4,6X,4(G11.4,1X)", nullptr},
      {"G10.4,2X,4(F15.8,1X)", nullptr},
      {"G10.4,2X,4(F11.4,1X)", nullptr},
      {"G10.4,2X,4(ES15.8,1X)", nullptr},
      {"G10.4,2X,4(ES11.4,1X)", nullptr}}},
    // write_row_2ord_2val
    {Selection::two_orders, true,
     {{"G10.4,2X,2(I3,2X),3X,2(G15.8,1X)", "G10.4,2X,I3,2X,2(G15.8,1X)"},
      {"G10.4,2X,2(I3,2X),3X,2(G11.4,1X)", "G10.4,2X,I3,4X,2(G11.4,1X)"},
      {"G10.4,2X,2(I3,2X),2(F15.8,1X)", "G10.4,2X,I3,2X,2(F15.8,1X)"},
      {"G10.4,2X,2(I3,2X),2(F11.4,1X)", "G10.4,2X,I3,2X,2(F11.4,1X)"},
      {"G10.4,2X,2(I3,2X),2(ES15.8,1X)", "G10.4,2X,I3,2X,2(ES15.8,1X)"},
      {"G10.4,2X,2(I3,2X),2(ES11.4,1X)", "G10.4,2X,I3,2X,2(ES11.4,1X)"}}},
    // write_row_1ord_2val
    {Selection::one_order, true,
     {{"G10.4,2X,I3,2X,3X,2(G15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,3X,2(G11.4,1X)", nullptr},
      {"G10.4,2X,I3,2X,2(F15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,2(F11.4,1X)", nullptr},
      {"G10.4,2X,I3,2X,2(ES15.8,1X)", nullptr},
      {"G10.4,2X,I3,2X,2(ES11.4,1X)", nullptr}}},
    // write_row_2ord_1val
    {Selection::two_orders, true,
     {{"G10.4,2X,2(I3,2X),3X,G15.8", "G10.4,2X,I3,2X,G15.8"},
      {"G10.4,2X,2(I3,2X),3X,G11.4", "G10.4,2X,I3,4X,G11.4"},
      {"G10.4,2X,2(I3,2X),F15.8", "G10.4,2X,I3,2X,F15.8"},
      {"G10.4,2X,2(I3,2X),F11.4", "G10.4,2X,I3,2X,F11.4"},
      {"G10.4,2X,2(I3,2X),ES15.8", "G10.4,2X,I3,2X,ES15.8"},
      {"G10.4,2X,2(I3,2X),ES11.4", "G10.4,2X,I3,2X,ES11.4"}}},
    // write_row_par_2val: [0] npar other than 1, [1] npar = 1
    {Selection::scan_values, false,
     {{"G12.4,G12.4,2X,2(G23.16,2X)", "G12.4,2X,2(G23.16,2X)"},
      {"G12.4,G12.4,2X,2(G11.4,2X)", "G12.4,2X,2(G11.4,2X)"},
      {"G12.4,G12.4,2X,2(F15.8,2X)", "G12.4,2X,2(F15.8,2X)"},
      {"G12.4,G12.4,2X,2(F11.4,2X)", "G12.4,2X,2(F11.4,2X)"},
      {"G12.4,G12.4,2X,2(ES15.8,2X)", "G12.4,2X,2(ES15.8,2X)"},
      {"G12.4,G12.4,2X,2(ES11.4,2X)", "G12.4,2X,2(ES11.4,2X)"}}},
    // write_row_par_1val: [0] npar other than 1, [1] npar = 1
    {Selection::scan_values, false,
     {{"G12.4,G12.4,2X,G15.8", "G12.4,2X,G15.8"},
      {"G12.4,G12.4,2X,G11.4", "G12.4,2X,G11.4"},
      {"G12.4,G12.4,2X,F15.8", "G12.4,2X,F15.8"},
      {"G12.4,G12.4,2X,F11.4", "G12.4,2X,F11.4"},
      {"G12.4,G12.4,2X,ES15.8", "G12.4,2X,ES15.8"},
      {"G12.4,G12.4,2X,ES11.4", "G12.4,2X,ES11.4"}}},
};

// The parsed descriptor lists, built once: index (row * 6 + form) * 2 + alternative.
const Format* row_format(int row, int form, int alternative) {
  // The lambda runs on the first call only, and the language makes that initialisation safe across
  // threads. Afterwards the vector is not changed, so the returned pointers stay valid.
  static const std::vector<std::unique_ptr<Format>> formats = [] {
    // 14 rows with 6 forms and 2 alternatives give 168 slots. Slots whose list is nullptr keep a
    // null pointer.
    std::vector<std::unique_ptr<Format>> all(kRowCount * 6 * 2);
    for (int r = 0; r < kRowCount; ++r)
      for (int f = 0; f < 6; ++f)
        for (int a = 0; a < 2; ++a)
          if (const char* list = kRows[r].lists[f][a])
            all[(r * 6 + f) * 2 + a] =
                std::make_unique<Format>("(" + std::string(list) + ")");
    return all;
  }();
  // For k1ord4val (7), form 2 and the main list the index is (7 * 6 + 2) * 2 = 88. The result is
  // null for a row without an alternative, which write_row does not ask for.
  return formats[(row * 6 + form) * 2 + alternative].get();
}

// The one writer of the family: zeroes the values (when the row shape does), picks the
// descriptor list and writes scan values, orders, angles and values as one line.
// The alternative form leaves out ord2 and the angles (short row) or the second scan
// value (npar = 1).
void write_row(Row row, RecordWriter& file, int i_format, int npar,
               std::initializer_list<double> params, std::initializer_list<int> ords,
               std::initializer_list<double> angles, std::initializer_list<double*> vals,
               int& ierr) {
  const RowShape& shape = kRows[row];
  // This comes before the check of i_format, so the caller's values are cleared even when no line
  // is written. A value of -3e-17 or -0.0 becomes +0.0, 2e-16 stays, and a NaN stays because its
  // comparison is false.
  if (shape.zeroes) {
    for (double* v : vals)
      if (std::fabs(*v) < kZeroBelow) *v = 0.0;
  }

  // i_format is compared, never negated: its magnitude is only taken within -6..6.
  const bool positive = i_format >= 1 && i_format <= 6;
  // Negating the smallest int would overflow, so the range is tested on the signed number; 0 is in
  // neither range.
  const bool negative = i_format >= -6 && i_format <= -1;
  bool alternative = false;
  switch (shape.selection) {
    case Selection::one_order:
      // ierr is left as it was, so the caller cannot tell from it that the line was skipped.
      if (!positive) return;
      break;
    case Selection::two_orders:
      if (!positive && !negative) return;
      alternative = negative;
      break;
    case Selection::magnitude:
      if (!positive && !negative) return;
      break;
    case Selection::scan_values:
      if (!positive && !negative) return;
      // Any npar other than 1, including 0, writes both scan values.
      alternative = npar == 1;
      break;
  }
  // One of the two flags is true here, so form lies within 0..5: i_format 4 and -4 both give 3.
  const int form = (positive ? i_format : -i_format) - 1;

  std::vector<WriteItem> items;
  items.reserve(params.size() + ords.size() + angles.size() + vals.size());
  // The alternative list means different things for the two selections, so each gets its own flag
  // for the items to leave out.
  const bool short_row = alternative && shape.selection == Selection::two_orders;
  const bool one_param = alternative && shape.selection == Selection::scan_values;
  // The break follows the append, so the first scan value is kept and only the second is dropped.
  for (double p : params) {
    items.emplace_back(p);
    if (one_param) break;
  }
  // The short row keeps ord1 in the same way; for a row without orders the loop does not run.
  for (int o : ords) {
    items.emplace_back(o);
    if (short_row) break;
  }
  // With write_row_2ord_ang_4val, i_format 2 collects 1 + 2 + 2 + 4 = 9 items and -2 collects 1 +
  // 1 + 4 = 6.
  if (!short_row)
    for (double a : angles) items.emplace_back(a);
  // The values are read through the pointers after the clearing above, so the line shows the
  // cleared ones.
  for (double* v : vals) items.emplace_back(*v);

  // A failure sets -1 and a success changes nothing, so an error from an earlier row remains
  // visible after later ones.
  if (!file.write_formatted(*row_format(row, form, alternative ? 1 : 0), items)) ierr = -1;
}

}  // namespace

// The npar of 0 passed on here has no effect, since only scan_values rows look at it. The values
// go by address so that the clearing reaches the caller.
void write_row_2ord_ang_8val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                             double ang1, double ang2, double& val1, double& val2, double& val3,
                             double& val4, double& val5, double& val6, double& val7,
                             double& val8, int& ierr) {
  write_row(k2ordAng8val, file, i_format, 0, {param}, {ord1, ord2}, {ang1, ang2},
            {&val1, &val2, &val3, &val4, &val5, &val6, &val7, &val8}, ierr);
}

// Has no short form: a negative i_format writes nothing but still clears tiny values.
void write_row_1ord_ang_8val(RecordWriter& file, int i_format, double param, int ord, double ang1,
                             double ang2, double& val1, double& val2, double& val3, double& val4,
                             double& val5, double& val6, double& val7, double& val8, int& ierr) {
  write_row(k1ordAng8val, file, i_format, 0, {param}, {ord}, {ang1, ang2},
            {&val1, &val2, &val3, &val4, &val5, &val6, &val7, &val8}, ierr);
}

// For a negative i_format the line equals that of write_row_2ord_ang_8val, because the short lists
// of both rows are the same.
void write_row_2ord_8val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                         double& val1, double& val2, double& val3, double& val4, double& val5,
                         double& val6, double& val7, double& val8, int& ierr) {
  write_row(k2ord8val, file, i_format, 0, {param}, {ord1, ord2}, {},
            {&val1, &val2, &val3, &val4, &val5, &val6, &val7, &val8}, ierr);
}

// With i_format 2 the line takes 10 + 2 + 3 + 2 + 8 * 12 = 113 columns.
void write_row_1ord_8val(RecordWriter& file, int i_format, double param, int ord, double& val1,
                         double& val2, double& val3, double& val4, double& val5, double& val6,
                         double& val7, double& val8, int& ierr) {
  write_row(k1ord8val, file, i_format, 0, {param}, {ord}, {},
            {&val1, &val2, &val3, &val4, &val5, &val6, &val7, &val8}, ierr);
}

// The angles appear only for i_format 1..6; a negative one drops them together with ord2.
void write_row_2ord_ang_4val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                             double ang1, double ang2, double& val1, double& val2, double& val3,
                             double& val4, int& ierr) {
  write_row(k2ordAng4val, file, i_format, 0, {param}, {ord1, ord2}, {ang1, ang2},
            {&val1, &val2, &val3, &val4}, ierr);
}

// With i_format 4 the line takes 10 + 2 + 3 + 2 + 2 + 2 * 13 + 4 * 12 = 93 columns.
void write_row_1ord_ang_4val(RecordWriter& file, int i_format, double param, int ord, double ang1,
                             double ang2, double& val1, double& val2, double& val3, double& val4,
                             int& ierr) {
  write_row(k1ordAng4val, file, i_format, 0, {param}, {ord}, {ang1, ang2},
            {&val1, &val2, &val3, &val4}, ierr);
}

// Shares its short lists with write_row_2ord_ang_4val, so the two give the same line for a
// negative i_format.
void write_row_2ord_4val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                         double& val1, double& val2, double& val3, double& val4, int& ierr) {
  write_row(k2ord4val, file, i_format, 0, {param}, {ord1, ord2}, {},
            {&val1, &val2, &val3, &val4}, ierr);
}

// The values start 3 columns further right for i_format 1 and 2 than for 3 to 6, where the list
// has no 3X.
void write_row_1ord_4val(RecordWriter& file, int i_format, double param, int ord, double& val1,
                         double& val2, double& val3, double& val4, int& ierr) {
  write_row(k1ord4val, file, i_format, 0, {param}, {ord}, {}, {&val1, &val2, &val3, &val4},
            ierr);
}

// The row has no order column and does not clear tiny values, so 3e-17 is passed to the writer
// unchanged and the caller's variables keep their contents.
void write_row_4val(RecordWriter& file, int i_format, double param, double& val1, double& val2,
                    double& val3, double& val4, int& ierr) {
  write_row(k4val, file, i_format, 0, {param}, {}, {}, {&val1, &val2, &val3, &val4}, ierr);
}

// With i_format -2 the line holds four items: param, ord1 and the two values.
void write_row_2ord_2val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                         double& val1, double& val2, int& ierr) {
  write_row(k2ord2val, file, i_format, 0, {param}, {ord1, ord2}, {}, {&val1, &val2}, ierr);
}

// Accepts i_format 1..6 only, like the other rows with a single order.
void write_row_1ord_2val(RecordWriter& file, int i_format, double param, int ord, double& val1,
                         double& val2, int& ierr) {
  write_row(k1ord2val, file, i_format, 0, {param}, {ord}, {}, {&val1, &val2}, ierr);
}

// The single value ends the line with no blank after it, unlike the rows with several values.
void write_row_2ord_1val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                         double& val1, int& ierr) {
  write_row(k2ord1val, file, i_format, 0, {param}, {ord1, ord2}, {}, {&val1}, ierr);
}

// Both elements of param are read even when npar is 1, so the array must hold two set values. The
// result values are not cleared.
void write_row_par_2val(int npar, RecordWriter& file, int i_format, const double param[2],
                        double& val1, double& val2, int& ierr) {
  write_row(kPar2val, file, i_format, npar, {param[0], param[1]}, {}, {}, {&val1, &val2}, ierr);
}

// With i_format -3 and npar 1 the line is 12 + 2 + 15 = 29 columns wide; with npar 2 the second
// scan value makes it 41.
void write_row_par_1val(int npar, RecordWriter& file, int i_format, const double param[2],
                        double& val1, int& ierr) {
  write_row(kPar1val, file, i_format, npar, {param[0], param[1]}, {}, {}, {&val1}, ierr);
}

}  // namespace materials_io
