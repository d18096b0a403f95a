/*
 * Exercises the platform layer on real files in a temporary folder, then its floating-point mode
 * and exit-code mapping by plain calls. The two file tests build their state step by step, so the
 * order of steps counts: opens that need a file are tried first while it is missing, and later
 * steps append to, replace or delete what earlier ones left. Contents are read back through the
 * folder helper after the writer has closed the file.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace {

TEST(Platform, OpenModesAndDelete) {
  testing_support::TempDir dir;
  const std::string p = dir.path("a.txt");
  EXPECT_FALSE(platform::file_exists(p));
  EXPECT_EQ(platform::open_file(p, platform::OpenMode::read_existing), nullptr);
  EXPECT_EQ(platform::open_file(p, platform::OpenMode::append_existing), nullptr);

  // The two refused opens above must not have created the file, so this mode has to create it.
  // Reading "xy" below shows that the second append kept the "x".
  std::FILE* f = platform::open_file(p, platform::OpenMode::append_create);
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);
  f = platform::open_file(p, platform::OpenMode::append_existing);
  ASSERT_NE(f, nullptr);
  std::fputs("y", f);
  std::fclose(f);
  EXPECT_EQ(dir.read("a.txt"), "xy");

  // Nothing is written here: opening alone empties the file, unlike a WholeFile, which changes it
  // only on commit.
  f = platform::open_file(p, platform::OpenMode::write_replace);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(dir.read("a.txt"), "");

  const std::string q = dir.path("created.f1d");
  f = platform::open_file(q, platform::OpenMode::read_or_create);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(platform::lock_shared(f));
  std::fclose(f);
  EXPECT_TRUE(platform::file_exists(q));

  EXPECT_TRUE(platform::file_delete(p));
  EXPECT_FALSE(platform::file_exists(p));
  EXPECT_FALSE(platform::file_delete(p));
}

// Files written whole: appended in one piece, created only once, replaced through a
// temporary file (a symbolic link stays a link, the file keeps its mode) or in place, and
// left as they were by a writer that never commits.
TEST(Platform, WholeFiles) {
  using platform::OpenMode;
  using platform::WholeFile;
  testing_support::TempDir dir;
  const std::string a = dir.path("a.txt");
  EXPECT_EQ(WholeFile::open(a, OpenMode::append_existing), nullptr);
  ASSERT_TRUE(WholeFile::open(a, OpenMode::append_create)->commit("one\r\n"));
  ASSERT_TRUE(WholeFile::open(a, OpenMode::append_existing)->commit("two\r\n"));
  { auto abandoned = WholeFile::open(a, OpenMode::append_existing); }
  EXPECT_EQ(dir.read("a.txt"), "one\r\ntwo\r\n");

  // The file exists by now, so create_new must refuse it.
  EXPECT_EQ(WholeFile::open(a, OpenMode::create_new), nullptr);
  ASSERT_TRUE(WholeFile::open(dir.path("new.txt"), OpenMode::create_new)->commit("head\r\n"));
  EXPECT_EQ(dir.read("new.txt"), "head\r\n");

  ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
  // The link holds the relative name "a.txt", which is resolved from the link's own folder and not
  // from the working directory.
  ASSERT_EQ(::symlink("a.txt", dir.path("link").c_str()), 0);
  ASSERT_TRUE(WholeFile::open(dir.path("link"), OpenMode::write_replace)->commit("new\r\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link")));
  EXPECT_EQ(dir.read("a.txt"), "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  // The mask drops the file-type bits of st_mode and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  { auto abandoned = WholeFile::open(a, OpenMode::write_replace); }
  EXPECT_EQ(dir.read("a.txt"), "new\r\n");
  // A file with another hard link is rewritten in place, and only by commit.
  ASSERT_EQ(::link(a.c_str(), dir.path("twin").c_str()), 0);
  { auto abandoned = WholeFile::open(a, OpenMode::write_replace); }
  EXPECT_EQ(dir.read("twin"), "new\r\n");
  ASSERT_TRUE(WholeFile::open(a, OpenMode::write_replace)->commit("twins\r\n"));
  EXPECT_EQ(dir.read("twin"), "twins\r\n");
  // A loop of links names no file that could be written.
  ASSERT_EQ(::symlink("loop", dir.path("loop").c_str()), 0);
  EXPECT_EQ(WholeFile::open(dir.path("loop"), OpenMode::write_replace), nullptr);
  // Runs after both committed and abandoned replacements, so a temporary file left by either kind
  // would be found.
  for (const auto& e : std::filesystem::directory_iterator(dir.dir()))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();

  EXPECT_TRUE(platform::same_file(platform::file_id(a), platform::file_id(dir.path("link"))));
  EXPECT_FALSE(platform::same_file(platform::file_id(a), platform::file_id(dir.path("new.txt"))));
  EXPECT_FALSE(platform::file_id(dir.path("missing")).known);
}

TEST(Platform, FlushToZero) {
  platform::set_flush_to_zero();
  // Volatile keeps the division at run time; a quotient folded by the compiler would not pass
  // through the processor mode set above.
  volatile double tiny = DBL_MIN;
  volatile double half = tiny / 4.0;  // a denormal result becomes zero
  EXPECT_EQ(half, 0.0);
}

TEST(Platform, ExitCodesKeepEightBits) {
  EXPECT_EQ(platform::exit_code_for(1), 1);
  EXPECT_EQ(platform::exit_code_for(201), 201);
  // Only the low eight bits remain: 750 - 2 * 256 = 238.
  EXPECT_EQ(platform::exit_code_for(750), 238);
}

}  // namespace
