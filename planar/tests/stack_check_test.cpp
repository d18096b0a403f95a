// The read of the stack ahead of the output initialisation: the kinds of layer it finds
// (sequence files and f1d files included), silent on the console, and the stack file left
// at the substrate for the layer loop.
#include "planar/stack_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "materials_io/text_records.h"
#include "testing/temp_dir.h"

namespace {

using materials_io::RecordReader;
using planar::StackKinds;
using testing_support::TempDir;

// One complete film in four records, used both as a layer of the stack and as the first layer
// inside the sequence file.
const std::string kFilm = "1\n0\n(1.38,0.0)\n0.1\n";

TEST(StackCheck, KindsOfLayerAndTheStackLeftAtTheSubstrate) {
  TempDir dir;
  const std::string seq = "'" + dir.path("seq.txt") + "'";
  const std::string f1d = "'" + dir.path("s.f1d") + "'";
  dir.write("seq.txt",
            "1D_Stack_Sequence\n2\n" + kFilm +
                "2\n0\n(1.0,0.0)\n0\n(1.5,0.0)\n3\n0.0 0.05\n0.5 0.1\n1.0 0.05\n");
  // The leading 8 must match the number of record pairs the loop appends; the slanted case expects
  // it back as max_values.
  std::string samples = "8\n";
  for (int i = 0; i < 8; ++i) samples += "0\n(1.5,0.0)\n";
  dir.write("s.f1d", samples);
  // Two segments, the second ending at 1.0, which is the period set in cfg.perd below; the closing
  // 0.2 is the thickness.
  const std::string grating4 = "4\n2\n0\n(2.0,0.0)\n0.5\n0\n(1.0,0.0)\n1.0\n0.2\n";

  struct Case {
    const char* name;
    int nlayer;
    std::string layers;
    StackKinds want;
  };
  // nlayer counts entries of the stack, so a sequence is one entry though it holds two layers.
  // max_values is the largest count, not a sum: 2 segments and 8 samples give 8.
  const std::vector<Case> cases = {
      {"films only", 2, kFilm + kFilm, {}},
      {"a polygon of three points in a sequence, a cosine", 2,
       "8\n" + seq + "\n1.0\n3\n0\n(1.0,0.0)\n0\n(1.6,0.0)\n0.2\n0.02\n", {true, false, false, 3}},
      {"an unslanted grating of two segments", 1, grating4, {false, true, false, 2}},
      {"a slanted grating of eight samples after an unslanted one", 2,
       grating4 + "5\n" + f1d + "\n0.1 10 // slanted\n", {false, true, true, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    planar::RunConfig cfg;
    cfg.lambda = 0.6;
    // (2 pi / lambda) squared, about 109.66 here, must follow any change of lambda.
    cfg.k0sq = std::pow(6.283185307179586 / 0.6, 2);
    cfg.perd = 1.0;
    cfg.n = 3;
    cfg.pol_te = cfg.pol_tm = true;
    cfg.nlayer = c.nlayer;
    cfg.kinds.slanted = true;  // left from elsewhere: the read sets every field
    planar::RunFiles files;
    files.stack = RecordReader::from_lines("0\n(1.5,0.0)\n0.25\n" + c.layers);
    // Capture surrounds the check alone and ends before the first expectation.
    testing::internal::CaptureStdout();
    const planar::Outcome f = planar::check_stack_records(
        planar::planar_setup_dialect(), planar::planar_layer_dialect(), cfg, files);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // An Outcome that tests true is a failure carrying its line; the assertion then ends the whole
    // test, skipping later cases.
    ASSERT_FALSE(f) << f->line;
    EXPECT_EQ(cfg.kinds.profiled, c.want.profiled);
    EXPECT_EQ(cfg.kinds.grating, c.want.grating);
    EXPECT_EQ(cfg.kinds.slanted, c.want.slanted);
    EXPECT_EQ(cfg.kinds.max_values, c.want.max_values);
    // The layer loop reads the substrate next.
    int model = -1;
    planar::cplx nk;
    double d_sub = 0.0;
    // A reader left at the first layer would yield 1, 8 or 4 here instead of the substrate's 0.
    ASSERT_EQ(files.stack->read({model}), materials_io::ReadStatus::ok);
    ASSERT_EQ(files.stack->read({nk}), materials_io::ReadStatus::ok);
    ASSERT_EQ(files.stack->read({d_sub}), materials_io::ReadStatus::ok);
    EXPECT_EQ(model, 0);
    // Exact comparison works because 1.5 and 0.25 have exact binary forms.
    EXPECT_EQ(nk, planar::cplx(1.5, 0.0));
    EXPECT_EQ(d_sub, 0.25);
  }
}

}  // namespace
