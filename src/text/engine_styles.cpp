#include "text/engine_styles.h"

#include <cmath>
#include <optional>

#include "core/saturate.h"
#include "text/font_names.h"

namespace av::text {

namespace {

// The first entry of the key in the sheet, else in the base.
const EngineValue* lookup(const EngineValue* base, const EngineValue& sheet, std::string_view key) {
  if (const EngineValue* v = sheet.find(key)) return v;
  return base ? base->find(key) : nullptr;
}

std::optional<double> number(const EngineValue* v) {
  if (!v) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(&v->v)) return static_cast<double>(*i);
  if (const auto* r = std::get_if<double>(&v->v)) return *r;
  return std::nullopt;
}

std::optional<std::int64_t> whole(const EngineValue* v) {
  if (!v) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(&v->v)) return *i;
  if (const auto* r = std::get_if<double>(&v->v)) return core::saturating_cast<std::int64_t>(*r);
  return std::nullopt;
}

std::optional<bool> flag(const EngineValue* v) {
  if (!v) return std::nullopt;
  if (const auto* b = std::get_if<bool>(&v->v)) return *b;
  if (const auto* i = std::get_if<std::int64_t>(&v->v)) return *i != 0;
  return std::nullopt;
}

float scaled(const EngineValue* v, float scale, float fallback) {
  const auto n = number(v);
  return n ? static_cast<float>(*n) * scale : fallback;
}

}  // namespace

doc::CharStyle char_style_from_style_sheet(const EngineValue* base, const EngineValue& sheet,
                                           const std::vector<std::string>& fonts, float scale) {
  doc::CharStyle s;
  auto get = [&](std::string_view key) { return lookup(base, sheet, key); };
  if (auto idx = whole(get("Font")); idx && *idx >= 0 && static_cast<std::uint64_t>(*idx) < fonts.size()) {
    const std::string& name = fonts[static_cast<std::size_t>(*idx)];
    const ResolvedFont r = parse_font_name(name);
    s.postscript_name = name;
    s.font_family = r.family;
    s.weight = r.weight;
    s.italic = r.italic;
  }
  s.size_pt = scaled(get("FontSize"), scale, 12.0f);
  if (auto auto_leading = flag(get("AutoLeading")); auto_leading && !*auto_leading) {
    if (auto n = number(get("Leading"))) s.leading_pt = static_cast<float>(*n) * scale;
  }
  s.tracking = static_cast<float>(number(get("Tracking")).value_or(0.0));
  s.baseline_shift_pt = scaled(get("BaselineShift"), scale, 0.0f);
  s.horizontal_scale = static_cast<float>(number(get("HorizontalScale")).value_or(1.0));
  s.vertical_scale = static_cast<float>(number(get("VerticalScale")).value_or(1.0));
  s.faux_bold = flag(get("FauxBold")).value_or(false);
  s.faux_italic = flag(get("FauxItalic")).value_or(false);
  s.underline = flag(get("Underline")).value_or(false);
  s.strikethrough = flag(get("Strikethrough")).value_or(false);
  s.ligatures = flag(get("Ligatures")).value_or(true);
  s.discretionary_ligatures = flag(get("DLigatures")).value_or(false);
  static constexpr std::pair<std::string_view, std::string_view> kFeatures[] = {
      {"ContextualLigatures", "calt"}, {"Swash", "swsh"},    {"OldStyle", "onum"}, {"StylisticAlternates", "salt"},
      {"Titling", "titl"},             {"Ornaments", "ornm"}, {"Ordinals", "ordn"}, {"Fractions", "frac"}};
  for (const auto& [key, tag] : kFeatures) {
    if (flag(get(key)).value_or(false)) s.features.push_back({std::string(tag), 1});
  }
  if (auto k = flag(get("AutoKerning"))) {
    s.kerning = *k ? doc::Kerning::Metrics : doc::Kerning::Off;
  }
  if (auto k = number(get("Kerning"))) s.kern = std::isfinite(*k) ? static_cast<float>(*k) : 0.0f;
  if (auto c = whole(get("FontCaps"))) {
    s.caps = *c == 1 ? doc::Caps::SmallCaps : *c == 2 ? doc::Caps::AllCaps : doc::Caps::Normal;
  }
  if (const EngineValue* fill = get("FillColor")) {
    if (const EngineValue* values = fill->find("Values")) {
      if (const auto* arr = std::get_if<EngineValue::Array>(&values->v)) {
        std::vector<float> n;
        for (const auto& e : arr->items) {
          if (auto x = number(&e)) n.push_back(static_cast<float>(*x));
        }
        if (n.size() == 2) s.color = {color::ColorMode::Grayscale, n[1], 0, 0, 0, n[0]};
        if (n.size() == 4) s.color = {color::ColorMode::Rgb, n[1], n[2], n[3], 0, n[0]};
        if (n.size() == 5) s.color = {color::ColorMode::Cmyk, n[1], n[2], n[3], n[4], n[0]};
      }
    }
  }
  return s;
}

doc::ParagraphStyle paragraph_style_from_properties(const EngineValue* base, const EngineValue& props,
                                                    float scale) {
  doc::ParagraphStyle p;
  auto get = [&](std::string_view key) { return lookup(base, props, key); };
  using A = doc::TextAlign;
  static constexpr A kAlign[] = {A::Left,        A::Right,        A::Center,    A::JustifyLeft,
                                 A::JustifyRight, A::JustifyCenter, A::JustifyAll};
  if (auto j = whole(get("Justification")); j && *j >= 0 && *j <= 6) p.align = kAlign[*j];
  p.first_line_indent_pt = scaled(get("FirstLineIndent"), scale, 0.0f);
  p.start_indent_pt = scaled(get("StartIndent"), scale, 0.0f);
  p.end_indent_pt = scaled(get("EndIndent"), scale, 0.0f);
  p.space_before_pt = scaled(get("SpaceBefore"), scale, 0.0f);
  p.space_after_pt = scaled(get("SpaceAfter"), scale, 0.0f);
  p.auto_leading = static_cast<float>(number(get("AutoLeading")).value_or(1.2));
  p.hyphenate = flag(get("AutoHyphenate")).value_or(false);
  p.direction = doc::TextDirection::Auto;
  return p;
}

}  // namespace av::text
