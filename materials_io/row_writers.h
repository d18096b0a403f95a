// The result-row writers. Each appends at most one line to an open result file in
// the number format i_format (1..6: wide and narrow G, F and ES forms). Result values
// below 1e-16 (single precision) in magnitude are set to +0.0 in the caller's
// variable first (not by write_row_4val and the two scan-value writers). A failed
// write sets ierr to -1; ierr is never cleared.
#pragma once

#include "materials_io/text_records.h"

namespace materials_io {

void write_row_2ord_ang_8val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                             double ang1, double ang2, double& val1, double& val2, double& val3,
                             double& val4, double& val5, double& val6, double& val7,
                             double& val8, int& ierr);
void write_row_1ord_ang_8val(RecordWriter& file, int i_format, double param, int ord, double ang1,
                             double ang2, double& val1, double& val2, double& val3, double& val4,
                             double& val5, double& val6, double& val7, double& val8, int& ierr);
void write_row_2ord_8val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                         double& val1, double& val2, double& val3, double& val4, double& val5,
                         double& val6, double& val7, double& val8, int& ierr);
void write_row_1ord_8val(RecordWriter& file, int i_format, double param, int ord, double& val1,
                         double& val2, double& val3, double& val4, double& val5, double& val6,
                         double& val7, double& val8, int& ierr);
void write_row_2ord_ang_4val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                             double ang1, double ang2, double& val1, double& val2, double& val3,
                             double& val4, int& ierr);
void write_row_1ord_ang_4val(RecordWriter& file, int i_format, double param, int ord, double ang1,
                             double ang2, double& val1, double& val2, double& val3, double& val4,
                             int& ierr);
void write_row_2ord_4val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                         double& val1, double& val2, double& val3, double& val4, int& ierr);
void write_row_1ord_4val(RecordWriter& file, int i_format, double param, int ord, double& val1,
                         double& val2, double& val3, double& val4, int& ierr);
void write_row_4val(RecordWriter& file, int i_format, double param, double& val1, double& val2,
                    double& val3, double& val4, int& ierr);
void write_row_2ord_2val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                         double& val1, double& val2, int& ierr);
void write_row_1ord_2val(RecordWriter& file, int i_format, double param, int ord, double& val1,
                         double& val2, int& ierr);
void write_row_2ord_1val(RecordWriter& file, int i_format, double param, int ord1, int ord2,
                         double& val1, int& ierr);
void write_row_par_2val(int npar, RecordWriter& file, int i_format, const double param[2],
                        double& val1, double& val2, int& ierr);
void write_row_par_1val(int npar, RecordWriter& file, int i_format, const double param[2],
                        double& val1, int& ierr);

}  // namespace materials_io
