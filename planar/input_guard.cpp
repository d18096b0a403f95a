/*
 * Walks through the names that the run's settings make it delete or write and compares each file's
 * identity with those of the recorded inputs. The first match becomes the failure message; without
 * one the run goes on.
 */
#include "planar/input_guard.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "materials_io/file_names.h"
#include "planar/output_files.h"
#include "planar/result_file_init.h"
#include "planar/result_names.h"
#include "platform/platform.h"

namespace planar {

namespace {

constexpr int kStatusInputOverwritten = 93;

// The ellipsometric files of both programs.
const char* const kUntaggedExts[] = {".rta", ".rco", ".tta", ".tco"};

}  // namespace

Outcome check_inputs_kept(const SetupDialect& d, const RunConfig& cfg, const RunFiles& files) {
  // The name that stops the run, or empty.
  std::string hit;
  auto check = [&](const std::string& name) {
    // Keeps the first match, so later names cannot replace the one reported.
    if (!hit.empty()) return;
    const std::string path = materials_io::name_path(name);
    const platform::FileId id = platform::file_id(path);
    // A path without a known identity cannot be matched and is passed over.
    if (!id.known) return;
    for (const platform::FileId& in : files.input_ids)
      if (platform::same_file(id, in)) hit = path;
    for (const platform::FileId& in : files.stack_input_ids)
      if (platform::same_file(id, in)) hit = path;
  };

  // Widened first, since the magnitude of the smallest int does not fit an int. An iout of -2
  // gives a = 2 and selects the per-order files.
  const long long a = std::llabs(static_cast<long long>(cfg.iout));
  if (cfg.lfout && (a == 0 || a >= 4)) {
    check(cfg.fname_out);
    check(energy_error_name(cfg.iter));
  }
  if (cfg.lfout && a >= 1 && a <= 3) {
    const int nstem = stem_position(cfg.fname_out);
    for (const char* ext : kUntaggedExts) check(untagged_file_name(cfg.fname_out, nstem, ext));
    // Orders the fresh-start deletions visit, then those of the two output ranges that
    // lie in the order set.
    const long long iomin = cfg.iomin, iomax = cfg.iomax;
    // The first range spans at most n orders: ordmin_r = -5 and n = 11 end at 5 or at a smaller
    // ordmax_r. The others are clipped to iomin..iomax, and a range whose start exceeds its end is
    // empty.
    const long long ranges[3][2] = {
        {cfg.ordmin_r, std::min<long long>(cfg.ordmax_r, cfg.ordmin_r + (cfg.n - 1LL))},
        {std::max<long long>(iomin, cfg.ordmin_r), std::min<long long>(iomax, cfg.ordmax_r)},
        {std::max<long long>(iomin, cfg.ordmin_t), std::min<long long>(iomax, cfg.ordmax_t)},
    };
    // Ranges may overlap; checking an order twice changes nothing.
    for (const auto& r : ranges)
      for (long long m = r[0]; m <= r[1] && hit.empty(); ++m)
        for (const char* ext : d.order_exts)
          if (ext) check(order_file_name(cfg.fname_out, nstem, static_cast<int>(m), ext));
  }
  // A matrix name starting with '0' is skipped, as is a slot without an extension.
  for (int k = 0; k < 4; ++k)
    if (d.out_mat_ext[k] && cfg.out_mat[k][0] != '0') check(cfg.out_mat[k]);
  if (cfg.lproject) check(cfg.fname_project);

  if (hit.empty()) return std::nullopt;
  return RunFailure::message(kStatusInputOverwritten,
                             " error: output file is an input file: " + hit, d.pause);
}

}  // namespace planar
