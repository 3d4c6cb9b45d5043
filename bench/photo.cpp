// The photographic algorithms on large inputs, each case timed best of
// two:
//
// - the camera-raw develop of a 24-megapixel image (6000 x 4000) with
//   default settings plus a typical edit (exposure, contrast, shadows,
//   clarity, vibrance, sharpening, vignette), on one thread and on every
//   thread; scaling = one-thread time / many-thread time;
// - the guided filter of radius 8 on a 4096 x 4096 plane against the
//   definition written plainly here (window means summed pixel by pixel);
//   ratio = plain time / our time (above 1: faster), max_diff = largest
//   difference between the two results.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "algo/photo_box_filters.h"
#include "algo/photo_develop.h"
#include "core/parallel.h"
#include "engine/schema/develop_settings.h"

using namespace av;

namespace {

double seconds_of(const std::function<void()>& f) {
  double best = 1e300;
  for (int k = 0; k < 2; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

std::vector<float> photo(std::size_t w, std::size_t h) {
  std::vector<float> px(w * h * 4);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      float* p = px.data() + (y * w + x) * 4;
      p[0] = 0.5f + 0.4f * std::sin(float(x) * 0.003f);
      p[1] = 0.5f + 0.4f * std::cos(float(y) * 0.004f);
      p[2] = float((x * 31 + y * 17) % 255) / 255.0f;
      p[3] = 1.0f;
    }
  return px;
}

// The guided filter from its definition: every window mean summed directly.
std::vector<float> plain_guided(const std::vector<float>& I, std::size_t w, std::size_t h, int r, float eps) {
  const auto mean = [&](const std::vector<float>& v) {
    std::vector<float> out(w * h);
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        double s = 0;
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            const auto yy = std::size_t(std::clamp<long>(long(y) + dy, 0, long(h) - 1));
            const auto xx = std::size_t(std::clamp<long>(long(x) + dx, 0, long(w) - 1));
            s += v[yy * w + xx];
          }
        out[y * w + x] = float(s / double((2 * r + 1) * (2 * r + 1)));
      }
    return out;
  };
  std::vector<float> ii(w * h);
  for (std::size_t i = 0; i < ii.size(); ++i) ii[i] = I[i] * I[i];
  const auto mi = mean(I), mii = mean(ii);
  std::vector<float> a(w * h), b(w * h);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = (mii[i] - mi[i] * mi[i]) / (mii[i] - mi[i] * mi[i] + eps);
    b[i] = mi[i] - a[i] * mi[i];
  }
  const auto ma = mean(a), mb = mean(b);
  std::vector<float> q(w * h);
  for (std::size_t i = 0; i < q.size(); ++i) q[i] = ma[i] * I[i] + mb[i];
  return q;
}

void BM_Develop24MP(benchmark::State& state) {
  const std::size_t w = 6000, h = 4000;
  const auto source = photo(w, h);
  engine::CameraRaw s;
  s.exposure = 0.3f;
  s.contrast = 20;
  s.shadows = 40;
  s.clarity = 15;
  s.vibrance = 20;
  s.sharpen_amount = 40;
  s.vignette_amount = -20;
  for (auto _ : state) {
    std::vector<float> px = source;
    double one = 0, many = 0;
    {
      core::PoolLimit limit(1);
      one = seconds_of([&] {
        px = source;
        algo::camera_raw_develop(px, w, h, s, false);
      });
    }
    many = seconds_of([&] {
      px = source;
      algo::camera_raw_develop(px, w, h, s, false);
    });
    std::printf("develop 6000x4000: 1 thread %.3f s, %zu threads %.3f s, scaling %.2fx\n", one,
                core::pool_concurrency(), many, one / many);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_Develop24MP)->Iterations(1)->Unit(benchmark::kSecond);

void BM_GuidedFilterR8(benchmark::State& state) {
  const std::size_t n = 4096;
  std::vector<float> plane(n * n);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = float((i * 2654435761u) % 1000) / 1000.0f;
  for (auto _ : state) {
    std::vector<float> ours, plain;
    const double t_ours = seconds_of([&] { ours = algo::guided_filter_full(plane, plane, n, n, 8, 0.01f); });
    const double t_plain = seconds_of([&] { plain = plain_guided(plane, n, n, 8, 0.01f); });
    float diff = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) diff = std::max(diff, std::fabs(ours[i] - plain[i]));
    std::printf("guided filter r8 4096^2: ours %.3f s, plain %.3f s, ratio %.2f, max_diff %.2e\n", t_ours,
                t_plain, t_plain / t_ours, double(diff));
  }
}
BENCHMARK(BM_GuidedFilterR8)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
