#include "cms/looks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The entry at grid indices (r, g, b) of a 33-point look.
std::array<float, 3> entry(const av::cms::Lut3d& lut, std::size_t r, std::size_t g, std::size_t b) {
  const std::size_t p = (r + 33 * g + 33 * 33 * b) * 3;
  return {lut.data[p], lut.data[p + 1], lut.data[p + 2]};
}

}  // namespace

TEST(Looks, AllEightExistWithTitlesAndValidTables) {
  const std::pair<const char*, const char*> looks[] = {{"warm", "Warm Filter"},
                                                       {"cool", "Cool Filter"},
                                                       {"tealOrange", "Teal & Orange"},
                                                       {"bleachBypass", "Bleach Bypass"},
                                                       {"fadedFilm", "Faded Film"},
                                                       {"dayForNight", "Day for Night"},
                                                       {"monoContrast", "Mono High Contrast"},
                                                       {"crossProcess", "Cross Process"}};
  for (const auto& [id, title] : looks) {
    auto lut = av::cms::builtin_look(id);
    ASSERT_TRUE(lut.has_value()) << id;
    EXPECT_EQ(lut->title, title);
    EXPECT_EQ(lut->size, 33u);
    EXPECT_EQ(lut->domain_min, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(lut->domain_max, (std::array<float, 3>{1, 1, 1}));
    auto finished = av::cms::lut3d_finish(*lut);
    ASSERT_TRUE(finished.ok()) << id;
    for (float v : lut->data) ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << id;
  }
}

TEST(Looks, UnknownIdsGiveNone) {
  EXPECT_FALSE(av::cms::builtin_look("Warm").has_value());
  EXPECT_FALSE(av::cms::builtin_look("").has_value());
  EXPECT_FALSE(av::cms::builtin_look("warm ").has_value());
}

TEST(Looks, WarmValues) {
  auto lut = *av::cms::builtin_look("warm");
  EXPECT_EQ(entry(lut, 0, 0, 0), (std::array<float, 3>{0.08f, 0.02f, 0.0f}));
  // Red clamps at 1; green input 16/32 = 0.5; blue 0.85.
  EXPECT_EQ(entry(lut, 32, 16, 32), (std::array<float, 3>{1.0f, 0.97f * 0.5f + 0.02f, 0.85f}));
}

TEST(Looks, FormulasAtSampleNodes) {
  // Grid positions chosen off the axes so that every term of each formula matters.
  const std::size_t ri = 5, gi = 19, bi = 27;
  const float r = ri / 32.0f, g = gi / 32.0f, b = bi / 32.0f;
  const float L = 0.299f * r + 0.587f * g + 0.114f * b;
  auto S = [](float x) {
    const float t = x < 0 ? 0 : (x > 1 ? 1 : x);
    return t * t * (3.0f - 2.0f * t);
  };
  auto clamp = [](float x) { return x < 0 ? 0.0f : (x > 1 ? 1.0f : x); };

  auto day = entry(*av::cms::builtin_look("dayForNight"), ri, gi, bi);
  EXPECT_EQ(day[0], clamp(0.35f * L));
  EXPECT_EQ(day[1], clamp(0.45f * L + 0.05f * g));
  EXPECT_EQ(day[2], clamp(0.65f * L + 0.15f * b));

  auto mono = entry(*av::cms::builtin_look("monoContrast"), ri, gi, bi);
  EXPECT_EQ(mono[0], S(S(L)));
  EXPECT_EQ(mono[0], mono[2]);

  auto cross = entry(*av::cms::builtin_look("crossProcess"), ri, gi, bi);
  EXPECT_EQ(cross[0], clamp(1.05f * S(r)));
  EXPECT_EQ(cross[1], clamp(1.1f * g - 0.03f));

  auto teal = entry(*av::cms::builtin_look("tealOrange"), ri, gi, bi);
  const float s = S(L);
  const float tb = 0.55f * (1.0f - s) + 0.3f * s;
  EXPECT_EQ(teal[2], clamp(0.75f * b + 0.25f * std::min(1.0f, 1.1f * L * tb) + 0.3f * (S(b) - b)));
  const float tg = 0.5f * (1.0f - s) + 0.62f * s;
  EXPECT_EQ(teal[1], clamp(0.75f * g + 0.25f * std::min(1.0f, 1.1f * L * tg) + 0.3f * (S(g) - g)));

  auto faded = entry(*av::cms::builtin_look("fadedFilm"), ri, gi, bi);
  const float xg = 0.84f * (0.8f * g + 0.2f * L) + 0.08f;
  EXPECT_EQ(faded[1], clamp(0.96f * xg + 0.02f));

  auto bleach = entry(*av::cms::builtin_look("bleachBypass"), ri, gi, bi);
  EXPECT_EQ(bleach[0], clamp(0.5f * (0.55f * L + 0.45f * r) + 0.5f * S(L)));

  auto cool = entry(*av::cms::builtin_look("cool"), ri, gi, bi);
  EXPECT_EQ(cool[2], clamp(0.9f * b + 0.1f));
}

TEST(Looks, WrittenAndReadBackAsCube) {
  auto lut = *av::cms::builtin_look("tealOrange");
  auto back = av::cms::parse_cube(av::cms::lut3d_to_cube_text(lut));
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->title, "Teal & Orange");
  ASSERT_EQ(back->data.size(), lut.data.size());
  for (std::size_t i = 0; i < lut.data.size(); ++i) ASSERT_NEAR(back->data[i], lut.data[i], 1e-6);
}
