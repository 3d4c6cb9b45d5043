// The cost of one small document edit through the command runner, and the
// memory the undo history keeps, against the document's pixel count.
//
// Documents of 1024^2, 4096^2 and 8192^2 pixels with 10 full pixel layers
// (each layer filled with one colour, so its tiles share one buffer); the
// command sets the active layer's opacity through the command transaction.
// Printed: time per command and heap growth per undo step at each size with
// the 8192^2 / 1024^2 ratios, and, after 200 paint-sized edits (one tile
// each) on the 8192^2 document, the history's memory beside the ideal and
// the heap each edit added (the same on 1024^2 for comparison).
//
// Region-bounded edits through the real command table on new 1000^2 and
// 8000^2 documents (a white Background): a 20 x 20 "add" marquee, the same
// feathered 3 px, Merge Down of an untouched layer, and Clear after Select
// All (and Flatten Image beside them). Printed: time per command, the resident memory each added at
// its peak and the 8000^2 / 1000^2 ratios (goal <= 1.5, <= 512 MiB); then the same commands once
// each on a 300000^2 document, which must finish or refuse with a clear error.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "engine/document_new.h"
#include "engine/registry.h"
#include "engine/runner.h"
#include "engine/session.h"
#include "engine/table/command_table.h"
#include "engine/transaction.h"
#include "json/reader.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace {

using namespace av;
using namespace av::engine;

constexpr color::PixelFormat kRgba8{color::ColorMode::Rgb, color::SampleDepth::U8, true};

doc::Document make_document(std::int32_t side, int layers) {
  doc::Document d =
      doc::document_new("Bench", side, side, color::ColorMode::Rgb, color::SampleDepth::U8);
  for (int i = 0; i < layers; ++i) {
    raster::Surface surface = raster::surface_new(kRgba8);
    const float pixel[4] = {0.1f * static_cast<float>(i), 0.5f, 0.5f, 1.0f};
    raster::surface_fill_rect(surface, color::Rect{0, 0, side, side}, pixel);
    d.layers.push_back(
        layer_new_named("Layer " + std::to_string(i + 1), doc::LayerContent(std::move(surface))));
  }
  return d;
}

CommandResult<json::Value> set_opacity(Session& s, const json::Value& params) {
  const json::Value* v = params.find("opacity");
  const float opacity = v && v->is_number() ? static_cast<float>(v->number_to_f64()) : 0.5f;
  AV_TRY(edit_active_document(
      s, "Layer Properties",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        doc::Layer* layer = active ? doc::layer_by_id(d, *active) : nullptr;
        if (!layer) return core::Err{CommandError::no_such_layer(active.value_or(0))};
        layer->opacity = opacity;
        return Done{};
      }));
  return json::Value();
}

const CommandRegistry& bench_registry() {
  static const CommandRegistry reg([] {
    std::vector<CommandRow> rows(1);
    rows[0].id = "layer.setOpacityForBench";
    rows[0].label = "Layer Opacity";
    rows[0].predicate = pred_active_layer;
    rows[0].handler = set_opacity;
    rows[0].undoable = true;
    return rows;
  }());
  return reg;
}

Session make_session(std::int32_t side) {
  Session s = session_new();
  s.registry = &bench_registry();
  session_add_document(s, make_document(side, 10), std::nullopt);
  return s;
}

json::Value opacity_params(int i) {
  return json::Value(
      json::Object{{"opacity", json::Value(0.25 + 0.5 * static_cast<double>(i & 1))}});
}

void BM_SmallEdit(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  Session s = make_session(side);
  int i = 0;
  for (auto _ : state) {
    auto r = run_command(s, "layer.setOpacityForBench", opacity_params(i++), false);
    if (!r.ok()) state.SkipWithError("command failed");
  }
  state.counters["undo_steps"] = static_cast<double>(s.documents[0].history.undo.size());
}
// Repeated: the ratio below takes the fastest repetition of each size, so
// that the load of a shared machine does not pass for a cost of size.
BENCHMARK(BM_SmallEdit)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(8192)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);

// The same without a memory budget: no tile accounting at all.
void BM_SmallEditNoBudget(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  Session s = make_session(side);
  s.documents[0].history.memory_budget = 0;
  int i = 0;
  for (auto _ : state) {
    auto r = run_command(s, "layer.setOpacityForBench", opacity_params(i++), false);
    if (!r.ok()) state.SkipWithError("command failed");
  }
}
BENCHMARK(BM_SmallEditNoBudget)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

// A paint-sized edit (one tile of the active layer) through the command
// transaction. The painted layer gets a private tile map, one entry per tile
// of that layer, so this one still grows with the layer's tile count.
void BM_PaintEdit(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  Session s = make_session(side);
  int i = 0;
  for (auto _ : state) {
    auto r = edit_active_document(
        s, "Brush", [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
          auto& surface = std::get<raster::Surface>(doc::layer_by_id(d, *active)->content.value);
          auto bytes = raster::surface_tile_mut(surface, 0, 0);
          std::memset(bytes.data(), i++ & 0xff, bytes.size() / 8);
          return Done{};
        });
    if (!r.ok()) state.SkipWithError("edit failed");
  }
}
BENCHMARK(BM_PaintEdit)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_DocumentClone(benchmark::State& state) {
  const doc::Document d = make_document(static_cast<std::int32_t>(state.range(0)), 10);
  for (auto _ : state) {
    doc::Document copy = d;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_DocumentClone)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(8192)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);

// Heap growth per undo step while the history fills, and what the history
// itself counts.
struct StepMemory {
  double heap_bytes = 0;
  double history_bytes = 0;
};

StepMemory memory_per_step(std::int32_t side) {
  Session s = make_session(side);
  OpenDocument& e = s.documents[0];
  const int steps = 40;
  // A failed step would make the figures meaningless: stop the report.
  const auto step = [&](int i) {
    if (run_command(s, "layer.setOpacityForBench", opacity_params(i), false).ok()) return;
    std::fprintf(stderr, "memory per step: the opacity command failed\n");
    std::exit(1);
  };
  step(0);
  const std::uint64_t history_before = history_memory_bytes(e.history, *e.document);
  malloc_trim(0);
  const std::size_t heap_before = mallinfo2().uordblks;
  for (int i = 1; i <= steps; ++i) step(i);
  const std::size_t heap_after = mallinfo2().uordblks;
  const std::uint64_t history_after = history_memory_bytes(e.history, *e.document);
  return StepMemory{
      (static_cast<double>(heap_after) - static_cast<double>(heap_before)) / steps,
      (static_cast<double>(history_after) - static_cast<double>(history_before)) / steps};
}

void paint_edits_report(std::int32_t side) {
  // The 200 tiles the edits touch already hold pixels of their own (a
  // painted document), so each step's previous tile belongs to that step.
  // The positions are the same at every size (on 1024^2 some lie beyond the
  // canvas, which a surface allows).
  const int edits = 200;
  doc::Document d = make_document(side, 10);
  auto tile_of = [](int i) {
    return std::pair<std::int32_t, std::int32_t>{(i / 10) % 32, i / 320};
  };
  for (int i = 0; i < edits; ++i) {
    auto& surface =
        std::get<raster::Surface>(d.layers[static_cast<std::size_t>(i % 10)].content.value);
    const auto [tx, ty] = tile_of(i);
    auto bytes = raster::surface_tile_mut(surface, tx, ty);
    std::memset(bytes.data(), 0x40, bytes.size());
  }
  Session s = session_new();
  session_add_document(s, std::move(d), std::nullopt);
  OpenDocument& e = s.documents[0];
  e.history.max_states = edits;
  malloc_trim(0);
  const struct mallinfo2 heap_before = mallinfo2();
  for (int i = 0; i < edits; ++i) {
    auto r = edit_active_document(
        s, "Brush", [&](doc::Document& doc, std::optional<LayerId>&) -> CommandResult<Done> {
          auto& surface =
              std::get<raster::Surface>(doc.layers[static_cast<std::size_t>(i % 10)].content.value);
          const auto [tx, ty] = tile_of(i);
          auto bytes = raster::surface_tile_mut(surface, tx, ty);
          std::memset(bytes.data(), i & 0xff,
                      bytes.size() / 8);  // a dab across the top rows of one tile
          return Done{};
        });
    if (!r.ok()) std::printf("paint edit failed\n");
  }
  const struct mallinfo2 heap_after = mallinfo2();
  // Tile buffers this large may be mapped apart from the heap proper.
  const double heap_per_edit =
      ((static_cast<double>(heap_after.uordblks) + static_cast<double>(heap_after.hblkhd)) -
       (static_cast<double>(heap_before.uordblks) + static_cast<double>(heap_before.hblkhd))) /
      edits;
  const double tile = static_cast<double>(raster::tile_byte_size(kRgba8));
  const double ideal = edits * tile;  // the previous version of every changed tile, once
  const double history_only =
      static_cast<double>(history_reclaimable_bytes(e.history, *e.document));
  const double total = static_cast<double>(history_memory_bytes(e.history, *e.document));
  const double current = total - history_only;
  std::printf("\n200 paint-sized edits on %d^2 x 10 layers (%zu undo steps):\n", side,
              e.history.undo.size());
  std::printf("  history memory %.2f MiB   ideal (changed tiles) %.2f MiB   ratio %.4f\n",
              history_only / 1048576.0, ideal / 1048576.0, history_only / ideal);
  std::printf("  (with the current document's own %.2f MiB of tiles: %.2f MiB)\n",
              current / 1048576.0, total / 1048576.0);
  // Beyond the tile, a step keeps the structure of its version: the changed
  // layer's private tile map (one entry per tile of that layer) and the
  // document's records.
  std::printf("  heap per edit %.1f KiB   one tile %.1f KiB   ratio %.3f\n", heap_per_edit / 1024.0,
              tile / 1024.0, heap_per_edit / tile);
}

// ---- region-bounded edits ----------------------------------------------------------

struct RegionCase {
  const char* name;
  const char* setup_id;  // run once before (null: nothing)
  const char* setup_params;
  const char* id;
  std::string (*params)(std::int32_t side);
};

std::string centre_rect(std::int32_t side, const char* extra) {
  const std::int32_t at = side / 2 - 10;
  return "{\"x\":" + std::to_string(at) + ",\"y\":" + std::to_string(at) +
         ",\"width\":20,\"height\":20,\"mode\":\"add\"" + extra + "}";
}

const RegionCase kRegionCases[] = {
    {"select.rect add 20x20", nullptr, nullptr, "select.rect",
     [](std::int32_t side) { return centre_rect(side, ""); }},
    {"select.rect add 20x20 feather 3", nullptr, nullptr, "select.rect",
     [](std::int32_t side) { return centre_rect(side, ",\"feather\":3"); }},
    {"layer.mergeDown (untouched layer)", "layer.new.layer", "{}", "layer.mergeDown",
     [](std::int32_t) { return std::string("{}"); }},
    {"edit.clear after select.all", "select.all", "{}", "edit.clear",
     [](std::int32_t) { return std::string("{}"); }},
    {"layer.flattenImage", "layer.new.layer", "{}", "layer.flattenImage",
     [](std::int32_t) { return std::string("{}"); }},
};

Session region_session(std::int32_t side, const RegionCase& c) {
  static const bool installed = (install_command_table(), true);
  (void)installed;
  Session s = session_new();
  const std::string size = std::to_string(side);
  if (!run_command(s, "file.new",
                   json::parse("{\"width\":" + size + ",\"height\":" + size + "}").value(), false)
           .ok()) {
    std::fprintf(stderr, "file.new failed\n");
    std::exit(1);
  }
  if (c.setup_id && !run_command(s, c.setup_id, json::parse(c.setup_params).value(), false).ok()) {
    std::fprintf(stderr, "%s failed\n", c.setup_id);
    std::exit(1);
  }
  return s;
}

void BM_RegionEdit(benchmark::State& state) {
  const RegionCase& c = kRegionCases[state.range(1)];
  const auto side = static_cast<std::int32_t>(state.range(0));
  Session s = region_session(side, c);
  const json::Value params = json::parse(c.params(side)).value();
  for (auto _ : state) {
    auto r = run_command(s, c.id, params, false);
    if (!r.ok()) state.SkipWithError("command failed");
    state.PauseTiming();
    if (!run_command(s, "edit.undo", json::Value(), false).ok()) state.SkipWithError("undo failed");
    state.ResumeTiming();
  }
  state.SetLabel(c.name);
}
BENCHMARK(BM_RegionEdit)
    ->ArgsProduct({{1000, 8000}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3);

// Resident kilobytes: the current figure and the peak since the last reset.
std::int64_t proc_status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::atoll(line.c_str() + n);
  return -1;
}
void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct RegionRun {
  double ms = 0;
  double peak_added_mib = 0;
  std::string outcome;
};

RegionRun region_run_once(std::int32_t side, const RegionCase& c) {
  Session s = region_session(side, c);
  const json::Value params = json::parse(c.params(side)).value();
  malloc_trim(0);
  reset_peak_rss();
  const std::int64_t base = proc_status_kib("VmRSS:");
  const auto t0 = std::chrono::steady_clock::now();
  auto r = run_command(s, c.id, params, false);
  const auto t1 = std::chrono::steady_clock::now();
  const std::int64_t peak = proc_status_kib("VmHWM:");
  RegionRun out;
  out.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  out.peak_added_mib = static_cast<double>(peak - base) / 1024.0;
  out.outcome = r.ok() ? "ok" : "refused: " + command_error_fmt(r.error());
  return out;
}

void region_edits_report(const std::map<std::string, double>& fastest_us) {
  std::printf("\nRegion-bounded edits (time: fastest repetition; memory: peak resident added):\n");
  for (std::size_t i = 0; i < std::size(kRegionCases); ++i) {
    const RegionCase& c = kRegionCases[i];
    const RegionRun small = region_run_once(1000, c);
    const RegionRun large = region_run_once(8000, c);
    const std::string key = "/" + std::to_string(i);
    auto ts = fastest_us.find("BM_RegionEdit/1000" + key);
    auto tl = fastest_us.find("BM_RegionEdit/8000" + key);
    const double us_small = ts != fastest_us.end() ? ts->second : small.ms * 1000.0;
    const double us_large = tl != fastest_us.end() ? tl->second : large.ms * 1000.0;
    std::printf(
        "  %-36s 1000^2 %9.1f us %7.1f MiB | 8000^2 %9.1f us %7.1f MiB | ratio %.2f "
        "(goal <= 1.5, <= 512 MiB)\n",
        c.name, us_small, small.peak_added_mib, us_large, large.peak_added_mib,
        us_large / us_small);
  }
  std::printf("\nThe same once each on a 300000^2 document:\n");
  for (const RegionCase& c : kRegionCases) {
    const RegionRun huge = region_run_once(300000, c);
    std::printf("  %-36s %10.1f ms %8.1f MiB  %s\n", c.name, huge.ms, huge.peak_added_mib,
                huge.outcome.c_str());
  }
}

// Keeps the fastest real time of each benchmark and argument for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> real_us;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.function_name + "/" + r.run_name.args;
      if (r.error_occurred) continue;
      const double t = r.GetAdjustedRealTime();
      auto [it, inserted] = real_us.try_emplace(name, t);
      if (!inserted && t < it->second) it->second = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const std::string& name, const char* note) {
    auto small = reporter.real_us.find(name + "/1024");
    auto large = reporter.real_us.find(name + "/8192");
    if (small == reporter.real_us.end() || large == reporter.real_us.end()) return;
    std::printf("%s: 8192^2 / 1024^2 time ratio %.2f%s\n", name.c_str(),
                large->second / small->second, note);
  };
  std::printf("\n");
  ratio("BM_SmallEdit", " (goal <= 1.2)");
  ratio("BM_DocumentClone", "");
  ratio("BM_PaintEdit", " (copies the painted layer's tile map entries)");

  std::printf("\nMemory added per undo step (opacity change, 10 layers):\n");
  StepMemory m1024{}, m8192{};
  for (std::int32_t side : {1024, 4096, 8192}) {
    const StepMemory m = memory_per_step(side);
    if (side == 1024) m1024 = m;
    if (side == 8192) m8192 = m;
    std::printf("  %5d^2: heap %10.0f bytes/step, history-counted tiles %6.0f bytes/step\n", side,
                m.heap_bytes, m.history_bytes);
  }
  std::printf("  heap 8192^2 / 1024^2 ratio %.2f (goal <= 1.2)\n",
              m8192.heap_bytes / m1024.heap_bytes);
  paint_edits_report(8192);
  paint_edits_report(1024);
  region_edits_report(reporter.real_us);
  benchmark::Shutdown();
  return 0;
}
