#include "materials_io/file_names.h"

namespace materials_io {

std::string make_name(const std::string& s) {
  std::string name = s.substr(0, kNameLength);
  name.resize(kNameLength, ' ');
  return name;
}

int name_len(const std::string& name) {
  const int len = static_cast<int>(name.size());
  for (int i = 0; i + 1 < len; ++i) {
    if (name[i] == ' ' && name[i + 1] == ' ') return i;
  }
  // No pair of blanks: the name runs to the end of its text, less one trailing blank.
  if (len > 0 && name[len - 1] == ' ') return len - 1;
  return len;
}

std::string name_path(const std::string& name) { return name.substr(0, name_len(name)); }

void append_ext(std::string& name, int n, const std::string& ext) {
  if (n + 1 <= 0) return;
  const int p = name_len(name);
  for (int k = 0; k <= n; ++k) {
    const int pos = p + k;
    if (pos >= static_cast<int>(name.size())) break;  // the name's text ends here
    name[pos] = k < static_cast<int>(ext.size()) ? ext[k] : ' ';
  }
}

}  // namespace materials_io
