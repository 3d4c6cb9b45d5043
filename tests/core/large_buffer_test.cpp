#include "core/large_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace av::core {
namespace {

// Growing past the huge-page size keeps what the buffer held and zeroes the
// rest, like resize(); shrinking and small sizes behave as resize() too.
TEST(LargeBuffer, ResizeKeepsContentAndZeroesTheRest) {
  std::vector<std::uint8_t> buffer = {1, 2, 3};
  const std::size_t big = std::size_t{40} << 20;
  resize_large_buffer(buffer, big);
  ASSERT_EQ(buffer.size(), big);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_TRUE(std::all_of(buffer.begin() + 3, buffer.end(), [](std::uint8_t b) { return b == 0; }));
  resize_large_buffer(buffer, 5);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3, 0, 0}));
}

}  // namespace
}  // namespace av::core
