#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/contract.h"
#include "core/parallel.h"
#include "raster/region.h"
#include "raster/surface.h"

using namespace av::raster;
using av::color::ColorMode;
using av::color::PixelFormat;
using av::color::Rect;
using av::color::SampleDepth;

namespace {

constexpr PixelFormat kRgbaU8{ColorMode::Rgb, SampleDepth::U8, true};
constexpr PixelFormat kGrayU8{ColorMode::Grayscale, SampleDepth::U8, false};
constexpr PixelFormat kGrayF32{ColorMode::Grayscale, SampleDepth::F32, false};

std::vector<float> pixel_at(const Surface& s, std::int32_t x, std::int32_t y) {
  std::vector<float> v(s.sample_count(), -99.0f);
  surface_pixel_f32(s, x, y, v);
  return v;
}

std::vector<TileKey> keys_of(const Surface& s) {
  std::vector<TileKey> keys;
  for (const auto& [k, t] : s.tiles()) keys.push_back(k);
  return keys;
}

}  // namespace

TEST(TileBuffer, ExclusiveOnlyWithoutOtherStrongOrWeakReferences) {
  TileBuffer a = TileBuffer::zeroed(16);
  EXPECT_TRUE(a.is_exclusive());
  {
    TileBuffer b = a;
    EXPECT_FALSE(a.is_exclusive());
    EXPECT_TRUE(a.same_buffer(b));
  }
  EXPECT_TRUE(a.is_exclusive());
  WeakTileBuffer w = a.downgrade();
  EXPECT_FALSE(a.is_exclusive()) << "a live weak reference counts as sharing";
  EXPECT_TRUE(w.refers_to(a));
  {
    TileBuffer locked = w.lock();
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked.same_buffer(a));
  }
  const void* id = a.identity();
  a = TileBuffer();  // last owner gone: the weak handle sees it
  EXPECT_TRUE(w.expired());
  EXPECT_FALSE(w.lock());
  EXPECT_EQ(w.identity(), id);
}

TEST(TileBuffer, MakeMutCopiesOnlyWhenShared) {
  TileBuffer a = TileBuffer::zeroed(8);
  const void* id = a.identity();
  a.make_mut()[0] = 7;
  EXPECT_EQ(a.identity(), id);
  TileBuffer b = a;
  a.make_mut()[0] = 9;
  EXPECT_NE(a.identity(), id);
  EXPECT_EQ(b.data()[0], 7);
  EXPECT_EQ(a.data()[0], 9);
  EXPECT_TRUE(b.is_exclusive());
}

TEST(TileBuffer, ZeroedBuffersAreZeroAfterTheirMemoryServedOthers) {
  // Freed tile buffers are kept for new tiles of the same size.
  const std::size_t size = kTilePixels * 4;
  for (int round = 0; round < 3; ++round) {
    std::vector<TileBuffer> dirty;
    for (int i = 0; i < 8; ++i) {
      TileBuffer t = TileBuffer::copy_of(std::vector<std::uint8_t>(size, 0xAB));
      dirty.push_back(std::move(t));
    }
    dirty.clear();
    for (int i = 0; i < 8; ++i) {
      const TileBuffer z = TileBuffer::zeroed(size);
      ASSERT_EQ(z.size(), size);
      EXPECT_TRUE(std::all_of(z.data(), z.data() + size, [](std::uint8_t b) { return b == 0; }));
    }
  }
}

TEST(TileBuffer, CountsStayExactUnderConcurrentCopies) {
  TileBuffer a = TileBuffer::zeroed(4);
  WeakTileBuffer w = a.downgrade();
  av::core::parallel_for(64, [&](std::size_t) {
    for (int i = 0; i < 1000; ++i) {
      TileBuffer c = a;
      WeakTileBuffer cw = c.downgrade();
      TileBuffer l = w.lock();
      EXPECT_FALSE(c.is_exclusive());
      (void)cw;
      (void)l;
    }
  });
  EXPECT_EQ(a.strong_count(), 1u);
  w = WeakTileBuffer();
  EXPECT_TRUE(a.is_exclusive());
}

TEST(Surface, TileAddressingOfNegativeCoordinates) {
  struct Case {
    std::int32_t x, y;
    TileKey tile;
    std::size_t col, row;
  } cases[] = {
      {-1, -1, {-1, -1}, 255, 255}, {-256, 0, {-1, 0}, 0, 0},   {-257, 0, {-2, 0}, 255, 0},
      {255, 256, {0, 1}, 255, 0},   {0, -257, {0, -2}, 0, 255},
  };
  for (const auto& c : cases) {
    Surface s = surface_new(kGrayU8);
    const float v = 1.0f;
    surface_set_pixel_f32(s, c.x, c.y, {&v, 1});
    ASSERT_EQ(keys_of(s), std::vector<TileKey>{c.tile}) << c.x << "," << c.y;
    const TileBuffer* t = s.find_tile(c.tile.tx, c.tile.ty);
    EXPECT_EQ(t->data()[c.row * 256 + c.col], 255);
    EXPECT_EQ(pixel_at(s, c.x, c.y)[0], 1.0f);
    EXPECT_EQ(surface_content_bounds(s), (Rect{c.x, c.y, c.x + 1, c.y + 1}));
  }
}

TEST(Surface, NewSurfaceIsEmptyAndReadsItsDefault) {
  const float def[] = {0.25f, 0.5f, 1.0f, 0.75f, 42.0f};  // the extra value is ignored
  Surface s = surface_new_with_default(kRgbaU8, def);
  EXPECT_EQ(surface_content_bounds(s), Rect{});
  EXPECT_EQ(surface_tile_bounds(s), Rect{});
  EXPECT_FALSE(surface_has_tiles_in(s, Rect{-100000, -100000, 100000, 100000}));
  EXPECT_EQ(pixel_at(s, -70000, 123456),
            (std::vector<float>{64 / 255.0f, 128 / 255.0f, 1.0f, 191 / 255.0f}));
  EXPECT_EQ(surface_default_pixel_f32(s), pixel_at(s, 0, 0));
  const std::uint8_t expected[] = {64, 128, 255, 191};
  EXPECT_TRUE(std::equal(s.default_pixel().begin(), s.default_pixel().end(), expected));

  // Too few values leave the remaining samples zero.
  Surface t = surface_new_with_default(kRgbaU8, std::vector<float>{1.0f});
  EXPECT_EQ(pixel_at(t, 3, 3), (std::vector<float>{1.0f, 0, 0, 0}));
  EXPECT_EQ(pixel_at(surface_new(kGrayF32), 9, 9), std::vector<float>{0.0f});
}

TEST(Surface, DefaultWriteCreatesATileThatCompactionRemoves) {
  const float def[] = {0.5f};
  Surface s = surface_new_with_default(kGrayU8, def);
  surface_set_pixel_f32(s, 700, -3, def);
  ASSERT_EQ(s.tile_count(), 1u);
  EXPECT_EQ(surface_tile_bounds(s), (Rect{512, -256, 768, 0}));
  EXPECT_TRUE(surface_has_tiles_in(s, Rect{767, -1, 768, 0}));
  EXPECT_FALSE(surface_has_tiles_in(s, Rect{768, -1, 800, 0}));
  EXPECT_EQ(surface_content_bounds(s), Rect{});
  // The created tile is filled with the (non-zero) default pixel.
  const TileBuffer* t = s.find_tile(2, -1);
  EXPECT_TRUE(
      std::all_of(t->data(), t->data() + t->size(), [](std::uint8_t b) { return b == 128; }));
  surface_drop_default_tiles(s);
  EXPECT_EQ(s.tile_count(), 0u);
}

TEST(Surface, PixelAccessPartialSlices) {
  Surface s = surface_new(kRgbaU8);
  const float full[] = {0.1f, 0.2f, 0.3f, 0.4f};
  surface_set_pixel_f32(s, 5, 5, full);
  const float two[] = {1.0f, 1.0f};
  surface_set_pixel_f32(s, 5, 5, two);  // samples 2 and 3 keep their values
  std::vector<float> out(6, -1.0f);
  surface_pixel_f32(s, 5, 5, out);
  EXPECT_EQ(out, (std::vector<float>{1.0f, 1.0f, 77 / 255.0f, 102 / 255.0f, -1.0f, -1.0f}));
  float one = -1.0f;
  surface_pixel_f32(s, 5, 5, {&one, 1});
  EXPECT_EQ(one, 1.0f);
  surface_pixel_f32(s, 5, 5, {});  // reads nothing
}

TEST(Surface, ContentBoundsIgnoreDefaultTilesAndFindEdges) {
  Surface s = surface_new(kRgbaU8);
  const float zero[] = {0, 0, 0, 0};
  // Default-only tiles all around.
  for (int ty = -2; ty <= 2; ++ty)
    for (int tx = -2; tx <= 3; ++tx) surface_set_pixel_f32(s, tx * 256 + 7, ty * 256 + 9, zero);
  const float red[] = {1, 0, 0, 1};
  surface_set_pixel_f32(s, 300, 5, red);
  EXPECT_EQ(surface_content_bounds(s), (Rect{300, 5, 301, 6}));
  surface_set_pixel_f32(s, -400, 100, red);
  surface_set_pixel_f32(s, 10, -200, red);
  surface_set_pixel_f32(s, 255, 511, red);
  EXPECT_EQ(surface_content_bounds(s), (Rect{-400, -200, 301, 512}));
  surface_drop_default_tiles(s);
  EXPECT_EQ(s.tile_count(), 4u);
  EXPECT_EQ(surface_content_bounds(s), (Rect{-400, -200, 301, 512}));
}

TEST(Surface, ContentBoundsMatchABruteForceScan) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    Surface s = surface_new(kGrayU8);
    std::int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    const int points = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < points; ++i) {
      const std::int32_t x = static_cast<std::int32_t>(rng() % 2000) - 1000;
      const std::int32_t y = static_cast<std::int32_t>(rng() % 2000) - 1000;
      const float v = 0.5f;
      surface_set_pixel_f32(s, x, y, {&v, 1});
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1),
      y1 = std::max(y1, y + 1);
    }
    EXPECT_EQ(surface_content_bounds(s), (Rect{x0, y0, x1, y1}));
  }
}

TEST(Surface, NegativeZeroIsContentInF32) {
  Surface s = surface_new(kGrayF32);
  const float nz = -0.0f;
  surface_set_pixel_f32(s, 3, 4, {&nz, 1});
  EXPECT_EQ(surface_content_bounds(s), (Rect{3, 4, 4, 5}));
  surface_drop_default_tiles(s);
  EXPECT_EQ(s.tile_count(), 1u);
  EXPECT_TRUE(std::signbit(pixel_at(s, 3, 4)[0]));
}

TEST(Surface, CopySharesTilesAndWritesCopyOnWrite) {
  Surface a = surface_new(kRgbaU8);
  const float v1[] = {0.2f, 0.4f, 0.6f, 1.0f};
  surface_set_pixel_f32(a, 10, 10, v1);
  surface_set_pixel_f32(a, 600, 10, v1);
  Surface b = a;
  for (const auto& [k, t] : a.tiles()) EXPECT_TRUE(t.same_buffer(*b.find_tile(k.tx, k.ty)));
  EXPECT_EQ(a, b);
  const float v2[] = {1, 1, 1, 1};
  surface_set_pixel_f32(b, 10, 10, v2);
  EXPECT_EQ(pixel_at(a, 10, 10)[0], 51 / 255.0f);
  EXPECT_EQ(pixel_at(b, 10, 10)[0], 1.0f);
  EXPECT_FALSE(a.find_tile(0, 0)->same_buffer(*b.find_tile(0, 0)));
  EXPECT_TRUE(a.find_tile(2, 0)->same_buffer(*b.find_tile(2, 0))) << "untouched tile stays shared";
  // Now in two maps, the untouched tile has one owner per map.
  EXPECT_EQ(a.find_tile(2, 0)->strong_count(), 2u);
  EXPECT_NE(a, b);
  // The now private tile is written in place.
  const void* id = b.find_tile(0, 0)->identity();
  surface_set_pixel_f32(b, 11, 10, v2);
  EXPECT_EQ(b.find_tile(0, 0)->identity(), id);
}

TEST(Surface, LiveWeakReferenceForcesACopy) {
  Surface s = surface_new(kGrayU8);
  const float v = 0.5f;
  surface_set_pixel_f32(s, 1, 1, {&v, 1});
  WeakTileBuffer cached = s.find_tile(0, 0)->downgrade();
  const float w = 1.0f;
  surface_set_pixel_f32(s, 2, 2, {&w, 1});
  // The weakly held buffer was not written: the surface moved to a copy and
  // released the old buffer, which the cache now sees as gone.
  EXPECT_FALSE(cached.refers_to(*s.find_tile(0, 0)));
  EXPECT_TRUE(cached.expired());
  EXPECT_EQ(pixel_at(s, 2, 2)[0], 1.0f);
  EXPECT_EQ(pixel_at(s, 1, 1)[0], 128 / 255.0f);

  // A weak reference that is alive and upgraded keeps the old bytes.
  WeakTileBuffer cached2 = s.find_tile(0, 0)->downgrade();
  TileBuffer held = cached2.lock();
  surface_set_pixel_f32(s, 2, 2, {&v, 1});
  EXPECT_EQ(held.data()[2 * 256 + 2], 255);
  EXPECT_EQ(pixel_at(s, 2, 2)[0], 128 / 255.0f);
}

TEST(Surface, EqualityIsStrictAboutDefaultTiles) {
  Surface a = surface_new(kRgbaU8);
  Surface b = surface_new(kRgbaU8);
  EXPECT_EQ(a, b);
  const float zero[] = {0, 0, 0, 0};
  surface_set_pixel_f32(a, 1000, 1000, zero);
  EXPECT_NE(a, b);
  surface_drop_default_tiles(a);
  surface_drop_default_tiles(b);
  EXPECT_EQ(a, b);

  // Equal bytes in separate buffers are equal; formats and defaults matter.
  const float red[] = {1, 0, 0, 1};
  surface_set_pixel_f32(a, 1, 1, red);
  surface_set_pixel_f32(b, 1, 1, red);
  EXPECT_EQ(a, b);
  EXPECT_NE(surface_new(kRgbaU8), surface_new({ColorMode::Rgb, SampleDepth::U8, false}));
  EXPECT_NE(surface_new(kGrayU8), surface_new_with_default(kGrayU8, std::vector<float>{1.0f}));
  surface_set_pixel_f32(b, 2, 1, red);
  EXPECT_NE(a, b);
}

TEST(Surface, TileBoundsAndPresenceQueries) {
  Surface s = surface_new(kGrayU8);
  const float v = 1.0f;
  surface_set_pixel_f32(s, -300, 10, {&v, 1});
  surface_set_pixel_f32(s, 5000, 700, {&v, 1});
  EXPECT_EQ(surface_tile_bounds(s), (Rect{-512, 0, 5120, 768}));
  EXPECT_TRUE(surface_has_tiles_in(s, Rect{-257, 255, -256, 256}));
  EXPECT_FALSE(surface_has_tiles_in(s, Rect{-256, 0, 4864, 512}));
  EXPECT_FALSE(surface_has_tiles_in(s, Rect{-300, 10, -300, 11}));  // empty
  // A range with far more positions than stored tiles.
  EXPECT_TRUE(surface_has_tiles_in(s, Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
  EXPECT_FALSE(surface_has_tiles_in(s, Rect{INT32_MIN, 1024, INT32_MAX, INT32_MAX}));
}

TEST(Surface, TranslateByWholeTilesSharesBuffers) {
  Surface s = surface_new(kRgbaU8);
  const float red[] = {1, 0, 0, 1};
  surface_set_pixel_f32(s, 17, 33, red);
  surface_set_pixel_f32(s, 2000, 33, red);  // outside the content rect given
  Surface t = surface_translated(s, 256, -512, Rect{0, 0, 256, 256});
  ASSERT_EQ(keys_of(t), (std::vector<TileKey>{{1, -2}}));
  EXPECT_TRUE(t.find_tile(1, -2)->same_buffer(*s.find_tile(0, 0)));
  EXPECT_EQ(pixel_at(t, 17 + 256, 33 - 512), pixel_at(s, 17, 33));
  EXPECT_EQ(surface_content_bounds(t), (Rect{273, -479, 274, -478}));
  // (0, 0) with the whole content is a shallow copy.
  EXPECT_EQ(surface_translated(s, 0, 0, surface_content_bounds(s)), s);
}

TEST(Surface, TranslateByPixelsMatchesPerPixelMove) {
  std::mt19937 rng(3);
  const float def[] = {0.1f, 0.2f, 0.3f, 0.4f};
  Surface s = surface_new_with_default(kRgbaU8, def);
  std::vector<std::array<std::int32_t, 2>> points;
  for (int i = 0; i < 40; ++i) {
    const std::int32_t x = static_cast<std::int32_t>(rng() % 900) - 300;
    const std::int32_t y = static_cast<std::int32_t>(rng() % 700) - 200;
    const float v[] = {float(rng() % 256) / 255.0f, 0.5f, 1.0f, 1.0f};
    surface_set_pixel_f32(s, x, y, v);
    points.push_back({x, y});
  }
  const Rect content = surface_content_bounds(s);
  const std::int32_t offsets[][2] = {{1, 0}, {-1, 0}, {255, 257}, {-300, 77}, {0, -1}, {512, 3}};
  for (const auto& o : offsets) {
    Surface t = surface_translated(s, o[0], o[1], content);
    for (const auto& [k, tile] : t.tiles())
      for (const auto& [sk, stile] : s.tiles()) EXPECT_FALSE(tile.same_buffer(stile));
    EXPECT_EQ(surface_default_pixel_f32(t), surface_default_pixel_f32(s));
    // Every pixel of the content rect moves; nothing else differs from default.
    const Rect moved{content.x0 + o[0], content.y0 + o[1], content.x1 + o[0], content.y1 + o[1]};
    EXPECT_EQ(surface_content_bounds(t), moved);
    Rect src_rect = content;
    EXPECT_EQ(surface_read_region_bytes(t, moved), surface_read_region_bytes(s, src_rect));
  }
  // A pixel at x = 255 moves to the next tile's column 0.
  Surface one = surface_new(kGrayU8);
  const float v = 1.0f;
  surface_set_pixel_f32(one, 255, 0, {&v, 1});
  Surface moved = surface_translated(one, 1, 0, surface_content_bounds(one));
  EXPECT_EQ(keys_of(moved), (std::vector<TileKey>{{1, 0}}));
  EXPECT_EQ(moved.find_tile(1, 0)->data()[0], 255);
}

TEST(Surface, TranslateNearTheCoordinateLimitsSaturates) {
  Surface s = surface_new(kGrayU8);
  const float v = 1.0f;
  surface_set_pixel_f32(s, 0, 0, {&v, 1});
  surface_set_pixel_f32(s, 0, 300, {&v, 1});
  // -dy would overflow; the move still lands where the 32-bit range allows.
  Surface t = surface_translated(s, 1, INT32_MIN, surface_content_bounds(s));
  EXPECT_EQ(pixel_at(t, 1, INT32_MIN)[0], 1.0f);
  EXPECT_EQ(pixel_at(t, 1, INT32_MIN + 300)[0], 1.0f);
  EXPECT_EQ(surface_content_bounds(t), (Rect{1, INT32_MIN, 2, INT32_MIN + 301}));

  // Aligned moves past the key range saturate; later keys win collisions.
  Surface u = surface_translated(s, INT32_MIN, 0, surface_content_bounds(s));
  EXPECT_EQ(keys_of(u), (std::vector<TileKey>{{-(1 << 23), 0}, {-(1 << 23), 1}}));
  Surface far = surface_new(kGrayU8);
  far.insert_tile(INT32_MAX, 0, make_filled_tile(kGrayU8, std::vector<std::uint8_t>{9}));
  far.insert_tile(INT32_MAX - 1, 0, make_filled_tile(kGrayU8, std::vector<std::uint8_t>{7}));
  Surface moved = surface_translated(far, 512, 0, Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  ASSERT_EQ(keys_of(moved), (std::vector<TileKey>{{INT32_MAX, 0}}));
  EXPECT_EQ(moved.find_tile(INT32_MAX, 0)->data()[0], 9);
}

TEST(Surface, TakeTilesYieldsEveryPositionInRowOrder) {
  const float def[] = {0.5f};
  Surface s = surface_new_with_default(kGrayU8, def);
  const float v = 1.0f;
  surface_set_pixel_f32(s, 256, 0, {&v, 1});    // tile (1, 0)
  surface_set_pixel_f32(s, 0, 256, {&v, 1});    // tile (0, 1)
  surface_set_pixel_f32(s, 900, 900, {&v, 1});  // outside the range
  const TileBuffer t10 = *s.find_tile(1, 0);
  auto taken = surface_take_tiles(s, Rect{10, 10, 300, 300});
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[0].first, (TileKey{0, 0}));
  EXPECT_EQ(taken[1].first, (TileKey{1, 0}));
  EXPECT_EQ(taken[2].first, (TileKey{0, 1}));
  EXPECT_EQ(taken[3].first, (TileKey{1, 1}));
  EXPECT_TRUE(taken[1].second.same_buffer(t10));
  EXPECT_TRUE(taken[0].second.same_buffer(taken[3].second));
  EXPECT_EQ(taken[0].second.data()[12345], 128);
  EXPECT_FALSE(surface_has_tiles_in(s, Rect{0, 0, 512, 512}));
  EXPECT_EQ(s.tile_count(), 1u);
  // Writing one absent position's tile leaves the other one alone.
  taken[0].second.make_mut()[0] = 1;
  EXPECT_EQ(taken[3].second.data()[0], 128);
  for (auto& [k, t] : taken) s.insert_tile(k.tx, k.ty, std::move(t));
  EXPECT_EQ(s.tile_count(), 5u);
  EXPECT_EQ(pixel_at(s, 0, 0)[0], 1 / 255.0f);
  EXPECT_TRUE(surface_take_tiles(s, Rect{5, 5, 5, 100}).empty());
  EXPECT_EQ(s.tile_count(), 5u);
}

TEST(Surface, OddLengthTileBuffersAreHandledSafely) {
  Surface s = surface_new(kRgbaU8);
  s.insert_tile(0, 0, TileBuffer::zeroed(3));                // not even one pixel
  s.insert_tile(1, 0, TileBuffer::zeroed(4 * 256 * 2 + 2));  // two rows and a bit
  EXPECT_EQ(surface_content_bounds(s), Rect{});
  std::vector<float> px(4);
  EXPECT_THROW(surface_pixel_f32(s, 256, 200, px), av::core::ContractViolation);
  EXPECT_THROW(surface_set_pixel_f32(s, 256, 200, px), av::core::ContractViolation);
  surface_drop_default_tiles(s);
  EXPECT_EQ(s.tile_count(), 0u);
}

// ---- Tile map sharing ------------------------------------------------------

namespace {

// Keys, buffer identities and bytes of every stored tile.
struct TileState {
  std::vector<TileKey> keys;
  std::vector<const void*> buffers;
  std::vector<std::vector<std::uint8_t>> bytes;
  friend bool operator==(const TileState&, const TileState&) = default;
};

TileState state_of(const Surface& s) {
  TileState st;
  for (const auto& [k, t] : s.tiles()) {
    st.keys.push_back(k);
    st.buffers.push_back(t.identity());
    st.bytes.emplace_back(t.bytes().begin(), t.bytes().end());
  }
  return st;
}

// Tiles (0, 0) and (2, 0) with content, (1, 1) holding only the default.
Surface three_tile_surface() {
  Surface s = surface_new(kRgbaU8);
  const float v[] = {0.2f, 0.4f, 0.6f, 1.0f};
  const float zero[] = {0, 0, 0, 0};
  surface_set_pixel_f32(s, 10, 10, v);
  surface_set_pixel_f32(s, 600, 10, v);
  surface_set_pixel_f32(s, 300, 300, zero);
  return s;
}

}  // namespace

TEST(SurfaceMap, CopyAndAssignmentShareOneMap) {
  Surface a = three_tile_surface();
  ASSERT_NE(a.tile_map_identity(), nullptr);
  Surface b = a;
  Surface c = surface_new(kGrayU8);
  c = b;
  EXPECT_EQ(b.tile_map_identity(), a.tile_map_identity());
  EXPECT_EQ(c.tile_map_identity(), a.tile_map_identity());
  EXPECT_EQ(&c.tiles(), &a.tiles()) << "a copy holds no entries of its own";
  EXPECT_TRUE(surface_shares_tiles(a, c));
  // Shared by map, each buffer still has exactly one owning handle.
  for (const auto& [k, t] : a.tiles()) EXPECT_EQ(t.strong_count(), 1u);
  Surface moved = std::move(c);
  EXPECT_EQ(moved.tile_map_identity(), a.tile_map_identity());
  // Surfaces that never stored a tile share the empty map.
  EXPECT_TRUE(surface_shares_tiles(surface_new(kRgbaU8), surface_new(kRgbaU8)));
  EXPECT_EQ(surface_new(kRgbaU8).tiles().size(), 0u);
  EXPECT_FALSE(surface_shares_tiles(a, three_tile_surface()));
  EXPECT_EQ(a, three_tile_surface());
}

TEST(SurfaceMap, WriteThroughACopyLeavesTheOriginalUnchanged) {
  // A tile reachable through a shared map is shared although its buffer has
  // a single owner: the write must not land in it.
  Surface a = three_tile_surface();
  const TileState before = state_of(a);
  const void* map_a = a.tile_map_identity();
  ASSERT_TRUE(a.find_tile(0, 0)->is_exclusive());
  Surface b = a;
  const float white[] = {1, 1, 1, 1};
  surface_set_pixel_f32(b, 10, 10, white);
  EXPECT_EQ(state_of(a), before);
  EXPECT_EQ(a.tile_map_identity(), map_a) << "the unwritten surface keeps its map";
  EXPECT_NE(b.tile_map_identity(), map_a);
  EXPECT_FALSE(b.find_tile(0, 0)->same_buffer(*a.find_tile(0, 0)));
  EXPECT_TRUE(b.find_tile(2, 0)->same_buffer(*a.find_tile(2, 0)));
  EXPECT_EQ(pixel_at(a, 10, 10)[0], 51 / 255.0f);
  EXPECT_EQ(pixel_at(b, 10, 10)[0], 1.0f);

  // b's map and its new tile are now its own: later writes stay in place.
  const void* map_b = b.tile_map_identity();
  const void* tile_b = b.find_tile(0, 0)->identity();
  surface_set_pixel_f32(b, 11, 10, white);
  EXPECT_EQ(b.tile_map_identity(), map_b);
  EXPECT_EQ(b.find_tile(0, 0)->identity(), tile_b);

  // Once the last copy is gone, the original is the sole owner again and
  // writes its map and its unshared tiles in place.
  Surface c = a;
  c = Surface(kRgbaU8);
  b = Surface(kRgbaU8);
  const void* tile_a = a.find_tile(0, 0)->identity();
  surface_set_pixel_f32(a, 12, 10, white);
  EXPECT_EQ(a.tile_map_identity(), map_a);
  EXPECT_EQ(a.find_tile(0, 0)->identity(), tile_a);
}

TEST(SurfaceMap, EveryWritingOperationOnACopyLeavesTheOriginalAlone) {
  struct Case {
    const char* name;
    void (*op)(Surface&);
  } cases[] = {
      {"set pixel",
       [](Surface& s) {
         surface_set_pixel_f32(s, 20, 20, std::vector<float>{1, 0, 0, 1});
       }},
      {"tile mut", [](Surface& s) { surface_tile_mut(s, 2, 0)[0] = 77; }},
      {"tile mut new", [](Surface& s) { surface_tile_mut(s, 5, 5)[0] = 77; }},
      {"insert",
       [](Surface& s) {
         s.insert_tile(0, 0, make_filled_tile(kRgbaU8, std::vector<std::uint8_t>{1, 2, 3, 4}));
       }},
      {"fill",
       [](Surface& s) {
         surface_fill_rect(s, Rect{0, 0, 700, 300}, std::vector<float>{0, 0, 1, 1});
       }},
      {"write region",
       [](Surface& s) {
         surface_write_region_f32(s, Rect{250, 5, 262, 6}, std::vector<float>(12 * 4, 0.5f));
       }},
      {"drop default", [](Surface& s) { surface_drop_default_tiles(s); }},
      {"take",
       [](Surface& s) {
         auto taken = surface_take_tiles(s, Rect{0, 0, 256, 256});
         taken[0].second.make_mut()[0] = 99;
         s.insert_tile(taken[0].first.tx, taken[0].first.ty, std::move(taken[0].second));
       }},
  };
  for (const Case& c : cases) {
    Surface a = three_tile_surface();
    const TileState before = state_of(a);
    Surface b = a;
    c.op(b);
    EXPECT_EQ(state_of(a), before) << c.name;
    EXPECT_NE(state_of(b), before) << c.name;
    EXPECT_FALSE(surface_shares_tiles(a, b)) << c.name;
    EXPECT_NE(a, b) << c.name;
  }
}

TEST(SurfaceMap, OperationsThatChangeNothingKeepTheMapShared) {
  Surface a = surface_new(kRgbaU8);
  const float v[] = {0.2f, 0.4f, 0.6f, 1.0f};
  surface_set_pixel_f32(a, 10, 10, v);
  Surface b = a;
  surface_drop_default_tiles(b);                                 // no default-only tile
  EXPECT_TRUE(surface_take_tiles(b, Rect{5, 5, 5, 9}).empty());  // empty rect
  EXPECT_TRUE(surface_shares_tiles(a, b));
}

TEST(SurfaceMap, CopiesWrittenOnSeparateThreadsStayIndependent) {
  Surface original = three_tile_surface();
  const TileState before = state_of(original);
  std::vector<Surface> copies(32, original);
  av::core::parallel_for(copies.size(), [&](std::size_t i) {
    const float v[] = {static_cast<float>(i) / 255.0f, 0, 0, 1};
    for (std::int32_t x = 0; x < 700; x += 50) surface_set_pixel_f32(copies[i], x, 10, v);
  });
  EXPECT_EQ(state_of(original), before);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(pixel_at(copies[i], 650, 10)[0], static_cast<float>(i) / 255.0f);
    EXPECT_TRUE(copies[i].find_tile(1, 1)->same_buffer(*original.find_tile(1, 1)));
  }
}

// Remembered bounds follow every change of the surfaces asked about, also a
// surface that was the only owner of its tiles when it was asked.
TEST(ContentBoundsCache, AnswersFollowChangesOfTheSurfaces) {
  ContentBoundsCache cache;
  const float one = 1.0f;
  Surface a = surface_new(kGrayU8);
  EXPECT_EQ(cache.content_bounds(a), Rect{});
  surface_set_pixel_f32(a, 5, 5, {&one, 1});
  EXPECT_EQ(cache.content_bounds(a), (Rect{5, 5, 6, 6}));
  EXPECT_EQ(cache.content_bounds(a), (Rect{5, 5, 6, 6}));
  EXPECT_EQ(cache.size(), 1u);

  // `a` owned its tiles alone: writing to it now must not change what the
  // cache remembers under the old tiles.
  surface_set_pixel_f32(a, 300, 2, {&one, 1});
  EXPECT_EQ(cache.content_bounds(a), (Rect{5, 2, 301, 6}));

  // A copy shares the tiles until it is written to.
  Surface b = a;
  EXPECT_EQ(cache.content_bounds(b), (Rect{5, 2, 301, 6}));
  const float zero = 0.0f;
  surface_set_pixel_f32(b, 300, 2, {&zero, 1});
  EXPECT_EQ(cache.content_bounds(b), (Rect{5, 5, 6, 6}));
  EXPECT_EQ(cache.content_bounds(a), (Rect{5, 2, 301, 6}));

  // Same tiles, another default pixel: computed again.
  Surface filled = surface_new_with_default(kGrayU8, {&one, 1});
  surface_set_pixel_f32(filled, 0, 0, {&zero, 1});
  EXPECT_EQ(cache.content_bounds(filled), surface_content_bounds(filled));

  // Tiles no surface holds any more are let go: those `a` had before its
  // write and those of a surface that is gone. a, b and `filled` stay.
  {
    Surface gone = surface_new(kGrayU8);
    surface_set_pixel_f32(gone, 1, 1, {&one, 1});
    cache.content_bounds(gone);
  }
  EXPECT_EQ(cache.size(), 5u);
  cache.drop_unshared();
  EXPECT_EQ(cache.size(), 3u);

  // A sweep keeps what was asked for since the last one.
  cache.sweep();
  cache.content_bounds(b);
  cache.sweep();
  EXPECT_EQ(cache.size(), 1u);
  cache.sweep();
  EXPECT_EQ(cache.size(), 0u);
}
