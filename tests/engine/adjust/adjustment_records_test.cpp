// The declarations of the adjustment parameters: one table of kinds in the
// order of the command rows, writers that write only declared keys, and the
// cross-field rules the records carry.

#include <string>

#include <gtest/gtest.h>

#include "engine/adjust/adjustment_params.h"
#include "engine/adjust/adjust_rows.h"
#include "engine/registry.h"
#include "json/reader.h"
#include "json/writer.h"

namespace av::engine {
namespace {

using doc::Adjustment;

json::Value J(std::string_view text) {
  auto v = json::parse(text);
  if (!v.ok()) ADD_FAILURE() << "bad test JSON: " << text;
  return v.ok() ? std::move(v).value() : json::Value();
}

TEST(AdjustmentRecords, KindsFollowTheRowTable) {
  const auto kinds = adjustment_kind_params();
  const auto rows = adjustment_kind_rows();
  ASSERT_EQ(kinds.size(), rows.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(kinds[i].key, rows[i].key);
    EXPECT_EQ(find_adjustment_kind_params(kinds[i].key), &kinds[i]);
    EXPECT_EQ(adjustment_variant_of_kind(kinds[i].key), kinds[i].variant);
  }
  EXPECT_EQ(find_adjustment_kind_params("desaturate"), nullptr);
  EXPECT_EQ(adjustment_layer_params_schema("desaturate"), nullptr);
  EXPECT_NE(adjustment_layer_params_schema("levels")->find("path"), nullptr);
  EXPECT_EQ(find_adjustment_kind_params("levels")->schema->find("path"), nullptr);
}

// What a kind writes, for settings read from params, is declared by it.
TEST(AdjustmentRecords, WritersWriteDeclaredKeys) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"levels", R"({"cyan":{"gamma":2},"black":{"outWhite":9}})"},
      {"levels", R"({"a":{"inBlack":3}})"},
      {"curves", R"({"black":[[0,9],[255,255]]})"},
      {"curves", R"({"lightness":[[0,9],[255,255]]})"},
      {"channelMixer", R"({"monochrome":true})"},
      {"blackWhite", R"({"tint":true,"tintColor":"#336699"})"},
      {"selectiveColor", R"({"colors":"blues","cyan":5})"},
      {"colorLookup", R"({"interpolation":"tetrahedral","dither":true})"},
  };
  for (const AdjustmentKindParams& kind : adjustment_kind_params()) {
    auto a = adjustment_from_params(kind.key, J("{}"), nullptr, color::ColorMode::Rgb);
    ASSERT_TRUE(a.ok()) << kind.key;
    const json::Value written = kind.write(a.value());
    for (const json::Member& m : written.as_object())
      EXPECT_NE(kind.schema->find(m.key), nullptr) << kind.key << " writes " << m.key;
  }
  for (const auto& [key, params] : cases) {
    const AdjustmentKindParams* kind = find_adjustment_kind_params(key);
    auto a = adjustment_from_params(key, J(params), nullptr, color::ColorMode::Rgb);
    ASSERT_TRUE(a.ok()) << key << " " << params;
    const json::Value written = adjustment_to_params(a.value());
    for (const json::Member& m : written.as_object())
      EXPECT_NE(kind->schema->find(m.key), nullptr) << key << " writes " << m.key;
    EXPECT_TRUE(adjustment_from_params(key, written, nullptr, color::ColorMode::Rgb).value() ==
                a.value())
        << key << " " << json::to_string(written);
  }
}

TEST(AdjustmentRecords, InksSetOnlyTheKeysGiven) {
  // The inks change the chosen range over what its own key set.
  auto a = adjustment_from_params(
      "selectiveColor", J(R"({"reds":[1,2,3,4],"colors":"reds","cyan":50,"magenta":null})"),
      nullptr, color::ColorMode::Rgb);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(std::get<Adjustment::SelectiveColor>(a.value().params).adjustments[0],
            (std::array<float, 4>{50, 2, 3, 4}));
  // Over a base, an ink not given keeps the base's value even beyond the
  // range the keys are clamped to.
  Adjustment::SelectiveColor base;
  base.adjustments[2] = {150, -150, 7, 8};
  const Adjustment base_adjustment{base};
  auto over = adjustment_from_params("selectiveColor", J(R"({"colors":"greens","yellow":-5})"),
                                     &base_adjustment, color::ColorMode::Rgb);
  ASSERT_TRUE(over.ok());
  EXPECT_EQ(std::get<Adjustment::SelectiveColor>(over.value().params).adjustments[2],
            (std::array<float, 4>{150, -150, -5, 8}));
}

TEST(AdjustmentRecords, DeclaredRangesAndDefaults) {
  const ParamSchema& bc = *find_adjustment_kind_params("brightnessContrast")->schema;
  EXPECT_EQ(bc.find("contrast")->range, (ParamRange{-50, 100}));
  EXPECT_EQ(bc.find("contrast")->alternate_range, (ParamRange{-100, 100}));
  const ParamSchema& levels = *find_adjustment_kind_params("levels")->schema;
  // The composite channel's keys are declared at the top level.
  EXPECT_EQ(levels.find("inWhite")->range, (ParamRange{2, 255}));
  EXPECT_EQ(levels.find("gamma")->default_text, "1");
  EXPECT_EQ(levels.find("lightness")->type, ParamType::Object);
  const ParamSchema& pf = *find_adjustment_kind_params("photoFilter")->schema;
  EXPECT_EQ(pf.find("filter")->choices.size(), photo_filter_presets().size());
  EXPECT_EQ(pf.find("density")->default_text, "25");
  EXPECT_NE(find_adjustment_kind_params("curves")->schema->find("eyedropper"), nullptr);
}

}  // namespace
}  // namespace av::engine
