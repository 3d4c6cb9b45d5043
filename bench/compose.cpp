// Layer compositing of synthetic 4096 x 4096 RGBA 8-bit documents on 1 and
// 16 threads: stacks of 2, 16 and 64 layers in each blend mode that libvips
// also has (normal, multiply, screen, overlay, darken, lighten, soft light,
// difference), with raster masks, with an adjustment layer, and with a drop
// shadow and a stroke on every layer (cold and warm effect cache).
//
// The reference is libvips called in the same process through its C API:
// vips_composite over the same layers already in memory (masks folded into
// the layers' alpha for it), with vips_concurrency_set equal to our thread
// count and its operation cache off. Like is compared with like: both to
// float (ours compose_region, vips with float inputs) and both to 8-bit RGBA
// (ours compose_region_rgba8, vips with 8-bit inputs and output), each
// written into a new buffer in memory. Each pair is warmed up, then timed in
// interleaved rounds in a random order; medians are compared.
//
// Counters: ratio = vips time / our time (above 1: faster than vips),
// max_diff = largest channel difference in 8-bit steps, within1 = share of
// channels that differ by at most one step, peak_mb / vips_peak_mb = the
// growth of the process's peak resident memory over its resident memory
// before one call of each side (inputs already resident for both).
//
// libvips blends with premultiplied source colours, which agrees with the
// usual formulas only where the source is opaque or absent; outside Normal
// only such pixels are compared ("of N%" in the summary).
//
// The default run is a subset (a few minutes); AV_BENCH_FULL=1 runs every
// combination. Without libvips the reference columns are skipped.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compose/compose.h"
#include "compose/fx_cache.h"
#include "core/parallel.h"
#include "doc/document.h"
#include "doc/layer.h"
#include "raster/surface.h"

#ifdef AV_HAVE_VIPS
#include <vips/vips.h>
#endif

#include "interleave.h"

using namespace av;

namespace {

constexpr int kSide = 4096;
constexpr color::Rect kCanvas{0, 0, kSide, kSide};
const color::PixelFormat kRgba8{color::ColorMode::Rgb, color::SampleDepth::U8, true};
const color::PixelFormat kGray8{color::ColorMode::Grayscale, color::SampleDepth::U8, false};

struct Mode {
  const char* name;
  color::BlendMode ours;
  int vips;  // VipsBlendMode
};
const Mode kModes[] = {
    {"normal", color::BlendMode::Normal, 2},
    {"multiply", color::BlendMode::Multiply, 14},
    {"screen", color::BlendMode::Screen, 15},
    {"overlay", color::BlendMode::Overlay, 16},
    {"darken", color::BlendMode::Darken, 17},
    {"lighten", color::BlendMode::Lighten, 18},
    {"soft_light", color::BlendMode::SoftLight, 22},
    {"difference", color::BlendMode::Difference, 23},
};

enum class Variant { Plain, Masks, Adjustment, EffectsCold, EffectsWarm };
const char* variant_name(Variant v) {
  switch (v) {
    case Variant::Plain:
      return "";
    case Variant::Masks:
      return "/masks";
    case Variant::Adjustment:
      return "/adjustment";
    case Variant::EffectsCold:
      return "/shadow+stroke_cold";
    case Variant::EffectsWarm:
      return "/shadow+stroke_warm";
  }
  return "";
}

// Pixel k of content image `which` (0 = the opaque background, 1..3 the
// upper layers) at (x, y): RGBA bytes with alpha changing in 64-pixel
// blocks; `square` keeps only a 1024-pixel square (styled layers).
std::array<std::uint8_t, 4> content(int which, int x, int y, bool square) {
  if (which == 0)
    return {static_cast<std::uint8_t>(x >> 4), static_cast<std::uint8_t>(y >> 4),
            static_cast<std::uint8_t>((x + y) >> 5), 255};
  const unsigned k = static_cast<unsigned>(which);
  // Left of x = 1024 every layer is fully opaque or fully clear (where the
  // vips maths agree with ours in every mode); elsewhere alphas are partial.
  const int block = x / 64 + y / 64 + which;
  std::uint8_t a = static_cast<std::uint8_t>(x < 1024 ? (block % 2) * 255 : (block % 4) * 85);
  if (square) {
    const int ox = 300 + which * 900;
    const int oy = 400 + which * 800;
    if (!(x >= ox && x < ox + 1024 && y >= oy && y < oy + 1024)) return {0, 0, 0, 0};
    a = 255;
  }
  return {
      static_cast<std::uint8_t>((static_cast<unsigned>(x) * 3 * k + static_cast<unsigned>(y)) &
                                255),
      static_cast<std::uint8_t>((static_cast<unsigned>(y) * 5 * k + static_cast<unsigned>(x) / 2) &
                                255),
      static_cast<std::uint8_t>(((static_cast<unsigned>(x) ^ static_cast<unsigned>(y)) * k) & 255),
      a};
}

std::uint8_t mask_value(int x, int y) {
  return static_cast<std::uint8_t>(((x + 2 * y) >> 5) & 255);
}

raster::Surface make_surface(int which, bool square) {
  raster::Surface s = raster::surface_new(kRgba8);
  for (int ty = 0; ty < kSide / 256; ++ty)
    for (int tx = 0; tx < kSide / 256; ++tx) {
      auto bytes = raster::surface_tile_mut(s, tx, ty);
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
          const auto p = content(which, tx * 256 + x, ty * 256 + y, square);
          std::memcpy(bytes.data() + (static_cast<std::size_t>(y) * 256 + x) * 4, p.data(), 4);
        }
    }
  if (square) raster::surface_drop_default_tiles(s);
  return s;
}

raster::Surface make_mask() {
  raster::Surface s = raster::surface_new(kGray8);
  for (int ty = 0; ty < kSide / 256; ++ty)
    for (int tx = 0; tx < kSide / 256; ++tx) {
      auto bytes = raster::surface_tile_mut(s, tx, ty);
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
          bytes[static_cast<std::size_t>(y) * 256 + x] = mask_value(tx * 256 + x, ty * 256 + y);
    }
  return s;
}

// Shared surfaces: layers reuse them (tiles are shared), so a 64-layer
// stack costs no more memory than a 4-layer one.
const raster::Surface& surface(int which, bool square) {
  static std::map<std::pair<int, bool>, raster::Surface> cache;
  auto it = cache.find({which, square});
  if (it == cache.end())
    it = cache.emplace(std::make_pair(which, square), make_surface(which, square)).first;
  return it->second;
}
const raster::Surface& mask_surface() {
  static const raster::Surface m = make_mask();
  return m;
}

int layer_image(int i) {
  return i == 0 ? 0 : 1 + (i - 1) % 3;
}

doc::Document make_document(const Mode& mode, int layers, Variant v) {
  doc::Document d =
      doc::document_new("bench", kSide, kSide, color::ColorMode::Rgb, color::SampleDepth::U8);
  const bool styled = v == Variant::EffectsCold || v == Variant::EffectsWarm;
  for (int i = 0; i < layers; ++i) {
    doc::Layer l(doc::LayerContent(surface(layer_image(i), styled && i > 0)));
    if (i > 0) {
      l.blend = mode.ours;
      if (v == Variant::Masks) {
        doc::Mask m;
        m.surface = mask_surface();
        l.mask = std::move(m);
      }
      if (styled) {
        doc::Effect shadow;
        shadow.fx = doc::Effect::DropShadow{};
        doc::Effect stroke;
        doc::Effect::Stroke s;
        s.size = 3.0f;
        s.paint.paint = color::Color{color::ColorMode::Rgb, 0.1f, 0.2f, 0.9f, 0.0f, 1.0f};
        stroke.fx = s;
        l.effects.items = {shadow, stroke};
      }
    }
    d.layers.push_back(std::move(l));
    if (v == Variant::Adjustment && i == layers / 2) {
      doc::Adjustment a{doc::Adjustment::Invert{}};
      d.layers.emplace_back(doc::LayerContent(std::move(a)));
    }
  }
  return d;
}

// ---- The vips side ----------------------------------------------------------

// The layer's pixels as vips reads them: 8-bit RGBA in one block, the mask
// folded into the alpha.
const std::vector<std::uint8_t>& vips_pixels(int which, bool masked) {
  static std::map<std::pair<int, bool>, std::vector<std::uint8_t>> cache;
  auto it = cache.find({which, masked});
  if (it != cache.end()) return it->second;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      auto p = content(which, x, y, false);
      if (masked && which > 0)
        p[3] = static_cast<std::uint8_t>((p[3] * mask_value(x, y) + 127) / 255);
      std::memcpy(px.data() + (static_cast<std::size_t>(y) * kSide + x) * 4, p.data(), 4);
    }
  return cache.emplace(std::make_pair(which, masked), std::move(px)).first->second;
}

struct VipsRun {
  std::vector<std::uint8_t> pixels;  // 8-bit output only
  bool ok = false;
};

#ifdef AV_HAVE_VIPS
bool vips_available() {
  return true;
}

// The composite of the stack by vips into a new buffer: 8-bit RGBA, or
// float RGBA (0..255) from float inputs. `keep` keeps the 8-bit pixels.
VipsRun run_vips(const Mode& mode, int layers, bool masked, bool to_float, bool keep) {
  VipsRun r;
  std::vector<VipsImage*> owned, in;
  for (int i = 0; i < layers; ++i) {
    const auto& px = vips_pixels(layer_image(i), masked);
    VipsImage* mem = vips_image_new_from_memory(px.data(), px.size(), kSide, kSide, 4,
                                                VIPS_FORMAT_UCHAR);
    VipsImage* rgb = nullptr;
    vips_copy(mem, &rgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    owned.push_back(mem);
    owned.push_back(rgb);
    if (to_float) {
      VipsImage* f = nullptr;
      vips_cast_float(rgb, &f, nullptr);
      owned.push_back(f);
      in.push_back(f);
    } else {
      in.push_back(rgb);
    }
  }
  std::vector<int> modes(static_cast<std::size_t>(layers - 1), mode.vips);
  VipsImage* out = nullptr;
  if (vips_composite(in.data(), &out, layers, modes.data(), nullptr) == 0) {
    const VipsBandFormat want = to_float ? VIPS_FORMAT_FLOAT : VIPS_FORMAT_UCHAR;
    if (out->BandFmt != want) {
      VipsImage* cast = nullptr;
      vips_cast(out, &cast, want, nullptr);
      g_object_unref(out);
      out = cast;
    }
    std::size_t size = 0;
    void* buf = out ? vips_image_write_to_memory(out, &size) : nullptr;
    if (buf) {
      r.ok = true;
      if (keep && !to_float)
        r.pixels.assign(static_cast<std::uint8_t*>(buf), static_cast<std::uint8_t*>(buf) + size);
      benchmark::DoNotOptimize(buf);
      g_free(buf);
    }
    if (out) g_object_unref(out);
  }
  for (VipsImage* im : owned) g_object_unref(im);
  return r;
}
#else
bool vips_available() {
  return false;
}
VipsRun run_vips(const Mode&, int, bool, bool, bool) {
  return {};
}
#endif

// ---- Peak memory -------------------------------------------------------------

void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
double status_mb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + n, nullptr) / 1024.0;
  return 0.0;
}

// How far one call raises the peak resident memory above the resident
// memory before it.
double peak_growth_mb(const std::function<void()>& call) {
  reset_peak_rss();
  const double before = status_mb("VmRSS:");
  call();
  return status_mb("VmHWM:") - before;
}

// ---- Cases -----------------------------------------------------------------

constexpr int kRounds = 5;

enum class Output { Float, Rgba8 };

struct Row {
  std::string name;
  double ours = 0, vips = 0, peak = 0, vips_peak = 0;
  int max_diff = -1;
  double within1 = 0;
  double compared = 0;  // share of the pixels compared
};
std::vector<Row>& rows() {
  static std::vector<Row> r;
  return r;
}

void run_case(benchmark::State& state, const std::string& name, const Mode& mode, int layers,
              Variant v, int threads, Output output) {
  const doc::Document d = make_document(mode, layers, v);
  core::PoolLimit limit(static_cast<std::size_t>(threads));
#ifdef AV_HAVE_VIPS
  vips_concurrency_set(threads);
#endif
  const bool to_float = output == Output::Float;
  const std::function<void()> ours = [&] {
    if (v == Variant::EffectsCold) compose::clear_effect_cache();
    if (to_float) {
      const compose::RgbaRegion r = compose::compose_region(d, kCanvas, compose::kComposeTile);
      benchmark::DoNotOptimize(r.pixels.data());
    } else {
      const auto bytes = compose::compose_region_rgba8(d, kCanvas, compose::kComposeTile);
      benchmark::DoNotOptimize(bytes.data());
    }
  };
  const bool shared = (v == Variant::Plain || v == Variant::Masks) && vips_available();
  const bool masked = v == Variant::Masks;
  const std::function<void()> reference = [&] {
    (void)run_vips(mode, layers, masked, to_float, false);
  };
  Row row;
  row.name = name;
  for (auto _ : state) {
    if (shared) {
      const bench::PairTimes t = bench::interleaved_medians(ours, reference, kRounds);
      row.ours = t.ours;
      row.vips = t.reference;
    } else {
      row.ours = bench::warm_median(ours, kRounds);
    }
    state.SetIterationTime(row.ours);
  }
  row.peak = peak_growth_mb(ours);
  state.counters["peak_mb"] = row.peak;
  if (shared) {
    row.vips_peak = peak_growth_mb(reference);
    state.counters["vips_ms"] = row.vips * 1e3;
    state.counters["ratio"] = row.vips / row.ours;
    state.counters["vips_peak_mb"] = row.vips_peak;
    if (!to_float) {
      const VipsRun vr = run_vips(mode, layers, masked, false, true);
      const std::vector<std::uint8_t> ours8 =
          compose::compose_region_rgba8(d, kCanvas, compose::kComposeTile);
      if (vr.ok && vr.pixels.size() == ours8.size()) {
        // libvips applies the separable blend functions to premultiplied
        // source colours, which matches the usual formula only where the
        // source is opaque or absent: outside Normal, only pixels where
        // every upper layer is fully opaque or fully transparent are
        // compared.
        const bool all_agree = mode.ours == color::BlendMode::Normal;
        int max_diff = 0;
        std::size_t close = 0, compared = 0;
        for (int y = 0; y < kSide; ++y)
          for (int x = 0; x < kSide; ++x) {
            if (!all_agree && (x >= 1024 || masked)) continue;
            const std::size_t i = (static_cast<std::size_t>(y) * kSide + x) * 4;
            for (int c = 0; c < 4; ++c) {
              const int dd =
                  std::abs(static_cast<int>(ours8[i + c]) - static_cast<int>(vr.pixels[i + c]));
              max_diff = std::max(max_diff, dd);
              close += dd <= 1;
              ++compared;
            }
          }
        row.max_diff = max_diff;
        row.within1 = compared ? static_cast<double>(close) / static_cast<double>(compared) : 0.0;
        row.compared = static_cast<double>(compared) / static_cast<double>(ours8.size());
        state.counters["max_diff"] = max_diff;
        state.counters["within1"] = row.within1;
      }
    }
  }
  rows().push_back(row);
}

void register_cases() {
  const bool full = std::getenv("AV_BENCH_FULL") != nullptr;
  auto add = [](const Mode& m, int layers, Variant v, int threads, Output out) {
    const std::string name = std::string("compose/") + m.name + "/" + std::to_string(layers) +
                             "_layers" + variant_name(v) +
                             (out == Output::Float ? "/to_f32" : "/to_rgba8") +
                             "/threads:" + std::to_string(threads);
    benchmark::RegisterBenchmark(name.c_str(),
                                 [name, &m, layers, v, threads, out](benchmark::State& s) {
                                   run_case(s, name, m, layers, v, threads, out);
                                 })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  };
  for (const Mode& m : kModes) {
    for (int layers : {2, 16, 64}) {
      for (int threads : {16, 1}) {
        for (Output out : {Output::Rgba8, Output::Float}) {
          // Default: normal blending at 2 and 16 layers to both outputs on
          // both thread counts; the other modes at 16 layers to 8 bits on 16
          // threads.
          const bool normal = m.ours == color::BlendMode::Normal;
          const bool in_default = (normal && layers <= 16) ||
                                  (layers == 16 && threads == 16 && out == Output::Rgba8);
          if (full || in_default) add(m, layers, Variant::Plain, threads, out);
        }
      }
    }
  }
  const Mode& normal = kModes[0];
  for (int threads : {16, 1}) {
    if (threads == 16 || full) {
      add(normal, 16, Variant::Masks, threads, Output::Rgba8);
      add(normal, 16, Variant::Adjustment, threads, Output::Rgba8);
    }
    add(normal, 16, Variant::EffectsCold, threads, Output::Rgba8);
    add(normal, 16, Variant::EffectsWarm, threads, Output::Rgba8);
  }
  if (full)
    for (Variant v :
         {Variant::Masks, Variant::Adjustment, Variant::EffectsCold, Variant::EffectsWarm})
      for (int threads : {16, 1}) add(normal, 64, v, threads, Output::Rgba8);
}

void print_summary() {
  std::printf(
      "\nSummary (median of %d interleaved rounds after a warm-up; ratio = vips time / our "
      "time, above 1 = faster than vips; peak = growth of the peak resident memory in one "
      "call)\n",
      kRounds);
  for (const Row& r : rows()) {
    if (r.vips > 0.0) {
      std::printf("  %-58s ours %8.1f ms  vips %8.1f ms  ratio %5.2f  peak %6.0f MB (vips %5.0f MB)",
                  r.name.c_str(), r.ours * 1e3, r.vips * 1e3, r.vips / r.ours, r.peak,
                  r.vips_peak);
      if (r.max_diff >= 0)
        std::printf("  max diff %3d  within 1/255 %6.2f%% of %5.1f%%", r.max_diff,
                    r.within1 * 100.0, r.compared * 100.0);
      std::printf("\n");
    } else {
      std::printf("  %-58s ours %8.1f ms  (no vips equivalent)  peak %6.0f MB\n", r.name.c_str(),
                  r.ours * 1e3, r.peak);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef AV_HAVE_VIPS
  if (VIPS_INIT(argv[0]) != 0) return 1;
  vips_cache_set_max(0);  // every call computes
#endif
  register_cases();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary();
#ifdef AV_HAVE_VIPS
  vips_shutdown();
#endif
  return 0;
}
