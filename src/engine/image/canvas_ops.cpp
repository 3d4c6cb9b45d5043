#include "engine/image/canvas_ops.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "compose/content_bounds.h"
#include "core/checked.h"
#include "doc/document.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::engine {

namespace {

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

std::array<double, 2> map_point(const doc::Affine& m, std::array<double, 2> p) {
  return {m.m[0] * p[0] + m.m[2] * p[1] + m.m[4], m.m[1] * p[0] + m.m[3] * p[1] + m.m[5]};
}

// m applied after t.
doc::Affine compose_affine(const doc::Affine& m, const doc::Affine& t) {
  const auto& a = m.m;
  const auto& b = t.m;
  return doc::Affine{{a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1],
                      a[0] * b[2] + a[2] * b[3], a[1] * b[2] + a[3] * b[3],
                      a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5]}};
}

// x, y, width, height mapped and normalised.
std::array<double, 4> map_xywh(const doc::Affine& m, const std::array<double, 4>& r) {
  const auto a = map_point(m, {r[0], r[1]});
  const auto b = map_point(m, {r[0] + r[2], r[1] + r[3]});
  return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::abs(b[0] - a[0]), std::abs(b[1] - a[1])};
}

// Corner radii (top-left, top-right, bottom-right, bottom-left) after the
// operation.
std::array<double, 4> map_radii(std::uint8_t kind, const std::array<double, 4>& r) {
  switch (kind) {
    case 0:
      return {r[1], r[0], r[3], r[2]};
    case 2:
      return {r[2], r[3], r[0], r[1]};
    case 3:
      return {r[3], r[0], r[1], r[2]};
    case 4:
      return {r[1], r[2], r[3], r[0]};
    default:
      return {r[3], r[2], r[1], r[0]};
  }
}

void transform_surface(raster::Surface& surface, const CanvasOp& op) {
  surface = surface_canvas_transform(surface, op);
}
}  // namespace

doc::Affine canvas_op_affine(const CanvasOp& op) {
  const double W = op.width, H = op.height;
  switch (op.kind) {
    case 0:
      return doc::Affine{{-1.0, 0.0, 0.0, 1.0, W, 0.0}};
    case 2:
      return doc::Affine{{-1.0, 0.0, 0.0, -1.0, W, H}};
    case 3:
      return doc::Affine{{0.0, 1.0, -1.0, 0.0, H, 0.0}};
    case 4:
      return doc::Affine{{0.0, -1.0, 1.0, 0.0, 0.0, W}};
    default:
      return doc::Affine{{1.0, 0.0, 0.0, -1.0, 0.0, H}};
  }
}

void layers_transform_vectors(doc::Layer& layer, const doc::Affine& map, const CanvasOp& op) {
  if (layer.vector_mask)
    layer.vector_mask->path = doc::path_transformed(layer.vector_mask->path, map);
  auto& value = layer.content.value;
  if (auto* group = std::get_if<doc::GroupContent>(&value)) {
    if (group->artboard) {
      color::Rect& r = group->artboard->rect;
      const auto a = map_point(map, {static_cast<double>(r.x0), static_cast<double>(r.y0)});
      const auto b = map_point(map, {static_cast<double>(r.x1), static_cast<double>(r.y1)});
      auto to_i32 = [](double v) {
        return static_cast<std::int32_t>(std::clamp<double>(v, kI32Min, kI32Max));
      };
      r = color::Rect{to_i32(std::min(a[0], b[0])), to_i32(std::min(a[1], b[1])),
                      to_i32(std::max(a[0], b[0])), to_i32(std::max(a[1], b[1]))};
    }
    for (doc::Layer& child : group->children) layers_transform_vectors(child, map, op);
  } else if (auto* shape = std::get_if<doc::ShapeContent>(&value)) {
    shape->path = doc::path_transformed(shape->path, map);
    if (shape->live) {
      auto& live = shape->live->shape;
      if (auto* rect = std::get_if<doc::LiveShape::Rect>(&live)) {
        rect->rect = map_xywh(map, rect->rect);
        rect->radii = map_radii(op.kind, rect->radii);
      } else if (auto* ellipse = std::get_if<doc::LiveShape::Ellipse>(&live)) {
        ellipse->rect = map_xywh(map, ellipse->rect);
      } else if (auto* line = std::get_if<doc::LiveShape::Line>(&live)) {
        line->from = map_point(map, line->from);
        line->to = map_point(map, line->to);
      } else if (auto* polygon = std::get_if<doc::LiveShape::Polygon>(&live)) {
        // A polygon keeps its orientation only under a horizontal flip; any
        // other turn leaves the transformed path as the shape.
        if (op.kind == 0) {
          polygon->rect = map_xywh(map, polygon->rect);
        } else {
          shape->live.reset();
        }
      }
    }
  } else if (auto* text = std::get_if<doc::TextContent>(&value)) {
    text->transform = compose_affine(map, text->transform);
  } else if (auto* smart = std::get_if<doc::SmartContent>(&value)) {
    smart->transform = compose_affine(map, smart->transform);
  }
}

void document_transform_vectors(doc::Document& d, const doc::Affine& map, const CanvasOp& op) {
  for (doc::NamedPath& p : d.paths) p.path = doc::path_transformed(p.path, map);
  if (d.work_path) d.work_path = doc::path_transformed(*d.work_path, map);
  // Guides: a guide at x is the vertical line x = const.
  const float W = static_cast<float>(op.width), H = static_cast<float>(op.height);
  std::vector<float> horizontal, vertical;
  switch (op.kind) {
    case 0:
      horizontal = d.guides.horizontal;
      for (float x : d.guides.vertical) vertical.push_back(W - x);
      break;
    case 2:
      for (float y : d.guides.horizontal) horizontal.push_back(H - y);
      for (float x : d.guides.vertical) vertical.push_back(W - x);
      break;
    case 3:  // (x, y) -> (H - y, x)
      for (float y : d.guides.horizontal) vertical.push_back(H - y);
      horizontal = d.guides.vertical;
      break;
    case 4:  // (x, y) -> (y, W - x)
      vertical = d.guides.horizontal;
      for (float x : d.guides.vertical) horizontal.push_back(W - x);
      break;
    default:
      for (float y : d.guides.horizontal) horizontal.push_back(H - y);
      vertical = d.guides.vertical;
      break;
  }
  d.guides.horizontal = std::move(horizontal);
  d.guides.vertical = std::move(vertical);
  for (doc::Note& note : d.notes) note.position = map_point(map, note.position);
  for (doc::CountGroup& group : d.measurement.count_groups) {
    for (auto& point : group.points) point = map_point(map, point);
  }
  if (d.measurement.ruler) {
    doc::Ruler& ruler = *d.measurement.ruler;
    ruler.start = map_point(map, ruler.start);
    ruler.end = map_point(map, ruler.end);
    if (ruler.protractor) ruler.protractor = map_point(map, *ruler.protractor);
  }
  for (doc::Slice& slice : d.slices.list) {
    const auto a =
        map_point(map, {static_cast<double>(slice.rect.x0), static_cast<double>(slice.rect.y0)});
    const auto b =
        map_point(map, {static_cast<double>(slice.rect.x1), static_cast<double>(slice.rect.y1)});
    auto to_i32 = [](double v) {
      return static_cast<std::int32_t>(std::clamp<double>(v, kI32Min, kI32Max));
    };
    slice.rect = color::Rect{to_i32(std::min(a[0], b[0])), to_i32(std::min(a[1], b[1])),
                             to_i32(std::max(a[0], b[0])), to_i32(std::max(a[1], b[1]))};
  }
}

CommandResult<json::Value> transform_canvas(Session& s, std::string_view label, std::uint8_t kind) {
  AV_TRY(edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        const CanvasOp op{kind, d.size.width, d.size.height};
        layer_tree_reorient_surfaces(d.layers, op);
        for (doc::Channel& channel : d.channels) transform_surface(channel.surface, op);
        if (d.quick_mask) transform_surface(d.quick_mask->surface, op);
        if (d.selection) transform_surface(*d.selection, op);
        if (kind == 3 || kind == 4) std::swap(d.size.width, d.size.height);
        const doc::Affine map = canvas_op_affine(op);
        for (doc::Layer& layer : d.layers) layers_transform_vectors(layer, map, op);
        document_transform_vectors(d, map, op);
        return Done{};
      }));
  return json::Value();
}

}  // namespace av::engine
