#include "io/svg_import.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/saturate.h"
#include "doc/document.h"
#include "io/svg_internal.h"
#include "raster/region.h"
#include "raster/surface.h"
#include "vector/shape_raster.h"

namespace av::io {

namespace {

constexpr std::size_t kMaxMappedElements = 2000;
constexpr std::uint64_t kMaxRasterPixels = 24000000;
constexpr float kMaxSide = 16384.0f;
constexpr int kMaxGroupDepth = 100;
constexpr int kMaxNesting = 200;
constexpr color::PixelFormat kFormat{color::ColorMode::Rgb, color::SampleDepth::U8, true};

struct DocumentSize {
  std::uint32_t width;
  std::uint32_t height;
  float scale;
};

DocumentSize svg_document_size(float drawing_width, float drawing_height,
                               std::vector<std::string>& warnings) {
  const float w = std::max(drawing_width, 1.0f);
  const float h = std::max(drawing_height, 1.0f);
  const float s = std::min({kMaxSide / w, kMaxSide / h, 1.0f});
  if (s < 1.0f) {
    warnings.push_back(
        fmt::format("SVG: the {:.0f} \u00d7 {:.0f} px drawing was scaled down to fit {} px", w, h,
                    static_cast<int>(kMaxSide)));
  }
  auto side = [](float v) {
    const float r = std::round(v);
    return static_cast<std::uint32_t>(std::clamp(r, 1.0f, kMaxSide));
  };
  return {side(w * s), side(h * s), s};
}

struct MapContext {
  std::vector<std::string>& warnings;
  std::vector<std::string> warned;
  color::Rect canvas;
  float scale;
  std::array<std::uint32_t, 4> counters{};  // Shape, Group, Image, Text
};

void warn_once(MapContext& c, std::string_view key, std::string message) {
  if (std::find(c.warned.begin(), c.warned.end(), key) != c.warned.end()) return;
  c.warned.emplace_back(key);
  c.warnings.push_back(std::move(message));
}

enum class Counter : std::uint8_t { Shape = 0, Group = 1, Image = 2, Text = 3 };

std::string name_of(MapContext& c, const std::string& id, Counter kind) {
  if (!id.empty()) return id;
  static constexpr std::array<std::string_view, 4> kWords = {"Shape", "Group", "Image", "Text"};
  const auto k = static_cast<std::size_t>(kind);
  return fmt::format("{} {}", kWords[k], ++c.counters[k]);
}

std::size_t count_elements(const svg::Node& node, std::size_t stop_after) {
  std::size_t n = 0;
  std::vector<const svg::Node*> todo{&node};
  while (!todo.empty() && n < stop_after) {
    const svg::Node* at = todo.back();
    todo.pop_back();
    for (const auto& child : at->children) {
      ++n;
      todo.push_back(child.get());
    }
  }
  return n;
}

svg::Transform to_document(const MapContext& c, const svg::Transform& t) {
  return svg::multiply(svg::Transform{c.scale, 0, 0, c.scale, 0, 0}, t);
}

doc::Point apply(const svg::Transform& t, double x, double y) {
  return {t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f};
}

doc::Fill paint_to_fill(MapContext& c, const svg::Paint& paint, float opacity,
                        const svg::Transform& t) {
  if (paint.kind == svg::Paint::Kind::Color) {
    return doc::Fill{doc::Fill::Solid{color::Color{color::ColorMode::Rgb, paint.rgb[0] / 255.0f,
                                                   paint.rgb[1] / 255.0f, paint.rgb[2] / 255.0f,
                                                   0.0f, std::clamp(opacity, 0.0f, 1.0f)}}};
  }
  warn_once(c, "gradient",
            "SVG: gradient paints keep their stops and direction, not their exact geometry");
  doc::Fill::Gradient g;
  for (const svg::Stop& s : paint.stops) {
    g.stops.push_back(doc::ColorStop{
        s.offset,
        color::Color{color::ColorMode::Rgb, s.rgb[0] / 255.0f, s.rgb[1] / 255.0f, s.rgb[2] / 255.0f,
                     0.0f, std::clamp(s.opacity * opacity, 0.0f, 1.0f)}});
  }
  g.align = true;
  if (paint.kind == svg::Paint::Kind::LinearGradient) {
    const svg::Transform m = svg::multiply(t, paint.gradient_transform);
    const doc::Point p1 = apply(m, paint.x1, paint.y1);
    const doc::Point p2 = apply(m, paint.x2, paint.y2);
    const double angle = std::atan2(-(p2.y - p1.y), p2.x - p1.x) * 57.29578;
    g.angle = std::isfinite(angle) ? static_cast<float>(angle) : 0.0f;
    g.style = doc::GradientStyle::Linear;
  } else {
    g.angle = 0.0f;
    g.style = doc::GradientStyle::Radial;
  }
  return doc::Fill{std::move(g)};
}

std::optional<doc::Path> outline(const svg::Node& path, const svg::Transform& t) {
  doc::Path out;
  doc::Subpath current;
  auto keep = [&](bool closed) {
    if (current.knots.empty()) return;
    current.closed = closed;
    current.op = out.subpaths.empty() ? doc::PathOp::Combine : doc::PathOp::Join;
    out.subpaths.push_back(std::move(current));
    current = doc::Subpath{};
  };
  for (const svg::Segment& s : path.segments) {
    const auto& p = s.p;
    switch (s.kind) {
      case svg::Segment::Kind::Move: {
        keep(false);
        const doc::Point a = apply(t, p[0], p[1]);
        current.knots.push_back({a, a, a, false});
        break;
      }
      case svg::Segment::Kind::Line: {
        const doc::Point a = apply(t, p[0], p[1]);
        current.knots.push_back({a, a, a, false});
        break;
      }
      case svg::Segment::Kind::Quad: {
        const doc::Point ctl = apply(t, p[0], p[1]);
        const doc::Point a = apply(t, p[2], p[3]);
        if (!current.knots.empty()) {
          const doc::Point q = current.knots.back().anchor;
          current.knots.back().out_ctrl = {q.x + 2.0 / 3.0 * (ctl.x - q.x),
                                           q.y + 2.0 / 3.0 * (ctl.y - q.y)};
        }
        current.knots.push_back(
            {a, {a.x + 2.0 / 3.0 * (ctl.x - a.x), a.y + 2.0 / 3.0 * (ctl.y - a.y)}, a, false});
        break;
      }
      case svg::Segment::Kind::Cubic: {
        const doc::Point c1 = apply(t, p[0], p[1]);
        const doc::Point c2 = apply(t, p[2], p[3]);
        const doc::Point a = apply(t, p[4], p[5]);
        if (!current.knots.empty()) current.knots.back().out_ctrl = c1;
        current.knots.push_back({a, c2, a, false});
        break;
      }
      case svg::Segment::Kind::Close: {
        if (current.knots.empty()) break;
        if (current.knots.size() >= 2) {
          const doc::Knot& last = current.knots.back();
          const doc::Knot& first = current.knots.front();
          if (std::fabs(last.anchor.x - first.anchor.x) <= 1e-6 &&
              std::fabs(last.anchor.y - first.anchor.y) <= 1e-6) {
            const doc::Point in = last.in_ctrl;
            current.knots.pop_back();
            current.knots.front().in_ctrl = in;
          }
        }
        keep(true);
        break;
      }
    }
  }
  keep(false);
  for (const doc::Subpath& sp : out.subpaths) {
    for (const doc::Knot& k : sp.knots) {
      if (!std::isfinite(k.anchor.x) || !std::isfinite(k.anchor.y) || !std::isfinite(k.in_ctrl.x) ||
          !std::isfinite(k.in_ctrl.y) || !std::isfinite(k.out_ctrl.x) ||
          !std::isfinite(k.out_ctrl.y)) {
        return std::nullopt;
      }
    }
  }
  if (out.subpaths.empty()) return std::nullopt;
  return out;
}

// The shape of a path node in document pixels; none when it draws nothing.
std::optional<doc::ShapeContent> shape_of(MapContext& c, const svg::Node& path) {
  const svg::Transform t = to_document(c, path.transform);
  std::optional<doc::Path> o = outline(path, t);
  if (!o) return std::nullopt;
  doc::ShapeContent shape;
  shape.path = std::move(*o);
  if (path.fill && path.fill->paint.kind != svg::Paint::Kind::Pattern) {
    shape.fill = paint_to_fill(c, path.fill->paint, path.fill->opacity, t);
    shape.path.fill_rule = path.fill->even_odd ? doc::FillRule::EvenOdd : doc::FillRule::NonZero;
  }
  if (path.stroke && path.stroke->paint.kind != svg::Paint::Kind::Pattern) {
    const double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    if (std::fabs(sx - sy) > 0.01 * std::max(sx, sy)) {
      warn_once(c, "stroke-scale",
                "SVG: strokes under a non-uniform scale keep one averaged width");
    }
    const double k = std::max(std::sqrt(std::fabs(t.a * t.d - t.c * t.b)), 0.000001);
    doc::ShapeStroke s;
    s.width = static_cast<float>(std::max(path.stroke->width * k, 0.01));
    s.paint = paint_to_fill(c, path.stroke->paint, 1.0f, t);
    s.opacity = path.stroke->opacity;
    s.miter_limit = path.stroke->miter_limit;
    s.align = doc::StrokeAlign::Center;
    s.cap = path.stroke->cap == svg::Cap::Round    ? doc::LineCap::Round
            : path.stroke->cap == svg::Cap::Square ? doc::LineCap::Square
                                                   : doc::LineCap::Butt;
    s.join = path.stroke->join == svg::Join::Round   ? doc::LineJoin::Round
             : path.stroke->join == svg::Join::Bevel ? doc::LineJoin::Bevel
                                                     : doc::LineJoin::Miter;
    for (float dash : path.stroke->dashes)
      s.dashes.push_back(static_cast<float>(dash * k / s.width));
    s.dash_offset = static_cast<float>(path.stroke->dash_offset * k / s.width);
    shape.stroke = std::move(s);
  }
  return shape;
}

doc::Layer shape_layer(doc::ShapeContent shape, const color::Rect& canvas, std::string name) {
  shape.cache = vector::shape_rasterize(shape, kFormat, canvas);
  doc::Layer layer{doc::LayerContent(std::move(shape))};
  layer.name = std::move(name);
  return layer;
}

// Every path below the node drawn in order over the canvas (their own
// opacities and the groups' multiplied in) into one pixel layer; none when
// nothing is drawn or the area is too large.
std::optional<doc::Layer> rasterize_node(MapContext& c, const svg::Node& node, std::string name) {
  raster::Surface drawn = raster::surface_new(kFormat);
  std::optional<color::Rect> area;
  std::vector<std::pair<const svg::Node*, float>> todo{{&node, 1.0f}};
  while (!todo.empty()) {
    auto [at, opacity] = todo.back();
    todo.pop_back();
    if (at->kind == svg::Node::Kind::Path && at->visible) {
      // Paints this build cannot render draw nothing here.
      std::vector<std::string> ignore;
      MapContext quiet{ignore, {"gradient", "stroke-scale"}, c.canvas, c.scale, {}};
      if (auto shape = shape_of(quiet, *at)) {
        const raster::Surface s = vector::shape_rasterize(*shape, kFormat, c.canvas);
        const color::Rect r = raster::surface_content_bounds(s);
        if (r.width() > 0 && r.height() > 0) {
          area = area ? color::Rect{std::min(area->x0, r.x0), std::min(area->y0, r.y0),
                                    std::max(area->x1, r.x1), std::max(area->y1, r.y1)}
                      : r;
          if (std::uint64_t{area->width()} * area->height() > kMaxRasterPixels) {
            warn_once(c, "raster-size", "SVG: an element too large to rasterise was dropped");
            return std::nullopt;
          }
          // Source over what is drawn so far, straight alpha.
          const std::vector<float> src = raster::surface_read_region_f32(s, r);
          std::vector<float> dst = raster::surface_read_region_f32(drawn, r);
          for (std::size_t i = 0; i < dst.size(); i += 4) {
            const float sa = src[i + 3] * opacity;
            const float da = dst[i + 3];
            const float oa = sa + da * (1.0f - sa);
            for (std::size_t k = 0; k < 3; ++k) {
              dst[i + k] = oa > 0 ? (src[i + k] * sa + dst[i + k] * da * (1.0f - sa)) / oa : 0.0f;
            }
            dst[i + 3] = oa;
          }
          raster::surface_write_region_f32(drawn, r, dst);
        }
      }
    }
    for (auto it = at->children.rbegin(); it != at->children.rend(); ++it) {
      todo.push_back(
          {it->get(), opacity * (at->kind == svg::Node::Kind::Group ? at->opacity : 1.0f)});
    }
  }
  if (!area) return std::nullopt;
  raster::surface_drop_default_tiles(drawn);
  doc::Layer layer{doc::LayerContent(std::move(drawn))};
  layer.name = std::move(name);
  return layer;
}

std::vector<doc::Layer> map_nodes(MapContext& c, const std::vector<svg::NodePtr>& nodes, int depth,
                                  int nesting);

std::optional<doc::Layer> map_path(MapContext& c, const svg::Node& path) {
  if (!path.visible) return std::nullopt;
  const bool pattern = (path.fill && path.fill->paint.kind == svg::Paint::Kind::Pattern) ||
                       (path.stroke && path.stroke->paint.kind == svg::Paint::Kind::Pattern);
  if (pattern) {
    warn_once(c, "pattern",
              "SVG: pattern paints were rasterised, so those shapes are not editable");
    return rasterize_node(c, path, name_of(c, path.id, Counter::Shape));
  }
  std::optional<doc::ShapeContent> shape = shape_of(c, path);
  if (!shape) return std::nullopt;
  return shape_layer(std::move(*shape), c.canvas, name_of(c, path.id, Counter::Shape));
}

doc::Layer group_layer(std::vector<doc::Layer> children, std::string name, float opacity,
                       color::BlendMode blend) {
  doc::Layer layer{doc::LayerContent(doc::GroupContent(std::move(children), std::nullopt, false))};
  layer.name = std::move(name);
  layer.opacity = opacity;
  layer.blend = blend;
  return layer;
}

std::vector<doc::Layer> map_nodes(MapContext& c, const std::vector<svg::NodePtr>& nodes, int depth,
                                  int nesting) {
  const bool too_deep = depth >= kMaxGroupDepth || nesting >= kMaxNesting;
  std::vector<doc::Layer> out;
  for (const svg::NodePtr& n : nodes) {
    switch (n->kind) {
      case svg::Node::Kind::Path:
        if (auto layer = map_path(c, *n)) out.push_back(std::move(*layer));
        break;
      case svg::Node::Kind::Image:
        warn_once(c, "image", "SVG: embedded images are not imported yet; they were left out");
        break;
      case svg::Node::Kind::Text:
        warn_once(c, "text", "SVG: text is not imported yet; it was left out");
        break;
      case svg::Node::Kind::Group: {
        if (n->filter || n->clip_path || n->mask || too_deep) {
          for (auto [has, key] :
               {std::pair{n->filter, "filter"}, std::pair{n->clip_path, "clip-path"},
                std::pair{n->mask, "mask"}}) {
            if (has) {
              warn_once(
                  c, key,
                  fmt::format(
                      "SVG: a group with a {} was rasterised, so it is not editable as shapes",
                      key));
            }
          }
          if (too_deep) warn_once(c, "depth", "SVG: groups nested too deeply were rasterised");
          if (auto layer = rasterize_node(c, *n, name_of(c, n->id, Counter::Group)))
            out.push_back(std::move(*layer));
          break;
        }
        const bool plain = n->opacity >= 1.0f && n->blend == color::BlendMode::Normal;
        if (n->id.empty() && plain) {
          std::vector<doc::Layer> lifted = map_nodes(c, n->children, depth, nesting + 1);
          for (doc::Layer& l : lifted) out.push_back(std::move(l));
          break;
        }
        std::vector<doc::Layer> children = map_nodes(c, n->children, depth + 1, nesting + 1);
        if (children.empty()) break;
        if (plain && children.size() == 1) {
          children.front().name = n->id;
          out.push_back(std::move(children.front()));
          break;
        }
        out.push_back(group_layer(std::move(children), name_of(c, n->id, Counter::Group),
                                  n->opacity, n->blend));
        break;
      }
    }
  }
  return out;
}

// The length of the byte-order mark or Unicode white space at the start of
// `s`, or 0.
std::size_t skippable_prefix(std::string_view s) {
  if (s.empty()) return 0;
  const auto c0 = static_cast<unsigned char>(s[0]);
  if (c0 == ' ' || (c0 >= 0x09 && c0 <= 0x0D)) return 1;
  if (s.size() >= 2 && c0 == 0xC2) {
    const auto c1 = static_cast<unsigned char>(s[1]);
    if (c1 == 0x85 || c1 == 0xA0) return 2;
  }
  if (s.size() >= 3) {
    const auto c1 = static_cast<unsigned char>(s[1]);
    const auto c2 = static_cast<unsigned char>(s[2]);
    if (c0 == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
    if (c0 == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) {
      return 3;  // U+2000..200A, 2028, 2029, 202F
    }
    if (c0 == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
    if (c0 == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  }
  return 0;
}

}  // namespace

bool sniff_svg(std::span<const std::uint8_t> bytes) {
  const std::size_t window = std::min<std::size_t>(bytes.size(), 4096);
  std::string_view s(reinterpret_cast<const char*>(bytes.data()), window);
  // Byte-order marks first, then white space.
  while (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  for (std::size_t n = 0; (n = skippable_prefix(s)) != 0;) s.remove_prefix(n);
  if (s.size() < 4) return false;
  if (s.starts_with("<svg")) return true;
  if ((s.size() >= 5 && s.starts_with("<?xml")) || (s.size() >= 9 && s.starts_with("<!DOCTYPE")) ||
      s.starts_with("<!--")) {
    return s.find("<svg") != std::string_view::npos;
  }
  return false;
}

IoResult<ImportedDocument> import_svg(std::string_view path, std::span<const std::uint8_t> bytes) {
  auto tree = svg::parse(bytes);
  if (!tree.ok()) return core::Err{std::move(tree).error()};
  ImportedDocument out;
  const DocumentSize size = svg_document_size(tree->width, tree->height, out.warnings);
  if (tree->truncated) {
    out.warnings.push_back(
        fmt::format("SVG: the drawing repeats more than {} elements; the rest were left out",
                    svg::kMaxResolvedNodes));
  }
  doc::Document d = doc::document_new(std::string(path), static_cast<std::int32_t>(size.width),
                                      static_cast<std::int32_t>(size.height), color::ColorMode::Rgb,
                                      color::SampleDepth::U8);
  MapContext c{out.warnings, {}, {0, 0, d.size.width, d.size.height}, size.scale};
  const std::size_t count = count_elements(tree->root, kMaxMappedElements + 1);
  if (count <= kMaxMappedElements) {
    d.layers = map_nodes(c, tree->root.children, 0, 0);
  } else {
    out.warnings.push_back(
        fmt::format("SVG: more than {} elements; opened as one pixel layer instead of shapes",
                    kMaxMappedElements));
    if (std::uint64_t{size.width} * size.height <= kMaxRasterPixels) {
      if (auto layer = rasterize_node(c, tree->root, "Background"))
        d.layers.push_back(std::move(*layer));
    }
  }
  if (d.layers.empty()) out.warnings.emplace_back("SVG: nothing to draw (an empty drawing)");
  out.document = std::move(d);
  return out;
}

}  // namespace av::io
