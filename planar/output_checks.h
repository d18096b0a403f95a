// Checks of the output-control values, made while the file is read and before the
// output initialisation deletes or writes anything: every output name is held whole in
// its 260 characters, and the result kind i_eff and the number format i_format can write
// the rows that the output mode asks for (the row writers write nothing for the others).
#pragma once

#include <string>

#include "materials_io/text_records.h"
#include "planar/run_config.h"
#include "planar/run_failure.h"
#include "planar/setup.h"

namespace planar {

// One file-name record: `name` gets the name blank-padded (or cut) to 260 characters,
// `whole` the name that the record holds, uncut. False on a read error (a NUL byte in
// the name is one).
bool read_file_name(materials_io::RecordReader& f, std::string& name, std::string& whole);

// The longest per-order name, stem // tag(m) // ext, that a run with results in per-order
// files (1 <= |iout| <= 3, iout after its sign rule) deletes or writes: over the orders
// that the fresh-start deletions visit and the orders of the set in the output ranges of
// the mode's blocks (the untagged ellipsometric names are shorter). Empty for any other
// run.
std::string longest_order_name(const SetupDialect& d, const RunConfig& cfg);

// The failure of an output name that 260 characters cannot hold: " error output
// initialization" (status 90), then the record " error: file name longer than 260
// characters: " with the name.
RunFailure name_too_long(const SetupDialect& d, const std::string& name);

// i_eff, right after its read: when results go to files in a mode that writes rows
// (1 <= |iout| <= 3, or rows of the all-orders file), it must be 0 to 6 or 10 to 16
// (status 55 with " error: i_eff must be 0 to 6 or 10 to 16").
Outcome check_result_kind(const SetupDialect& d, const RunConfig& cfg);

// i_format, right after its read, when results go to files: 1 to 6 for rows of the
// all-orders file, else 1 to 6 or -6 to -1 (the per-order and energy rows take its
// magnitude); status 56 with the accepted values.
Outcome check_number_format(const SetupDialect& d, const RunConfig& cfg);

}  // namespace planar
