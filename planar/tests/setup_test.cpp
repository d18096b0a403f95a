// The output-control file: the iter rule for fname_out, the sign rule of iout around
// the output initialisation, and the extensions of the diffraction-matrix names.
#include "planar/setup.h"

#include <gtest/gtest.h>

#include <string>

#include "materials_io/file_names.h"
#include "materials_io/text_records.h"

namespace {

using materials_io::make_name;
using planar::RunConfig;

struct InitCall {
  bool called = false;
  int iout = 0;
  int ierr = 0;  // what the initialisation reports
};
// Carries data both ways for recording_init, which has no parameter for test state: read() puts
// ierr in, the hook leaves called and iout. Each read() resets it, so check it before the next
// call.
InitCall g_init;

void recording_init(const RunConfig&, int iout, int& ierr, int& nstem) {
  g_init.called = true;
  g_init.iout = iout;
  ierr = g_init.ierr;
  nstem = 4;
}

// The four lines from "mat" to "0mat" are the matrix names that end up in out_mat[0] to
// out_mat[3]; the quotes keep the blank inside the third one.
std::string out_ctr(const std::string& lfout, int iout, const std::string& fname) {
  return lfout + "\n" + std::to_string(iout) + "\nF\n" + fname +
         "\n0\nF\n-1 -1\n1 1\n0 0\n0 0\nmat\n0\n'dir/m x'\n0mat\n1\nT\nproj.kpr\n";
}

// Returns the first failure, so a true Outcome means an error and prepare_outputs runs only on a
// control file that was read. A nonzero init_ierr makes the replaced hook report a failure.
planar::Outcome read(RunConfig& cfg, const std::string& text, int init_ierr = 0) {
  planar::SetupDialect d = planar::planar_setup_dialect();
  d.init_output = recording_init;
  g_init = InitCall();
  g_init.ierr = init_ierr;
  planar::RunFiles files;
  files.outctl = materials_io::RecordReader::from_lines(text);
  if (auto f = planar::read_output_control(d, cfg, files)) return f;
  return planar::prepare_outputs(d, cfg, files);
}

TEST(Setup, IterRuleAndOutputInitialisation) {
  struct Case {
    int iter;
    std::string lfout;
    int iout;
    std::string fname, want_name;
    bool init_called;
    int init_iout, final_iout;
  };
  // A nonzero iter appends its absolute value and ".txt", so -123 gives "res.dat123.txt"; the five
  // digits of 12345 become "****". With iter -1, an iout of 2 or -2 reaches the hook with its sign
  // flipped, while 5 passes unchanged. The final iout is positive in every row, even where "F"
  // skips the hook.
  const Case cases[] = {
      {0, "T", 2, "out", "out", true, 2, 2},
      {3, "T", 2, "out", "out3.txt", true, 2, 2},
      {7, "T", 4, "res.dat", "res.dat7.txt", true, 4, 4},
      {-123, "T", 4, "res.dat", "res.dat123.txt", true, 4, 4},
      {12345, "T", 4, "res.dat", "res.dat****.txt", true, 4, 4},
      {-1, "T", 2, "r", "r1.txt", true, -2, 2},
      {-1, "T", -2, "r", "r1.txt", true, 2, 2},
      {-1, "T", 5, "r", "r1.txt", true, 5, 5},
      {0, "F", -3, "r", "r", false, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.iter) + " " + std::to_string(c.iout));
    RunConfig cfg;
    cfg.iter = c.iter;
    cfg.ipol = 1;
    ASSERT_FALSE(read(cfg, out_ctr(c.lfout, c.iout, c.fname)));
    EXPECT_EQ(cfg.fname_out, make_name(c.want_name));
    EXPECT_EQ(g_init.called, c.init_called);
    if (c.init_called) {
      EXPECT_EQ(g_init.iout, c.init_iout);
    }
    EXPECT_EQ(cfg.iout, c.final_iout);
  }
}

TEST(Setup, DiffractionMatrixNamesAndProject) {
  RunConfig cfg;
  cfg.ipol = 1;
  ASSERT_FALSE(read(cfg, out_ctr("F", 0, "r")));
  EXPECT_EQ(cfg.out_mat[0], make_name("mat.rte"));
  // Names that start with 0, here "0" and "0mat", get no extension.
  EXPECT_EQ(cfg.out_mat[1], make_name("0"));
  EXPECT_EQ(cfg.out_mat[2], make_name("dir/m x.tte"));
  EXPECT_EQ(cfg.out_mat[3], make_name("0mat"));
  EXPECT_EQ(cfg.i_format, 1);
  EXPECT_TRUE(cfg.lproject);
  EXPECT_EQ(cfg.fname_project, make_name("proj.kpr"));
}

TEST(Setup, OutputInitialisationFailure) {
  RunConfig cfg;
  cfg.ipol = 1;
  const planar::Outcome f = read(cfg, out_ctr("T", 4, "r"), -1);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->status, 90);
  EXPECT_EQ(f->line, "  error output initialization");
}

}  // namespace
