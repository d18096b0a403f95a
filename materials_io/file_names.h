// The file-name type: a text of exactly 260 characters, blank-padded on the right,
// whose meaningful part ends before its first pair of blanks.
#pragma once

#include <string>

namespace materials_io {

constexpr int kNameLength = 260;

// A blank-padded file name made from s (cut at 260 characters).
std::string make_name(const std::string& s);
// Number of characters before the first pair of blanks (the whole text when it has
// none within its 260 characters).
int name_len(const std::string& name);
// The name as the file system takes it: the characters before the first pair of blanks.
std::string name_path(const std::string& name);
// The name that a text of any length gives, uncut: its characters before their first
// pair of blanks, less a last blank (the name of make_name(text) when it fits in 260).
std::string whole_name(const std::string& text);
// Writes the first n + 1 characters of ext, blank-padded, at the first pair of blanks.
void append_ext(std::string& name, int n, const std::string& ext);
// Recognises a result designation such as ".rte" in an 80-character text.
void parse_out_ext(const std::string& text, std::string& ext, bool& is_reflection, bool& is_te,
                   bool& has_s, int& ierr);

}  // namespace materials_io
