#include "core/large_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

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

// Wider elements take the same road: a buffer made resident in parallel
// still holds its old elements and zeros after them, whatever the fill wrote.
TEST(LargeBuffer, WideElementsKeepContentAndZeroTheRest) {
  using Px = std::array<float, 4>;
  std::vector<Px> buffer = {Px{0.25f, 0.5f, 0.75f, 1.0f}};
  const std::size_t count = (std::size_t{20} << 20) / sizeof(Px) + 3;
  resize_large_buffer(buffer, count);
  ASSERT_EQ(buffer.size(), count);
  EXPECT_EQ(buffer[0], (Px{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_TRUE(std::all_of(buffer.begin() + 1, buffer.end(), [](const Px& p) {
    return p == Px{0.0f, 0.0f, 0.0f, 0.0f};
  }));
}

}  // namespace
}  // namespace av::core
