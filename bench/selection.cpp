// The selection engine on large inputs, each case timed best of two:
//
// - magic wand (flood selection by tolerance) on an 8192 x 8192 RGBA image,
//   contiguous and global (time printed);
// - feathering of an 8192 x 8192 mask with sigma 50 (radius 100), against
//   `vips gaussblur` of the same f32 mask (libvips-tools, run as a command
//   in the same benchmark on a .v file in /dev/shm, float precision, the
//   kernel cut where it falls below exp(-4.5) so it also spans 3 sigma; its
//   time is the whole command's wall time);
// - the distance transform of an 8192 x 8192 mask against a plain exact
//   two-pass transform written out here (per column the distance to the
//   nearest site in the column, then per row the lower envelope).
//
// - GrabCut object selection of a rectangle in a 1024 x 1024 image (time
//   printed);
// - quantisation of a 4096 x 4096 image to 256 colours (adaptive palette,
//   no dithering) against ImageMagick `convert +dither -colors 256` on the
//   same pixels as a PPM in /dev/shm (its time is the command's wall time);
//   the mean error of each result against the original, in 8-bit levels
//   per channel, is printed.
//
// ratio = reference time / our time (above 1: faster than the reference);
// max_diff = largest difference between the results. Without the vips
// command its case prints our time alone.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "algo/quantize_map.h"
#include "algo/quantize_palette.h"
#include "algo/segment_grabcut.h"
#include "algo/selection_distance.h"
#include "algo/selection_feather.h"
#include "algo/selection_flood.h"
#include "color/rect.h"
#include "core/parallel.h"

using namespace av;

namespace {

constexpr std::size_t kSide = 8192;
const std::string kDir = "/dev/shm/av_bench_selection";

struct Row {
  std::string name;
  double ours = 0, ref = 0, max_diff = -1;
  std::string ref_name;
  double our_error = -1, ref_error = -1;
};
std::vector<Row>& rows() {
  static std::vector<Row> r;
  return r;
}

template <typename F>
double best_of_two(F&& f) {
  double best = 1e30;
  for (int i = 0; i < 2; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// A photo-like image: soft blobs of a few colours over a gradient, and a
// large disc of one flat colour that the contiguous wand selects.
std::vector<std::uint32_t> wand_image() {
  std::vector<std::uint32_t> px(kSide * kSide);
  core::parallel_for(kSide, [&](std::size_t y) {
    for (std::size_t x = 0; x < kSide; ++x) {
      const double dx = double(x) - 4096, dy = double(y) - 4096;
      std::uint32_t r, g, b;
      if (dx * dx + dy * dy < 3000.0 * 3000.0 && ((x / 97 + y / 131) % 7 != 0)) {
        r = 200 + (x * y) % 9;
        g = 40 + (x + y) % 7;
        b = 60;
      } else {
        r = (x * 255) / kSide;
        g = (y * 255) / kSide;
        b = ((x ^ y) >> 5) & 255;
      }
      px[y * kSide + x] = r | g << 8 | b << 16 | 255u << 24;
    }
  });
  return px;
}

void bench_wand(benchmark::State& state, bool contiguous) {
  static const std::vector<std::uint32_t> px = wand_image();
  const color::Rect rect{0, 0, static_cast<std::int32_t>(kSide), static_cast<std::int32_t>(kSide)};
  std::size_t selected = 0;
  double best = 1e30;
  for (auto _ : state) {
    const double t = best_of_two([&] {
      const auto m = algo::flood_select_by_tolerance(px, rect, 4096, 4096, 32.0f, contiguous, true);
      selected = m ? m->data.size() : 0;
    });
    best = std::min(best, t);
    state.SetIterationTime(t);
  }
  state.counters["mask_px"] = static_cast<double>(selected);
  rows().push_back({contiguous ? "magic wand 8192^2 contiguous" : "magic wand 8192^2 global", best,
                    0, -1, ""});
}

// A mask of a large soft-edged disc with holes and specks, kept 400 pixels
// clear of the edges: libvips repeats the edge pixels beyond the image,
// while feathering treats everything beyond the canvas as unselected.
std::vector<float> big_mask() {
  std::vector<float> m(kSide * kSide);
  core::parallel_for(kSide, [&](std::size_t y) {
    for (std::size_t x = 0; x < kSide; ++x) {
      const double dx = double(x) - 4000, dy = double(y) - 4200;
      const double r = std::sqrt(dx * dx + dy * dy);
      float v = static_cast<float>(std::clamp(3000.0 - r, 0.0, 1.0));
      if ((x / 300 + y / 300) % 5 == 0) v = 0.0f;
      const bool inner = x >= 400 && y >= 400 && x < kSide - 400 && y < kSide - 400;
      if (inner && (x * 7919 + y * 104729) % 50021 == 0) v = 1.0f;
      m[y * kSide + x] = v;
    }
  });
  return m;
}

bool vips_available() {
  return access("/usr/bin/vips", X_OK) == 0 || access("/usr/local/bin/vips", X_OK) == 0;
}

// A one-band float .v file (64-byte header, then the pixels).
void write_vips_float(const std::string& path, const std::vector<float>& m) {
  std::vector<std::uint8_t> head(64, 0);
  const std::uint8_t magic[4] = {0xb6, 0xa6, 0xf2, 0x08};
  std::memcpy(head.data(), magic, 4);
  const std::int32_t ints[7] = {static_cast<std::int32_t>(kSide), static_cast<std::int32_t>(kSide),
                                1, 32, 6 /*float*/, 0 /*no coding*/, 1 /*b-w*/};
  std::memcpy(head.data() + 4, ints, sizeof ints);
  const float res[2] = {1.0f, 1.0f};
  std::memcpy(head.data() + 32, res, sizeof res);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(head.data()), 64);
  f.write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size() * 4));
}

void bench_feather(benchmark::State& state) {
  const std::vector<float> mask = big_mask();
  std::vector<float> out;
  double best = 1e30;
  for (auto _ : state) {
    const double t = best_of_two([&] { out = algo::selection_feather(mask, kSide, kSide, 100.0f); });
    best = std::min(best, t);
    state.SetIterationTime(t);
  }
  Row row{"feather sigma 50, 8192^2", best, 0, -1, "vips gaussblur"};
  if (vips_available()) {
    std::error_code ec;
    std::filesystem::create_directories(kDir, ec);
    const std::string in = kDir + "/mask.v", res = kDir + "/out.v";
    write_vips_float(in, mask);
    const std::string cmd = "VIPS_CONCURRENCY=" + std::to_string(core::pool_concurrency()) +
                            " vips gaussblur " + in + " " + res +
                            " 50 --precision float --min-ampl 0.0111 >/dev/null 2>&1";
    bool ok = true;
    row.ref = best_of_two([&] { ok = ok && std::system(cmd.c_str()) == 0; });
    if (ok) {
      std::ifstream f(res, std::ios::binary);
      std::vector<char> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (all.size() >= 64 + out.size() * 4) {
        double diff = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i) {
          float v;
          std::memcpy(&v, all.data() + 64 + i * 4, 4);
          diff = std::max(diff, std::fabs(double(v) - double(out[i])));
        }
        row.max_diff = diff;
      }
    } else {
      row.ref = 0;
    }
    std::filesystem::remove_all(kDir, ec);
  }
  if (row.ref > 0) state.counters["ratio"] = row.ref / best;
  rows().push_back(row);
}

// The plain exact reference: per column the 1-D distance to the nearest
// site, then per row the minimum over the columns' parabolas by the lower
// envelope (squared distances in 64-bit integers).
std::vector<float> reference_distance(const std::vector<std::uint8_t>& m, std::size_t w,
                                      std::size_t h) {
  const std::int64_t inf = static_cast<std::int64_t>(w + h) * 2;
  std::vector<std::int64_t> g(w * h);
  for (std::size_t x = 0; x < w; ++x) {
    g[x] = m[x] ? 0 : inf;
    for (std::size_t y = 1; y < h; ++y) g[y * w + x] = m[y * w + x] ? 0 : g[(y - 1) * w + x] + 1;
    for (std::size_t y = h - 1; y-- > 0;)
      g[y * w + x] = std::min(g[y * w + x], g[(y + 1) * w + x] + 1);
  }
  std::vector<float> out(w * h);
  std::vector<std::int64_t> s(w), t(w);
  for (std::size_t y = 0; y < h; ++y) {
    const std::int64_t* row = g.data() + y * w;
    auto f = [&](std::int64_t x, std::int64_t i) { return (x - i) * (x - i) + row[i] * row[i]; };
    auto sep = [&](std::int64_t i, std::int64_t u) {
      return (u * u - i * i + row[u] * row[u] - row[i] * row[i]) / (2 * (u - i));
    };
    std::int64_t q = 0;
    s[0] = 0;
    t[0] = 0;
    const auto W = static_cast<std::int64_t>(w);
    for (std::int64_t u = 1; u < W; ++u) {
      while (q >= 0 && f(t[q], s[q]) > f(t[q], u)) --q;
      if (q < 0) {
        q = 0;
        s[0] = u;
      } else {
        const std::int64_t wv = 1 + sep(s[q], u);
        if (wv < W) {
          ++q;
          s[q] = u;
          t[q] = wv;
        }
      }
    }
    for (std::int64_t u = W - 1; u >= 0; --u) {
      out[y * w + static_cast<std::size_t>(u)] = static_cast<float>(std::sqrt(double(f(u, s[q]))));
      if (u == t[q]) --q;
    }
  }
  return out;
}

void bench_distance(benchmark::State& state) {
  const std::vector<float> mask = big_mask();
  std::vector<std::uint8_t> sites(mask.size());
  for (std::size_t i = 0; i < mask.size(); ++i) sites[i] = mask[i] >= 0.5f;
  std::vector<float> ours, ref;
  double best = 1e30;
  for (auto _ : state) {
    const double t = best_of_two([&] { ours = algo::mask_distance_transform(sites, kSide, kSide); });
    best = std::min(best, t);
    state.SetIterationTime(t);
  }
  Row row{"distance transform 8192^2", best, 0, -1, "two-pass exact"};
  row.ref = best_of_two([&] { ref = reference_distance(sites, kSide, kSide); });
  double diff = 0.0;
  for (std::size_t i = 0; i < ours.size(); ++i)
    diff = std::max(diff, std::fabs(double(ours[i]) - double(ref[i])) / (1.0 + double(ref[i])));
  row.max_diff = diff;
  state.counters["ratio"] = row.ref / best;
  rows().push_back(row);
}

// A synthetic photograph: a warm disc with texture on a cool gradient.
std::array<float, 4> photo_pixel(std::size_t x, std::size_t y, std::size_t side) {
  const double u = double(x) / double(side), v = double(y) / double(side);
  const double dx = u - 0.5, dy = v - 0.45;
  const float t = static_cast<float>(((x * 7 + y * 13) % 17) / 170.0);
  if (dx * dx + dy * dy < 0.06)
    return {0.8f + t, static_cast<float>(0.3 + 0.2 * u), 0.2f + t, 1.0f};
  return {static_cast<float>(0.1 + 0.3 * v), static_cast<float>(0.3 + 0.2 * u) + t,
          static_cast<float>(0.6 + 0.3 * (1 - v)), 1.0f};
}

struct PhotoSource final : algo::ImageSource {
  std::size_t side;
  std::vector<std::array<float, 4>> read_rgba(color::Rect r) const override {
    std::vector<std::array<float, 4>> out;
    out.reserve(r.area());
    for (std::int32_t y = r.y0; y < r.y1; ++y)
      for (std::int32_t x = r.x0; x < r.x1; ++x)
        out.push_back(photo_pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y), side));
    return out;
  }
};

void bench_grabcut(benchmark::State& state) {
  PhotoSource src;
  src.side = 1024;
  const color::Rect bounds{0, 0, 1024, 1024};
  std::size_t selected = 0;
  double best = 1e30;
  for (auto _ : state) {
    const double t = best_of_two([&] {
      const auto m = algo::grabcut_select_rect(src, bounds, color::Rect{200, 150, 830, 800}, 160000);
      selected = m ? m->data.size() : 0;
    });
    best = std::min(best, t);
    state.SetIterationTime(t);
  }
  state.counters["mask_px"] = static_cast<double>(selected);
  rows().push_back({"grabcut rectangle 1024^2", best, 0, -1, ""});
}

bool convert_available() {
  return access("/usr/bin/convert", X_OK) == 0 || access("/usr/local/bin/convert", X_OK) == 0;
}

void bench_quantize(benchmark::State& state) {
  constexpr std::size_t kQ = 4096;
  std::vector<float> px(kQ * kQ * 4);
  std::vector<std::uint8_t> rgb8(kQ * kQ * 3);
  core::parallel_for(kQ, [&](std::size_t y) {
    for (std::size_t x = 0; x < kQ; ++x) {
      const auto p = photo_pixel(x, y, kQ);
      for (int c = 0; c < 4; ++c) px[(y * kQ + x) * 4 + c] = p[c];
      for (int c = 0; c < 3; ++c)
        rgb8[(y * kQ + x) * 3 + c] =
            static_cast<std::uint8_t>(std::lround(std::clamp(p[c], 0.0f, 1.0f) * 255.0f));
    }
  });
  std::vector<float> mapped;
  double best = 1e30;
  for (auto _ : state) {
    const double t = best_of_two([&] {
      mapped = px;
      const auto palette = algo::quantize_build_palette(px, algo::PaletteKind::Adaptive, 256,
                                                        algo::ForcedColors::None);
      if (palette.ok())
        (void)algo::palette_map_pixels(mapped, kQ * kQ, kQ, palette.value(), algo::DitherKind::None,
                                       0.0f, std::nullopt);
    });
    best = std::min(best, t);
    state.SetIterationTime(t);
  }
  Row row{"quantise 4096^2 to 256 colours", best, 0, -1, "convert -colors"};
  double err = 0.0;
  for (std::size_t i = 0; i < kQ * kQ; ++i)
    for (int c = 0; c < 3; ++c)
      err += std::fabs(std::round(mapped[i * 4 + c] * 255.0) - double(rgb8[i * 3 + c]));
  row.our_error = err / double(kQ * kQ * 3);
  if (convert_available()) {
    std::error_code ec;
    std::filesystem::create_directories(kDir, ec);
    const std::string in = kDir + "/q.ppm", out = kDir + "/q_out.ppm";
    {
      std::ofstream f(in, std::ios::binary);
      f << "P6\n" << kQ << " " << kQ << "\n255\n";
      f.write(reinterpret_cast<const char*>(rgb8.data()), static_cast<std::streamsize>(rgb8.size()));
    }
    const std::string cmd = "convert " + in + " +dither -colors 256 " + out + " >/dev/null 2>&1";
    bool ok = true;
    row.ref = best_of_two([&] { ok = ok && std::system(cmd.c_str()) == 0; });
    std::ifstream f(out, std::ios::binary);
    std::vector<char> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (ok && all.size() >= rgb8.size()) {
      const std::size_t off = all.size() - rgb8.size();  // after the header
      double e2 = 0.0;
      for (std::size_t i = 0; i < rgb8.size(); ++i)
        e2 += std::fabs(double(static_cast<std::uint8_t>(all[off + i])) - double(rgb8[i]));
      row.ref_error = e2 / double(rgb8.size());
    } else {
      row.ref = 0;
    }
    std::filesystem::remove_all(kDir, ec);
  }
  if (row.ref > 0) state.counters["ratio"] = row.ref / best;
  rows().push_back(row);
}

void print_summary() {
  std::printf("\nSummary (best of 2; ratio = reference time / our time, above 1 = faster)\n");
  for (const Row& r : rows()) {
    if (r.ref > 0 && r.ref_error >= 0) {
      std::printf("  %-34s ours %9.1f ms  %-16s %9.1f ms  ratio %5.2f  mean error %.2f (ref %.2f)\n",
                  r.name.c_str(), r.ours * 1e3, r.ref_name.c_str(), r.ref * 1e3, r.ref / r.ours,
                  r.our_error, r.ref_error);
    } else if (r.ref > 0) {
      std::printf("  %-34s ours %9.1f ms  %-16s %9.1f ms  ratio %5.2f  max diff %.3g\n",
                  r.name.c_str(), r.ours * 1e3, r.ref_name.c_str(), r.ref * 1e3, r.ref / r.ours,
                  r.max_diff);
    } else {
      std::printf("  %-34s ours %9.1f ms%s\n", r.name.c_str(), r.ours * 1e3,
                  r.ref_name.empty() ? "" : "  (reference not available)");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  auto reg = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Iterations(1)->Unit(
        benchmark::kMillisecond);
  };
  reg("selection/magic_wand_contiguous", [](benchmark::State& s) { bench_wand(s, true); });
  reg("selection/magic_wand_global", [](benchmark::State& s) { bench_wand(s, false); });
  reg("selection/feather_sigma50", bench_feather);
  reg("selection/distance_transform", bench_distance);
  reg("selection/grabcut_rect", bench_grabcut);
  reg("selection/quantize_256", bench_quantize);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary();
  return 0;
}
