// Whole-file reading: the reservation's out-of-memory text and the passes.

#include "core/whole_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace av::core {
namespace {

TEST(WholeFile, SizeTextUnitsAreChosenBeforeRounding) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},          {999, "999 bytes"},          {1000, "1.00 KB"},
      {1500000, "1.50 MB"},    {999999999, "1000.00 MB"},   {1500000000, "1.50 GB"},
      {2000000000000, "2.00 TB"}, {UINT64_MAX, "18446744.07 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(file_size_text(bytes), text) << bytes;
}

TEST(WholeFile, AnImpossibleReservationFailsWithTheText) {
  auto r = reserve_for_file(UINT64_MAX);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().os_error, ENOMEM);
  EXPECT_EQ(r.error().text(), "not enough memory to read the whole file (18446744.07 TB)");
  EXPECT_TRUE(reserve_for_file(0).ok());
}

TEST(WholeFile, ReadsInPassesOfAnySize) {
  const std::string path = testing::TempDir() + "/av_whole_" + std::to_string(::getpid());
  std::vector<std::uint8_t> data(10007);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31);
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  for (std::size_t pass : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, kWholeFilePass}) {
    auto r = read_whole_file(path, pass);
    ASSERT_TRUE(r.ok()) << pass;
    EXPECT_EQ(*r, data) << pass;
  }
  { std::ofstream f(path, std::ios::binary | std::ios::trunc); }
  auto empty = read_whole_file(path);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  std::remove(path.c_str());
  auto missing = read_whole_file(path);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace av::core
