#include "materials_io/file_names.h"

namespace materials_io {

std::string make_name(const std::string& s) {
  std::string name = s.substr(0, kNameLength);
  name.resize(kNameLength, ' ');
  return name;
}

namespace {
// The searched length: the 260 characters of a name (less when the text is shorter).
int name_text_length(const std::string& name) {
  return name.size() < static_cast<std::size_t>(kNameLength) ? static_cast<int>(name.size())
                                                              : kNameLength;
}
}  // namespace

int name_len(const std::string& name) {
  const int len = name_text_length(name);
  for (int i = 0; i + 1 < len; ++i) {
    if (name[i] == ' ' && name[i + 1] == ' ') return i;
  }
  // No pair of blanks: the name runs to the end of its text, less one trailing blank.
  if (len > 0 && name[len - 1] == ' ') return len - 1;
  return len;
}

std::string name_path(const std::string& name) { return name.substr(0, name_len(name)); }

std::string whole_name(const std::string& text) {
  return text.substr(0, (text + "  ").find("  "));
}

void append_ext(std::string& name, int n, const std::string& ext) {
  if (n + 1 <= 0) return;
  const int p = name_len(name);
  for (int k = 0; k <= n; ++k) {
    const int pos = p + k;
    if (pos >= name_text_length(name)) break;  // the name's text ends here
    name[pos] = k < static_cast<int>(ext.size()) ? ext[k] : ' ';
  }
}

namespace {
constexpr std::size_t kOutTextLength = 80;
// Character i of the 80-character text, or a blank beyond its end.
char char_at(const std::string& text, std::size_t i) {
  return i < text.size() && i < kOutTextLength ? text[i] : ' ';
}
}  // namespace

void parse_out_ext(const std::string& text, std::string& ext, bool& is_reflection, bool& is_te,
                   bool& has_s, int& ierr) {
  ierr = 0;
  // The first position (of the 79 that can start a pair within 80 characters) holding
  // ".t", ".r" or ".s".
  std::size_t i = 0;
  bool found = false;
  for (; i + 1 < kOutTextLength; ++i) {
    const char c = char_at(text, i + 1);
    if (char_at(text, i) == '.' && (c == 't' || c == 'r' || c == 's')) {
      found = true;
      break;
    }
  }
  if (!found) {
    ierr = -1;
    return;
  }
  ext.resize(4, ' ');
  ext[0] = '.';
  const char kind = char_at(text, i + 1);
  if (kind == 'r') {
    is_reflection = true;
    ext[1] = 'r';
  } else if (kind == 't') {
    is_reflection = false;
    ext[1] = 't';
  } else {
    ierr = -1;
  }
  // Characters beyond the text (a designation at its very end) count as blanks.
  has_s = char_at(text, i + 2) == 's';
  const char pol = char_at(text, i + 3);
  if (pol == 'e') {
    is_te = true;
    ext[2] = has_s ? 's' : 't';
    ext[3] = 'e';
  } else if (pol == 'm') {
    is_te = false;
    ext[2] = has_s ? 's' : 't';
    ext[3] = 'm';
  } else {
    ierr = -1;
  }
}

}  // namespace materials_io
