// Swatch colours as .aco words.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/schema/swatch_words.h"

namespace av::engine {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Swatch swatch(SwatchColor::Rgb c) { return Swatch{"s", SwatchColor{c}, SwatchKind::Process}; }
template <typename C>
Swatch swatch(C c) {
  Swatch s;
  s.name = "s";
  s.color.value = c;
  return s;
}

std::uint16_t s16(std::int16_t v) {
  return static_cast<std::uint16_t>(v);
}

TEST(SwatchColourWords, ScalesOfEachKind) {
  struct Case {
    const char* what;
    Swatch swatch;
    std::array<std::uint16_t, 4> words;
  };
  const std::vector<Case> cases = {
      {"rgb white", swatch(SwatchColor::Rgb{{1, 1, 1}}), {65535, 65535, 65535, 0}},
      {"rgb clamped and NaN", swatch(SwatchColor::Rgb{{1.5f, -0.2f, kNaN}}), {65535, 0, 0, 0}},
      {"rgb half", swatch(SwatchColor::Rgb{{0.5f, 0, 0}}), {32768, 0, 0, 0}},
      {"hsb -90", swatch(SwatchColor::Hsb{{-90, 1, 0}}), {49151, 65535, 0, 0}},
      {"hsb 720", swatch(SwatchColor::Hsb{{720, 0, 0}}), {0, 0, 0, 0}},
      {"hsb nan", swatch(SwatchColor::Hsb{{kNaN, 0, 0}}), {0, 0, 0, 0}},
      {"cmyk", swatch(SwatchColor::Cmyk{{1.2f, kNaN, 0, 1}}), {65535, 0, 0, 65535}},
      {"lab", swatch(SwatchColor::Lab{{50, -200, 300}}), {5000, s16(-12800), 12700, 0}},
      {"lab small", swatch(SwatchColor::Lab{{120, -1.125f, 0.125f}}), {10000, s16(-113), 13, 0}},
      {"gray white", swatch(SwatchColor::Gray{1.0f}), {0, 0, 0, 0}},
      {"gray black", swatch(SwatchColor::Gray{0.0f}), {10000, 0, 0, 0}},
      {"gray nan", swatch(SwatchColor::Gray{kNaN}), {10000, 0, 0, 0}},
      {"book", swatch(SwatchColor::Book{3000, {1, 2, 65535, 7}}), {1, 2, 65535, 7}},
  };
  for (const Case& c : cases) {
    const SwatchWords w = swatch_colour_words(c.swatch);
    EXPECT_EQ(w.words, c.words) << c.what;
    EXPECT_EQ(w.kind, c.swatch.color.model()) << c.what;
  }
  EXPECT_EQ(swatch_colour_words(swatch(SwatchColor::Book{3000, {}})).book_space, 3000);
}

TEST(SwatchColourWords, GroupsInOrder) {
  Group<Swatch> a{"A", {swatch(SwatchColor::Gray{0.5f})}};
  Group<Swatch> b{"B", {swatch(SwatchColor::Rgb{{0, 0, 0}}), swatch(SwatchColor::Gray{1})}};
  a.items[0].name = "first";
  b.items[1].name = "last";
  const std::vector<Group<Swatch>> groups = {a, b};
  const auto all = swatch_colour_words(groups);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].name, "first");
  EXPECT_EQ(all[0].words[0], 5000);
  EXPECT_EQ(all[2].name, "last");
}

}  // namespace
}  // namespace av::engine
