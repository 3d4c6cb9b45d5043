#include <gtest/gtest.h>

#include <limits>

#include "compose/fx_map.h"
#include "core/contract.h"

namespace av::compose {
namespace {

Map ramp(std::uint32_t w, std::uint32_t h) {
  Map m(w, h);
  for (std::size_t i = 0; i < m.size(); ++i) m.values[i] = float(i + 1);
  return m;
}

TEST(FxMap, GetReadsZeroOutside) {
  const Map m = ramp(3, 2);
  EXPECT_EQ(m.get(2, 1), 6.0f);
  EXPECT_EQ(m.get(-1, 0), 0.0f);
  EXPECT_EQ(m.get(3, 0), 0.0f);
  EXPECT_EQ(m.get(0, 2), 0.0f);
  EXPECT_THROW(Map(std::vector<float>(5), 2, 3), core::ContractViolation);
}

TEST(FxMap, WholeShiftMovesContentAndFills) {
  const Map m = ramp(4, 3);
  const Map s = m.shifted(1.0f, -1.0f, 9.0f);
  // output(x, y) = input(x - 1, y + 1)
  EXPECT_EQ(s.values, (std::vector<float>{9, 5, 6, 7, 9, 9, 10, 11, 9, 9, 9, 9}));
  EXPECT_EQ(m.shifted(0.0f, 0.0f, 0.0f).values, m.values);
  for (float v : m.shifted(1e30f, 0.0f, 2.0f).values) EXPECT_EQ(v, 2.0f);
  for (float v : m.shifted(0.0f, -std::numeric_limits<float>::max(), 3.0f).values)
    EXPECT_EQ(v, 3.0f);
}

TEST(FxMap, FractionalShiftMixesBilinearly) {
  Map m(3, 3, 0.0f);
  m.values[4] = 1.0f;
  const Map s = m.shifted(0.5f, 0.25f, 0.0f);
  // The centre value spreads right and down: weights (1-fx)(1-fy), fx(1-fy), (1-fx)fy, fx fy.
  EXPECT_FLOAT_EQ(s.values[4], 0.375f);
  EXPECT_FLOAT_EQ(s.values[5], 0.375f);
  EXPECT_FLOAT_EQ(s.values[7], 0.125f);
  EXPECT_FLOAT_EQ(s.values[8], 0.125f);
  EXPECT_FLOAT_EQ(s.values[3], 0.0f);
  // Outside reads the fill.
  const Map f = Map(2, 1, 0.0f).shifted(0.5f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(f.values[0], 0.5f);
  EXPECT_FLOAT_EQ(f.values[1], 0.0f);
}

}  // namespace
}  // namespace av::compose
