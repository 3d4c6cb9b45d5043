// Palette kind names and their aliases.

#include "algo/palette_names.h"

#include <gtest/gtest.h>

namespace av::algo {
namespace {

TEST(PaletteNames, ExactNamesAndAliases) {
  const std::pair<const char*, std::optional<PaletteKind>> cases[] = {
      {"exact", PaletteKind::Exact},          {"system", PaletteKind::SystemMac},
      {"systemMacOs", PaletteKind::SystemMac}, {"systemWindows", PaletteKind::SystemWindows},
      {"web", PaletteKind::Web},              {"uniform", PaletteKind::Uniform},
      {"localPerceptual", PaletteKind::Perceptual}, {"selective", PaletteKind::Selective},
      {"localAdaptive", PaletteKind::Adaptive}, {"adaptive", PaletteKind::Adaptive},
      {"System", std::nullopt},               {"selective ", std::nullopt},
      {"", std::nullopt},                     {"restrictive", std::nullopt},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(palette_kind_from_name(name), want) << name;
}

}  // namespace
}  // namespace av::algo
