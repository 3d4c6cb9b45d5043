#include "psd/paths.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace av::psd {
namespace {

PathRecord length_record(std::uint16_t selector, std::uint16_t count, std::uint16_t op) {
  PathRecord r{selector, {}};
  r.data[0] = std::uint8_t(count >> 8);
  r.data[1] = std::uint8_t(count);
  r.data[2] = std::uint8_t(op >> 8);
  r.data[3] = std::uint8_t(op);
  return r;
}

PathKnot knot(double x, double y, bool linked = true) {
  return PathKnot{{x, y}, {x, y}, {x, y}, linked};
}

TEST(PathRecords, FixedPointBytesAndClamping) {
  PathSubpath s;
  s.closed = true;
  s.operation = 2;
  s.knots = {knot(1.5, -2.0), knot(128.0, -128.0, false), knot(std::nan(""), 0.5)};
  const auto records = subpaths_to_records({s}, 1);
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].selector, 6);
  EXPECT_EQ(records[1].selector, 8);
  EXPECT_EQ(records[1].data[1], 1);
  EXPECT_EQ(records[2].selector, 0);
  EXPECT_EQ(records[2].data[5], 1);  // the constant 1 after the operation
  // Anchor of (1.5, -2.0): vertical FE000000, then horizontal 01800000.
  const std::array<std::uint8_t, 8> anchor = {0xFE, 0, 0, 0, 0x01, 0x80, 0, 0};
  EXPECT_TRUE(std::equal(anchor.begin(), anchor.end(), records[3].data.begin() + 8));
  EXPECT_EQ(records[3].selector, 1);
  EXPECT_EQ(records[4].selector, 2);  // unlinked
  // 128.0 saturates at the largest i32; -128.0 is exact.
  const std::array<std::uint8_t, 8> edge = {0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::equal(edge.begin(), edge.end(), records[4].data.begin() + 8));

  const auto back = records_to_subpaths(records);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].operation, 2);
  EXPECT_TRUE(back[0].closed);
  EXPECT_EQ(back[0].knots[0], knot(1.5, -2.0));
  EXPECT_EQ(back[0].knots[2].anchor, (PathPoint{0.0, 0.5}));  // NaN written as 0

  EXPECT_EQ(subpaths_to_records({}, 0).size(), 2u);
  EXPECT_EQ(path_records_bytes(records).size(), 26u * 6);
}

TEST(PathRecords, SubpathsFromLooseRecords) {
  PathRecord closed_knot{1, {}}, open_knot{5, {}};
  struct Case {
    std::vector<PathRecord> records;
    std::vector<std::pair<std::size_t, bool>> shape;  // knots, closed per subpath
    std::uint16_t first_operation;
  };
  const Case cases[] = {
      // Knots without a length record start their own subpath.
      {{closed_knot, closed_knot, open_knot}, {{2, true}, {1, false}}, 65535},
      // A count of 3 followed by 5 knots of the same kind keeps them together.
      {{length_record(0, 3, 1), closed_knot, closed_knot, closed_knot, closed_knot, closed_knot},
       {{5, true}},
       1},
      // Fill rules and clipboard records are skipped; empty subpaths kept.
      {{PathRecord{6, {}}, length_record(3, 0, 0), PathRecord{7, {}}, length_record(3, 60000, 0)},
       {{0, false}, {0, false}},
       0},
  };
  for (const Case& c : cases) {
    const auto subpaths = records_to_subpaths(c.records);
    ASSERT_EQ(subpaths.size(), c.shape.size());
    for (std::size_t i = 0; i < subpaths.size(); ++i) {
      EXPECT_EQ(subpaths[i].knots.size(), c.shape[i].first);
      EXPECT_EQ(subpaths[i].closed, c.shape[i].second);
    }
    EXPECT_EQ(subpaths[0].operation, c.first_operation);
  }
}

TEST(PathRecords, VectorMaskBytes) {
  VectorMaskData m;
  m.version = 3;
  m.flags = 1;
  m.records = {PathRecord{6, {}}};
  const Bytes b = vector_mask_bytes(m);
  ASSERT_EQ(b.size(), 8u + 26u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), (Bytes{0, 0, 0, 3, 0, 0, 0, 1, 0, 6}));
}

}  // namespace
}  // namespace av::psd
