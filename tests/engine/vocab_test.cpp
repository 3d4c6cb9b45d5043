#include "engine/vocab.h"

#include <limits>

#include <gtest/gtest.h>

#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

TEST(Vocab, EdgeNamesAreExact) {
  EXPECT_EQ(edge_from_name("topEdges"), EdgeKind::TopEdges);
  EXPECT_EQ(edge_from_name("horizontalCenters"), EdgeKind::HorizontalCenters);
  EXPECT_EQ(edge_from_name("rightEdges"), EdgeKind::RightEdges);
  EXPECT_EQ(static_cast<int>(*edge_from_name("leftEdges")), 3);
  EXPECT_FALSE(edge_from_name("TopEdges"));
  EXPECT_FALSE(edge_from_name("top"));
  EXPECT_FALSE(edge_from_name(""));
}

TEST(Vocab, WebFormatsIgnoreCase) {
  const std::pair<std::string_view, std::optional<WebFormat>> cases[] = {
      {"gif", WebFormat::Gif},   {"PNG-8", WebFormat::Png8},   {"png8", WebFormat::Png8},
      {"Png", WebFormat::Png24}, {"png-24", WebFormat::Png24}, {"PNG32", WebFormat::Png24},
      {"JPEG", WebFormat::Jpeg}, {"jpg", WebFormat::Jpeg},     {"wbmp", WebFormat::Wbmp},
      {"png-32", std::nullopt},  {"jpe", std::nullopt},        {" gif", std::nullopt},
  };
  for (const auto& [text, format] : cases) EXPECT_EQ(web_format_from_name(text), format) << text;
}

TEST(Vocab, ProofKinds) {
  EXPECT_EQ(proof_kind_from_name("profile"), ProofKind::Profile);
  for (const char* plate :
       {"workingCyanPlate", "workingMagentaPlate", "workingYellowPlate", "workingBlackPlate"}) {
    EXPECT_EQ(proof_kind_from_name(plate), ProofKind::WorkingPlate) << plate;
  }
  EXPECT_EQ(proof_kind_from_name("workingCmyPlate"), ProofKind::WorkingCmyPlates);
  EXPECT_EQ(proof_kind_from_name("legacyMacintoshRgb"), ProofKind::LegacyMacintoshRgb);
  EXPECT_EQ(proof_kind_from_name("colorBlindnessDeuteranopia"),
            ProofKind::ColorBlindnessDeuteranopia);
  EXPECT_FALSE(proof_kind_from_name("Profile"));
}

TEST(Vocab, ExportOptions) {
  EXPECT_EQ(export_options_from_params(J(R"({"quality":90})")).quality, 90.0);
  EXPECT_EQ(export_options_from_params(J(R"({"quality":-3})")).quality, -3.0);
  EXPECT_EQ(export_options_from_params(J(R"({"quality":7.5})")).quality, 7.5);
  EXPECT_FALSE(export_options_from_params(J(R"({"quality":"90"})")).quality);
  EXPECT_FALSE(export_options_from_params(J("{}")).quality);
  EXPECT_FALSE(export_options_from_params(J("null")).quality);
  EXPECT_TRUE(export_options_from_params(J(R"({"tiffLayers":true})")).tiff_layers);
  EXPECT_FALSE(export_options_from_params(J(R"({"tiffLayers":1})")).tiff_layers);
}

TextHitLayout one_line() {
  TextHitLayout layout;
  layout.lines = {TextHitLine{10.0f, -8.0f, 2.0f, 0.0f, 50.0f},
                  TextHitLine{20.0f, 2.0f, 12.0f, 15.0f, 5.0f}};
  return layout;
}

TEST(TextLayerContains, UnionOfLineBoxes) {
  const TextHitLayout layout = one_line();
  // Union: x 5..60, y -8..12; bounds inclusive.
  EXPECT_TRUE(text_layer_contains(layout, 5.0, -8.0));
  EXPECT_TRUE(text_layer_contains(layout, 60.0, 12.0));
  EXPECT_TRUE(text_layer_contains(layout, 58.0, 10.0));  // inside the union, outside both lines
  EXPECT_FALSE(text_layer_contains(layout, 60.01, 0.0));
  EXPECT_FALSE(text_layer_contains(layout, 30.0, 12.5));
}

TEST(TextLayerContains, TransformAndDegenerateTransform) {
  TextHitLayout moved = one_line();
  moved.transform = {2.0, 0.0, 0.0, 2.0, 100.0, 100.0};
  EXPECT_TRUE(text_layer_contains(moved, 100.0 + 2 * 60.0, 100.0 + 2 * 12.0));
  EXPECT_FALSE(text_layer_contains(moved, 30.0, 0.0));
  TextHitLayout flat = one_line();
  flat.transform = {1.0, 2.0, 2.0, 4.0, 500.0, 500.0};  // determinant 0: the point is used as it is
  EXPECT_TRUE(text_layer_contains(flat, 30.0, 0.0));
}

TEST(TextLayerContains, VerticalTextAndNaN) {
  TextHitLayout vertical = one_line();
  vertical.orientation = 1;
  // Turned union: y within -60..-5, x within -8..12.
  EXPECT_TRUE(text_layer_contains(vertical, 0.0, -30.0));
  EXPECT_FALSE(text_layer_contains(vertical, 30.0, 0.0));
  TextHitLayout with_nan = one_line();
  with_nan.lines.push_back(
      TextHitLine{std::numeric_limits<float>::quiet_NaN(), -100.0f, 100.0f, 0.0f, 0.0f});
  // The NaN origin is skipped; the line's top and bottom still count.
  EXPECT_TRUE(text_layer_contains(with_nan, 30.0, 90.0));
  EXPECT_FALSE(text_layer_contains(with_nan, 70.0, 0.0));
}

TEST(TextLayerContains, TextBoxInDocumentCoordinates) {
  TextHitLayout layout = one_line();
  layout.transform = {1.0, 0.0, 0.0, 1.0, 1000.0, 1000.0};
  layout.text_box = color::Rect{0, 0, 40, 40};
  EXPECT_TRUE(text_layer_contains(layout, 40.0, 40.0));
  EXPECT_TRUE(text_layer_contains(layout, 1030.0, 1000.0));  // on the lines
  EXPECT_FALSE(text_layer_contains(layout, 41.0, 0.0));
  TextHitLayout box_only;
  box_only.text_box = color::Rect{-5, -5, 5, 5};
  EXPECT_TRUE(text_layer_contains(box_only, 0.0, 0.0));
  EXPECT_FALSE(text_layer_contains(TextHitLayout{}, 0.0, 0.0));
}

}  // namespace
}  // namespace av::engine
