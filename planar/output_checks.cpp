#include "planar/output_checks.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "materials_io/file_names.h"
#include "planar/result_names.h"

namespace planar {

namespace {

long long magnitude(int v) { return std::llabs(static_cast<long long>(v)); }

// Results go to files and the output mode writes rows to the all-orders file.
bool all_orders_rows(const SetupDialect& d, const RunConfig& cfg) {
  const long long a = magnitude(cfg.iout);
  return cfg.lfout && a >= 4 && a <= d.max_rows_iout;
}

int status_of(const SetupDialect& d, SetupMsg m) { return d.msg[static_cast<int>(m)].status; }

}  // namespace

bool read_file_name(materials_io::RecordReader& f, std::string& name, std::string& whole) {
  // A null value keeps the name as it was.
  std::string text = name;
  if (materials_io::failed(f.read({materials_io::text_item(text, materials_io::kWholeText)})))
    return false;
  whole = materials_io::whole_name(text);
  name = materials_io::make_name(text);
  return true;
}

std::string longest_order_name(const SetupDialect& d, const RunConfig& cfg) {
  const long long a = magnitude(cfg.iout);
  if (!cfg.lfout || a < 1 || a > 3) return std::string();
  const std::string stem = materials_io::name_path(cfg.fname_out);
  // The orders of each block (its extensions begin ".r" or ".t"): the fresh-start
  // deletions run from ordmin_r over n orders up to ordmax_r in both blocks; the rows
  // take the orders of the set in the block's own range.
  struct Orders {
    long long lo, hi;
    char block;
  };
  std::vector<Orders> visited;
  const bool refl = a != 2, trans = a != 1;
  const long long iomin = cfg.iomin, iomax = cfg.iomax;
  if (cfg.iout < 0) {
    const long long hi = std::min<long long>(cfg.ordmax_r, cfg.ordmin_r + (cfg.n - 1LL));
    if (refl) visited.push_back({cfg.ordmin_r, hi, 'r'});
    if (trans) visited.push_back({cfg.ordmin_r, hi, 't'});
  }
  if (refl)
    visited.push_back({std::max<long long>(iomin, cfg.ordmin_r),
                       std::min<long long>(iomax, cfg.ordmax_r), 'r'});
  if (trans)
    visited.push_back({std::max<long long>(iomin, cfg.ordmin_t),
                       std::min<long long>(iomax, cfg.ordmax_t), 't'});

  // A tag grows with the order's magnitude, so the ends of each range give the longest.
  std::string longest;
  for (const Orders& o : visited) {
    if (o.lo > o.hi) continue;
    for (const char* ext : d.order_exts) {
      if (!ext || ext[1] != o.block) continue;
      for (const long long m : {o.lo, o.hi}) {
        const std::string name = stem + order_tag(static_cast<int>(m)) + ext;
        if (name.size() > longest.size()) longest = name;
      }
    }
  }
  return longest;
}

RunFailure name_too_long(const SetupDialect& d, const std::string& name) {
  RunFailure f = d.fail(SetupMsg::init_output);
  f.detail = materials_io::edit_list(
      {materials_io::WriteItem(" error: file name longer than 260 characters: " + name)});
  return f;
}

Outcome check_result_kind(const SetupDialect& d, const RunConfig& cfg) {
  const long long a = magnitude(cfg.iout);
  const bool rows = cfg.lfout && ((a >= 1 && a <= 3) || all_orders_rows(d, cfg));
  const int g = cfg.i_eff;
  if (!rows || (g >= 0 && g <= 6) || (g >= 10 && g <= 16)) return std::nullopt;
  return RunFailure::message(status_of(d, SetupMsg::i_eff),
                             " error: i_eff must be 0 to 6 or 10 to 16", d.pause);
}

Outcome check_number_format(const SetupDialect& d, const RunConfig& cfg) {
  if (!cfg.lfout) return std::nullopt;
  const int f = cfg.i_format;
  if (all_orders_rows(d, cfg)) {
    if (f >= 1 && f <= 6) return std::nullopt;
    return RunFailure::message(status_of(d, SetupMsg::i_format),
                               " error: i_format must be 1 to 6 for rows of the all-orders file",
                               d.pause);
  }
  if (magnitude(f) >= 1 && magnitude(f) <= 6) return std::nullopt;
  return RunFailure::message(status_of(d, SetupMsg::i_format),
                             " error: i_format must be 1 to 6 or -6 to -1", d.pause);
}

}  // namespace planar
