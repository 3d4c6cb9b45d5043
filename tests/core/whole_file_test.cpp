// Whole-file reading: the reservation's out-of-memory text and the passes.

#include "core/whole_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// A regular file is mapped; what cannot be mapped (an empty file, a file of
// the system that announces no size)
// is read instead; a missing file fails with the reader's own error.
TEST(WholeFile, FileBytesMapWhatTheyCanAndReadTheRest) {
  const std::string path = testing::TempDir() + "/av_mapped_" + std::to_string(::getpid());
  std::vector<std::uint8_t> data(70001);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  {
    auto r = read_file_bytes(path);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->mapped());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), r->bytes().begin(), r->bytes().end()));
    FileBytes moved = std::move(r).value();  // the mapping moves with the value
    EXPECT_TRUE(moved.mapped());
    EXPECT_EQ(moved.bytes().size(), data.size());
    EXPECT_EQ(moved.bytes()[70000], data[70000]);
  }
  { std::ofstream f(path, std::ios::binary | std::ios::trunc); }
  EXPECT_FALSE(map_file(path).has_value());
  auto empty = read_file_bytes(path);
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->mapped());
  EXPECT_TRUE(empty->bytes().empty());
  std::remove(path.c_str());

  // The system's own files announce no size: read, not mapped.
  auto status = read_file_bytes("/proc/self/status");
  ASSERT_TRUE(status.ok());
  EXPECT_FALSE(status->mapped());
  EXPECT_EQ(std::string(status->bytes().begin(), status->bytes().begin() + 5), "Name:");

  auto missing = read_file_bytes(path);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace av::core
