#include "materials_io/file_names.h"

#include <gtest/gtest.h>

namespace materials_io {
namespace {

TEST(FileNames, EndIsTheFirstPairOfBlanks) {
  struct Case {
    std::string text;
    int len;
    std::size_t whole;  // the length of the name uncut
  };
  const Case cases[] = {
      {"result", 6, 6},
      {"my file.dat", 11, 11},                 // a single blank belongs to the name
      {"out  ignored.txt", 3, 3},              // cut at the first pair
      {"", 0, 0},                              // begins with two blanks
      {std::string(258, 'a'), 258, 258},       // the longest complete name
      {std::string(259, 'a'), 259, 259},       // no pair: the text less its one trailing blank
      {std::string(260, 'a'), 260, 260},       // no blank at all: the whole text
      {std::string(300, 'a'), 260, 300},       // cut to 260 characters by make_name
      {std::string(260, 'a') + " b", 260, 262},  // cut to 260 characters in mid-name
  };
  for (const Case& c : cases) {
    const std::string name = make_name(c.text);
    ASSERT_EQ(name.size(), 260u);
    EXPECT_EQ(name_len(name), c.len) << c.text.size();
    EXPECT_EQ(name_path(name), c.text.substr(0, static_cast<std::size_t>(c.len)));
    EXPECT_EQ(whole_name(c.text), c.text.substr(0, c.whole)) << c.text.size();
  }
}

TEST(FileNames, AppendExtWritesAtTheEndAndStaysInside) {
  std::string name = make_name("scan_0012");
  append_ext(name, 4, ".rte");
  EXPECT_EQ(name_path(name), "scan_0012.rte");
  EXPECT_EQ(name.size(), 260u);
  append_ext(name, 4, ".tm");  // a shorter extension is padded with blanks
  EXPECT_EQ(name_path(name), "scan_0012.rte.tm");

  std::string empty = make_name("");
  append_ext(empty, 4, ".rte");
  EXPECT_EQ(name_path(empty), ".rte");

  std::string keep = make_name("abc");
  append_ext(keep, -1, ".rte");
  EXPECT_EQ(name_path(keep), "abc");
  append_ext(keep, 1, ".rte");  // n + 1 characters of ext
  EXPECT_EQ(name_path(keep), "abc.r");

  // Near the end of the 260 characters only what fits is written.
  std::string full = make_name(std::string(257, 'a'));
  append_ext(full, 4, ".rte");
  EXPECT_EQ(full.size(), 260u);
  EXPECT_EQ(full.substr(255), "aa.rt");
  std::string none = make_name(std::string(260, 'a'));
  append_ext(none, 4, ".rte");
  EXPECT_EQ(none, std::string(260, 'a'));
}

TEST(FileNames, ParseOutExt) {
  struct Case {
    std::string text;
    const char* ext;
    bool refl, te, s;
    int ierr;
  };
  const Case cases[] = {
      {"results.rte", ".rte", true, true, false, 0},
      {"x.tsm", ".tsm", false, false, true, 0},
      {"x.rse and .tte", ".rse", true, true, true, 0},
      {"x.rxe", ".rte", true, true, false, 0},   // any third character but s counts as t
      {"a.b.tm", ".t??", false, false, false, -1},  // ".b" does not match; ".tm" lacks e or m
      {".sse", ".?se", false, true, true, -1},  // s in second place: error, the rest goes on
      {"x.rtq", ".r??", true, false, false, -1},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    text.resize(80, ' ');
    std::string ext = "????";
    bool refl = false, te = false, s = false;
    int ierr = 5;
    parse_out_ext(text, ext, refl, te, s, ierr);
    EXPECT_EQ(ierr, c.ierr) << c.text;
    EXPECT_EQ(ext, c.ext) << c.text;
    EXPECT_EQ(refl, c.refl) << c.text;
    EXPECT_EQ(te, c.te) << c.text;
    EXPECT_EQ(s, c.s) << c.text;
  }
}

TEST(FileNames, ParseOutExtMissingOrAtTheEnd) {
  std::string ext = "keep";
  bool refl = true, te = true, s = true;
  int ierr = 0;
  parse_out_ext(std::string(80, ' '), ext, refl, te, s, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(ext, "keep");
  EXPECT_TRUE(refl && te && s);

  // A designation in the last positions: characters beyond the 80 count as blanks.
  std::string text = std::string(77, ' ') + ".rt" + "e and more";
  parse_out_ext(text, ext, refl, te, s, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(ext, ".rep");
  EXPECT_TRUE(refl);
  EXPECT_FALSE(s);
  EXPECT_TRUE(te);  // left unchanged
}

}  // namespace
}  // namespace materials_io
