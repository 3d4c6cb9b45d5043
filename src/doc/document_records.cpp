#include "doc/document_records.h"

#include <locale.h>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <unordered_set>

#include <fmt/format.h>

#include "core/saturate.h"

namespace av::doc {

// ---- Artboards -------------------------------------------------------------

namespace {
const Artboard* artboard_of(const Layer& l) {
  const auto* g = std::get_if<GroupContent>(&l.content.value);
  return g && g->artboard ? &*g->artboard : nullptr;
}
}  // namespace

std::vector<ArtboardEntry> document_artboards(const Document& doc) {
  std::vector<ArtboardEntry> out;
  for (const Layer& l : doc.layers) {
    if (const Artboard* a = artboard_of(l)) out.push_back(ArtboardEntry{l.name, l.id, a});
  }
  return out;
}

std::optional<LayerId> enclosing_artboard_id(const Document& doc, LayerId id) {
  const auto path = layer_path_by_id(doc, id);
  if (!path || path->empty() || path->front() >= doc.layers.size()) return std::nullopt;
  const Layer& root = doc.layers[path->front()];
  if (artboard_of(root)) return root.id;
  return std::nullopt;
}

// ---- Layer comps -----------------------------------------------------------

Rect layer_content_bounds(const Layer& l) {
  return std::visit(
      [](const auto& c) -> Rect {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Surface>) {
          return raster::surface_content_bounds(c);
        } else if constexpr (std::is_same_v<C, GroupContent>) {
          return c.artboard ? c.artboard->rect : Rect{};
        } else if constexpr (std::is_same_v<C, TextContent> || std::is_same_v<C, ShapeContent> ||
                             std::is_same_v<C, SmartContent>) {
          return c.cache ? raster::surface_content_bounds(*c.cache) : Rect{};
        } else {
          return Rect{};
        }
      },
      l.content.value);
}

Rect layers_bounds_union(std::span<const Layer* const> layers) {
  Rect u;
  for (const Layer* l : layers) u = color::rect_unite(u, layer_content_bounds(*l));
  return u;
}

std::vector<CompState> layer_comp_capture(const Document& doc) {
  std::vector<CompState> out;
  for (const Layer* lp : layer_tree_flatten(doc)) {
    const Layer& l = *lp;
    CompState s;
    s.layer = l.id;
    s.visible = l.visible;
    s.appearance = CompAppearance{l.blend, l.opacity, l.fill_opacity, effects_clone(l.effects)};
    const Rect b = layer_content_bounds(l);
    if (!b.is_empty()) s.position = std::array<std::int32_t, 2>{b.x0, b.y0};
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<LayerId> layer_comp_missing_layers(const Document& doc, const LayerComp& comp) {
  std::unordered_set<LayerId> ids;
  for (const Layer* l : layer_tree_flatten(doc)) ids.insert(l->id);
  std::vector<LayerId> missing;
  for (const CompState& s : comp.states) {
    if (!ids.contains(s.layer)) missing.push_back(s.layer);
  }
  return missing;
}

// ---- Slices ----------------------------------------------------------------

namespace {
Rect clip_to(Rect r, Rect c) {
  return color::rect_intersect(r, c);
}
}  // namespace

std::vector<Rect> auto_slices(Rect canvas, const std::vector<Rect>& user) {
  std::vector<Rect> out;
  if (canvas.is_empty()) return out;
  std::vector<std::int32_t> xs{canvas.x0, canvas.x1}, ys{canvas.y0, canvas.y1};
  for (const Rect& u : user) {
    const Rect c = clip_to(u, canvas);
    if (c.is_empty()) continue;
    xs.push_back(c.x0), xs.push_back(c.x1);
    ys.push_back(c.y0), ys.push_back(c.y1);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  auto covered = [&user](std::int32_t x, std::int32_t y) {
    for (const Rect& u : user) {
      if (u.x0 <= x && x < u.x1 && u.y0 <= y && y < u.y1) return true;
    }
    return false;
  };
  for (std::size_t yi = 0; yi + 1 < ys.size(); ++yi) {
    const std::int32_t top = ys[yi], bottom = ys[yi + 1];
    std::optional<std::int32_t> run_left;
    std::int32_t run_right = 0;
    auto close_run = [&] {
      if (!run_left) return;
      const Rect run{*run_left, top, run_right, bottom};
      run_left.reset();
      for (Rect& acc : out) {
        if (acc.x0 == run.x0 && acc.x1 == run.x1 && acc.y1 == run.y0) {
          acc.y1 = run.y1;
          return;
        }
      }
      out.push_back(run);
    };
    for (std::size_t xi = 0; xi + 1 < xs.size(); ++xi) {
      if (covered(xs[xi], top)) {
        close_run();
      } else {
        if (!run_left) run_left = xs[xi];
        run_right = xs[xi + 1];
      }
    }
    close_run();
  }
  return out;
}

std::vector<ExportSlice> document_slices_for_export(const Document& doc) {
  const std::string base = document_base_name(doc);
  const Rect canvas{0, 0, doc.size.width, doc.size.height};
  std::vector<ExportSlice> list;
  std::vector<Rect> user_rects;
  for (const Slice& s : doc.slices.list) {
    const Rect c = clip_to(s.rect, canvas);
    if (c.is_empty()) continue;
    ExportSlice e;
    e.name = s.name;
    e.automatic = false;
    e.id = s.id;
    e.rect = c;
    e.origin = s.origin;
    e.kind = s.kind;
    list.push_back(std::move(e));
    user_rects.push_back(c);
  }
  for (const Rect& r : auto_slices(canvas, user_rects)) {
    ExportSlice e;
    e.rect = r;
    list.push_back(std::move(e));
  }
  std::stable_sort(list.begin(), list.end(), [](const ExportSlice& a, const ExportSlice& b) {
    return a.rect.y0 != b.rect.y0 ? a.rect.y0 < b.rect.y0 : a.rect.x0 < b.rect.x0;
  });
  for (std::size_t i = 0; i < list.size(); ++i) {
    ExportSlice& e = list[i];
    e.number = static_cast<std::uint32_t>(i + 1);
    if (!e.automatic && !e.name.empty()) continue;
    e.name = list.size() == 1 ? base : fmt::format("{}_{:02}", base, i + 1);
  }
  return list;
}

namespace {

// Decodes one UTF-8 character at s[i]; returns its length (1 for a bad
// byte, reported as code point -1).
std::size_t utf8_next(std::string_view s, std::size_t i, std::int32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = b0 < 0x80         ? 1
                    : (b0 >> 5) == 6  ? 2
                    : (b0 >> 4) == 14 ? 3
                    : (b0 >> 3) == 30 ? 4
                                      : 0;
  if (len == 0 || i + len > s.size()) {
    cp = -1;
    return 1;
  }
  std::int32_t v = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      cp = -1;
      return 1;
    }
    v = (v << 6) | (b & 0x3F);
  }
  cp = v;
  return len;
}

// Alphabetic or numeric in the Unicode sense, through the C library's
// Unicode character classes (C.UTF-8 locale).
bool unicode_alnum(std::int32_t cp) {
  if (cp < 0) return false;
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z');
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!loc) return true;  // no Unicode tables: keep non-ASCII characters as they are
  return iswalnum_l(static_cast<wint_t>(cp), loc) != 0;
}

}  // namespace

std::string document_base_name(const Document& doc) {
  std::string_view name = doc.name;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.empty()) return "Untitled";
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    std::int32_t cp = 0;
    const std::size_t len = utf8_next(name, i, cp);
    if (cp == '-' || unicode_alnum(cp)) {
      out.append(name.substr(i, len));
    } else {
      out += '_';
    }
    i += len;
  }
  return out;
}

// ---- Measurement -----------------------------------------------------------

namespace {

// The shortest decimal that reads back as the same double, written without
// an exponent.
std::string plain_shortest(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  bool neg = false;
  if (!sci.empty() && sci[0] == '-') {
    neg = true;
    sci.erase(0, 1);
  }
  const std::size_t e = sci.find('e');
  const int exp = std::stoi(sci.substr(e + 1));
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  // value = 0.d1d2d3... * 10^(exp + 1)
  const int point = exp + 1;
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." +
          digits.substr(static_cast<std::size_t>(point));
  }
  return neg ? "-" + out : out;
}

std::string non_finite(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "inf" : "-inf";
}

}  // namespace

std::string measurement_scale_text(const MeasurementScale& s) {
  std::string px;
  const double p = s.pixel_length;
  if (!std::isfinite(p)) {
    px = non_finite(p);
  } else if (p == std::trunc(p)) {
    px = std::to_string(core::saturating_cast<std::int64_t>(p));
  } else {
    px = plain_shortest(p);
  }
  const double l = s.logical_length;
  const std::string logical = std::isfinite(l) ? fmt::format("{:.4f}", l) : non_finite(l);
  return px + " pixels = " + logical + " " + s.units;
}

bool measurement_scale_is_default(const MeasurementScale& s) {
  return s.units == "pixels" && s.pixel_length == 1.0 && s.logical_length == 1.0;
}

// ---- Patterns --------------------------------------------------------------

std::string_view strip_localized_key(std::string_view text) {
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  if (text.substr(0, 4) == "$$$/") {
    const std::size_t eq = text.find('=', 4);
    if (eq != std::string_view::npos) return text.substr(eq + 1);
  }
  return text;
}

const Pattern* find_pattern(const std::vector<Pattern>& patterns, std::string_view id,
                            std::string_view name) {
  if (!id.empty()) {
    for (const Pattern& p : patterns) {
      if (p.id == id) return &p;
    }
  }
  if (name.empty()) return nullptr;
  for (const Pattern& p : patterns) {
    if (p.name == name) return &p;
  }
  const std::string_view wanted = strip_localized_key(name);
  auto iequal = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
      if (x != y) return false;
    }
    return true;
  };
  for (const Pattern& p : patterns) {
    if (iequal(strip_localized_key(p.name), wanted)) return &p;
  }
  return nullptr;
}

// ---- Duotone ---------------------------------------------------------------

namespace {
float curve_lookup(const std::vector<CurvePoint>& pts, float a) {
  if (pts.empty()) return a;
  if (pts.size() == 1 || a <= pts.front().input) return pts.front().output;
  for (std::size_t k = 1; k < pts.size(); ++k) {
    if (pts[k].input >= a) {
      const CurvePoint& p0 = pts[k - 1];
      const CurvePoint& p1 = pts[k];
      const float span = std::max(p1.input - p0.input, 0.000001f);
      return p0.output + (p1.output - p0.output) * ((a - p0.input) / span);
    }
  }
  return pts.back().output;
}
}  // namespace

Adjustment duotone_gradient_map(const Duotone& duotone) {
  Adjustment::GradientMap map;
  map.stops.reserve(33);
  for (int i = 0; i <= 32; ++i) {
    const float p = static_cast<float>(i) / 32.0f;
    const float a = 1.0f - std::min(1.0f, p);
    std::array<float, 3> rgb{1.0f, 1.0f, 1.0f};
    for (const DuotoneInk& ink : duotone.inks) {
      const float d = curve_lookup(ink.curve, a);
      for (int c = 0; c < 3; ++c) rgb[c] *= 1.0f - d * (1.0f - ink.color[c]);
    }
    map.stops.emplace_back(p, rgb);
  }
  map.reverse = false;
  map.dither = false;
  return Adjustment{std::move(map)};
}

}  // namespace av::doc

namespace av::doc {

std::string_view stack_mode_name(StackMode m) noexcept {
  return json::entry_of(json::EnumTraits<StackMode>::names, m, "?");
}

}  // namespace av::doc
