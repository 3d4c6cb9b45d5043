#include <gtest/gtest.h>

#include <cmath>

#include "doc/document.h"
#include "doc/records.h"
#include "io/psd_map_ops.h"
#include "psd/descriptor.h"

namespace av::io {
namespace {

TEST(IoNewDocument, DefaultsAndFreshIds) {
  const doc::Document a =
      io_new_document("Untitled", 640, 480, color::ColorMode::Rgb, color::SampleDepth::U8);
  const doc::Document b =
      io_new_document("Other", 0, 3, color::ColorMode::Lab, color::SampleDepth::F32);
  EXPECT_GT(b.id, a.id);
  EXPECT_EQ(a.name, "Untitled");
  EXPECT_EQ(a.size, (doc::Size{640, 480}));
  EXPECT_EQ(b.size, (doc::Size{0, 3}));
  EXPECT_EQ(b.mode, color::ColorMode::Lab);
  EXPECT_EQ(b.depth, color::SampleDepth::F32);
  EXPECT_EQ(a.resolution_dpi, 72.0f);
  EXPECT_EQ(a.global_light.angle, 120.0f);
  EXPECT_EQ(a.global_light.altitude, 30.0f);
  EXPECT_EQ(a.measurement.scale.units, "pixels");
  EXPECT_EQ(a.measurement.scale.pixel_length, 1.0);
  EXPECT_EQ(a.measurement.scale.logical_length, 1.0);
  EXPECT_TRUE(a.measurement.count_groups.empty());
  EXPECT_EQ(a.text_styles.basic.name, "Basic Paragraph");
  EXPECT_TRUE(a.text_styles.character.empty());
  EXPECT_TRUE(a.layers.empty());
  EXPECT_FALSE(a.icc_profile);
  EXPECT_FALSE(a.selection);
  // Ids are shared with the model's own constructor.
  const doc::Document c =
      doc::document_new("x", 1, 1, color::ColorMode::Rgb, color::SampleDepth::U8);
  EXPECT_GT(c.id, b.id);
  const doc::Document huge = io_new_document("h", 0xFFFFFFFFu, 1, color::ColorMode::Rgb,
                                             color::SampleDepth::U8);
  EXPECT_EQ(huge.size.width, 2147483647);
}

psd::DescItem item(std::string_view key, psd::DescValue v) {
  return psd::DescItem{psd::DescKey::from_bytes(key), std::move(v)};
}

TEST(PsdMapOps, DescriptorNameOr) {
  const std::vector<psd::DescItem> int_first = {item("Nm  ", psd::DescInteger{3}),
                                                item("Nm  ", psd::desc_text("late"))};
  EXPECT_EQ(descriptor_name_or(std::nullopt, int_first), std::nullopt);
  EXPECT_EQ(descriptor_name_or(std::string("given"), int_first), "given");
  psd::DescText two_nuls{{'S', 'k', 'y', 0, 0}};
  const std::vector<psd::DescItem> text = {item("Opct", psd::DescDouble{1}),
                                           item("Nm  ", two_nuls)};
  EXPECT_EQ(descriptor_name_or(std::nullopt, text), "Sky");
  EXPECT_EQ(descriptor_name_or(std::nullopt, {}), std::nullopt);
}

TEST(PsdMapOps, SmallConversions) {
  EXPECT_EQ(rgb255_to_unit(300, -5, 127.5), (std::array<float, 3>{1.0f, 0.0f, 0.5f}));
  const doc::DuotoneInk ink = duotone_ink_black({0.1f, 0.2f, 0.3f});
  EXPECT_EQ(ink.name, "Black");
  ASSERT_EQ(ink.curve.size(), 2u);
  EXPECT_EQ(ink.curve[1].input, 1.0f);
  EXPECT_EQ(ink.curve[1].output, 1.0f);
  EXPECT_EQ(ink.color[2], 0.3f);
  EXPECT_EQ(normalize_crlf("a\r\nb\rc\n"), "a\nb\rc\n");
  EXPECT_EQ(normalize_crlf("\r\r\n\n"), "\r\n\n");
  const double values[] = {-3, 2, NAN};
  const std::pair<double, double> pairs[] = {{1, -7.5}};
  EXPECT_EQ(max_abs_value(values, pairs), 7.5);
  EXPECT_EQ(max_abs_value({}), 0.0);
  const double nan_only[] = {NAN};
  EXPECT_EQ(max_abs_value(nan_only), 0.0);
}

TEST(PsdMapOps, BlockAndDescriptorQueries) {
  const psd::FourCC candidates[] = {psd::fourcc("SoLd"), psd::fourcc("SoLE")};
  std::vector<psd::TaggedBlock> blocks(2);
  blocks[0].key = psd::fourcc("SoLE");
  blocks[1].key = psd::fourcc("SoLd");
  EXPECT_EQ(find_block_by_keys(candidates, blocks), 1u);
  blocks[1].key = psd::fourcc("lyid");
  EXPECT_EQ(find_block_by_keys(candidates, blocks), 0u);
  EXPECT_EQ(find_block_by_keys({}, blocks), std::nullopt);
  EXPECT_EQ(find_block_by_keys(candidates, {}), std::nullopt);

  const ExpectedNumber identity[] = {{"xx", 1}, {"xy", 0}, {"yx", 0}, {"yy", 1}, {"tx", 0}, {"ty", 0}};
  const auto trnf = [](psd::DescValue xx) {
    return psd::descriptor_new("Trnf")
        .with_item("xx", std::move(xx))
        .with_item("tx", psd::DescInteger{0})
        .with_item("yy", psd::DescUnitFloat{psd::fourcc("#Pxl"), 1.0});
  };
  EXPECT_TRUE(descriptor_numbers_match(trnf(psd::desc_text("?")), identity));
  EXPECT_TRUE(descriptor_numbers_match(trnf(psd::DescDouble{1.0000000001}), identity));
  EXPECT_FALSE(descriptor_numbers_match(trnf(psd::DescDouble{1.001}), identity));
  EXPECT_FALSE(descriptor_numbers_match(trnf(psd::DescDouble{NAN}), identity));
  EXPECT_TRUE(descriptor_numbers_match(trnf(psd::DescDouble{7}), {}));
}

TEST(PsdMapOps, Parallelogram) {
  EXPECT_FALSE(quad_is_not_parallelogram({0, 0, 10, 0, 10, 5, 0, 5}, 1e-6));
  EXPECT_TRUE(quad_is_not_parallelogram({0, 0, 10, 0, 11, 5, 0, 5}, 1e-6));
  EXPECT_TRUE(quad_is_not_parallelogram({0, 0, 10, 0, 10, NAN, 0, 5}, 1e-6));
}

TEST(PsdMapOps, LittleEndianBlocksAreDroppedForPsd) {
  std::vector<std::string> warnings;
  psd::TaggedBlock kept;
  kept.key = psd::fourcc("lsct");
  kept.signature = psd::fourcc("MIB8");
  kept.data.assign(16, 0);
  psd::TaggedBlock normal;
  normal.key = psd::fourcc("luni");
  EXPECT_TRUE(keep_block_for_psd(warnings, "layer \"Sky\"", normal));
  EXPECT_FALSE(keep_block_for_psd(warnings, "layer \"Sky\"", kept));
  kept.signature = psd::fourcc("46B8");
  kept.key = {0xFF, 'a', 'b', 'c'};
  EXPECT_FALSE(keep_block_for_psd(warnings, "document", kept));
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0],
            "layer \"Sky\": lsct block (16 bytes) kept from a little-endian TIFF cannot be written "
            "to PSD and was dropped");
  EXPECT_EQ(warnings[1],
            "document: \xEF\xBF\xBD"
            "abc block (16 bytes) kept from a little-endian TIFF cannot be written to PSD and was "
            "dropped");
}

}  // namespace
}  // namespace av::io
