#include "planar/result_file_init.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "materials_io/file_names.h"
#include "materials_io/text_records.h"
#include "planar/result_names.h"
#include "platform/platform.h"

namespace planar {

namespace {

// The named pieces of the header lines, in the layout form of header_line.
const std::map<std::string, std::string>& header_pieces() {
  static const std::map<std::string, std::string> pieces = {
      {"P", "parameter 4 order"},
      {"P'", "parameter 5 order"},
      {"Q", "parameter 3 order"},
      {"S", "parameter"},
      {"H", "theta 10 phi 6"},
      {"H'", "theta 8 phi 6"},
      {"A", "parameter 4 order 4 theta 8 phi 1"},
      {"A4", "parameter 3 order 5 theta 8 phi 14"},
      {"A6", "parameter 5 order 3 theta 8 phi 2"},
  };
  return pieces;
}

bool is_gap(const std::string& token) {
  return !token.empty() && token[0] >= '0' && token[0] <= '9';
}

// "8" gives 8 blanks; "8/4" gives 8 in the wide form and 4 in the narrow one.
std::string gap(const std::string& token, bool narrow) {
  const auto slash = token.find('/');
  if (slash == std::string::npos) return std::string(std::stoi(token), ' ');
  return std::string(std::stoi(narrow ? token.substr(slash + 1) : token.substr(0, slash)), ' ');
}

// Opens an existing file (so that a file the run may not change is reported) and
// deletes it. A missing file is no failure.
bool delete_if_exists(const std::string& path) {
  if (!platform::file_exists(path)) return true;
  std::FILE* f = platform::open_file(path, platform::OpenMode::append_existing);
  if (!f) return false;
  std::fclose(f);
  return platform::file_delete(path);
}

bool delete_set(const std::string& fname_out, int nstem, int m, const OrderFileSet& set) {
  for (const auto& ext : set.tagged)
    if (!delete_if_exists(materials_io::name_path(order_file_name(fname_out, nstem, m, ext))))
      return false;
  for (const auto& ext : set.untagged)
    if (!delete_if_exists(materials_io::name_path(untagged_file_name(fname_out, nstem, ext))))
      return false;
  return true;
}

}  // namespace

bool narrow_form(int i_format) { return i_format == 2 || i_format == 4 || i_format == 6; }

int stem_position(const std::string& fname_out) { return materials_io::name_len(fname_out) + 1; }

std::string header_line(const std::string& layout, bool narrow, const HeaderNames& names) {
  std::string line;
  std::istringstream tokens(layout);
  std::string token;
  while (tokens >> token) {
    if (is_gap(token)) {
      line += gap(token, narrow);
      continue;
    }
    const auto piece = header_pieces().find(token);
    if (piece != header_pieces().end()) {
      line += header_line(piece->second, narrow);
      continue;
    }
    // A placeholder, possibly with the gap between its labels: K(10/6).
    std::string name = token;
    std::string between;
    const auto open = token.find('(');
    if (open != std::string::npos && token.back() == ')') {
      name = token.substr(0, open);
      between = gap(token.substr(open + 1, token.size() - open - 2), narrow);
    }
    const auto labels = names.find(name);
    if (labels == names.end()) {
      line += token;
      continue;
    }
    for (std::size_t k = 0; k < labels->second.size(); ++k) {
      if (k > 0) line += between;
      line += labels->second[k];
    }
  }
  return line;
}

bool order_names_fit(int iout, int ordmin_r, int ordmax_r, int n, int nstem,
                     const OrderFileSet& reflected, const OrderFileSet& transmitted) {
  if (iout == 0 || n < 1) return true;
  std::size_t tag = order_tag(n - 1).size();
  if (iout < 0 && ordmin_r <= ordmax_r) {
    const long long last = std::min<long long>(ordmax_r, static_cast<long long>(ordmin_r) + n - 1);
    tag = std::max({tag, order_tag(ordmin_r).size(), order_tag(static_cast<int>(last)).size()});
  }
  std::size_t longest = 0;
  for (const OrderFileSet* set : {&reflected, &transmitted}) {
    for (const auto& ext : set->tagged) longest = std::max(longest, tag + ext.size());
    for (const auto& ext : set->untagged) longest = std::max(longest, ext.size());
  }
  const std::size_t stem = nstem > 1 ? static_cast<std::size_t>(nstem - 1) : 0;
  return stem + longest <= static_cast<std::size_t>(materials_io::kNameLength);
}

bool delete_order_files(int iout, int ordmin_r, int ordmax_r, int n, const std::string& fname_out,
                        int nstem, const OrderFileSet& reflected,
                        const OrderFileSet& transmitted) {
  const bool del_r = iout == -1 || iout == -3;
  const bool del_t = iout == -2 || iout == -3;
  if (!del_r && !del_t) return true;
  for (int i = 0; i < n; ++i) {
    const long long m = static_cast<long long>(ordmin_r) + i;
    if (m > ordmax_r) continue;
    if (del_r && !delete_set(fname_out, nstem, static_cast<int>(m), reflected)) return false;
    if (del_t && !delete_set(fname_out, nstem, static_cast<int>(m), transmitted)) return false;
  }
  return true;
}

bool prepare_all_orders_file(int iout, const std::string& fname_out,
                             const std::vector<std::string>& lines) {
  using materials_io::RecordWriter;
  using platform::OpenMode;
  const std::string path = materials_io::name_path(fname_out);
  std::unique_ptr<RecordWriter> file;
  if (iout < 0) {
    // A fresh start replaces the old file whole: until the new one is complete the old
    // one stays as it was.
    file = RecordWriter::open_whole(path, OpenMode::write_replace);
  } else {
    if (platform::file_exists(path)) return true;
    // Created exclusively, so that of the runs of a parallel scan only one writes the
    // header; a run that finds the file created meanwhile leaves it to that run.
    file = RecordWriter::open_whole(path, OpenMode::create_new);
    if (!file && platform::file_exists(path)) return true;
    // A name that is no regular file (a device) is written as it is.
    if (!file) file = RecordWriter::open_whole(path, OpenMode::append_create);
  }
  if (!file) return false;
  bool ok = true;
  if (!lines.empty()) {
    std::string spec = "(A";
    for (std::size_t k = 1; k < lines.size(); ++k) spec += ",/,A";
    spec += ")";
    ok = file->write_formatted(materials_io::Format(spec),
                               std::vector<materials_io::WriteItem>(lines.begin(), lines.end()));
  }
  return ok && file->close();
}

}  // namespace planar
