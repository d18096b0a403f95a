/*
 * Compares exact strings, blanks included, so that a shift of one column in reading, editing or
 * writing shows up as a failure. Reading tests build a reader from lines in a string, from one
 * text record or from a temporary file, run read statements in order, and check status, values and
 * where the next statement begins. Editing tests are mostly tables of formats or items with
 * expected lines, walked by one loop. The file writer test closes or destroys each writer before
 * it compares the bytes on disk.
 */
#include "materials_io/text_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/temp_dir.h"

namespace materials_io {
namespace {

// ---------------------------------------------------------------- reading

TEST(ListRead, ValueKinds) {
  // Each of the four lines feeds one read statement. The comma after -17 has blanks on both sides,
  // yet it is a single separator, so 2 is the next value and no null value arises.
  auto r = RecordReader::from_lines(
      "  -17 , 2 3.5d2 1.5Q-1 -2E+3 .5 99\n"
      "(1.5, -0.01) ( 2 ,3 )\n"
      "T .false. t .TRUE. F\n"
      "'a b,c/d' \"it\"\"s\" 'don''t' C:\\mat\\gold.nk abcdefghij 'whole text  '\n");
  int i1 = 0, i2 = 0;
  double r1 = 0, r2 = 0, r3 = 0, r4 = 0;
  ASSERT_EQ(r->read({i1, i2, r1, r2, r3, r4}), ReadStatus::ok);
  EXPECT_EQ(i1, -17);
  EXPECT_EQ(i2, 2);
  EXPECT_EQ(r1, 350.0);
  // D and Q are accepted like E: 1.5Q-1 is rewritten to 1.5e-1 before conversion, which yields the
  // same double as the literal 0.15, so the exact comparison holds.
  EXPECT_EQ(r2, 0.15);
  EXPECT_EQ(r3, -2000.0);
  EXPECT_EQ(r4, 0.5);  // the 99 that follows is skipped with the rest of the line
  cplx c1, c2;
  ASSERT_EQ(r->read({c1, c2}), ReadStatus::ok);
  EXPECT_EQ(c1, cplx(1.5, -0.01));
  EXPECT_EQ(c2, cplx(2.0, 3.0));
  // Each variable starts with the opposite of its expected value, so a read that stored nothing
  // would fail the checks.
  bool l1 = false, l2 = true, l3 = false, l4 = false, l5 = true;
  ASSERT_EQ(r->read({l1, l2, l3, l4, l5}), ReadStatus::ok);
  EXPECT_TRUE(l1);
  EXPECT_FALSE(l2);
  EXPECT_TRUE(l3);
  EXPECT_TRUE(l4);
  EXPECT_FALSE(l5);
  std::string t1, t2, t3, t4, t5, t6;
  ASSERT_EQ(r->read({text_item(t1, 10), text_item(t2, 4), text_item(t3, 5), text_item(t4, 20),
                     text_item(t5, 4), text_item(t6, kWholeText)}),
            ReadStatus::ok);
  // Inside quotes a blank, comma or slash is plain text. The seven characters are padded with
  // three blanks to the item's length of 10.
  EXPECT_EQ(t1, "a b,c/d   ");
  EXPECT_EQ(t2, "it\"s");
  EXPECT_EQ(t3, "don't");
  EXPECT_EQ(t4, "C:\\mat\\gold.nk      ");
  EXPECT_EQ(t5, "abcd");  // cut at the item's length
  EXPECT_EQ(t6, "whole text  ");  // as read, neither padded nor cut
  EXPECT_EQ(r->read({i1}), ReadStatus::end);
}

TEST(ListRead, MalformedValuesAreErrors) {
  struct Case {
    std::string line;
    ReadItem::Kind kind;
  };
  // The integer limits fail in two places: 2147483648 passes the digit loop and is refused by the
  // final range check, while -2147483649 already exceeds the magnitude allowed within the loop.
  // 1e999 has a valid form but overflows to infinity. The texts with a NUL are built with an
  // explicit length because a plain literal would end at the NUL.
  const Case cases[] = {
      {"2.0", ReadItem::Kind::integer},
      {"2e0", ReadItem::Kind::integer},
      {"12a", ReadItem::Kind::integer},
      {"2147483648", ReadItem::Kind::integer},
      {"-2147483649", ReadItem::Kind::integer},
      {"+", ReadItem::Kind::integer},
      {"abc", ReadItem::Kind::real},
      {"1.5e", ReadItem::Kind::real},
      {"1.5x", ReadItem::Kind::real},
      {"1.2.3", ReadItem::Kind::real},
      {"1e999", ReadItem::Kind::real},
      {"1.5", ReadItem::Kind::complex},
      {"(1.5 0.1)", ReadItem::Kind::complex},
      {"(1.5,x)", ReadItem::Kind::complex},
      {"(1.5,0.1", ReadItem::Kind::complex},
      {"yes", ReadItem::Kind::logical},
      {"'open", ReadItem::Kind::text},
      // A NUL byte would end the text where the file system takes it as a name.
      {std::string("'a\0b'", 5), ReadItem::Kind::text},
      {std::string("a\0b", 3), ReadItem::Kind::text},
  };
  for (const Case& c : cases) {
    // The valid 7 on the second line catches a reader that passes over a bad number and goes on to
    // the next record: it would report ok instead of error.
    auto r = RecordReader::from_lines(c.line + "\n7\n");
    int i = 99;
    double d = 99;
    cplx z(9, 9);
    bool b = true;
    std::string s = "keep";
    ReadStatus st = ReadStatus::ok;
    switch (c.kind) {
      case ReadItem::Kind::integer: st = r->read({i}); EXPECT_EQ(i, 99) << c.line; break;
      case ReadItem::Kind::real: st = r->read({d}); EXPECT_EQ(d, 99) << c.line; break;
      case ReadItem::Kind::complex: st = r->read({z}); break;
      case ReadItem::Kind::logical: st = r->read({b}); break;
      case ReadItem::Kind::text: st = r->read({text_item(s, 8)}); break;
    }
    EXPECT_EQ(st, ReadStatus::error) << c.line;
  }
  // The extreme 32-bit values are valid; an integer form is a valid real.
  auto r = RecordReader::from_lines("2147483647 -2147483648 2\n");
  int a = 0, b = 0;
  double x = 0;
  ASSERT_EQ(r->read({a, b, x}), ReadStatus::ok);
  EXPECT_EQ(a, 2147483647);
  EXPECT_EQ(b, -2147483647 - 1);
  EXPECT_EQ(x, 2.0);
}

TEST(ListRead, RecordsAcrossLinesSlashAndBlankLines) {
  // Three values from a line of two: the third comes from the next line, and the next
  // read starts on the line after that one.
  auto r = RecordReader::from_lines("1 2\n\n   \t \n3 4 5\n6\n");
  // The empty line and the line of blanks and a tab are passed over while c is being sought; c
  // takes 3 from the fourth line, and the 4 and 5 after it are dropped.
  double a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(r->read({a, b, c}), ReadStatus::ok);
  EXPECT_EQ(c, 3.0);
  ASSERT_EQ(r->read({d}), ReadStatus::ok);
  EXPECT_EQ(d, 6.0);

  // A slash ends the read: the items not read keep their values, the rest of the line
  // is skipped.
  auto s = RecordReader::from_lines("1 2/ 3\n4\n");
  int i = 0, j = 0, k = -1, m = 0;
  ASSERT_EQ(s->read({i, j, k}), ReadStatus::ok);
  EXPECT_EQ(j, 2);
  EXPECT_EQ(k, -1);
  ASSERT_EQ(s->read({m}), ReadStatus::ok);
  EXPECT_EQ(m, 4);

  // An unquoted text ends at a blank; the rest of its line is skipped.
  auto t = RecordReader::from_lines("my title here\n3\n");
  std::string title;
  int npts = 0;
  ASSERT_EQ(t->read({text_item(title, 8)}), ReadStatus::ok);
  EXPECT_EQ(title, "my      ");
  ASSERT_EQ(t->read({npts}), ReadStatus::ok);
  EXPECT_EQ(npts, 3);

  // A read with no items passes over one line; the input may end inside a statement.
  auto u = RecordReader::from_lines("skip me\n8\n");
  ASSERT_EQ(u->skip_record(), ReadStatus::ok);
  ASSERT_EQ(u->read({i}), ReadStatus::ok);
  EXPECT_EQ(i, 8);
  EXPECT_EQ(u->skip_record(), ReadStatus::end);
  auto v = RecordReader::from_lines("1\n\n");
  i = j = 0;
  // The value 1 is stored before the search for j runs through the empty line to the end of the
  // input, so a statement that reports end can still have changed its earlier items.
  EXPECT_EQ(v->read({i, j}), ReadStatus::end);
  EXPECT_EQ(i, 1);
}

TEST(ListRead, CommasAndNullValues) {
  auto r = RecordReader::from_lines("1,2 , 3,\n4\n5,,7\n");
  int a = 0, b = 0, c = 0, d = 0;
  // The comma after 3 and the line end that follows count as one separator, so d is 4 and not a
  // null value.
  ASSERT_EQ(r->read({a, b, c, d}), ReadStatus::ok);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 4);
  b = -1;
  ASSERT_EQ(r->read({a, b, c}), ReadStatus::ok);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, -1);  // two commas in a row: a null value, the item keeps its value
  EXPECT_EQ(c, 7);
}

TEST(ListRead, LinesEndAtLfWithCrDropped) {
  testing_support::TempDir dir;
  dir.write("in.txt", "1D_Stack\r\n  2.5\r\nlast line\r\n\rx\r\ntail");
  auto r = RecordReader::open_file(dir.path("in.txt"));
  ASSERT_TRUE(r);
  EXPECT_NE(r->handle(), nullptr);
  std::string id;
  double x = 0;
  ASSERT_EQ(r->read({text_item(id, 10)}), ReadStatus::ok);
  EXPECT_EQ(id, "1D_Stack  ");
  ASSERT_EQ(r->read({x}), ReadStatus::ok);
  EXPECT_EQ(x, 2.5);
  std::string line;
  ASSERT_EQ(r->read_line(line, 12), ReadStatus::ok);
  EXPECT_EQ(line, "last line   ");
  ASSERT_EQ(r->read_line(line, 3), ReadStatus::ok);
  EXPECT_EQ(line, "\rx ");  // only the CR before the LF is dropped
  ASSERT_EQ(r->read_line(line, 2), ReadStatus::ok);
  EXPECT_EQ(line, "ta");  // a last line without LF still counts; a longer line is cut
  EXPECT_EQ(r->read_line(line, 2), ReadStatus::end);
  EXPECT_EQ(RecordReader::open_file(dir.path("missing.txt")), nullptr);
}

TEST(ListRead, InMemoryTextIsOneRecord) {
  auto r = RecordReader::from_text("0.55   ");
  double x = 0;
  ASSERT_EQ(r->read({x}), ReadStatus::ok);
  EXPECT_EQ(x, 0.55);
  EXPECT_EQ(r->handle(), nullptr);
  double y = 0;
  EXPECT_EQ(RecordReader::from_text("0.55")->read({x, y}), ReadStatus::end);
  // A text of blanks reports end rather than ok with x unchanged, so a caller can tell a blank
  // field from a value.
  EXPECT_EQ(RecordReader::from_text(std::string(128, ' '))->read({x}), ReadStatus::end);
}

// ---------------------------------------------------------------- number editing

struct EditCase {
  double value;
  const char* format;
  const char* expected;
};

// Edits one value and returns its single line. EXPECT is used because ASSERT returns without a
// value, which does not compile in a function that returns a string; the empty fallback keeps a
// failed edit from indexing an empty vector.
std::string edit_one(const EditCase& c) {
  EditedRecord rec = edit_formatted(Format(c.format), {WriteItem(c.value)});
  EXPECT_TRUE(rec.ok) << c.format;
  EXPECT_EQ(rec.lines.size(), 1u) << c.format;
  return rec.lines.empty() ? std::string() : rec.lines[0];
}

// Rounding comes before G chooses its form. With (G11.4), 0.099996 rounds to 0.1000, exponent 0,
// and is written fixed, while 9999.6 rounds to 10000, exponent 5, which exceeds the four digits
// and needs the exponent form. 12345.0 in (G10.4) is an exact tie and goes to the even digit,
// 0.1234E+05.
TEST(NumberEdit, WorkedValuesAndCorners) {
  // Expected fields as laid out by a Fortran run-time library, except where noted.
  const EditCase cases[] = {
      {0.123456789, "(G15.8)", " 0.12345679    "},
      {0.123456789, "(G11.4)", " 0.1235    "},
      {0.123456789, "(F15.8)", "     0.12345679"},
      {0.123456789, "(F11.4)", "     0.1235"},
      {0.123456789, "(ES15.8)", " 1.23456789E-01"},
      {0.123456789, "(ES11.4)", " 1.2346E-01"},
      {123.45678, "(G11.4)", "  123.5    "},
      {0.05, "(G11.4)", " 0.5000E-01"},
      {-0.05, "(G10.4)", "-.5000E-01"},
      {0.099996, "(G11.4)", " 0.1000    "},
      {9999.6, "(G11.4)", " 0.1000E+05"},
      {1.0, "(G10.4)", " 1.000    "},
      {12345.0, "(G10.4)", "0.1234E+05"},
      {45.0, "(G12.5)", "  45.000    "},
      {0.1, "(G23.16)", " 0.1000000000000000    "},
      {12345678.9, "(G15.8)", "  12345679.    "},
      {123456789.0, "(G15.8)", " 0.12345679E+09"},
      {-123456789.0, "(G15.8)", "-0.12345679E+09"},
      {0.000125, "(G15.8)", " 0.12500000E-03"},
      {0.00012345, "(G11.4E3)", "0.1234E-003"},
      {0.12345, "(G11.4E3)", "0.1235     "},
      {0.0, "(G11.4)", "  0.000    "},
      {0.0, "(E11.4)", " 0.0000E+00"},
      {0.0, "(ES11.4)", " 0.0000E+00"},
      // Ties of the exact binary value round to even; 0.375 and 0.125 are exact.
      {0.125, "(F5.2)", " 0.12"},
      {0.375, "(F5.2)", " 0.38"},
      {0.25, "(F5.1)", "  0.2"},
      {2.5, "(F5.0)", "   2."},
      // A negative value that shows only zeros, and minus zero, keep the sign.
      {-0.001, "(F6.2)", " -0.00"},
      {-0.0, "(F6.2)", " -0.00"},
      {-0.0, "(G11.4)", " -0.000    "},
      {-0.0, "(E11.4)", "-0.0000E+00"},
      // The zero before the point only when there is room.
      {0.5, "(F4.2)", "0.50"},
      {-0.5, "(F4.2)", "-.50"},
      {0.5, "(F3.2)", ".50"},
      {0.5, "(E9.4)", ".5000E+00"},
      // Too narrow: asterisks over the whole field.
      {-0.5, "(F3.2)", "***"},
      {-0.5, "(E9.4)", "*********"},
      {123.4, "(G8.4)", "********"},
      {1e6, "(F11.4)", "***********"},
      {1.0, "(G4.1)", "****"},
      // Exponents: 100..999 drop the letter; Ew.dEe needs room for its digits.
      {1e100, "(E12.4)", "  0.1000+101"},
      {1e-100, "(E12.4)", "  0.1000E-99"},
      {1e100, "(G12.4)", "  0.1000+101"},
      {1e100, "(E12.4E2)", "************"},
      {1e100, "(E14.4E3)", "   0.1000E+101"},
      {-1.23456789e-300, "(ES12.5)", "-1.23457-300"},
      {1e-310, "(G15.8)", " 0.10000000-309"},
      {9.99996, "(ES11.4)", " 1.0000E+01"},
      {0.000999995, "(E11.4)", " 0.1000E-02"},
  };
  for (const EditCase& c : cases) EXPECT_EQ(edit_one(c), c.expected) << c.value << " " << c.format;
}

// A sign counts toward the width, so -1 in one column gives an asterisk. -Infinity takes 9 of its
// 11 columns; in width 4 only the short Inf fits, and in width 2 not even that.
TEST(NumberEdit, IntegersAndSpecialValues) {
  EXPECT_EQ(edit_I(5, 12), "           5");
  EXPECT_EQ(edit_I(-12, 3), "-12");
  EXPECT_EQ(edit_I(1234, 3), "***");
  EXPECT_EQ(edit_I(-1, 1), "*");
  EXPECT_EQ(edit_F(std::numeric_limits<double>::quiet_NaN(), 8, 2), "     NaN");
  EXPECT_EQ(edit_G(-std::numeric_limits<double>::infinity(), 11, 4), "  -Infinity");
  EXPECT_EQ(edit_E(std::numeric_limits<double>::infinity(), 4, 2), " Inf");
  EXPECT_EQ(edit_ES(std::numeric_limits<double>::infinity(), 2, 2), "**");
}

// ---------------------------------------------------------------- list-directed output

TEST(ListWrite, LayoutOfEachKind) {
  struct Case {
    std::vector<WriteItem> items;
    const char* expected;
  };
  // A real takes 24 columns, the last five blank in fixed form: 1.0 is 1.00000000000000, 16
  // characters right-aligned in 19, then five blanks. Outside the fixed range one digit stands
  // before the point and the exponent has three digits. A single shows its own rounding, so 1e-5f
  // appears as 9.9999997E-06. A text gets a leading blank only when it does not follow another
  // text.
  const Case cases[] = {
      {{WriteItem(5)}, "           5"},
      {{WriteItem(1.0)}, "   1.00000000000000     "},
      {{WriteItem(0.00001)}, "  1.000000000000000E-005"},
      {{WriteItem(cplx(1.5, 0.0))}, " (1.50000000000000,0.00000000000000)"},
      {{WriteItem(" read error: lambda (input)")}, "  read error: lambda (input)"},
      {{WriteItem(123.456)}, "   123.456000000000     "},
      {{WriteItem(-2.5)}, "  -2.50000000000000     "},
      {{WriteItem(1e15)}, "  1.000000000000000E+015"},
      {{WriteItem(0.1)}, "  0.100000000000000     "},
      {{WriteItem(9.9999999999999995)}, "   10.0000000000000     "},
      {{WriteItem(-1e-200)}, " -1.000000000000000E-200"},
      {{WriteItem(1.0f)}, "   1.000000    "},
      {{WriteItem(1e-5f)}, "  9.9999997E-06"},
      {{WriteItem(12345678.0f)}, "  1.2345678E+07"},
      {{WriteItem(-3.25f)}, "  -3.250000    "},
      {{WriteItem(cplx(-1e-20, 0.25))}, " (-9.999999999999999E-021,0.250000000000000)"},
      {{WriteItem(true), WriteItem(false)}, " T F"},
      {{WriteItem("abc"), WriteItem("def"), WriteItem(5), WriteItem("x"), WriteItem(true),
        WriteItem("y")},
       " abcdef           5 x T y"},
      {{WriteItem("parameter : "), WriteItem(0.55)}, " parameter :   0.550000000000000     "},
      {{WriteItem("iter = "), WriteItem(3)}, " iter =            3"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(edit_list(c.items), c.expected);
}

// ---------------------------------------------------------------- formatted output

TEST(FormattedWrite, DescriptorsAndLineControl) {
  struct Case {
    const char* format;
    std::vector<WriteItem> items;
    std::vector<std::string> lines;
    bool open_end;
  };
  // An integer is allowed under G, where (G12.4) writes 7 as I12 would, and a single is allowed
  // under F. In (A,1X,A5,A2) the text cd is right-aligned in five columns and xyz is cut to its
  // first two characters.
  const Case cases[] = {
      // A row: consecutive nX add up; the 1X after the last value adds nothing.
      {"(G10.4,2X,I3,2X,3X,2(G11.4,1X))",
       {WriteItem(0.55), WriteItem(-1), WriteItem(0.5), WriteItem(0.25)},
       {"0.5500       -1      0.5000      0.2500    "},
       false},
      // Literals and positions after the last item run to the next data descriptor.
      {"(' opening error:  ',A8,' x',2X,I3,' never')",
       {WriteItem("file.txt")},
       {" opening error:  file.txt x"},
       false},
      {"(' Error_TE =',E14.6,5X,'Error_TM =',E14.6)",
       {WriteItem(1e-3), WriteItem(-2.5e-12)},
       {" Error_TE =  0.100000E-02     Error_TM = -0.250000E-11"},
       false},
      {"('reflection')", {}, {"reflection"}, false},
      {"(A,1X,A5,A2)", {WriteItem("ab"), WriteItem("cd"), WriteItem("xyz")}, {"ab    cdxy"}, false},
      {"(2I3/I3)", {WriteItem(1), WriteItem(2), WriteItem(3)}, {"  1  2", "  3"}, false},
      {"(' it''s',$)", {}, {" it's"}, true},
      {"(\"say \"\"hi\"\"\",A)", {}, {"say \"hi\""}, false},
      {"(i4,f6.2)", {WriteItem(7), WriteItem(0.5)}, {"   7  0.50"}, false},
      // More items than descriptors: a new line from the last top-level group.
      {"(I2,2(I3))", {WriteItem(1), WriteItem(2), WriteItem(3), WriteItem(4)},
       {" 1  2  3", "  4"}, false},
      {"(G12.4,F8.3,ES10.3E1)", {WriteItem(7), WriteItem(-2.0f), WriteItem(5.0)},
       {"           7  -2.000  5.000E+0"}, false},
  };
  for (const Case& c : cases) {
    EditedRecord rec = edit_formatted(Format(c.format), c.items);
    EXPECT_TRUE(rec.ok) << c.format;
    EXPECT_EQ(rec.lines, c.lines) << c.format;
    EXPECT_EQ(rec.open_end, c.open_end) << c.format;
  }
}

// The first four pairs mismatch item kind and descriptor, and the fifth offers an item to a format
// without data descriptors. In the list, (F5) lacks its decimals, (E9.0) asks for no digits, (I0)
// has no width, and the others have an unknown letter or an unbalanced parenthesis or quote.
TEST(FormattedWrite, UnsuitedItemsAndBadFormats) {
  EXPECT_FALSE(edit_formatted(Format("(I5)"), {WriteItem(1.5)}).ok);
  EXPECT_FALSE(edit_formatted(Format("(F5.1)"), {WriteItem(1)}).ok);
  EXPECT_FALSE(edit_formatted(Format("(A)"), {WriteItem(2.0)}).ok);
  EXPECT_FALSE(edit_formatted(Format("(E9.2)"), {WriteItem("x")}).ok);
  EXPECT_FALSE(edit_formatted(Format("('no data')"), {WriteItem(1)}).ok);
  for (const char* bad : {"I5", "(I5", "(Q5)", "(F5)", "(E9.0)", "('open)", "(I0)", "(2(I3)"})
    EXPECT_THROW(Format{bad}, std::invalid_argument) << bad;
}

TEST(RecordWriterTest, FilesEndLinesWithCrLfAndDollarContinues) {
  testing_support::TempDir dir;
  const std::string path = dir.path("out.txt");
  {
    auto w = RecordWriter::open_file(path, platform::OpenMode::write_replace);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->write_list({WriteItem(1), WriteItem(2.0)}));
    EXPECT_TRUE(w->write_list({}));
    // The $ leaves this line without an end, so the text of the next statement joins it. The 1X
    // there writes nothing, because no text follows it.
    EXPECT_TRUE(w->write_formatted(Format("(' label',$)")));
    EXPECT_TRUE(w->write_formatted(Format("(A,1X)"), {WriteItem(" done")}));
    // A real does not suit I3: the statement returns false and writes nothing. For a file written
    // directly the failure is not remembered, so close still succeeds.
    EXPECT_FALSE(w->write_formatted(Format("(I3)"), {WriteItem(1.0)}));
    EXPECT_TRUE(w->close());
  }
  EXPECT_EQ(dir.read("out.txt"),
            "           1   2.00000000000000     \r\n\r\n label done\r\n");
  {
    // Destroying this writer at the end of the block closes the file, which must happen before its
    // content is read back.
    auto w = RecordWriter::open_file(path, platform::OpenMode::append_existing);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->write_formatted(Format("('x')")));
  }
  EXPECT_EQ(dir.read("out.txt"),
            "           1   2.00000000000000     \r\n\r\n label done\r\nx\r\n");
  EXPECT_EQ(RecordWriter::open_file(dir.path("none.txt"), platform::OpenMode::append_existing),
            nullptr);
  EXPECT_EQ(RecordWriter::open_file(dir.path("no/dir.txt"), platform::OpenMode::write_replace),
            nullptr);
}

TEST(RecordWriterTest, ConsoleMessage) {
  ::testing::internal::CaptureStdout();
  // The text brings its own leading blank and list-directed output adds another, hence the two
  // blanks in the expected line.
  console_message(" read error: lambda (input)");
  RecordWriter::console().write_formatted(Format("(' trace',$)"));
  RecordWriter::console().write_list({WriteItem(2)});
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  read error: lambda (input)\r\n trace           2\r\n");
}

}  // namespace
}  // namespace materials_io
