// Drives the camera-raw develop with settings taken from the input (any
// float, NaN and infinities included) on a small image, and the projective
// geometry and robust fits with quads, plane lists and point sets from the
// input. Checks
// what must hold whatever the input: alpha never changes, the final clamp
// holds, a homography found for a well-shaped quad reproduces its corners.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "algo/photo_align_kernels.h"
#include "algo/photo_develop.h"
#include "algo/photo_develop_checks.h"
#include "algo/photo_homography.h"
#include "algo/photo_robust.h"
#include "engine/schema/develop_settings.h"

namespace {

namespace algo = av::algo;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
  std::uint8_t u8() { return pos < bytes.size() ? bytes[pos++] : 0; }
  // A setting: mostly zero (so stages switch on one by one), else a value
  // from a table of the interesting ones, or any float.
  float setting() {
    static constexpr float kTable[] = {0.0f,   1.0f,   -1.0f, 25.0f,  50.0f, 100.0f, -100.0f,
                                       150.0f, 0.001f, 1e6f,  -1e6f,  3.5f,  -42.0f,
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    const std::uint8_t k = u8();
    if (k < 128) return 0.0f;
    if (k < 250) return kTable[k % std::size(kTable)];
    float f = 0.0f;
    std::uint8_t raw[4] = {u8(), u8(), u8(), u8()};
    std::memcpy(&f, raw, 4);
    return f;
  }
  double coord() { return static_cast<double>(static_cast<std::int8_t>(u8())) * 0.75; }
};

void develop(Reader& r) {
  const std::size_t w = 1 + r.u8() % 24, h = 1 + r.u8() % 24;
  std::vector<float> px(w * h * 4);
  for (std::size_t i = 0; i < px.size(); ++i)
    px[i] = static_cast<float>(r.u8()) / 200.0f - 0.1f;  // a little outside 0..1
  av::engine::CameraRaw s;
  float* fields[] = {&s.temperature, &s.tint, &s.exposure, &s.contrast, &s.highlights,
                     &s.shadows, &s.whites, &s.blacks, &s.texture, &s.clarity, &s.dehaze,
                     &s.vibrance, &s.saturation, &s.curve_highlights, &s.curve_lights,
                     &s.curve_darks, &s.curve_shadows, &s.grade_blending, &s.grade_balance,
                     &s.sharpen_amount, &s.sharpen_radius, &s.sharpen_detail,
                     &s.sharpen_masking, &s.noise_luminance, &s.noise_luminance_detail,
                     &s.noise_color, &s.noise_color_detail, &s.grain_amount, &s.grain_size,
                     &s.grain_roughness, &s.vignette_amount, &s.vignette_midpoint,
                     &s.vignette_roundness, &s.vignette_feather, &s.vignette_highlights,
                     &s.pixel_scale, &s.hsl_hue[0], &s.hsl_sat[3], &s.hsl_lum[6],
                     &s.grade_shadows.hue, &s.grade_shadows.sat, &s.grade_global.lum,
                     &s.curve_splits[1]};
  for (float* f : fields) *f = r.setting();
  if (s.pixel_scale == 0.0f) s.pixel_scale = 1.0f;
  if (r.u8() & 1) s.point_curve = {{0, r.setting()}, {r.setting(), 255}};
  const char* styles[] = {"highlightPriority", "colorPriority", "paintOverlay", "?"};
  s.vignette_style = styles[r.u8() % 4];
  s.seed = r.u8();
  const bool unclamped = r.u8() & 1;
  const auto before = px;
  // Neutral settings leave the buffer as it was, without the final clamp.
  const bool neutral = algo::camera_raw_settings_is_default(s);
  algo::camera_raw_develop(px, w, h, s, unclamped);
  for (std::size_t i = 0; i < px.size(); ++i) {
    if (i % 4 == 3) {
      check(std::memcmp(&px[i], &before[i], sizeof(float)) == 0);
    } else if (neutral) {
      check(std::memcmp(&px[i], &before[i], sizeof(float)) == 0);
    } else if (!unclamped && !std::isnan(px[i])) {
      check(px[i] >= 0.0f && px[i] <= 1.0f);
    }
  }
}

void geometry(Reader& r) {
  algo::Quad q;
  for (auto& p : q) p = {r.coord(), r.coord()};
  const algo::RectD rect{r.coord(), r.coord(), r.coord() + 40, r.coord() + 40};
  if (const auto m = algo::homography_rect_to_quad(rect, q)) {
    // Corners of a quad far from degenerate must come back.
    const auto inv = algo::mat3_inverse(*m);
    const std::array<algo::PointXY, 4> corners{{{rect.x0, rect.y0}, {rect.x1, rect.y0},
                                                {rect.x1, rect.y1}, {rect.x0, rect.y1}}};
    double area = 0;
    for (int k = 0; k < 4; ++k)
      area += q[k][0] * q[(k + 1) % 4][1] - q[(k + 1) % 4][0] * q[k][1];
    // Three corners on one line leave no projective map onto the quad: the
    // property holds only for quads whose every three corners span an area.
    bool proper = true;
    for (int k = 0; k < 4; ++k) {
      const auto& a = q[k];
      const auto& b = q[(k + 1) % 4];
      const auto& c = q[(k + 2) % 4];
      const double cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
      if (std::fabs(cross) < 1.0) proper = false;
    }
    if (inv && proper && std::fabs(area) > 50.0 && rect.x1 > rect.x0 && rect.y1 > rect.y0) {
      for (int k = 0; k < 4; ++k) {
        const auto p = algo::mat3_apply(*m, corners[k][0], corners[k][1]);
        if (std::isfinite(p[0]) && std::isfinite(p[1]))
          check(std::fabs(p[0] - q[k][0]) < 1e-3 && std::fabs(p[1] - q[k][1]) < 1e-3);
      }
    }
  }
  (void)algo::quad_plane_corners(q, static_cast<double>(r.u8()), r.coord(), r.coord());
  std::vector<av::engine::Plane> planes(r.u8() % 4);
  for (auto& pl : planes) {
    for (auto& p : pl.src) p = {r.coord(), r.coord()};
    for (auto& p : pl.dst) p = {r.coord(), r.coord()};
  }
  if (const auto maps = algo::perspective_warp_prepare(planes)) {
    check(maps->size() == planes.size());
    for (int k = 0; k < 4; ++k) (void)algo::perspective_map_point(*maps, r.coord(), r.coord());
  }
  algo::PanoSetup setup;
  setup.model = r.u8() % 5;
  setup.projection = r.u8() % 3;
  setup.sizes = {{40, 30}, {40, 30}, {0, 0}};
  setup.reference = r.u8() % 3;
  setup.reference_fixed = r.u8() & 1;
  setup.solved = {0, 1, 2};
  setup.focal_solved = r.u8() & 1;
  setup.f0 = 50;
  setup.matches.push_back({r.u8() % 4u, r.u8() % 4u, {{r.coord(), r.coord()}}, {{r.coord(), r.coord()}}});
  std::vector<double> params(r.u8() % 30);
  for (double& p : params) p = r.setting();
  (void)algo::pano_residuals(setup, params);
  // Robust fits on arbitrary (often degenerate) point sets: a result's
  // inliers are ascending indices of the correspondences.
  std::vector<algo::PointXY> src(r.u8() % 12), dst(src.size());
  for (std::size_t k = 0; k < src.size(); ++k) {
    src[k] = {r.coord(), r.coord()};
    dst[k] = (r.u8() & 3) ? algo::PointXY{src[k][0] + 3, src[k][1] - 1} : algo::PointXY{r.coord(), r.coord()};
  }
  const auto kind = static_cast<algo::TransformKind>(r.u8() % 4);
  if (const auto fit = algo::ransac_fit_transform(kind, src, dst, r.u8() % 40, 1.0, r.u8())) {
    for (std::size_t k = 0; k < fit->inliers.size(); ++k) {
      check(fit->inliers[k] < src.size());
      if (k) check(fit->inliers[k] > fit->inliers[k - 1]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{{data, size}};
  if (r.u8() & 1) {
    develop(r);
  } else {
    geometry(r);
  }
  return 0;
}
