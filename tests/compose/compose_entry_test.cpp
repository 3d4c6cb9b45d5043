// The compose entry: blend modes through compose_region, the calling-thread
// and parallel paths, thread counts, per-thread colour state and the other
// entries (scaled, preview, surface, 8-bit).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "cms/cmyk_transforms.h"
#include "color/cmyk_slot.h"
#include "color/color_space.h"
#include "compose/blend_pixel.h"
#include "compose/compose.h"
#include "compose/fx_pattern.h"
#include "compose_test_util.h"
#include "core/parallel.h"
#include "doc/path.h"
#include "raster/rgba_read.h"

namespace av::compose::testing {
namespace {

using color::BlendMode;
using color::Rect;

// Every blend mode (but Dissolve and PassThrough) composited at half alphas
// and reduced opacities gives the pixel maths' own result, in 32-bit and in
// 8-bit documents.
TEST(ComposeRegion, EveryBlendModeAtHalfAlphas) {
  const Rgba back{0.25f, 0.5f, 0.75f, 0.5f};
  const Rgba src{0.6f, 0.3f, 0.9f, 0.8f};
  for (auto depth : {color::SampleDepth::F32, color::SampleDepth::U8}) {
    for (int m = 1; m < color::kBlendModeCount; ++m) {
      const auto mode = static_cast<BlendMode>(m);
      if (mode == BlendMode::Dissolve) continue;
      doc::Document d = make_doc(4, 4, color::ColorMode::Rgb, depth);
      d.layers.push_back(solid_layer({0, 0, 4, 4}, back));
      doc::Layer top = solid_layer({0, 0, 4, 4}, src);
      top.blend = mode;
      top.opacity = 0.5f;
      top.fill_opacity = 0.5f;
      d.layers.push_back(std::move(top));
      Rgba want;
      {
        const BlendFlagsScope flags({false, depth == color::SampleDepth::F32});
        want = composite(mode, back, src, 0.25f);
      }
      expect_px(compose_px(d, 1, 2), want, 1e-6f, std::string("mode ") + std::to_string(m));
    }
  }
}

// A few modes by hand, opaque over opaque: the mode's function itself.
TEST(ComposeRegion, OpaqueModesByHand) {
  struct Case {
    BlendMode mode;
    Rgba want;
  };
  const Case cases[] = {
      {BlendMode::Normal, {0.5f, 0.5f, 0.5f, 1.0f}},
      {BlendMode::Multiply, {0.25f, 0.125f, 0.5f, 1.0f}},
      {BlendMode::Screen, {0.75f, 0.625f, 1.0f, 1.0f}},
      {BlendMode::Darken, {0.5f, 0.25f, 0.5f, 1.0f}},
      {BlendMode::Lighten, {0.5f, 0.5f, 1.0f, 1.0f}},
      {BlendMode::Difference, {0.0f, 0.25f, 0.5f, 1.0f}},
      {BlendMode::LinearDodge, {1.0f, 0.75f, 1.5f, 1.0f}},
      {BlendMode::Subtract, {0.0f, 0.0f, 0.5f, 1.0f}},
  };
  for (const Case& c : cases) {
    doc::Document d = make_doc(2, 2);
    d.layers.push_back(solid_layer({0, 0, 2, 2}, {0.5f, 0.25f, 1.0f, 1.0f}));
    d.layers.push_back(solid_layer({0, 0, 2, 2}, {0.5f, 0.5f, 0.5f, 1.0f}));
    d.layers.back().blend = c.mode;
    expect_px(compose_px(d, 0, 0), c.want, 1e-6f, std::string(doc::blend_mode_name(c.mode)));
  }
}

// 32-bit float documents do not clip Linear Dodge; 8/16-bit ones do.
TEST(ComposeRegion, FloatDocumentsKeepValuesAboveOne) {
  for (auto depth : {color::SampleDepth::F32, color::SampleDepth::U16}) {
    doc::Document d = make_doc(2, 2, color::ColorMode::Rgb, depth);
    d.layers.push_back(solid_layer({0, 0, 2, 2}, {0.75f, 0.5f, 0.25f, 1.0f}));
    d.layers.push_back(solid_layer({0, 0, 2, 2}, {0.75f, 0.25f, 0.25f, 1.0f}));
    d.layers.back().blend = BlendMode::LinearDodge;
    const float r = compose_px(d, 0, 0)[0];
    EXPECT_FLOAT_EQ(r, depth == color::SampleDepth::F32 ? 1.5f : 1.0f);
  }
}

// Lab documents mix Normal in CIE Lab.
TEST(ComposeRegion, LabDocumentsMixNormalInLab) {
  const Rgba back{1.0f, 0.0f, 0.0f, 1.0f};
  const Rgba src{0.0f, 0.0f, 1.0f, 1.0f};
  doc::Document d = make_doc(2, 2, color::ColorMode::Lab);
  d.layers.push_back(solid_layer({0, 0, 2, 2}, back));
  d.layers.push_back(solid_layer({0, 0, 2, 2}, src));
  d.layers.back().opacity = 0.5f;
  Rgba lab_mix, plain;
  {
    const BlendFlagsScope flags({true, true});
    lab_mix = composite(BlendMode::Normal, back, src, 0.5f);
  }
  plain = composite(BlendMode::Normal, back, src, 0.5f);
  ASSERT_NE(lab_mix, plain);
  expect_px(compose_px(d, 0, 0), lab_mix);
}

// A document with a bit of everything, large enough for several bands.
doc::Document busy_document(bool with_vector_mask) {
  doc::Document d = make_doc(600, 530);
  d.layers.push_back(pattern_layer({0, 0, 600, 530}, [](int x, int y) {
    return Rgba{(x % 97) / 96.0f, (y % 53) / 52.0f, ((x + y) % 31) / 30.0f, 1.0f};
  }));
  doc::Layer dissolve = solid_layer({50, 40, 560, 500}, {0.9f, 0.1f, 0.2f, 0.7f});
  dissolve.blend = BlendMode::Dissolve;
  dissolve.opacity = 0.6f;
  d.layers.push_back(std::move(dissolve));
  doc::Layer clip = solid_layer({0, 0, 600, 530}, {0.1f, 0.8f, 0.3f, 1.0f});
  clip.clipped = true;
  clip.blend = BlendMode::Multiply;
  d.layers.push_back(std::move(clip));
  std::vector<doc::Layer> kids;
  kids.push_back(solid_layer({200, 100, 400, 450}, {0.2f, 0.3f, 0.9f, 0.6f}));
  kids.back().blend = BlendMode::Overlay;
  kids.push_back(adjustment_layer(doc::Adjustment{doc::Adjustment::Invert{}}));
  kids.back().opacity = 0.5f;
  doc::Layer g = group_layer(std::move(kids));
  g.opacity = 0.7f;
  doc::VectorMask vm;
  doc::Subpath sp;
  sp.closed = true;
  for (auto [x, y] : {std::pair{100.0, 80.0}, {520.0, 120.0}, {480.0, 470.0}, {90.0, 400.0}}) {
    sp.knots.push_back(doc::Knot{{x, y}, {x, y}, {x, y}, false});
  }
  vm.path.subpaths.push_back(sp);
  if (with_vector_mask) g.vector_mask = vm;
  d.layers.push_back(std::move(g));
  return d;
}

// The parallel path (tile mode with many threads, band mode with one) gives
// exactly the pixels of composing the whole Rect as one area on the calling
// thread, and so does a different tile side.
TEST(ComposeRegion, ThreadCountsAndTilingsAgree) {
  const Rect rect{-3, 5, 598, 531};
  for (bool vector_mask : {false, true}) {
    const doc::Document d = busy_document(vector_mask);
    PatternCache patterns(&d.patterns);
    const ComposeContext ctx = compose_context_new(d, patterns);
    const RgbaRegion single = compose_region_single(d, rect, false, true, ctx);
    RgbaRegion one, many;
    {
      const core::PoolLimit limit(1);  // 3 bands >= 2 x 1 thread: band mode
      one = compose_region(d, rect, kComposeTile);
    }
    {
      const core::PoolLimit limit(16);  // 3 bands < 32: tile mode
      many = compose_region(d, rect, kComposeTile);
    }
    // Same tiles, whatever the mode and the thread count.
    expect_same(one, many);
    if (!vector_mask) {
      expect_same(single, one);
      expect_same(single, compose_region(d, rect, 100));
      expect_same(single, compose_region(d, rect, 1024));  // one area, calling thread
    } else {
      // Scan-converted edges accumulate along each row from the area's left
      // edge, so other tile grids may differ by float rounding there.
      ASSERT_EQ(single.pixels.size(), one.pixels.size());
      for (std::size_t i = 0; i < one.pixels.size(); ++i)
        expect_px(one.pixels[i], single.pixels[i], 1e-6f);
    }
  }
}

// Bytes converted tile by tile as they are composed are those of converting
// the float composite, on any thread count, tile side and Rect.
TEST(ComposeRegion, BytesTileByTileMatchTheFloatComposite) {
  doc::Document d = busy_document(true);
  doc::Layer styled = solid_layer({150, 300, 420, 380}, {0.9f, 0.8f, 0.1f, 0.9f});
  doc::Effect shadow;
  shadow.fx = doc::Effect::DropShadow{};
  styled.effects.items = {shadow};
  d.layers.push_back(std::move(styled));
  for (std::size_t threads : {1u, 16u}) {
    const core::PoolLimit limit(threads);
    for (const Rect rect : {Rect{-3, 5, 598, 531}, Rect{10, 10, 50, 60}, Rect{4, 4, 4, 9}}) {
      for (std::int32_t side : {kComposeTile, 100}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads, side " << side << ", rect "
                                          << rect.x0 << "," << rect.y0);
        EXPECT_EQ(compose_region_rgba8(d, rect, side),
                  rgba_f32_to_rgba8(compose_region(d, rect, side)));
      }
    }
  }
}

TEST(ComposeRegion, EmptyRectsAndSmallSides) {
  doc::Document d = make_doc(8, 8);
  d.layers.push_back(solid_layer({1, 1, 5, 5}, {0.2f, 0.4f, 0.6f, 0.8f}));
  const RgbaRegion empty = compose_region(d, Rect{4, 4, 4, 9}, 256);
  EXPECT_TRUE(empty.pixels.empty());
  EXPECT_EQ(empty.rect, (Rect{4, 4, 4, 9}));
  const Rect r{0, 0, 3, 3};
  const RgbaRegion ref = compose_region(d, r, 256);
  for (int side : {0, 1, -7}) expect_same(ref, compose_region(d, r, side));
  // 257 x 1 takes the parallel path with one band of two tiles.
  const RgbaRegion wide = compose_region(d, Rect{0, 2, 257, 3}, 256);
  ASSERT_EQ(wide.pixels.size(), 257u);
  expect_px(wide.pixels[3], {0.2f, 0.4f, 0.6f, 0.8f});
  expect_px(wide.pixels[256], {0, 0, 0, 0});
}

TEST(ComposeRegion, RectsBeyondTheCanvasComposeLikeAnyOther) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({-2, -2, 2, 2}, {1.0f, 0.5f, 0.0f, 1.0f}));
  const RgbaRegion r = compose_region(d, Rect{-3, -3, 1, 1}, 256);
  expect_px(at(r, -3, -3), {0, 0, 0, 0});
  expect_px(at(r, -2, -2), {1.0f, 0.5f, 0.0f, 1.0f});
  expect_px(at(r, 0, 0), {1.0f, 0.5f, 0.0f, 1.0f});
}

// Faults mended: the previous blend flags are restored (not cleared) after a
// composite, and each composite runs with its own document's flags.
TEST(ComposeRegion, BlendFlagsAreRestoredNotCleared) {
  doc::Document rgb = make_doc(300, 300, color::ColorMode::Rgb, color::SampleDepth::U8);
  rgb.layers.push_back(solid_layer({0, 0, 300, 300}, {1.0f, 0.0f, 0.0f, 1.0f}));
  rgb.layers.push_back(solid_layer({0, 0, 300, 300}, {0.0f, 0.0f, 1.0f, 1.0f}));
  rgb.layers.back().opacity = 0.5f;
  const Rgba plain =
      composite(BlendMode::Normal, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, 0.5f);
  const BlendFlagsScope outer({true, true});
  for (Rect r : {Rect{0, 0, 2, 2}, Rect{0, 0, 300, 300}}) {
    const RgbaRegion out = compose_region(rgb, r, 256);
    expect_px(out.pixels[0], plain);
    EXPECT_EQ(blend_flags(), (BlendFlags{true, true}));
  }
}

// Composites of a Lab and an RGB document running at the same time on the
// shared pool each blend in their own mode, whatever tasks the pool's
// threads pick up while they wait.
TEST(ComposeRegion, ConcurrentCompositesKeepTheirOwnColourState) {
  auto make = [](color::ColorMode mode) {
    doc::Document d = make_doc(520, 520, mode);
    d.layers.push_back(pattern_layer({0, 0, 520, 520}, [](int x, int y) {
      return Rgba{(x % 7) / 6.0f, (y % 5) / 4.0f, 0.5f, 1.0f};
    }));
    d.layers.push_back(solid_layer({0, 0, 520, 520}, {0.1f, 0.9f, 0.4f, 0.5f}));
    return d;
  };
  const doc::Document lab = make(color::ColorMode::Lab);
  const doc::Document rgb = make(color::ColorMode::Rgb);
  const Rect all{0, 0, 520, 520};
  const RgbaRegion lab_ref = compose_region(lab, all, 256);
  const RgbaRegion rgb_ref = compose_region(rgb, all, 256);
  ASSERT_NE(lab_ref.pixels[1], rgb_ref.pixels[1]);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 3; ++k) {
        const bool use_lab = (t + k) % 2 == 0;
        const RgbaRegion out = compose_region(use_lab ? lab : rgb, all, 128);
        if (out.pixels != (use_lab ? lab_ref : rgb_ref).pixels) ++mismatches;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// A Multichannel document starts from its ink image, not transparency.
TEST(ComposeRegion, MultichannelStartsFromTheInks) {
  doc::Document d = make_doc(4, 4, color::ColorMode::Multichannel);
  doc::Channel ink;
  ink.spot = true;
  ink.opacity = 1.0f;
  ink.color = color::Color{color::ColorMode::Rgb, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f};
  raster::surface_fill_rect(ink.surface, Rect{0, 0, 2, 4}, std::array<float, 1>{1.0f});
  d.channels.push_back(ink);
  const RgbaRegion r = compose_region(d, Rect{0, 0, 4, 4}, 256);
  expect_px(at(r, 1, 1), {0.0f, 0.5f, 1.0f, 1.0f});
  expect_px(at(r, 3, 1), {1.0f, 1.0f, 1.0f, 1.0f});
}

TEST(ComposeRegion, RgbaToBytes) {
  RgbaRegion r{{{0.5f, 1.2f, -0.1f, 1.0f}, {0.0f, 0.2f, 0.4f, 0.6f}}, Rect{0, 0, 2, 1}};
  EXPECT_EQ(rgba_f32_to_rgba8(r), (std::vector<std::uint8_t>{128, 255, 0, 255, 0, 51, 102, 153}));
  r.pixels.pop_back();  // fewer pixels than the Rect: the rest stays zero
  EXPECT_EQ(rgba_f32_to_rgba8(r), (std::vector<std::uint8_t>{128, 255, 0, 255, 0, 0, 0, 0}));
}

// Many pixels at once convert exactly as one value at a time does, at the
// rounding boundaries and for values outside 0..1.
TEST(ComposeRegion, RgbaToBytesInBulk) {
  const float specials[] = {0.0f,
                            -0.0f,
                            -1e-30f,
                            1.0f,
                            1.0000001f,
                            7.5f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            0.5f / 255.0f,
                            std::nextafter(0.5f / 255.0f, 0.0f),
                            254.5f / 255.0f,
                            std::nextafter(254.5f / 255.0f, 1.0f)};
  RgbaRegion r{{}, Rect{0, 0, 97, 3}};
  for (std::size_t i = 0; i < 97 * 3; ++i) {
    Rgba p;
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t k = i * 4 + c;
      p[c] = k % 3 == 0 ? specials[k % std::size(specials)] : static_cast<float>(k % 1021) / 1020.0f;
    }
    r.pixels.push_back(p);
  }
  const std::vector<std::uint8_t> bytes = rgba_f32_to_rgba8(r);
  ASSERT_EQ(bytes.size(), r.pixels.size() * 4);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    ASSERT_EQ(bytes[i], color::encode_u8(r.pixels[i / 4][i % 4])) << "sample " << i;
}

TEST(ComposeRegion, PlainLayerAlone) {
  doc::Layer l = solid_layer({0, 0, 2, 2}, {0.2f, 0.4f, 0.6f, 1.0f});
  l.opacity = 0.5f;
  const RgbaRegion r = compose_region_plain(l, Rect{1, 1, 3, 3});
  expect_px(at(r, 1, 1), {0.2f, 0.4f, 0.6f, 0.5f});
  expect_px(at(r, 2, 2), {0, 0, 0, 0});
}

// ---- CMYK --------------------------------------------------------------------

// A pair that maps every colour to one fixed value, standing for whatever a
// caller may have installed on its thread.
struct Fixed : color::CmykPixelTransform {
  std::vector<float> value;
  explicit Fixed(std::vector<float> v) : value(std::move(v)) {}
  void transform_pixel(const float*, float* out) const override {
    std::copy(value.begin(), value.end(), out);
  }
};
color::CmykTransformsPtr foreign_pair() {
  auto p = std::make_shared<color::CmykTransforms>();
  p->to_rgb = std::make_shared<Fixed>(std::vector<float>{0.0f, 1.0f, 0.0f});
  p->from_rgb = std::make_shared<Fixed>(std::vector<float>{0.9f, 0.9f, 0.9f, 0.9f});
  return p;
}

cms::SharedProfileBytes press_profile() {
  std::ifstream in("/usr/share/color/icc/ghostscript/ps_cmyk.icc", std::ios::binary);
  if (!in) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
}

doc::Document cmyk_document(const cms::SharedProfileBytes& profile) {
  doc::Document d = make_doc(300, 260, color::ColorMode::Cmyk, color::SampleDepth::F32);
  d.icc_profile = doc::SharedBytes(profile);
  raster::Surface s = raster::surface_new({color::ColorMode::Cmyk, color::SampleDepth::F32, true});
  raster::surface_fill_rect(s, Rect{0, 0, 300, 260},
                            std::array<float, 5>{0.2f, 0.6f, 0.1f, 0.3f, 1.0f});
  d.layers.push_back(doc::Layer{doc::LayerContent(std::move(s))});
  return d;
}

// Fault mended: CMYK pixels convert through the document's own pair, on the
// calling thread and in the pool's jobs, whatever the caller installed; the
// caller's pair is back afterwards.
TEST(ComposeCmyk, DocumentPairInEveryJob) {
  cms::install_cms_hooks();
  const auto profile = press_profile();
  if (!profile) GTEST_SKIP() << "ghostscript CMYK profile not installed";
  const doc::Document d = cmyk_document(profile);
  const auto pair = cms::cmyk_transforms_for_profile(profile);
  ASSERT_NE(pair, nullptr);
  std::array<float, 3> want{};
  const std::array<float, 4> cmyk{0.2f, 0.6f, 0.1f, 0.3f};
  pair->to_rgb->transform_pixel(cmyk.data(), want.data());

  const auto foreign = foreign_pair();
  color::with_cmyk_transforms(foreign, [&] {
    for (Rect r : {Rect{0, 0, 3, 3}, Rect{0, 0, 300, 260}}) {
      const RgbaRegion out = compose_region(d, r, 256);
      for (const Rgba& p : {out.pixels.front(), out.pixels.back()}) {
        expect_px(p, {want[0], want[1], want[2], 1.0f}, 1e-6f);
      }
      EXPECT_EQ(color::thread_cmyk_transforms(), foreign.get());
    }
    // An RGB document composed meanwhile sees no CMYK pair at all.
    doc::Document rgb = cmyk_document(profile);
    rgb.mode = color::ColorMode::Rgb;
    const Rgba got = compose_px(rgb, 5, 5);
    color::ColorTriple plain{};
    color::with_cmyk_transforms(nullptr, [&] {
      plain = color::cmyk_to_rgb({0.2f, 0.6f, 0.1f, 0.3f});
    });
    expect_px(got, {plain[0], plain[1], plain[2], 1.0f}, 1e-6f);
  });
}

// Fault mended: a CMYK surface of the composite takes its samples from the
// document's pair, not from what the caller installed.
TEST(ComposeCmyk, SurfaceSamplesThroughTheDocumentPair) {
  cms::install_cms_hooks();
  const auto profile = press_profile();
  if (!profile) GTEST_SKIP() << "ghostscript CMYK profile not installed";
  doc::Document d = make_doc(3, 2, color::ColorMode::Cmyk, color::SampleDepth::F32);
  d.icc_profile = doc::SharedBytes(profile);
  d.layers.push_back(solid_layer({0, 0, 3, 2}, {0.25f, 0.5f, 0.75f, 1.0f}));
  const auto pair = cms::cmyk_transforms_for_profile(profile);
  ASSERT_NE(pair, nullptr);
  std::array<float, 4> want{};
  const std::array<float, 3> rgb{0.25f, 0.5f, 0.75f};
  pair->from_rgb->transform_pixel(rgb.data(), want.data());
  const color::PixelFormat fmt{color::ColorMode::Cmyk, color::SampleDepth::F32, false};
  raster::Surface s = color::with_cmyk_transforms(
      foreign_pair(), [&] { return compose_to_surface(d, pack_pixel_format(fmt)); });
  std::array<float, 4> got{};
  raster::surface_pixel_f32(s, 1, 1, got);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1e-6f) << c;
}

// ---- Other entries ---------------------------------------------------------------

TEST(ComposeToSurface, FormatsMatteAndAlpha) {
  doc::Document d = make_doc(4, 3);
  d.layers.push_back(solid_layer({0, 0, 2, 3}, {1.0f, 0.5f, 0.0f, 0.5f}));
  const auto read = [](const raster::Surface& s, int x, int y) {
    std::vector<float> v(s.sample_count());
    raster::surface_pixel_f32(s, x, y, v);
    return v;
  };
  const color::PixelFormat rgba{color::ColorMode::Rgb, color::SampleDepth::F32, true};
  const auto s1 = compose_to_surface(d, pack_pixel_format(rgba));
  EXPECT_EQ(read(s1, 0, 0), (std::vector<float>{1.0f, 0.5f, 0.0f, 0.5f}));
  EXPECT_EQ(read(s1, 3, 0), (std::vector<float>{0, 0, 0, 0}));
  // A matte makes everything opaque.
  const auto s2 =
      compose_to_surface(d, pack_pixel_format(rgba), std::array<float, 3>{0.0f, 0.0f, 1.0f});
  EXPECT_EQ(read(s2, 0, 0), (std::vector<float>{0.5f, 0.25f, 0.5f, 1.0f}));
  EXPECT_EQ(read(s2, 3, 0), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
  // Grey without alpha: one sample.
  const color::PixelFormat grey{color::ColorMode::Grayscale, color::SampleDepth::F32, false};
  const auto s3 = compose_to_surface(d, pack_pixel_format(grey));
  ASSERT_EQ(s3.sample_count(), 1u);
  EXPECT_FLOAT_EQ(read(s3, 0, 0)[0], 0.299f * 1.0f + 0.587f * 0.5f);
  // Lab.
  const color::PixelFormat lab{color::ColorMode::Lab, color::SampleDepth::F32, false};
  const auto s4 = compose_to_surface(d, pack_pixel_format(lab));
  const auto l = color::srgb_to_lab({1.0f, 0.5f, 0.0f});
  EXPECT_EQ(read(s4, 1, 1), (std::vector<float>{l[0] / 100.0f, (l[1] + 128.0f) / 255.0f,
                                                (l[2] + 128.0f) / 255.0f}));
  // An empty canvas gives an empty surface.
  EXPECT_EQ(compose_to_surface(make_doc(0, 5), pack_pixel_format(rgba)).tile_count(), 0u);
}

TEST(ComposeScaled, AreaAveragingAndViews) {
  doc::Document d = make_doc(3, 1);
  d.layers.push_back(pattern_layer({0, 0, 3, 1}, [](int x, int) {
    return Rgba{x == 0 ? 1.0f : 0.0f, x == 1 ? 1.0f : 0.0f, x == 2 ? 1.0f : 0.0f, 1.0f};
  }));
  const RgbaRegion same = compose_region_scaled(d, Rect{0, 0, 3, 1}, 3, 1, std::nullopt);
  expect_same(same, compose_region(d, Rect{0, 0, 3, 1}, 256));
  // Width 2: column 0 averages source 0, column 1 averages sources 1 and 2.
  const RgbaRegion two = compose_region_scaled(d, Rect{0, 0, 3, 1}, 2, 1, std::nullopt);
  ASSERT_EQ(two.rect, (Rect{0, 0, 2, 1}));
  expect_px(two.pixels[0], {1.0f, 0.0f, 0.0f, 1.0f});
  expect_px(two.pixels[1], {0.0f, 0.5f, 0.5f, 1.0f});
  const RgbaRegion view = compose_region_scaled(d, Rect{0, 0, 3, 1}, 2, 1, Rect{1, 0, 5, 1});
  ASSERT_EQ(view.rect, (Rect{1, 0, 2, 1}));
  expect_px(view.pixels[0], {0.0f, 0.5f, 0.5f, 1.0f});
  // Transparent source pixels count in the alpha average only.
  doc::Document half = make_doc(2, 1);
  half.layers.push_back(solid_layer({0, 0, 1, 1}, {0.2f, 0.4f, 0.6f, 1.0f}));
  expect_px(compose_region_scaled(half, Rect{0, 0, 2, 1}, 1, 1, std::nullopt).pixels[0],
            {0.2f, 0.4f, 0.6f, 0.5f});
}

TEST(ComposePreview, TargetSizes) {
  EXPECT_EQ(compose_preview(make_doc(0, 0), 100).rect, (Rect{0, 0, 1, 1}));
  doc::Document d = make_doc(40, 8);
  d.layers.push_back(solid_layer({0, 0, 40, 8}, {0.5f, 0.5f, 0.5f, 1.0f}));
  const RgbaRegion p = compose_preview(d, 10);
  EXPECT_EQ(p.rect, (Rect{0, 0, 10, 2}));
  expect_px(p.pixels[3], {0.5f, 0.5f, 0.5f, 1.0f});
}

TEST(FlattenOverColor, StraightPixelOverOpaqueColour) {
  const RgbaRegion r{{{1.0f, 0.0f, 0.0f, 0.25f}}, Rect{0, 0, 1, 1}};
  expect_px(flatten_over_color(r, {0.0f, 0.0f, 1.0f}).pixels[0], {0.25f, 0.0f, 0.75f, 1.0f});
}

}  // namespace
}  // namespace av::compose::testing
