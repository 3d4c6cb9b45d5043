// Edits bounded to the region they change give the pixels the whole-canvas
// computation gave: selections (combined and feathered), Clear, Merge Down
// and Flatten Image, each against that computation written out here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "algo/selection_feather.h"
#include "algo/selection_mask.h"
#include "compose/compose.h"
#include "core_cmds_util.h"
#include "engine/layer_helpers.h"
#include "engine/selection/selection_ops.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::edit_installed;
using test::run_ok;

// The marquee over the whole canvas: coverage, feather and combination in
// one canvas-sized buffer.
std::optional<raster::Surface> whole_canvas_marquee(const doc::Document& d,
                                                    const MarqueeParams& p) {
  const std::int32_t W = d.size.width, H = d.size.height;
  const color::Rect canvas{0, 0, W, H};
  raster::Surface coverage = marquee_coverage(p, W, H);
  if (p.feather <= 0.0f && p.mode == algo::SelectionCombineMode::Replace) {
    if (raster::surface_content_bounds(coverage).is_empty()) return std::nullopt;
    return coverage;
  }
  std::vector<float> values = raster::surface_read_region_f32(coverage, canvas);
  if (p.feather > 0.0f)
    values = algo::selection_feather(values, static_cast<std::size_t>(W),
                                     static_cast<std::size_t>(H), std::min(p.feather, 1000.0f));
  if (p.mode != algo::SelectionCombineMode::Replace) {
    if (!d.selection) {
      if (p.mode != algo::SelectionCombineMode::Add) return std::nullopt;
    } else {
      const std::vector<float> old = raster::surface_read_region_f32(*d.selection, canvas);
      for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(algo::combine_coverage_byte(old[i], values[i], p.mode)) /
                    255.0f;
    }
  }
  raster::Surface out = selection_surface_new();
  raster::surface_write_region_f32(out, canvas, values);
  raster::surface_drop_default_tiles(out);
  if (raster::surface_content_bounds(out).is_empty()) return std::nullopt;
  return out;
}

std::vector<std::uint8_t> bytes_around(const raster::Surface& s, const doc::Document& d) {
  return raster::surface_read_region_bytes(
      s, color::Rect{-20, -20, d.size.width + 20, d.size.height + 20});
}

TEST(RegionBounded, MarqueeSelectionsMatchTheWholeCanvas) {
  // Existing selections: none, a rectangle, Select All (its default pixel
  // selected) and a feathered ellipse of partial values.
  doc::Document base =
      doc::document_new("S", 300, 200, color::ColorMode::Rgb, color::SampleDepth::U8);
  std::vector<std::optional<raster::Surface>> existing{std::nullopt};
  {
    doc::Document d = base;
    marquee_selection_edit(d, MarqueeParams{color::Rect{40, 30, 160, 120}});
    existing.push_back(d.selection);
    existing.push_back(raster::surface_new_with_default(selection_surface_new().format(),
                                                        std::array<float, 1>{1.0f}));
    MarqueeParams soft{color::Rect{100, 50, 290, 190}, true, true, 9.0f};
    marquee_selection_edit(d, soft);
    existing.push_back(d.selection);
  }
  const color::Rect shapes[] = {{120, 80, 140, 100},
                                {-30, -10, 60, 70},
                                {250, 150, 400, 260},
                                {500, 500, 520, 520},
                                {0, 0, 300, 200}};
  const float feathers[] = {0.0f, 3.0f, 12.5f, 70.0f};
  for (std::size_t e = 0; e < existing.size(); ++e) {
    for (const color::Rect& shape : shapes) {
      for (float feather : feathers) {
        for (int mode = 0; mode < 4; ++mode) {
          {
            const bool ellipse = (mode + e) % 2 == 1;
            MarqueeParams p{shape, ellipse, true, feather, static_cast<algo::SelectionCombineMode>(mode)};
            doc::Document d = base;
            d.selection = existing[e];
            const std::optional<raster::Surface> expected = whole_canvas_marquee(d, p);
            marquee_selection_edit(d, p);
            const std::string what = "existing " + std::to_string(e) + " shape " +
                                     std::to_string(shape.x0) + " feather " +
                                     std::to_string(feather) + " mode " + std::to_string(mode) +
                                     (ellipse ? " ellipse" : "");
            ASSERT_EQ(d.selection.has_value(), expected.has_value()) << what;
            if (expected) {
              EXPECT_EQ(bytes_around(*d.selection, d), bytes_around(*expected, d)) << what;
            }
          }
        }
      }
    }
  }
}

TEST(RegionBounded, AFeatheredMarqueeOnAHugeCanvasStaysSmall) {
  doc::Document d =
      doc::document_new("S", 300000, 300000, color::ColorMode::Rgb, color::SampleDepth::U8);
  marquee_selection_edit(d, MarqueeParams{color::Rect{150000, 150000, 150020, 150020}, false, true,
                                          3.0f, algo::SelectionCombineMode::Add});
  ASSERT_TRUE(d.selection);
  EXPECT_LE(d.selection->tile_count(), 4u);
  const color::Rect bounds = raster::surface_content_bounds(*d.selection);
  EXPECT_TRUE(bounds.x0 < 150000 && bounds.x0 >= 149990) << bounds.x0;
  EXPECT_TRUE(bounds.x1 > 150020 && bounds.x1 <= 150030) << bounds.x1;
}

// Clear the old way: the whole area read, changed and written back.
void whole_area_clear(raster::Surface& surface, const color::Rect& area,
                      const raster::Surface* selection) {
  std::vector<float> samples = raster::surface_read_region_f32(surface, area);
  std::vector<float> coverage;
  if (selection) coverage = raster::surface_read_region_f32(*selection, area);
  const std::size_t spp = surface.sample_count();
  for (std::size_t i = 0; i < samples.size() / spp; ++i) {
    const float c = selection ? std::clamp(coverage[i], 0.0f, 1.0f) : 1.0f;
    if (c <= 0.0f) continue;
    float* px = samples.data() + i * spp;
    if (c >= 1.0f) {
      std::fill(px, px + spp, 0.0f);
    } else {
      px[spp - 1] *= 1.0f - c;
    }
  }
  raster::surface_write_region_f32(surface, area, samples);
}

TEST(RegionBounded, ClearMatchesTheWholeArea) {
  const char* selections[] = {R"({"x":10,"y":20,"width":300,"height":200,"feather":4})",
                              R"({"x":0,"y":0,"width":700,"height":500,"ellipse":true})"};
  for (const char* rect : selections) {
    Session s = test::session_with(R"({"width":700,"height":500,"background":"transparent"})");
    const LayerId id = *test::active_entry(s).active_layer;
    edit_installed(s, [](doc::Document& d) {
      raster::Surface& px = std::get<raster::Surface>(d.layers[0].content.value);
      raster::surface_fill_rect(px, {0, 0, 600, 450}, std::array<float, 4>{0.3f, 0.6f, 0.9f, 1});
      raster::surface_fill_rect(px, {100, 100, 130, 300}, std::array<float, 4>{1, 0, 0, 0.5f});
    });
    run_ok(s, "select.rect", rect);
    const doc::Document& before = active_doc(s);
    raster::Surface expected = std::get<raster::Surface>(before.layers[0].content.value);
    whole_area_clear(expected, selection_extent(*before.selection, {0, 0, 700, 500}),
                     &*before.selection);
    run_ok(s, "edit.clear");
    const auto& got = std::get<raster::Surface>(doc::layer_by_id(active_doc(s), id)->content.value);
    EXPECT_EQ(bytes_around(got, active_doc(s)), bytes_around(expected, active_doc(s))) << rect;
  }
}

TEST(RegionBounded, ClearAfterSelectAllDropsEveryTileOfATransparentLayer) {
  Session s = test::session_with(R"({"width":2000,"height":1000,"background":"transparent"})");
  edit_installed(s, [](doc::Document& d) {
    raster::surface_fill_rect(std::get<raster::Surface>(d.layers[0].content.value),
                              {0, 0, 2000, 1000}, std::array<float, 4>{1, 1, 0, 1});
  });
  run_ok(s, "select.all");
  run_ok(s, "edit.clear");
  EXPECT_EQ(test::pixels(active_doc(s).layers[0]).tile_count(), 0u);
}

// Merge Down and Flatten Image the old way: one composite of the whole area,
// converted pixel by pixel.
raster::Surface whole_area_merge(const doc::Document& d, std::size_t upper) {
  doc::Document scratch = doc::document_new("m", d.size.width, d.size.height, d.mode, d.depth);
  scratch.layers = {d.layers[upper - 1], d.layers[upper]};
  const color::Rect canvas{0, 0, d.size.width, d.size.height};
  color::Rect region;
  for (const doc::Layer& l : scratch.layers)
    region = color::rect_unite(region, layer_surface_extent(test::pixels(l), canvas));
  const color::PixelFormat format = test::pixels(d.layers[upper - 1]).format();
  raster::Surface out = raster::surface_new(format);
  const compose::RgbaRegion c = compose::compose_region(scratch, region, compose::kComposeTile);
  std::vector<float> samples(c.pixels.size() * 4);
  float pixel[5];
  for (std::size_t i = 0; i < c.pixels.size(); ++i) {
    const auto& p = c.pixels[i];
    color_to_mode_pixel(true, format.mode, {p[0], p[1], p[2], p[3]}, pixel);
    std::copy(pixel, pixel + 4, samples.begin() + static_cast<std::ptrdiff_t>(i * 4));
  }
  raster::surface_write_region_f32(out, region, samples);
  return out;
}

TEST(RegionBounded, MergeDownAndFlattenMatchTheWholeArea) {
  // A Background (shared tiles), a painted layer with a mask, and a
  // Dissolve layer whose noise depends on the position.
  for (const char* blend : {"Multiply", "Dissolve"}) {
    Session s = test::session_with(R"({"width":900,"height":600,"background":"#336699"})");
    run_ok(s, "layer.new.layer");
    run_ok(s, "layer.setProps", std::string(R"({"opacity":0.6,"blend":")") + blend + "\"}");
    edit_installed(s, [](doc::Document& d) {
      raster::Surface& px = std::get<raster::Surface>(d.layers[1].content.value);
      raster::surface_fill_rect(px, {-50, 40, 700, 560},
                                std::array<float, 4>{0.9f, 0.5f, 0.1f, 0.8f});
      raster::surface_fill_rect(px, {300, 0, 310, 600}, std::array<float, 4>{0, 1, 0, 1});
      d.layers[1].mask = doc::Mask();
      raster::surface_fill_rect(d.layers[1].mask->surface, {0, 0, 450, 600},
                                std::array<float, 1>{0.25f});
    });
    const raster::Surface expected = whole_area_merge(active_doc(s), 1);
    // Flatten: the whole canvas composed at once, straight into RGBA.
    const compose::RgbaRegion all = compose::compose_document(active_doc(s));
    std::vector<float> rgba;
    for (const auto& p : all.pixels) rgba.insert(rgba.end(), p.begin(), p.end());
    raster::Surface flat(expected.format());
    raster::surface_write_region_f32(flat, all.rect, rgba);
    const std::vector<std::uint8_t> flat_expected =
        raster::surface_read_region_bytes(flat, {0, 0, 900, 600});
    run_ok(s, "layer.mergeDown");
    EXPECT_EQ(bytes_around(test::pixels(active_doc(s).layers[0]), active_doc(s)),
              bytes_around(expected, active_doc(s)))
        << blend;
    run_ok(s, "edit.undo");
    run_ok(s, "layer.flattenImage");
    EXPECT_EQ(
        raster::surface_read_region_bytes(test::pixels(active_doc(s).layers[0]), {0, 0, 900, 600}),
        flat_expected)
        << blend;
  }
}

}  // namespace
}  // namespace av::engine
