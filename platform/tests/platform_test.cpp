#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <string>

#include "testing/temp_dir.h"

namespace {

TEST(Platform, OpenModesAndDelete) {
  testing_support::TempDir dir;
  const std::string p = dir.path("a.txt");
  EXPECT_FALSE(platform::file_exists(p));
  EXPECT_EQ(platform::open_file(p, platform::OpenMode::read_existing), nullptr);
  EXPECT_EQ(platform::open_file(p, platform::OpenMode::append_existing), nullptr);

  std::FILE* f = platform::open_file(p, platform::OpenMode::append_create);
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);
  f = platform::open_file(p, platform::OpenMode::append_existing);
  ASSERT_NE(f, nullptr);
  std::fputs("y", f);
  std::fclose(f);
  EXPECT_EQ(dir.read("a.txt"), "xy");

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

TEST(Platform, FlushToZero) {
  platform::set_flush_to_zero();
  volatile double tiny = DBL_MIN;
  volatile double half = tiny / 4.0;  // a denormal result becomes zero
  EXPECT_EQ(half, 0.0);
}

TEST(Platform, ExitCodesKeepEightBits) {
  EXPECT_EQ(platform::exit_code_for(1), 1);
  EXPECT_EQ(platform::exit_code_for(201), 201);
  EXPECT_EQ(platform::exit_code_for(750), 238);
}

}  // namespace
