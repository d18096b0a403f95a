// The text-record layer of the system: list-directed reading of records, list-directed
// writing, and formatted writing with the edit descriptors Iw, Fw.d, Ew.d, Ew.dEe,
// ESw.d, Gw.d, Gw.dEe, A, Aw, nX, slash, dollar and quoted literals.
//
// Every line written ends with CR LF; input lines may end with LF or CR LF.
#pragma once

#include <complex>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace materials_io {

using cplx = std::complex<double>;

// ---------------------------------------------------------------- reading

// Outcome of one read statement. `end` means the input ended before every item had
// its value; callers treat it like `error` (the read-error message of that record).
enum class ReadStatus { ok, error, end };
inline bool failed(ReadStatus s) { return s != ReadStatus::ok; }

// A text item of a fixed declared length: stored left-aligned, blank-padded or cut;
// with the length kWholeText the value is stored as read, neither padded nor cut. A
// value that holds a NUL byte is a read error.
constexpr int kWholeText = -1;
struct TextItem {
  std::string* text;
  int length;
};
inline TextItem text_item(std::string& s, int length) { return TextItem{&s, length}; }

// One item of a list-directed read statement.
class ReadItem {
 public:
  enum class Kind { integer, real, complex, logical, text };
  ReadItem(int& v) : kind_(Kind::integer), p_(&v) {}
  ReadItem(double& v) : kind_(Kind::real), p_(&v) {}
  ReadItem(cplx& v) : kind_(Kind::complex), p_(&v) {}
  ReadItem(bool& v) : kind_(Kind::logical), p_(&v) {}
  ReadItem(TextItem t) : kind_(Kind::text), p_(t.text), length_(t.length) {}
  Kind kind() const { return kind_; }
  void* target() const { return p_; }
  int length() const { return length_; }

 private:
  Kind kind_;
  void* p_;
  int length_ = 0;
};

// A source of records: a text file opened for reading, or a text held in memory
// (one record).
class RecordReader {
 public:
  // Opens a file for reading (platform open modes read_existing or read_or_create);
  // nullptr when the open fails.
  static std::unique_ptr<RecordReader> open_file(
      const std::string& path, platform::OpenMode mode = platform::OpenMode::read_existing);
  // A reader over one in-memory text, which forms a single record.
  static std::unique_ptr<RecordReader> from_text(const std::string& text);
  // A reader over the whole text given (lines separated by LF or CR LF).
  static std::unique_ptr<RecordReader> from_lines(const std::string& text);
  ~RecordReader();

  // One list-directed read statement: starts at the next record not yet read, takes
  // the items' values in order across as many records as needed, and skips the rest
  // of the record that gave the last value. A slash ends the statement early.
  // On an error or at the end of the input the items not yet read keep their values.
  ReadStatus read(std::initializer_list<ReadItem> items);
  // A read statement with no items: passes over one record.
  ReadStatus skip_record();
  // The A edit descriptor on input: the whole next record into a text of `length`
  // characters (blank-padded or cut).
  ReadStatus read_line(std::string& text, int length);

  // The place of the next record (a byte offset in a file, a line number in a text), and
  // the return to such a place, so that records can be read a second time; seek is false
  // when the file cannot be positioned.
  long long position() const;
  bool seek(long long place);

  // The platform file handle (for advisory locking); nullptr for in-memory text.
  std::FILE* handle() const;

 private:
  RecordReader();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- number editing

// Each function returns exactly w characters (w asterisks when the value does not fit).
std::string edit_I(long long v, int w);
std::string edit_F(double v, int w, int d);
// e = 0: the Ew.d form (2 exponent digits, 3 without the letter for 100..999).
std::string edit_E(double v, int w, int d, int e = 0);
std::string edit_ES(double v, int w, int d, int e = 0);
// G rule; `lead_digit` true gives the list-directed exponent form with one digit
// before the point.
std::string edit_G(double v, int w, int d, int e = 0, bool lead_digit = false);

// ---------------------------------------------------------------- writing

// One item of a write statement.
class WriteItem {
 public:
  enum class Kind { integer, real, single, complex, logical, text };
  WriteItem(int v) : kind_(Kind::integer), i_(v) {}
  WriteItem(double v) : kind_(Kind::real), r_(v) {}
  WriteItem(float v) : kind_(Kind::single), r_(v) {}
  WriteItem(cplx v) : kind_(Kind::complex), c_(v) {}
  WriteItem(bool v) : kind_(Kind::logical), b_(v) {}
  WriteItem(const char* s) : kind_(Kind::text), s_(s) {}
  WriteItem(std::string s) : kind_(Kind::text), s_(std::move(s)) {}
  Kind kind() const { return kind_; }
  long long integer() const { return i_; }
  double real() const { return r_; }
  cplx complex() const { return c_; }
  bool logical() const { return b_; }
  const std::string& text() const { return s_; }

 private:
  Kind kind_;
  long long i_ = 0;
  double r_ = 0.0;
  cplx c_;
  bool b_ = false;
  std::string s_;
};

// A parsed format, e.g. Format("(G10.4,2X,I3,2X,4(F11.4,1X))") or
// Format("(' opening error:  ',A240)"). Parsing a malformed format throws
// std::invalid_argument (formats are the program's own constants).
class Format {
 public:
  explicit Format(const std::string& spec);
  ~Format();
  Format(const Format&);
  Format& operator=(const Format&);
  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Result of editing one write statement: the completed lines (without line ends) and
// whether the last line is left open (dollar descriptor). `ok` is false when a data
// descriptor does not suit its item.
struct EditedRecord {
  std::vector<std::string> lines;
  bool open_end = false;
  bool ok = true;
};
EditedRecord edit_formatted(const Format& fmt, const std::vector<WriteItem>& items);
// The line of one list-directed write statement.
std::string edit_list(const std::vector<WriteItem>& items);

// A destination of records: a text file opened for writing or appending, or the
// console. Lines end with CR LF.
class RecordWriter {
 public:
  // Opens a file (modes write_replace, append_create, append_existing); nullptr on failure.
  static std::unique_ptr<RecordWriter> open_file(const std::string& path,
                                                 platform::OpenMode mode);
  // Opens a file whose records are kept until close() and then reach it in one piece
  // (platform::WholeFile: appended under an exclusive lock, or for write_replace written
  // beside it and renamed into place). A writer destroyed without close() leaves the file
  // as it was. nullptr when the file cannot be opened.
  static std::unique_ptr<RecordWriter> open_whole(const std::string& path,
                                                  platform::OpenMode mode);
  // The console (standard output).
  static RecordWriter& console();
  ~RecordWriter();

  // One list-directed record; false on a write failure.
  bool write_list(std::initializer_list<WriteItem> items);
  bool write_list(const std::vector<WriteItem>& items);
  // One formatted write statement (it may produce several lines, or leave its last
  // line open with the dollar descriptor); false on a write failure or when a data
  // descriptor does not suit its item.
  bool write_formatted(const Format& fmt, std::initializer_list<WriteItem> items = {});
  bool write_formatted(const Format& fmt, const std::vector<WriteItem>& items);
  // Closes the file; false when a write, the final flush or the close failed. Called by
  // the destructor too, except for a file opened with open_whole.
  bool close();

 private:
  RecordWriter();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Console messages: one list-directed record whose single item is the text, e.g.
// console_message(" read error: lambda (input)") shows "  read error: lambda (input)".
void console_message(const std::string& text);

}  // namespace materials_io
