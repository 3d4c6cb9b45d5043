#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "color/cmyk_slot.h"

using namespace av::color;

namespace {

struct Constant final : CmykPixelTransform {
  float value;
  explicit Constant(float v) : value(v) {}
  void transform_pixel(const float*, float* out) const override {
    for (int i = 0; i < 4; ++i) out[i] = value;
  }
};

CmykTransformsPtr pair_of(float v) {
  auto p = std::make_shared<CmykTransforms>();
  p->to_rgb = std::make_shared<Constant>(v);
  p->from_rgb = std::make_shared<Constant>(v);
  return p;
}

}  // namespace

TEST(CmykSlot, NestsAndRestores) {
  CmykDefaultsUnavailable no_defaults;
  auto outer = pair_of(1), inner = pair_of(2);
  EXPECT_EQ(active_cmyk_to_rgb(), nullptr);
  with_cmyk_transforms(outer, [&] {
    EXPECT_EQ(active_cmyk_to_rgb(), outer->to_rgb.get());
    with_cmyk_transforms(inner, [&] { EXPECT_EQ(active_cmyk_to_rgb(), inner->to_rgb.get()); });
    EXPECT_EQ(active_cmyk_to_rgb(), outer->to_rgb.get());
    // Installing nothing empties the slot for the inner work only.
    with_cmyk_transforms(nullptr, [&] { EXPECT_EQ(active_cmyk_to_rgb(), nullptr); });
    EXPECT_EQ(active_rgb_to_cmyk(), outer->from_rgb.get());
  });
  EXPECT_FALSE(thread_cmyk_slot_occupied());
  EXPECT_EQ(outer.use_count(), 1);  // the slot released its reference
}

TEST(CmykSlot, RestoredWhenWorkThrows) {
  auto outer = pair_of(1);
  with_cmyk_transforms(outer, [&] {
    EXPECT_THROW(with_cmyk_transforms(pair_of(3), []() -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(thread_cmyk_transforms(), outer.get());
  });
  EXPECT_EQ(thread_cmyk_transforms(), nullptr);
}

TEST(CmykSlot, PerThread) {
  auto p = pair_of(1);
  with_cmyk_transforms(p, [&] {
    bool other_sees = true;
    std::thread t([&] { other_sees = thread_cmyk_slot_occupied(); });
    t.join();
    EXPECT_FALSE(other_sees);
  });
}

TEST(CmykSlot, DefaultsProviderAndTestSeam) {
  static Constant def_to(5), def_from(6);
  set_default_cmyk_transforms({[]() -> const CmykPixelTransform* { return &def_to; },
                               []() -> const CmykPixelTransform* { return &def_from; }});
  EXPECT_EQ(active_cmyk_to_rgb(), &def_to);
  EXPECT_EQ(active_rgb_to_cmyk(), &def_from);
  {
    CmykDefaultsUnavailable off;
    EXPECT_EQ(active_cmyk_to_rgb(), nullptr);
    auto p = pair_of(1);
    // An installed pair still wins.
    with_cmyk_transforms(p, [&] { EXPECT_EQ(active_cmyk_to_rgb(), p->to_rgb.get()); });
  }
  set_default_cmyk_transforms({});
  EXPECT_EQ(active_cmyk_to_rgb(), nullptr);
}
