// Layer compositing of synthetic 4096 x 4096 RGBA 8-bit documents on 1 and
// 16 threads: stacks of 2, 16 and 64 layers in each blend mode that libvips
// also has (normal, multiply, screen, overlay, darken, lighten, soft light,
// difference), with raster masks, with an adjustment layer, and with a drop
// shadow and a stroke on every layer (cold and warm effect cache).
//
// The reference is the `vips composite` command of libvips-tools, run in the
// same benchmark on the same stacks (the layers written once as .v files to
// /dev/shm; masks are folded into the layers' alpha for it) with
// VIPS_CONCURRENCY set to the thread count. Its time is the wall time of the
// whole command (process start, reading the mapped inputs, compositing,
// writing the 8-bit result to /dev/shm); ours is compose_region producing
// f32 pixels. The pixels are compared after converting ours to 8 bits.
//
// Counters: ratio = vips time / our time (above 1: faster than vips),
// max_diff = largest channel difference in 8-bit steps, within1 = share of
// channels that differ by at most one step, peak_mb = our peak resident
// memory during the case (reset before it), vips_peak_mb = the command's
// (sampled every 2 ms while it runs).
//
// libvips blends with premultiplied source colours, which agrees with the
// usual formulas only where the source is opaque or absent; outside Normal
// only such pixels are compared ("of N%" in the summary).
//
// The default run is a subset (a few minutes); AV_BENCH_FULL=1 runs every
// combination. Without the vips command the reference columns are skipped.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compose/compose.h"
#include "compose/fx_cache.h"
#include "core/parallel.h"
#include "doc/document.h"
#include "doc/layer.h"
#include "raster/surface.h"

extern char** environ;

using namespace av;

namespace {

constexpr int kSide = 4096;
constexpr color::Rect kCanvas{0, 0, kSide, kSide};
const color::PixelFormat kRgba8{color::ColorMode::Rgb, color::SampleDepth::U8, true};
const color::PixelFormat kGray8{color::ColorMode::Grayscale, color::SampleDepth::U8, false};
const std::string kDir = "/dev/shm/av_bench_compose";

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

bool vips_available() {
  static const bool ok = [] {
    for (const char* dir : {"/usr/bin/vips", "/usr/local/bin/vips"})
      if (access(dir, X_OK) == 0) return true;
    return false;
  }();
  return ok;
}

// The image as a .v file (64-byte header, then the pixels), written once.
std::string vips_file(int which, bool masked) {
  const std::string path = kDir + "/layer" + std::to_string(which) + (masked ? "m" : "") + ".v";
  if (access(path.c_str(), R_OK) == 0) return path;
  std::vector<std::uint8_t> buf(64 + static_cast<std::size_t>(kSide) * kSide * 4, 0);
  const std::uint8_t magic[4] = {0xb6, 0xa6, 0xf2, 0x08};
  std::memcpy(buf.data(), magic, 4);
  const std::int32_t ints[7] = {kSide, kSide, 4, 8, 0 /*uchar*/, 0 /*no coding*/, 22 /*srgb*/};
  std::memcpy(buf.data() + 4, ints, sizeof ints);
  const float res[2] = {1.0f, 1.0f};
  std::memcpy(buf.data() + 32, res, sizeof res);
  std::uint8_t* px = buf.data() + 64;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      auto p = content(which, x, y, false);
      if (masked && which > 0)
        p[3] = static_cast<std::uint8_t>((p[3] * mask_value(x, y) + 127) / 255);
      std::memcpy(px + (static_cast<std::size_t>(y) * kSide + x) * 4, p.data(), 4);
    }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
  return path;
}

struct VipsRun {
  double seconds = 0.0;
  double peak_mb = 0.0;
  std::vector<std::uint8_t> pixels;
  bool ok = false;
};

VipsRun run_vips(const Mode& mode, int layers, bool masked, int threads) {
  VipsRun r;
  std::string inputs, modes;
  for (int i = 0; i < layers; ++i) {
    if (i) inputs += ' ';
    inputs += vips_file(layer_image(i), masked);
    if (i > 0) modes += (i > 1 ? " " : "") + std::to_string(mode.vips);
  }
  const std::string out = kDir + "/out.v";
  const std::string conc = "VIPS_CONCURRENCY=" + std::to_string(threads);
  std::vector<std::string> args = {"vips", "composite", inputs, out, modes};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  std::string conc_copy = conc;
  envp.push_back(conc_copy.data());
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VIPS_CONCURRENCY=", 17) != 0) envp.push_back(*e);
  envp.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, "vips", nullptr, nullptr, argv.data(), envp.data()) != 0) return r;
  // The peak is sampled from /proc while the command runs: the rusage of a
  // spawned child also counts the parent's memory it shared before exec.
  const std::string status_path = "/proc/" + std::to_string(pid) + "/status";
  double hwm_kb = 0.0;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return r;
    std::ifstream st(status_path);
    std::string line;
    while (std::getline(st, line))
      if (line.rfind("VmHWM:", 0) == 0)
        hwm_kb = std::max(hwm_kb, std::strtod(line.c_str() + 6, nullptr));
    usleep(2000);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.peak_mb = hwm_kb / 1024.0;
  std::ifstream f(out, std::ios::binary);
  std::vector<std::uint8_t> all((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
  const std::size_t n = static_cast<std::size_t>(kSide) * kSide * 4;
  if (all.size() < 64 + n) return r;
  r.pixels.assign(all.begin() + 64, all.begin() + 64 + static_cast<std::ptrdiff_t>(n));
  r.ok = true;
  return r;
}

// ---- Peak memory -------------------------------------------------------------

void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
double peak_rss_mb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0.0;
}

// ---- Cases -----------------------------------------------------------------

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
              Variant v, int threads) {
  const doc::Document d = make_document(mode, layers, v);
  core::PoolLimit limit(static_cast<std::size_t>(threads));
  const bool warm = v == Variant::EffectsWarm;
  if (warm) (void)compose::compose_region(d, kCanvas, compose::kComposeTile);
  reset_peak_rss();
  compose::RgbaRegion result;
  double best = 1e30;
  for (auto _ : state) {
    if (v == Variant::EffectsCold) compose::clear_effect_cache();
    result = compose::RgbaRegion{};
    const auto t0 = std::chrono::steady_clock::now();
    result = compose::compose_region(d, kCanvas, compose::kComposeTile);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    best = std::min(best, s);
  }
  Row row;
  row.name = name;
  row.ours = best;
  row.peak = peak_rss_mb();
  state.counters["peak_mb"] = row.peak;
  const bool shared = v == Variant::Plain || v == Variant::Masks;
  if (shared && vips_available()) {
    VipsRun vr;
    for (int i = 0; i < 2; ++i) {  // best of two, like ours
      VipsRun t = run_vips(mode, layers, v == Variant::Masks, threads);
      if (t.ok && (!vr.ok || t.seconds < vr.seconds)) vr = std::move(t);
    }
    if (vr.ok) {
      const std::vector<std::uint8_t> ours8 = compose::rgba_f32_to_rgba8(result);
      // libvips applies the separable blend functions to premultiplied
      // source colours, which matches the usual formula only where the
      // source is opaque or absent: outside Normal, only pixels where every
      // upper layer is fully opaque or fully transparent are compared.
      const bool all_agree = mode.ours == color::BlendMode::Normal;
      int max_diff = 0;
      std::size_t close = 0, compared = 0;
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          if (!all_agree && (x >= 1024 || v == Variant::Masks)) continue;
          const std::size_t i = (static_cast<std::size_t>(y) * kSide + x) * 4;
          for (int c = 0; c < 4; ++c) {
            const int dd =
                std::abs(static_cast<int>(ours8[i + c]) - static_cast<int>(vr.pixels[i + c]));
            max_diff = std::max(max_diff, dd);
            close += dd <= 1;
            ++compared;
          }
        }
      row.vips = vr.seconds;
      row.vips_peak = vr.peak_mb;
      row.max_diff = max_diff;
      row.within1 = compared ? static_cast<double>(close) / static_cast<double>(compared) : 0.0;
      row.compared = static_cast<double>(compared) / static_cast<double>(ours8.size());
      state.counters["vips_ms"] = vr.seconds * 1e3;
      state.counters["ratio"] = vr.seconds / best;
      state.counters["max_diff"] = max_diff;
      state.counters["within1"] = row.within1;
      state.counters["vips_peak_mb"] = vr.peak_mb;
    }
  }
  rows().push_back(row);
}

void register_cases() {
  const bool full = std::getenv("AV_BENCH_FULL") != nullptr;
  auto add = [](const Mode& m, int layers, Variant v, int threads) {
    const std::string name = std::string("compose/") + m.name + "/" + std::to_string(layers) +
                             "_layers" + variant_name(v) + "/threads:" + std::to_string(threads);
    benchmark::RegisterBenchmark(name.c_str(),
                                 [name, &m, layers, v, threads](benchmark::State& s) {
                                   run_case(s, name, m, layers, v, threads);
                                 })
        ->UseManualTime()
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
  };
  for (const Mode& m : kModes) {
    for (int layers : {2, 16, 64}) {
      for (int threads : {16, 1}) {
        // Default: every mode at 2 and 16 layers on 16 threads; one thread
        // and 64 layers for normal blending only.
        const bool in_default =
            (threads == 16 && layers <= 16) ||
            (m.ours == color::BlendMode::Normal && layers <= 16) ||
            (m.ours == color::BlendMode::Normal && layers == 64 && threads == 16);
        if (full || in_default) add(m, layers, Variant::Plain, threads);
      }
    }
  }
  const Mode& normal = kModes[0];
  for (int threads : {16, 1}) {
    if (threads == 16 || full) {
      add(normal, 16, Variant::Masks, threads);
      add(normal, 16, Variant::Adjustment, threads);
    }
    add(normal, 16, Variant::EffectsCold, threads);
    add(normal, 16, Variant::EffectsWarm, threads);
  }
  if (full)
    for (Variant v :
         {Variant::Masks, Variant::Adjustment, Variant::EffectsCold, Variant::EffectsWarm})
      for (int threads : {16, 1}) add(normal, 64, v, threads);
}

void print_summary() {
  std::printf("\nSummary (best of 2; ratio = vips time / our time, above 1 = faster than vips)\n");
  for (const Row& r : rows()) {
    if (r.max_diff >= 0) {
      std::printf(
          "  %-52s ours %8.1f ms  vips %8.1f ms  ratio %5.2f  max diff %3d  within 1/255 %6.2f%% "
          "of %5.1f%%  peak %6.0f MB (vips %5.0f MB)\n",
          r.name.c_str(), r.ours * 1e3, r.vips * 1e3, r.vips / r.ours, r.max_diff,
          r.within1 * 100.0, r.compared * 100.0, r.peak, r.vips_peak);
    } else {
      std::printf(
          "  %-52s ours %8.1f ms  (no vips equivalent)                                       peak "
          "%6.0f MB\n",
          r.name.c_str(), r.ours * 1e3, r.peak);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code ec;
  std::filesystem::create_directories(kDir, ec);
  register_cases();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary();
  std::filesystem::remove_all(kDir, ec);
  return 0;
}
