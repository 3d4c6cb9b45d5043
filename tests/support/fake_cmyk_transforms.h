#pragma once
// Stand-ins for the colour-managed CMYK transforms, shared by the tests of
// the modules that convert through the per-thread CMYK slot.

#include <cstdint>
#include <memory>

#include "color/cmyk_slot.h"

namespace av::test {

// Remembers its input and writes a recognisable output, so a test can tell
// which transform ran.
struct FakeTransform final : color::CmykPixelTransform {
  int inputs;
  float tag;
  mutable float seen[4] = {};
  FakeTransform(int in, float t) : inputs(in), tag(t) {}
  void transform_pixel(const float* in, float* out) const override {
    for (int i = 0; i < inputs; ++i) seen[i] = in[i];
    // 3 outputs for CMYK->RGB, 4 for RGB->CMYK.
    for (int i = 0; i < 7 - inputs; ++i) out[i] = tag + 0.125f * static_cast<float>(i);
  }
};

struct FakePair {
  std::shared_ptr<FakeTransform> to = std::make_shared<FakeTransform>(4, 0.25f);
  std::shared_ptr<FakeTransform> from = std::make_shared<FakeTransform>(3, 0.5f);
  color::CmykTransformsPtr pair(std::uint64_t profile_hash = 0) const {
    auto p = std::make_shared<color::CmykTransforms>();
    p->to_rgb = to;
    p->from_rgb = from;
    p->profile_hash = profile_hash;
    return p;
  }
};

}  // namespace av::test
