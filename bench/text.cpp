// Text layout and rendering side by side with a plain loop over the same
// libraries: 10,000 words of mixed Latin text as paragraphs of 17 words,
// each shaped with HarfBuzz and drawn with FreeType's rasteriser glyph by
// glyph into one bitmap of its line, at 12 px and 72 px. Our side
// lays the text out (runs, bidi, line breaking, clusters) and renders it
// through its own coverage rasteriser. A summary prints the ratio of our
// time to the plain loop's (goal: at most 1.3), and the spell checker's
// words per second over 1 MB of text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text/fonts_internal.h"
#include "text/layout.h"
#include "text/layout_internal.h"
#include "text/render.h"
#include "text/spell.h"

#include FT_OUTLINE_H

namespace {

using namespace av;

// 10,000 words of mixed Latin text (accents, capitals, punctuation), fixed
// by a seeded generator.
const std::string& words() {
  static const std::string text = [] {
    static const char* kWords[] = {"lorem",  "ipsum",   "dolor", "sit",      "amet,",  "café",
                                   "Größe",  "naïve",   "THE",   "quick",    "brown",  "fox",
                                   "jumps",  "over",    "lazy",  "dog.",     "Æsir",   "fjord",
                                   "Œuvre",  "señor",   "état",  "déjà-vu",  "12,345", "(quoted)"};
    std::mt19937 rng(7);
    std::string s;
    for (int i = 0; i < 10000; ++i) {
      if (i) s += (i % 17 == 0) ? "\n" : " ";
      s += kWords[rng() % std::size(kWords)];
    }
    return s;
  }();
  return text;
}

text::FontSystem& system() {
  static text::FontSystem* s = [] {
    auto* sys = new text::FontSystem();
    sys->fonts = text::FontCollection::with_builtin_fonts();
    return sys;
  }();
  return *s;
}

// The text as paragraphs of 17 words, each one text layer (the whole text
// as one raster would need gigabytes at 72 px).
std::vector<std::string> paragraphs() {
  std::vector<std::string> out;
  for (std::size_t at = 0; at <= words().size();) {
    const std::size_t nl = std::min(words().find('\n', at), words().size());
    out.push_back(words().substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

void BM_Ours(benchmark::State& state) {
  std::vector<doc::TextContent> layers;
  for (auto& p : paragraphs()) {
    doc::TextContent c;
    c.text = std::move(p);
    c.font_family = "Inter";
    c.size_pt = static_cast<float>(state.range(0));
    layers.push_back(std::move(c));
  }
  for (auto _ : state) {
    for (const auto& c : layers) {
      text::TextLayout l = text::layout_text(system(), system().fonts, c, 72.0f);
      text::TextRaster r = text::render_text_layout(
          l, c.transform.m, {color::ColorMode::Grayscale, color::SampleDepth::U8, false},
          doc::TextAntialias::Smooth, nullptr);
      benchmark::DoNotOptimize(r.bounds);
    }
  }
}

// The plain loop: shape each paragraph with HarfBuzz, then rasterise every
// glyph with FreeType at its place in one gray bitmap of the paragraph's
// line (cleared first), as our side draws it into the layer's pixels.
void BM_PlainLoop(benchmark::State& state) {
  const float px = static_cast<float>(state.range(0));
  const text::FontFace* face = system().fonts.match_face("Inter", 400, false);
  const text::OpenFace* of = system().fonts.loaded_faces().open(*face);
  FT_Library lib = system().fonts.loaded_faces().library;
  const std::vector<std::string> lines = paragraphs();
  const double k = px / of->upem;
  hb_font_extents_t ext{};
  hb_font_get_h_extents(of->hb_font, &ext);
  const double ascent = ext.ascender * k, descent = -ext.descender * k;
  const auto height = static_cast<unsigned>(std::ceil(ascent + descent) + 2);
  const FT_Matrix m{static_cast<FT_Fixed>(k * 64 * 65536), 0, 0, static_cast<FT_Fixed>(k * 64 * 65536)};
  std::vector<unsigned char> bitmap;
  for (auto _ : state) {
    double ink = 0;
    for (const auto& line : lines) {
      hb_buffer_t* buf = hb_buffer_create();
      hb_buffer_add_utf8(buf, line.data(), static_cast<int>(line.size()), 0, -1);
      hb_buffer_guess_segment_properties(buf);
      hb_shape(of->hb_font, buf, nullptr, 0);
      unsigned n = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
      double advance = 0;
      for (unsigned i = 0; i < n; ++i) advance += pos[i].x_advance * k;
      const auto width = static_cast<unsigned>(std::ceil(advance) + 2 + px);
      bitmap.assign(static_cast<std::size_t>(width) * height, 0);
      FT_Bitmap bm{};
      bm.rows = height;
      bm.width = width;
      bm.pitch = static_cast<int>(width);
      bm.buffer = bitmap.data();
      bm.num_grays = 256;
      bm.pixel_mode = FT_PIXEL_MODE_GRAY;
      double x = 1;
      for (unsigned i = 0; i < n; ++i) {
        if (FT_Load_Glyph(of->ft, info[i].codepoint, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
          FT_Outline* o = &of->ft->glyph->outline;
          FT_Outline_Transform(o, &m);
          FT_Outline_Translate(o, static_cast<FT_Pos>(std::lround(x * 64)),
                               static_cast<FT_Pos>(std::lround((descent + 1) * 64)));
          FT_Outline_Get_Bitmap(lib, o, &bm);
        }
        x += pos[i].x_advance * k;
      }
      ink += bitmap[bitmap.size() / 2];
      hb_buffer_destroy(buf);
    }
    benchmark::DoNotOptimize(ink);
  }
}

BENCHMARK(BM_Ours)->Arg(12)->Arg(72)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Arg(12)->Arg(72)->Unit(benchmark::kMillisecond);

// Spell checking of 1 MB of text (the mixed words again, with a few
// misspellings), words per second in the counters.
void BM_SpellCheck(benchmark::State& state) {
  std::string text;
  while (text.size() < (1u << 20)) text += words() + " recieve teh Größe ";
  text.resize(1u << 20);
  const text::SpellDictionary& dict = text::spell_dictionary();
  const text::TextSet accepted;
  const auto n_words = static_cast<double>(text::word_ranges(text).size());
  for (auto _ : state) {
    auto bad = text::misspelled_words(dict, text, accepted);
    benchmark::DoNotOptimize(bad.data());
  }
  state.counters["words_per_s"] =
      benchmark::Counter(n_words * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpellCheck)->Unit(benchmark::kMillisecond);

// Whether both sides draw the same glyphs: our layout's glyph ids against
// HarfBuzz's, paragraph by paragraph. The number of paragraphs that differ.
std::size_t paragraphs_with_other_glyphs() {
  const text::FontFace* face = system().fonts.match_face("Inter", 400, false);
  const text::OpenFace* of = system().fonts.loaded_faces().open(*face);
  std::size_t differ = 0;
  for (const auto& p : paragraphs()) {
    doc::TextContent c;
    c.text = p;
    c.font_family = "Inter";
    c.size_pt = 12;
    const text::TextLayout l = text::layout_text(system(), system().fonts, c, 72.0f);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, p.data(), static_cast<int>(p.size()), 0, -1);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(of->hb_font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    bool same = l.glyphs.size() == n;
    for (unsigned i = 0; same && i < n; ++i) same = l.glyphs[i].glyph_id == info[i].codepoint;
    differ += same ? 0 : 1;
    hb_buffer_destroy(buf);
  }
  return differ;
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations == 0 || r.run_type == Run::RT_Aggregate) continue;
      // The best of the repetitions: the least disturbed by other work.
      const double t = r.real_accumulated_time / static_cast<double>(r.iterations);
      auto [it, fresh] = times_.emplace(r.run_name.str(), t);
      if (!fresh) it->second = std::min(it->second, t);
      if (auto it = r.counters.find("words_per_s"); it != r.counters.end()) words_per_s_ = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    std::printf("\nSummary (wall time per call, the best of the repetitions; ratio = our time / plain loop, goal <= 1.3)\n");
    for (const char* size : {"12", "72"}) {
      const auto ours = times_.find(std::string("BM_Ours/") + size);
      const auto plain = times_.find(std::string("BM_PlainLoop/") + size);
      if (ours == times_.end() || plain == times_.end()) continue;
      std::printf("  %s px: ours %.2f ms, plain loop %.2f ms, ratio %.2f\n", size,
                  ours->second * 1e3, plain->second * 1e3, ours->second / plain->second);
    }
    if (!times_.empty()) {
      std::printf("  paragraphs whose glyphs differ between the two sides: %zu of %zu\n",
                  paragraphs_with_other_glyphs(), paragraphs().size());
    }
    if (words_per_s_ > 0) std::printf("  spell check of 1 MB: %.0f words per second\n", words_per_s_);
  }

 private:
  std::map<std::string, double> times_;
  double words_per_s_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
