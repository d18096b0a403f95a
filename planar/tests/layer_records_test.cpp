// Layer records, sequence files, grating records and the grating line.
#include "planar/layer_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "materials_io/text_records.h"
#include "testing/temp_dir.h"

namespace {

using materials_io::RecordReader;
using planar::cplx;
using planar::LayerContext;
using planar::LayerRecord;
using planar::LayerSource;
using planar::Outcome;
using planar::PauseKind;
using testing_support::TempDir;

constexpr double kOffset = 0.05000000074505806;  // the single-precision 0.05

std::string mat(double n, double k = 0.0) {
  return "0\n(" + std::to_string(n) + "," + std::to_string(k) + ")\n";
}

// A stack file's layer records read through next_layer_record, with the files that
// they name written into a temporary folder.
struct Records {
  TempDir dir;
  std::unique_ptr<RecordReader> stack;
  LayerSource src;
  LayerContext ctx;
  std::vector<LayerRecord> taken;
  std::vector<int> sources;  // isrc after each record

  Records() {
    ctx.lambda = 0.6;
    ctx.k0sq = std::pow(6.283185307179586 / 0.6, 2);
    ctx.perd = 1.5;
    ctx.n = 2;
  }
  std::string q(const std::string& name) const { return "'" + dir.path(name) + "'"; }
  Outcome run(const std::string& stack_text, int nlayer) {
    dir.write("stack.txt", stack_text);
    stack = RecordReader::open_file(dir.path("stack.txt"));
    src = LayerSource();
    src.stack = stack.get();
    src.records_left = nlayer;
    while (src.records_left > 0) {
      LayerRecord rec;
      if (auto f = planar::next_layer_record(src, ctx, rec)) return f;
      --src.records_left;
      sources.push_back(src.isrc);
      taken.push_back(std::move(rec));
    }
    return std::nullopt;
  }
};

// The stack's second record includes a sequence of four: stack 1, stack 2 (the
// include), sequence 1 to 4, stack 3, seven passes.
TEST(LayerRecords, SequenceIsTakenInPlace) {
  Records r;
  r.dir.write("seq.txt", "1D_Stack_Sequence\n4\n1\n" + mat(1.1) + "0.01\n1\n" + mat(1.2) +
                             "0.02\n1\n" + mat(1.3) + "0.03\n1\n" + mat(1.4) + "0.04\n");
  const std::string stack =
      "1\n" + mat(2.0) + "0.5\n8\n" + r.q("seq.txt") + "\n2.0\n1\n" + mat(2.2) + "0.7\n";
  ASSERT_FALSE(r.run(stack, 3));
  ASSERT_EQ(r.taken.size(), 7u);
  const std::vector<int> types = {1, 8, 1, 1, 1, 1, 1};
  const std::vector<double> d = {0.5, 0.0, 0.02, 0.04, 0.06, 0.08, 0.7};
  const std::vector<int> isrc = {0, 1, 1, 1, 1, 1, 0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(r.taken[i].type, types[i]) << "pass " << i;
    EXPECT_NEAR(r.taken[i].d, d[i], 1e-15) << "pass " << i;
    EXPECT_EQ(r.sources[i], isrc[i]) << "pass " << i;
  }
  const double k0sq = r.ctx.k0sq;
  EXPECT_EQ(r.taken[2].eps, cplx(k0sq * (1.1 * 1.1), 0.0));
}

// Scalings inside a sequence (fak_thick 2, period 1.5) and outside it.
TEST(LayerRecords, ScalingsInAndOutsideASequence) {
  const std::string body = "2\n" + mat(1.0) + mat(1.5) + "2\n0 1.05\n1 0.05\n" +  //
                           "3\n" + mat(1.0) + mat(1.5) + "0.3\n0.2\n" +           //
                           "4\n1\n" + mat(1.5) + "1.0\n0.25 30 // note\n" +       //
                           "5\n'F1D'\n0.3\n";
  Records r;
  const std::string f1d = r.dir.path("s.f1d");
  r.dir.write("s.f1d", "2\n" + mat(1.5) + mat(2.0));
  std::string b = body;
  b.replace(b.find("'F1D'"), 5, "'" + f1d + "'");
  r.dir.write("seq.txt", "1D_Stack_Sequence\n4\n" + b);
  ASSERT_FALSE(r.run("8\n" + r.q("seq.txt") + "\n2\n" + b, 5));
  ASSERT_EQ(r.taken.size(), 9u);

  struct Expect {
    const char* where;
    const LayerRecord& poly;
    const LayerRecord& cosine;
    const LayerRecord& inl;
    const LayerRecord& samples;
    double fak, xscale;
  };
  const Expect cases[] = {
      {"sequence", r.taken[1], r.taken[2], r.taken[3], r.taken[4], 2.0, 1.5},
      {"stack", r.taken[5], r.taken[6], r.taken[7], r.taken[8], 1.0, 1.0},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.where);
    ASSERT_EQ(e.poly.ns, 2);
    EXPECT_TRUE(e.poly.lpoly);
    EXPECT_EQ(e.poly.xs[0], 0.0);
    EXPECT_EQ(e.poly.xs[1], 1.0 * e.xscale);
    EXPECT_EQ(e.poly.ys[0], (1.05 - kOffset) * e.fak);
    // Not exactly 0: the offset is the single-precision 0.05.
    EXPECT_EQ(e.poly.ys[1], (0.05 - kOffset) * e.fak);
    EXPECT_NE(e.poly.ys[1], 0.0);
    EXPECT_FALSE(e.cosine.lpoly);
    EXPECT_EQ(e.cosine.x0, 0.3);
    EXPECT_EQ(e.cosine.y0, 0.2 * e.fak);
    EXPECT_EQ(e.inl.d, 0.25 * e.fak);
    EXPECT_EQ(e.inl.slant, 30.0);
    EXPECT_EQ(e.samples.d, 0.3 * e.fak);
    EXPECT_EQ(e.samples.slant, 0.0);
  }
}

// Types 6 and 7 pass over c + 3 and c + 4 records before the include (only the three
// or four when c < 1); type 9 ignores its first name and its factor; an empty sequence
// hands back to the stack file; a type outside 1 to 9 reads as type 1.
TEST(LayerRecords, IncludeForms) {
  struct Case {
    const char* name;
    std::string head;  // the include up to the sequence file's name
    double fak;        // the factor its layers get
  };
  const std::string skip5 = "a\nb\nc\nd\ne\n";
  const std::vector<Case> cases = {
      {"type 6, c = 2", "6\n" + mat(1.0) + mat(2.0) + "2\n" + skip5, 3.0},
      {"type 7, c = 2", "7\n" + mat(1.0) + mat(2.0) + "2\n" + skip5 + "f\n", 3.0},
      {"type 6, c = -5", "6\n" + mat(1.0) + mat(2.0) + "-5\na\nb\nc\n", 3.0},
      {"type 7, c = -1", "7\n" + mat(1.0) + mat(2.0) + "-1\na\nb\nc\nd\n", 3.0},
      {"type 8", "8\n", 3.0},
      {"type 9", "9\n'no such file'\n", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Records r;
    r.dir.write("seq.txt", "1D_Stack_Sequence   \n1\n1\n" + mat(1.3) + "0.1\n");
    r.dir.write("empty.txt", "1D_Stack_Sequence\n0\n");
    const std::string stack = c.head + r.q("seq.txt") + "\n3.0\n" + "8\n" + r.q("empty.txt") +
                              "\n5.0\n" + "0\n" + mat(1.4) + "0.2\n" + "-3\n" + mat(1.4) + "0.3\n";
    ASSERT_FALSE(r.run(stack, 4));
    ASSERT_EQ(r.taken.size(), 5u);
    EXPECT_NEAR(r.taken[1].d, 0.1 * c.fak, 1e-15);
    EXPECT_EQ(r.sources[2], 1);  // the empty sequence is open until the next record
    EXPECT_EQ(r.taken[3].type, 1);
    EXPECT_EQ(r.taken[3].d, 0.2);
    EXPECT_EQ(r.sources[3], 0);
    EXPECT_EQ(r.taken[4].type, 1);
    EXPECT_EQ(r.taken[4].d, 0.3);
  }
}

TEST(LayerRecords, PolygonPrintsItsType) {
  Records r;
  testing::internal::CaptureStdout();
  ASSERT_FALSE(r.run(
      "3\n" + mat(1.0) + mat(1.5) + "0\n0\n2\n" + mat(1.0) + mat(1.5) + "2\n0 0\n1.5 0\n", 2));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "           2\r\n");
}

// Each failure of the layer records: message, status and pause.
TEST(LayerRecords, Failures) {
  struct Case {
    int status;
    std::string stack;  // F1D, SEQ and DIR stand for the quoted paths of the fixtures
    std::string seq = "";
  };
  const std::string m = mat(1.5);
  const std::vector<Case> cases = {
      {22, "x\n"},
      {27, "1\nabc\n"},
      {26, "1\n" + mat(1.5, -0.1) + "0.1\n"},
      {28, "1\n" + m + "abc\n"},
      {30, "2\n" + m + m + "x\n"},
      {31, "2\n" + m + m + "2\n0 1.05\n1 x\n"},
      {32, "2\n" + m + m + "1\n0 0.05\n"},
      // Counts far beyond the records present end at the first missing value.
      {31, "2\n" + m + m + "2147483647\n0 1.05\n"},
      {41, "4\n2147483647\n" + m + "0.5\n"},
      {41, "5\nF1DH\n0.2\n"},
      {33, "3\n" + m + m + "x\n"},
      {34, "3\n" + m + m + "0.1\nx\n"},
      {40, "4\nx\n"},
      {47, "4\n0\n"},
      {41, "4\n1\nabc\n"},
      {26, "4\n1\n" + mat(1.5, -1.0) + "1.0\n0.2\n"},
      {42, "4\n1\n" + m + "x\n"},
      {28, "4\n1\n" + m + "1.0\n\n"},
      {46, "4\n1\n" + m + "1.0\n0.2 -90 //\n"},
      {44, "5\n"},
      {43, "5\nDIR\n0.2\n"},
      {45, "5\nF1D1\n0.2\n"},
      {48, "5\nF1D3\n0.2\n"},
      {40, "5\nF1DX\n0.2\n"},
      {61, "6\nabc\n"},
      {62, "6\n" + m + m + "x\n"},
      {71, "7\n" + m + "abc\n"},
      {72, "7\n" + m + m + "2\na\nb\nc\n"},
      {80, "8\n"},
      {81, "8\nSEQ\nx\n"},
      {82, "8\n'/no/such/dir/seq.txt'\n1.0\n"},
      {83, "8\nSEQ\n1.0\n", "1D_Stack_Sequence2\n1\n"},
      {83, "8\nSEQ\n1.0\n", "1D_Stack_Sequence\nx\n"},
      {84, "8\nSEQ\n1.0\n", "1D_Stack_Sequence\n1\n8\n'x'\n1.0\n"},
      {85, "8\nSEQ\n1.0\n", "1D_Stack_Sequence\n-1\n"},
      {22, "8\nSEQ\n1.0\n", "1D_Stack_Sequence\n2147483647\n1\n" + m + "0.1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stack);
    Records r;
    r.dir.write("one.f1d", "1\n" + mat(1.5));
    r.dir.write("three.f1d", "3\n" + mat(1.5) + mat(1.5) + mat(1.5));
    r.dir.write("huge.f1d", "1073741824\n" + mat(1.5));
    r.dir.write("seq.txt", c.seq);
    std::string s = c.stack;
    auto put = [&](const std::string& key, const std::string& value) {
      const auto p = s.find(key);
      if (p != std::string::npos && s.compare(p, key.size() + 1, key + "\n") == 0)
        s.replace(p, key.size(), value);
    };
    put("F1D1", r.q("one.f1d"));
    put("F1D3", r.q("three.f1d"));
    put("F1DX", r.q("new.f1d"));
    put("F1DH", r.q("huge.f1d"));
    put("SEQ", r.q("seq.txt"));
    put("DIR", "'" + r.dir.dir() + "'");
    const Outcome f = r.run(s, 1);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status, c.status);
    EXPECT_EQ(f->line, std::string(" ") + planar::layer_message(c.status));
    EXPECT_EQ(f->pause, c.status == 81 ? PauseKind::none : PauseKind::finish);
  }
  // A missing f1d file is created empty; its count then cannot be read.
  Records r;
  ASSERT_TRUE(r.run("5\n" + r.q("new.f1d") + "\n0.2\n", 1));
  EXPECT_TRUE(r.dir.exists("new.f1d"));
}

// The matrices of a grating record: one segment or equal samples give v I and (1/v) I
// with v = (k0^2 nk) nk; boundaries in a sequence are fractions of the period.
TEST(LayerRecords, GratingRecordsBuildToeplitzMatrices) {
  Records r;
  r.ctx.pol_te = r.ctx.pol_tm = true;
  r.ctx.n = 3;
  const std::string two = "2\n" + mat(1.5, 0.1) + "0.25\n" + mat(1.0) + "1.0\n0.2\n";
  const std::string two_abs = "2\n" + mat(1.5, 0.1) + "0.375\n" + mat(1.0) + "1.5\n0.2\n";
  r.dir.write("seq.txt", "1D_Stack_Sequence\n1\n4\n" + two);
  r.dir.write("s.f1d", "4\n" + mat(1.5, 0.1) + mat(1.5, 0.1) + mat(1.5, 0.1) + mat(1.5, 0.1));
  ASSERT_FALSE(r.run("4\n1\n" + mat(1.5, 0.1) + "0.3\n0.2\n5\n" + r.q("s.f1d") + "\n0.2\n4\n" +
                         two_abs + "8\n" + r.q("seq.txt") + "\n1.0\n",
                     4));
  const cplx nk(1.5, 0.1);
  const cplx v = (r.ctx.k0sq * nk) * nk;
  for (int k : {0, 1}) {
    SCOPED_TRACE(k == 0 ? "one segment" : "equal samples");
    const LayerRecord& g = r.taken[k];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        EXPECT_LT(std::abs(g.E(i, j) - (i == j ? v : 0.0)), 1e-12 * std::abs(v));
        EXPECT_LT(std::abs(g.A(i, j) - (i == j ? 1.0 / v : 0.0)), 1e-12 / std::abs(v));
      }
  }
  const LayerRecord& in_stack = r.taken[2];
  const LayerRecord& in_seq = r.taken[4];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(in_seq.E(i, j), in_stack.E(i, j));
      EXPECT_EQ(in_seq.A(i, j), in_stack.A(i, j));
    }
  EXPECT_NE(in_stack.E(1, 0), cplx(0.0));
}

// The sample count of an f1d file against the order count: N = n is enough, N = n - 1
// is refused with 45.
TEST(LayerRecords, SampleCountReachesTheOrderCount) {
  struct Case {
    int n, samples, status;
  };
  for (const Case& c : {Case{2, 2, 0}, Case{4, 4, 0}, Case{2, 1, 45}, Case{5, 4, 45}}) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " N " << c.samples);
    Records r;
    r.ctx.pol_te = r.ctx.pol_tm = true;
    r.ctx.n = c.n;
    std::string f1d = std::to_string(c.samples) + "\n";
    for (int k = 0; k < c.samples; ++k) f1d += mat(k == 0 ? 1.5 : 1.0);
    r.dir.write("s.f1d", f1d);
    const Outcome f = r.run("5\n" + r.q("s.f1d") + "\n0.2\n", 1);
    EXPECT_EQ(f ? f->status : 0, c.status);
    if (!f) {
      ASSERT_EQ(r.taken.size(), 1u);
      EXPECT_NE(r.taken[0].E(1, 0), cplx(0.0));  // the two materials couple the orders
    }
  }
}

TEST(LayerRecords, GratingLine) {
  struct Case {
    const char* line;
    int status;
    double slant;
  };
  const Case cases[] = {
      {"0.25 30 // note", 0, 30.0},
      {" 0.25 30 // note", 0, 30.0},
      {"0.25 -30 //", 0, -30.0},
      {"0.25 30", 0, 0.0},
      {"0.25 // note", 0, 0.0},
      {"0.25//30", 0, 0.0},
      {"0.25 95 //", 0, 0.0},
      {"0.25 30 40 //", 0, 30.0},
      {"0.25 90 //", 46, 0.0},
      {"0.25 -90 // x", 46, 0.0},
      {"", 28, 0.0},
      {"// 0.25 30", 28, 0.0},
      {"abc 30 //", 28, 0.0},
      {"0.25 abc //", 28, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    line.resize(260, ' ');
    double d = -1.0, slant = -1.0;
    int status = -1;
    planar::parse_grating_line(line, d, slant, status);
    EXPECT_EQ(status, c.status);
    if (c.status == 28) continue;
    EXPECT_EQ(d, 0.25);
    if (c.status == 0) {
      EXPECT_EQ(slant, c.slant);
    }
  }
}

}  // namespace
