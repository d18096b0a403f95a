#include "planar/output_checks.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "materials_io/file_names.h"
#include "planar/result_names.h"

namespace planar {

namespace {

long long magnitude(int v) { return std::llabs(static_cast<long long>(v)); }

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

}  // namespace planar
