// Steps that the planar and the conical output initialisation share: the stem
// position, the deletion of old result files, the creation of a new all-orders file
// with its header, and the assembly of header lines from their named pieces.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace planar {

// The narrow number form: i_format 2, 4 or 6 (every other value counts as wide).
bool narrow_form(int i_format);

// 1-based position of the first pair of blanks in a 260-character name.
int stem_position(const std::string& fname_out);

// Builds one header line from `layout`: tokens separated by single blanks, each
//  - a named piece: P, P', Q, S, H, H', A, A4, A6;
//  - a gap of blanks: "8", or "8/4" for 8 in the wide number form and 4 in the narrow;
//  - a placeholder of `names`, replaced by its labels; "K(10/6)" joins the labels of K
//    with the gap given in parentheses;
//  - any other token: a label written as it stands.
using HeaderNames = std::map<std::string, std::vector<std::string>>;
std::string header_line(const std::string& layout, bool narrow, const HeaderNames& names = {});

// The files of one order that a fresh start deletes: stem//tag(m)//ext for each
// tagged extension, then stem//ext for each untagged one.
struct OrderFileSet {
  std::vector<std::string> tagged;
  std::vector<std::string> untagged;
};

// Per-order modes (1 <= |iout| <= 3): true when every per-order name of the run, stem //
// tag(m) // ext and stem // ext with the extensions of both sets, keeps its whole text
// in 260 characters, for the orders of the set (|m| < n, the set holds order 0) and,
// when iout < 0, for the orders of the deletions below. A name that would be cut could
// stand for several orders at once. True for iout = 0, which builds no such name.
bool order_names_fit(int iout, int ordmin_r, int ordmax_r, int n, int nstem,
                     const OrderFileSet& reflected, const OrderFileSet& transmitted);

// Per-order modes (|iout| < 4): for the orders m = ordmin_r .. ordmin_r + n - 1 up to
// ordmax_r, deletes the existing files of `reflected` when iout is -1 or -3 and of
// `transmitted` when iout is -2 or -3. False when a file could not be opened or
// deleted (the files deleted before stay deleted).
bool delete_order_files(int iout, int ordmin_r, int ordmax_r, int n, const std::string& fname_out,
                        int nstem, const OrderFileSet& reflected,
                        const OrderFileSet& transmitted);

// All-orders modes (|iout| >= 4): when iout < 0, replaces fname_out whole by a new file
// that holds `lines` (the old file stays until the new one is complete); otherwise, when
// the file exists, leaves it as it is, and else creates it with `lines` (only one of
// several runs that start together writes them). `lines` form one record group, each
// ended with CR LF. False on a failure to open or write.
bool prepare_all_orders_file(int iout, const std::string& fname_out,
                             const std::vector<std::string>& lines);

}  // namespace planar
