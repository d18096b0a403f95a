/*
 * Reads and writes text records the way Fortran list-directed and formatted statements do. Reading
 * takes one record at a time from a file or from lines in memory, and each statement uses up whole
 * records, so the next begins at a line start. Writing first edits items into text, either in the
 * fixed list layout or by walking a format parsed into a tree of nodes, then hands the bytes to a
 * file, a file written whole on close, or the console. Both layouts share the number editors,
 * which fill a field with asterisks when a value does not fit.
 */
#include "materials_io/text_records.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace materials_io {

// ================================================================ reading

struct RecordReader::Impl {
  // Owned by the reader and closed with it; null means that the input is in memory.
  std::FILE* file = nullptr;
  // In-memory input: the lines not yet read.
  std::vector<std::string> lines;
  std::size_t next = 0;

  // The record being read by the current statement and the position in it.
  std::string rec;
  std::size_t pos = 0;

  ~Impl() {
    if (file) std::fclose(file);
  }

  // Takes the next record; false at the end of the input. A line ends at LF; a CR
  // just before the LF is dropped. A last line without LF still counts.
  bool next_record() {
    rec.clear();
    pos = 0;
    if (!file) {
      if (next >= lines.size()) return false;
      rec = lines[next++];
      return true;
    }
    int c = getc_unlocked(file);
    // EOF means the end only as the first character. An empty line still has its LF, so it returns
    // true with an empty record.
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
      rec.push_back(static_cast<char>(c));
      c = getc_unlocked(file);
    }
    // The test for LF matters: a CR that is the last character of a file without a final LF stays
    // in the record.
    if (c == '\n' && !rec.empty() && rec.back() == '\r') rec.pop_back();
    return true;
  }
};

RecordReader::RecordReader() : impl_(std::make_unique<Impl>()) {}
RecordReader::~RecordReader() = default;

std::unique_ptr<RecordReader> RecordReader::open_file(const std::string& path,
                                                      platform::OpenMode mode) {
  std::FILE* f = platform::open_file(path, mode);
  if (!f) return nullptr;
  std::unique_ptr<RecordReader> r(new RecordReader());
  r->impl_->file = f;
  return r;
}

// The text stays one record even if it holds an LF, which is then an ordinary character and not a
// blank.
std::unique_ptr<RecordReader> RecordReader::from_text(const std::string& text) {
  std::unique_ptr<RecordReader> r(new RecordReader());
  r->impl_->lines.push_back(text);
  return r;
}

// An LF closes a line and does not open another: a 1 followed by two LFs gives the line "1" and
// one empty line. An empty text gives no lines, so its first read reports end.
std::unique_ptr<RecordReader> RecordReader::from_lines(const std::string& text) {
  std::unique_ptr<RecordReader> r(new RecordReader());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    std::string line;
    if (lf == std::string::npos) {
      line = text.substr(start);
      start = text.size();
    } else {
      line = text.substr(start, lf - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      start = lf + 1;
    }
    r->impl_->lines.push_back(std::move(line));
  }
  return r;
}

std::FILE* RecordReader::handle() const { return impl_->file; }

// Every read statement ends with its last record, so the next one starts at a line.
long long RecordReader::position() const {
  // The place is a line index in memory and a byte offset in a file, so it is valid only for the
  // input it came from. The -1 that ftell gives on failure is refused by seek.
  if (!impl_->file) return static_cast<long long>(impl_->next);
  return static_cast<long long>(std::ftell(impl_->file));
}

bool RecordReader::seek(long long place) {
  Impl& r = *impl_;
  r.rec.clear();
  r.pos = 0;
  if (!r.file) {
    // A place equal to the number of lines is allowed; it stands after the last line, where the
    // next read reports end.
    if (place < 0 || static_cast<std::size_t>(place) > r.lines.size()) return false;
    r.next = static_cast<std::size_t>(place);
    return true;
  }
  // fseek also clears the end-of-file state, so a file already read to its end can be read again.
  return place >= 0 && std::fseek(r.file, static_cast<long>(place), SEEK_SET) == 0;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// These characters end an unquoted value. A CR or other control character is not a blank here and
// becomes part of the value.
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

// Makes the text exactly length characters long: abcdefghij at length 4 becomes abcd, and 1D_Stack
// at 10 gets two blanks. Apart from the whole-text marker, tested first, a negative length counts
// as 0 and gives an empty string.
void store_text(std::string& target, const std::string& value, int length) {
  if (length == kWholeText) {
    target = value;
    return;
  }
  target = value.substr(0, static_cast<std::size_t>(std::max(length, 0)));
  target.resize(static_cast<std::size_t>(std::max(length, 0)), ' ');
}

bool parse_int(const std::string& s, int& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i >= s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Stops before v can overflow, however many digits follow. The bound lets 2147483648 through
    // because it is the magnitude of INT_MIN; without a minus sign the range check below refuses
    // it.
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// An optional sign, digits with or without a point, an optional exponent introduced
// by E, D or Q (either case) with an optional sign.
bool parse_real(const std::string& s, double& out) {
  // strtod does not know D or Q exponents, so the number is rebuilt in t with an e: 3.5d2 becomes
  // 3.5e2, hence 350. Checking the form here also keeps out the hexadecimal, infinity and NaN
  // spellings that strtod would take.
  std::string t;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) t.push_back(s[i++]);
  int digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    t.push_back(c);
  }
  if (digits == 0) return false;
  if (i < s.size()) {
    char c = s[i];
    if (c != 'e' && c != 'E' && c != 'd' && c != 'D' && c != 'q' && c != 'Q') return false;
    t.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) t.push_back(s[i++]);
    int edigits = 0;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      t.push_back(s[i]);
      ++edigits;
    }
    if (edigits == 0) return false;
  }
  // strtod sets errno but does not clear it, so an old ERANGE would otherwise count against this
  // value.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return false;
  // ERANGE can also report underflow, which is accepted with its tiny or zero result; 1e999 gives
  // infinity and is refused.
  if (errno == ERANGE && std::isinf(v)) return false;
  out = v;
  return true;
}

// Only the first letter after an optional point counts: .false. is false, and a word that starts
// with T is true whatever follows.
bool parse_logical(const std::string& s, bool& out) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '.') ++i;
  if (i >= s.size()) return false;
  char c = s[i];
  if (c == 't' || c == 'T') {
    out = true;
    return true;
  }
  if (c == 'f' || c == 'F') {
    out = false;
    return true;
  }
  return false;
}

}  // namespace

// Fills the items in order from as many records as they need. On end or error the values already
// stored stay stored, and the item being read and those after it are left alone. An ok return can
// also leave items alone, through null values or a slash. Whatever the result, the rest of the
// current record is lost to the next statement, which starts by fetching a new one.
ReadStatus RecordReader::read(std::initializer_list<ReadItem> items) {
  Impl& r = *impl_;
  // Runs even when there are no items, so an empty statement passes over one record.
  if (!r.next_record()) return ReadStatus::end;
  // After a value: true once a comma has been passed, so that a second comma in a row
  // gives a null value (the item keeps its value).
  bool after_comma = true;  // a comma at the start of the statement is also a null value
  bool first = true;
  for (const ReadItem& item : items) {
    // Seek the start of the value, passing over blanks, one comma and ended records.
    bool null_value = false;
    bool slash = false;
    for (;;) {
      while (r.pos < r.rec.size() && is_blank(r.rec[r.pos])) ++r.pos;
      if (r.pos >= r.rec.size()) {
        if (!r.next_record()) return ReadStatus::end;
        // A comma at the end of a line and the line end form one separator: "3," followed by a
        // line "4" gives 3 and 4 with no null value between them.
        after_comma = false;
        continue;
      }
      char c = r.rec[r.pos];
      if (c == ',') {
        ++r.pos;
        // The first comma after a value only separates; the next one marks a null value. In 5,,7
        // the second item is null and the third is 7.
        if (after_comma || first) {
          null_value = true;
          break;
        }
        after_comma = true;
        continue;
      }
      if (c == '/') slash = true;
      break;
    }
    first = false;
    // Leaves the loop and not the function, so the record is dropped below and the status is ok.
    if (slash) break;  // the remaining items keep their values
    if (null_value) {
      // The comma that made this null value also separates it from the next item, so ",,5" at the
      // start gives two null values and then 5.
      after_comma = true;
      continue;
    }
    after_comma = false;

    // No record is fetched beyond this point in the pass, so the reference and p stay valid. For
    // the same reason a value, quoted text included, cannot run on into the next line.
    const std::string& s = r.rec;
    std::size_t p = r.pos;
    if (item.kind() == ReadItem::Kind::text && (s[p] == '\'' || s[p] == '"')) {
      const char q = s[p++];
      std::string value;
      bool closed = false;
      while (p < s.size()) {
        if (s[p] == q) {
          if (p + 1 < s.size() && s[p + 1] == q) {
            value.push_back(q);
            p += 2;
            continue;
          }
          ++p;
          closed = true;
          break;
        }
        value.push_back(s[p++]);
      }
      // A NUL byte would end the text where the file system takes it as a name.
      if (!closed || (p < s.size() && !ends_value(s[p])) ||
          value.find('\0') != std::string::npos) {
        r.pos = s.size();
        return ReadStatus::error;
      }
      store_text(*static_cast<std::string*>(item.target()), value, item.length());
      r.pos = p;
      continue;
    }
    if (item.kind() == ReadItem::Kind::complex) {
      // (re, im) with blanks allowed around each part.
      bool ok = s[p] == '(';
      double re = 0.0, im = 0.0;
      if (ok) {
        std::size_t close = s.find(')', p);
        std::size_t comma = s.find(',', p);
        // The comma must come before the closing parenthesis: in "(1.5 0.1) , 2" the comma that is
        // found lies outside the value.
        ok = close != std::string::npos && comma != std::string::npos && comma < close;
        if (ok) {
          auto trim = [](std::string t) {
            std::size_t a = 0, b = t.size();
            while (a < b && is_blank(t[a])) ++a;
            while (b > a && is_blank(t[b - 1])) --b;
            return t.substr(a, b - a);
          };
          // Both parts are parsed into locals first, so a bad imaginary part leaves the target
          // unchanged.
          ok = parse_real(trim(s.substr(p + 1, comma - p - 1)), re) &&
               parse_real(trim(s.substr(comma + 1, close - comma - 1)), im);
          p = close + 1;
          ok = ok && (p >= s.size() || ends_value(s[p]));
        }
      }
      if (!ok) {
        r.pos = s.size();
        return ReadStatus::error;
      }
      *static_cast<cplx*>(item.target()) = cplx(re, im);
      r.pos = p;
      continue;
    }
    // The character at p is no blank, comma or slash, so the token has at least one character. An
    // unquoted path with a forward slash is cut there.
    std::size_t q = p;
    while (q < s.size() && !ends_value(s[q])) ++q;
    const std::string token = s.substr(p, q - p);
    r.pos = q;
    bool ok = true;
    switch (item.kind()) {
      case ReadItem::Kind::integer: {
        int v;
        ok = parse_int(token, v);
        if (ok) *static_cast<int*>(item.target()) = v;
        break;
      }
      case ReadItem::Kind::real: {
        double v;
        ok = parse_real(token, v);
        if (ok) *static_cast<double*>(item.target()) = v;
        break;
      }
      case ReadItem::Kind::logical: {
        bool v;
        ok = parse_logical(token, v);
        if (ok) *static_cast<bool*>(item.target()) = v;
        break;
      }
      case ReadItem::Kind::text:
        ok = token.find('\0') == std::string::npos;
        if (ok) store_text(*static_cast<std::string*>(item.target()), token, item.length());
        break;
      case ReadItem::Kind::complex:
        break;
    }
    if (!ok) {
      r.pos = s.size();
      return ReadStatus::error;
    }
  }
  // The rest of the record that gave the last value is skipped.
  r.rec.clear();
  r.pos = 0;
  return ReadStatus::ok;
}

ReadStatus RecordReader::skip_record() {
  return impl_->next_record() ? ReadStatus::ok : ReadStatus::end;
}

ReadStatus RecordReader::read_line(std::string& text, int length) {
  if (!impl_->next_record()) return ReadStatus::end;
  store_text(text, impl_->rec, length);
  impl_->rec.clear();
  return ReadStatus::ok;
}

// ================================================================ number editing

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(std::max(w, 0)), '*'); }

std::string right(const std::string& s, int w) {
  // This test also catches a negative w, which yields an empty string, so the subtraction below
  // cannot wrap around.
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Infinity and NaN, right-aligned, as the run-time library of the original system
// writes them; asterisks when they do not fit.
std::string edit_special(double v, int w) {
  if (std::isnan(v)) return right("NaN", w);
  const bool neg = std::signbit(v);
  // Eight characters must remain beside a minus sign: in width 8 a positive value is Infinity and
  // a negative one is -Inf. From width 9 a positive value also gets its plus sign.
  std::string s = w - (neg ? 1 : 0) >= 8 ? "Infinity" : "Inf";
  if (neg) s = "-" + s;
  else if (w >= 9) s = "+" + s;
  return right(s, w);
}

// a (>= 0, finite) rounded to `ndig` significant digits: the digits and the decimal
// exponent x with a = d1.d2d3... x 10^x. A zero gives zeros and x = 0.
void sci_digits(double a, int ndig, std::string& digits, int& x) {
  if (a == 0.0) {
    digits.assign(static_cast<std::size_t>(ndig), '0');
    x = 0;
    return;
  }
  char buf[64 + 400];
  // The rounding is done before the exponent is taken, so a carry is already in x: 9.99996 to five
  // digits is 1.0000e+01, digits 10000 and x = 1. ndig must be at least 1, because snprintf
  // ignores a negative precision.
  std::snprintf(buf, sizeof buf, "%.*e", ndig - 1, a);
  digits.clear();
  const char* p = buf;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') digits.push_back(*p);
  }
  x = std::atoi(p + 1);
}

// The exponent part for exponent k: "E+dd", or "+ddd" for 100..999 when e = 0;
// "E+" and exactly e digits otherwise. False when the exponent needs more digits.
bool exponent_text(int k, int e, std::string& out) {
  const int mag = k < 0 ? -k : k;
  const char sign = k < 0 ? '-' : '+';
  char buf[32];
  if (e <= 0) {
    if (mag <= 99) {
      std::snprintf(buf, sizeof buf, "E%c%02d", sign, mag);
    } else if (mag <= 999) {
      // The letter gives way to the third digit, which keeps the part four characters long: 101
      // becomes +101.
      std::snprintf(buf, sizeof buf, "%c%03d", sign, mag);
    } else {
      return false;
    }
  } else {
    long long limit = 1;
    // Stops raising the limit once it exceeds every int, so a large e cannot overflow it.
    for (int i = 0; i < e && limit <= 1000000000LL; ++i) limit *= 10;
    if (mag >= limit) return false;
    std::string digits = std::to_string(mag);
    out = std::string("E") + sign + std::string(static_cast<std::size_t>(e) - digits.size(), '0') +
          digits;
    return true;
  }
  out = buf;
  return true;
}

// Sign, then body; the zero before the point of "0.xxx" is dropped when the field has
// no room for it.
std::string fit_number(bool neg, const std::string& body, int w) {
  std::string s = (neg ? "-" : "") + body;
  // -0.5 with two decimals is -0.50, five characters; a field of 4 gets -.50 and a field of 3 gets
  // asterisks.
  if (static_cast<int>(s.size()) > w && body.size() > 1 && body[0] == '0' && body[1] == '.')
    s = (neg ? "-" : "") + body.substr(1);
  return right(s, w);
}

}  // namespace

std::string edit_I(long long v, int w) { return right(std::to_string(v), w); }

std::string edit_F(double v, int w, int d) {
  if (!std::isfinite(v)) return edit_special(v, w);
  std::vector<char> buf(400 + static_cast<std::size_t>(std::max(d, 0)));
  // The # flag keeps the point when d is 0, so 2.5 gives "2." here. The sign is taken apart by
  // signbit, so -0.001 with two decimals still shows as -0.00.
  std::snprintf(buf.data(), buf.size(), "%#.*f", d, std::fabs(v));
  return fit_number(std::signbit(v), buf.data(), w);
}

std::string edit_E(double v, int w, int d, int e) {
  if (!std::isfinite(v)) return edit_special(v, w);
  std::string digits;
  int x;
  sci_digits(std::fabs(v), d, digits, x);
  // The form is 0.ddd, so the exponent is one more than that of d.dd: 0.05 has x = -2 and is
  // written 0.5000E-01. Zero keeps exponent 0.
  const int k = v == 0.0 ? 0 : x + 1;
  std::string exp;
  if (!exponent_text(k, e, exp)) return stars(w);
  return fit_number(std::signbit(v), "0." + digits + exp, w);
}

std::string edit_ES(double v, int w, int d, int e) {
  if (!std::isfinite(v)) return edit_special(v, w);
  std::string digits;
  int x;
  sci_digits(std::fabs(v), d + 1, digits, x);
  std::string exp;
  if (!exponent_text(x, e, exp)) return stars(w);
  return fit_number(std::signbit(v), digits.substr(0, 1) + "." + digits.substr(1) + exp, w);
}

std::string edit_G(double v, int w, int d, int e, bool lead_digit) {
  if (!std::isfinite(v)) return edit_special(v, w);
  // Width of the exponent part, which the fixed form leaves blank so that columns line up: E+dd
  // takes 4, and with e given the letter, sign and digits take e + 2.
  const int n = e > 0 ? e + 2 : 4;
  const std::string tail(static_cast<std::size_t>(n), ' ');
  // The fixed form in w - n characters; asterisks over the whole field when it does
  // not fit.
  auto fixed = [&](int decimals) {
    if (w - n < 1) return stars(w);
    std::string f = edit_F(v, w - n, decimals);
    return f[0] == '*' ? stars(w) : f + tail;
  };
  if (v == 0.0) return fixed(d - 1);
  std::string digits;
  int x;
  sci_digits(std::fabs(v), d, digits, x);
  const int k = x + 1;
  // k comes from the rounded digits, so the choice agrees with what is shown. With d = 4,
  // 123.45678 has k = 3 and gets one decimal, 123.5, while 0.05 has k = -1 and takes the exponent
  // form.
  if (k >= 0 && k <= d) return fixed(d - k);
  return lead_digit ? edit_ES(v, w, d, e) : edit_E(v, w, d, e);
}

// ================================================================ formats

namespace {

// One element of a parsed format. X keeps its count in w, whereas data descriptors, slashes and
// groups keep theirs in repeat.
struct Node {
  enum class Type { I, F, E, ES, G, A, X, slash, dollar, literal, group } type;
  int w = 0, d = 0, e = 0;  // A: w = 0 for the text in its full length; X: w = count
  int repeat = 1;
  std::string text;          // literal
  std::vector<Node> children;  // group
  bool is_data() const {
    return type == Type::I || type == Type::F || type == Type::E || type == Type::ES ||
           type == Type::G || type == Type::A;
  }
};

// Recursive descent with one character of look-ahead: a group calls parse_list again for its
// children. Looking ahead skips blanks and ignores case, while literals take the raw characters.
// Malformed text throws std::invalid_argument.
class FormatParser {
 public:
  explicit FormatParser(const std::string& s) : s_(s) {}

  std::vector<Node> parse() {
    skip_blanks();
    expect('(');
    std::vector<Node> list = parse_list();
    expect(')');
    skip_blanks();
    if (p_ != s_.size()) fail();
    return list;
  }

 private:
  [[noreturn]] void fail() const { throw std::invalid_argument("bad format: " + s_); }
  void skip_blanks() {
    while (p_ < s_.size() && s_[p_] == ' ') ++p_;
  }
  char peek() {
    skip_blanks();
    return p_ < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[p_])))
                          : '\0';
  }
  void expect(char c) {
    if (peek() != c) fail();
    ++p_;
  }
  bool has_number() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
  int number() {
    if (!has_number()) fail();
    int v = 0;
    while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) {
      v = v * 10 + (s_[p_++] - '0');
      if (v > 100000) fail();
    }
    return v;
  }

  std::vector<Node> parse_list() {
    std::vector<Node> list;
    for (;;) {
      char c = peek();
      // The closing parenthesis is left for the caller's expect, which also turns a premature end
      // into an error. Commas are optional, so 2I3/I3 parses.
      if (c == ')' || c == '\0') return list;
      if (c == ',') {
        ++p_;
        continue;
      }
      list.push_back(parse_item());
    }
  }

  Node parse_item() {
    Node n{};
    char c = peek();
    if (c == '\'' || c == '"') {
      const char q = s_[p_++];
      n.type = Node::Type::literal;
      for (;;) {
        if (p_ >= s_.size()) fail();
        if (s_[p_] == q) {
          if (p_ + 1 < s_.size() && s_[p_ + 1] == q) {
            n.text.push_back(q);
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        n.text.push_back(s_[p_++]);
      }
      return n;
    }
    if (c == '/') {
      ++p_;
      n.type = Node::Type::slash;
      return n;
    }
    if (c == '$') {
      ++p_;
      n.type = Node::Type::dollar;
      return n;
    }
    int count = 1;
    bool counted = false;
    if (has_number()) {
      count = number();
      counted = true;
      if (count < 1) fail();
    }
    c = peek();
    if (c == 'X') {
      ++p_;
      n.type = Node::Type::X;
      n.w = count;
      return n;
    }
    if (c == '/') {
      // n/ : n line ends
      ++p_;
      n.type = Node::Type::slash;
      n.repeat = count;
      return n;
    }
    n.repeat = count;
    if (c == '(') {
      ++p_;
      n.type = Node::Type::group;
      n.children = parse_list();
      expect(')');
      return n;
    }
    ++p_;
    switch (c) {
      case 'I':
        n.type = Node::Type::I;
        n.w = number();
        if (n.w < 1) fail();
        return n;
      case 'A':
        n.type = Node::Type::A;
        n.w = has_number() ? number() : 0;
        return n;
      case 'F':
      case 'E':
      case 'G': {
        n.type = c == 'F' ? Node::Type::F : c == 'E' ? Node::Type::E : Node::Type::G;
        // The S here and the exponent E below are looked for directly at p_, with no blanks
        // skipped. After F no exponent is looked for, so an E there starts a new item.
        if (c == 'E' && p_ < s_.size() && std::toupper(static_cast<unsigned char>(s_[p_])) == 'S') {
          ++p_;
          n.type = Node::Type::ES;
        }
        n.w = number();
        expect('.');
        n.d = number();
        if (n.w < 1) fail();
        // E, ES and G need at least one digit, and sci_digits relies on it.
        if (n.type != Node::Type::F && n.d < 1) fail();
        if (n.type != Node::Type::F && p_ < s_.size() &&
            std::toupper(static_cast<unsigned char>(s_[p_])) == 'E') {
          ++p_;
          n.e = number();
          if (n.e < 1) fail();
        }
        return n;
      }
      default:
        (void)counted;
        fail();
    }
  }

  const std::string& s_;
  std::size_t p_ = 0;
};

}  // namespace

struct Format::Impl {
  std::vector<Node> list;
};

Format::Format(const std::string& spec) : impl_(std::make_unique<Impl>()) {
  impl_->list = FormatParser(spec).parse();
}
Format::~Format() = default;
Format::Format(const Format& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Format& Format::operator=(const Format& o) {
  // The copy is complete before the old list is released, so an exception leaves this object
  // unchanged.
  if (this != &o) impl_ = std::make_unique<Impl>(*o.impl_);
  return *this;
}

namespace {

bool has_data(const std::vector<Node>& list) {
  for (const Node& n : list) {
    if (n.is_data()) return true;
    if (n.type == Node::Type::group && has_data(n.children)) return true;
  }
  return false;
}

// Walks a format over the items of one write statement.
class FormatEditor {
 public:
  FormatEditor(const std::vector<WriteItem>& items, EditedRecord& out)
      : items_(items), out_(out) {}

  void run(const std::vector<Node>& list) {
    // Items need a data descriptor to take them; with no items, a format of literals alone is
    // fine.
    if (!has_data(list) && !items_.empty()) {
      out_.ok = false;
      return;
    }
    // The format is used again from its last top-level group (or from its start) while
    // items remain; each new pass begins a new line.
    std::size_t restart = 0;
    // The last group wins. In (I2,2(I3)) with four items the first pass writes 1, 2 and 3, and the
    // second starts at the group and writes 4 on a new line.
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].type == Node::Type::group) restart = i;
    std::size_t from = 0;
    for (;;) {
      walk(list, from);
      if (stopped_ || !out_.ok) break;
      if (next_ >= items_.size()) {
        stopped_ = true;
        break;
      }
      end_line();
      from = restart;
    }
    if (!out_.ok) return;
    if (!dollar_) {
      end_line();
    } else {
      // With $ the text still goes out as the last line, but marked open, so the writer adds no
      // line end.
      out_.lines.push_back(line_);
      out_.open_end = true;
    }
  }

 private:
  // Returns after the whole list, or early (stopped_) at the first data descriptor
  // that finds the items used up.
  void walk(const std::vector<Node>& list, std::size_t from = 0) {
    for (std::size_t i = from; i < list.size() && !stopped_ && out_.ok; ++i) {
      const Node& n = list[i];
      for (int r = 0; r < n.repeat && !stopped_ && out_.ok; ++r) {
        // The test comes right before a data descriptor is applied, so literals and slashes that
        // stand between the last item and the next data descriptor are still written.
        if (n.is_data() && next_ >= items_.size()) {
          stopped_ = true;
          return;
        }
        apply(n);
      }
    }
  }

  void put(const std::string& s) {
    // Blanks are written only once something follows them, so a trailing nX leaves none, and 2X,3X
    // add up to five.
    if (pending_ > 0) {
      line_.append(static_cast<std::size_t>(pending_), ' ');
      pending_ = 0;
    }
    line_ += s;
  }

  void end_line() {
    out_.lines.push_back(line_);
    line_.clear();
    pending_ = 0;
  }

  void apply(const Node& n) {
    switch (n.type) {
      case Node::Type::group:
        // stopped_ and ok are shared by all levels, so a stop inside a group also ends the outer
        // walks.
        walk(n.children);
        return;
      case Node::Type::X:
        pending_ += n.w;
        return;
      case Node::Type::slash:
        end_line();
        return;
      case Node::Type::dollar:
        dollar_ = true;
        return;
      case Node::Type::literal:
        put(n.text);
        return;
      default:
        break;
    }
    const WriteItem& it = items_[next_++];
    using K = WriteItem::Kind;
    const bool numeric = it.kind() == K::real || it.kind() == K::single;
    switch (n.type) {
      case Node::Type::I:
        // A break in this switch means that the item does not suit the descriptor and leads to ok
        // = false below.
        if (it.kind() != K::integer) break;
        put(edit_I(it.integer(), n.w));
        return;
      case Node::Type::F:
        if (!numeric) break;
        put(edit_F(it.real(), n.w, n.d));
        return;
      case Node::Type::E:
        if (!numeric) break;
        put(edit_E(it.real(), n.w, n.d, n.e));
        return;
      case Node::Type::ES:
        if (!numeric) break;
        put(edit_ES(it.real(), n.w, n.d, n.e));
        return;
      case Node::Type::G:
        if (it.kind() == K::integer) {
          put(edit_I(it.integer(), n.w));
          return;
        }
        if (!numeric) break;
        put(edit_G(it.real(), n.w, n.d, n.e));
        return;
      case Node::Type::A: {
        if (it.kind() != K::text) break;
        const std::string& t = it.text();
        if (n.w == 0) {
          put(t);
        } else if (static_cast<int>(t.size()) >= n.w) {
          put(t.substr(0, static_cast<std::size_t>(n.w)));
        } else {
          put(std::string(static_cast<std::size_t>(n.w) - t.size(), ' ') + t);
        }
        return;
      }
      default:
        break;
    }
    out_.ok = false;
  }

  const std::vector<WriteItem>& items_;
  EditedRecord& out_;
  std::size_t next_ = 0;
  std::string line_;
  int pending_ = 0;  // nX positions not yet written
  bool stopped_ = false;
  bool dollar_ = false;
};

// One part of a list-directed complex value: G23.15E3 with one digit before the point
// in exponent form, written without blanks.
std::string complex_part(double v) {
  std::string s = edit_G(v, 23, 15, 3, true);
  std::string t;
  // Removes the leading blanks and those that stand for the exponent, so 1.5 becomes
  // 1.50000000000000.
  for (char c : s)
    if (c != ' ') t.push_back(c);
  return t;
}

}  // namespace

EditedRecord edit_formatted(const Format& fmt, const std::vector<WriteItem>& items) {
  EditedRecord out;
  FormatEditor(items, out).run(fmt.impl().list);
  if (!out.ok) {
    // Lines edited before the unsuited item are discarded, so a failed statement yields no partial
    // output.
    out.lines.clear();
    out.open_end = false;
  }
  return out;
}

std::string edit_list(const std::vector<WriteItem>& items) {
  std::string line;
  bool after_text = false;
  for (const WriteItem& it : items) {
    switch (it.kind()) {
      case WriteItem::Kind::integer:
        line += edit_I(it.integer(), 12);
        break;
      case WriteItem::Kind::logical:
        line += it.logical() ? " T" : " F";
        break;
      case WriteItem::Kind::single:
        line += edit_G(it.real(), 15, 7, 2, true);
        break;
      case WriteItem::Kind::real:
        line += edit_G(it.real(), 24, 15, 3, true);
        break;
      case WriteItem::Kind::complex:
        line += " (" + complex_part(it.complex().real()) + "," +
                complex_part(it.complex().imag()) + ")";
        break;
      case WriteItem::Kind::text:
        // Adjacent texts join without a blank, so abc and def give " abcdef".
        if (!after_text) line += ' ';
        line += it.text();
        break;
    }
    after_text = it.kind() == WriteItem::Kind::text;
  }
  return line;
}

// ================================================================ writing

struct RecordWriter::Impl {
  std::FILE* file = nullptr;
  bool console = false;
  // Set by a failed write and kept, so a later good write does not hide an earlier loss.
  bool failed = false;
  std::unique_ptr<platform::WholeFile> whole;  // with the records it is to receive
  std::string held;

  bool emit(const std::string& s) {
    if (console) {
      platform::console_write(s);
      return true;
    }
    if (whole) {
      held += s;
      return !failed;
    }
    if (!file) return false;
    if (!s.empty() && std::fwrite(s.data(), 1, s.size(), file) != s.size()) failed = true;
    return !failed;
  }
};

RecordWriter::RecordWriter() : impl_(std::make_unique<Impl>()) {}
RecordWriter::~RecordWriter() {
  // A file written whole is not committed by destruction: without an explicit close the held
  // records are dropped.
  if (!impl_->whole) close();
}

std::unique_ptr<RecordWriter> RecordWriter::open_file(const std::string& path,
                                                      platform::OpenMode mode) {
  std::FILE* f = platform::open_file(path, mode);
  if (!f) return nullptr;
  std::unique_ptr<RecordWriter> w(new RecordWriter());
  w->impl_->file = f;
  return w;
}

std::unique_ptr<RecordWriter> RecordWriter::open_whole(const std::string& path,
                                                       platform::OpenMode mode) {
  auto f = platform::WholeFile::open(path, mode);
  if (!f) return nullptr;
  std::unique_ptr<RecordWriter> w(new RecordWriter());
  w->impl_->whole = std::move(f);
  return w;
}

RecordWriter& RecordWriter::console() {
  // Made on first use and never deleted, so it can still be used while other static objects are
  // destroyed at exit.
  static RecordWriter* con = [] {
    auto* w = new RecordWriter();
    w->impl_->console = true;
    return w;
  }();
  return *con;
}

bool RecordWriter::write_list(std::initializer_list<WriteItem> items) {
  return write_list(std::vector<WriteItem>(items));
}

bool RecordWriter::write_list(const std::vector<WriteItem>& items) {
  return impl_->emit(edit_list(items) + "\r\n");
}

bool RecordWriter::write_formatted(const Format& fmt, std::initializer_list<WriteItem> items) {
  return write_formatted(fmt, std::vector<WriteItem>(items));
}

bool RecordWriter::write_formatted(const Format& fmt, const std::vector<WriteItem>& items) {
  EditedRecord rec = edit_formatted(fmt, items);
  if (!rec.ok) {
    // A file written whole gets none of a statement that failed.
    if (impl_->whole) impl_->failed = true;
    // For an ordinary file the failure is only returned; earlier records stay and later ones can
    // follow.
    return false;
  }
  std::string text;
  for (std::size_t i = 0; i < rec.lines.size(); ++i) {
    text += rec.lines[i];
    if (i + 1 < rec.lines.size() || !rec.open_end) text += "\r\n";
  }
  return impl_->emit(text);
}

bool RecordWriter::close() {
  if (impl_->console) {
    std::fflush(stdout);
    return true;
  }
  if (impl_->whole) {
    const bool ok = !impl_->failed && impl_->whole->commit(impl_->held);
    impl_->whole.reset();
    impl_->held.clear();
    // Keeps the outcome, so a second close returns the same result without committing again.
    impl_->failed = !ok;
    return ok;
  }
  if (!impl_->file) return !impl_->failed;
  // fclose stands first so that the file is closed even after a failed write. It also flushes
  // buffered data, so a write error may show only here.
  const bool ok = std::fclose(impl_->file) == 0 && !impl_->failed;
  // Keeps the close in the destructor from closing the same stream twice.
  impl_->file = nullptr;
  impl_->failed = !ok;
  return ok;
}

void console_message(const std::string& text) {
  RecordWriter::console().write_list({WriteItem(text)});
}

}  // namespace materials_io
