#include "engine/change_region.h"

#include <variant>

#include "compose/layer_compose.h"
#include "doc/document.h"

namespace av::engine {

namespace {

using Kind = doc::LayerContent::Kind;

bool content_equal(const doc::LayerContent& a, const doc::LayerContent& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Group:
      // The children are compared layer by layer by the walk itself.
      return std::get<doc::GroupContent>(a.value).artboard ==
             std::get<doc::GroupContent>(b.value).artboard;
    case Kind::Raster:
      return std::get<raster::Surface>(a.value) == std::get<raster::Surface>(b.value);
    case Kind::Adjustment:
      return std::get<doc::Adjustment>(a.value) == std::get<doc::Adjustment>(b.value);
    case Kind::Fill:
      return doc::fill_eq(std::get<doc::Fill>(a.value), std::get<doc::Fill>(b.value));
    case Kind::Text:
      return std::get<doc::TextContent>(a.value) == std::get<doc::TextContent>(b.value);
    case Kind::Shape:
      return std::get<doc::ShapeContent>(a.value) == std::get<doc::ShapeContent>(b.value);
    case Kind::Smart:
      return std::get<doc::SmartContent>(a.value) == std::get<doc::SmartContent>(b.value);
  }
  return false;
}

// A layer whose change reaches the whole canvas below it: an adjustment
// layer, or a pass-through group whose own children change the backdrop.
bool reaches_whole_backdrop(const doc::Layer& layer) {
  if (layer.content.kind() == Kind::Adjustment) return true;
  if (layer.blend != color::BlendMode::PassThrough) return false;
  const auto* children = layer.content.children();
  if (!children) return false;
  for (const doc::Layer& child : *children) {
    if (doc::layer_affects_backdrop(child)) return true;
  }
  return false;
}

void unite_non_empty(color::Rect& region, const color::Rect& r) {
  if (!r.is_empty()) region = color::rect_unite(region, r);
}

}  // namespace

bool layer_visuals_equal(const doc::Layer& a, const doc::Layer& b) {
  return a.visible == b.visible && a.blend == b.blend && a.opacity == b.opacity &&
         a.fill_opacity == b.fill_opacity && a.mask == b.mask && a.vector_mask == b.vector_mask &&
         a.effects.enabled == b.effects.enabled && a.effects.items == b.effects.items &&
         a.blend_if == b.blend_if && a.advanced == b.advanced &&
         content_equal(a.content, b.content) && a.fill_cache == b.fill_cache;
}

bool layer_trees_changed_region(std::span<const doc::Layer> old_layers,
                                std::span<const doc::Layer> new_layers, std::int32_t old_width,
                                std::int32_t old_height, std::int32_t new_width,
                                std::int32_t new_height, color::Rect& region) {
  if (old_layers.size() != new_layers.size()) return false;
  const color::Rect old_canvas{0, 0, old_width, old_height};
  const color::Rect new_canvas{0, 0, new_width, new_height};
  for (std::size_t i = 0; i < old_layers.size(); ++i) {
    const doc::Layer& a = old_layers[i];
    const doc::Layer& b = new_layers[i];
    if (a.id != b.id) return false;
    if (a.video || b.video) return false;
    if (a.clipped != b.clipped || a.excluded_channels != b.excluded_channels) return false;
    if (!layer_visuals_equal(a, b)) {
      if (reaches_whole_backdrop(a) || reaches_whole_backdrop(b)) return false;
      const auto old_bound = compose::layer_compose_bounds(a, old_canvas);
      const auto new_bound = compose::layer_compose_bounds(b, new_canvas);
      if (!old_bound || !new_bound) return false;
      unite_non_empty(region, *old_bound);
      unite_non_empty(region, *new_bound);
    }
    const auto* old_children = a.content.children();
    const auto* new_children = b.content.children();
    if ((old_children == nullptr) != (new_children == nullptr)) return false;
    if (old_children &&
        !layer_trees_changed_region(*old_children, *new_children, old_width, old_height,
                                    new_width, new_height, region))
      return false;
  }
  return true;
}

std::optional<color::Rect> layer_change_region(const doc::Document& old_doc,
                                               const doc::Document& new_doc) {
  color::Rect region{};
  if (!layer_trees_changed_region(old_doc.layers, new_doc.layers, old_doc.size.width,
                                  old_doc.size.height, new_doc.size.width, new_doc.size.height,
                                  region))
    return std::nullopt;
  return region;
}

std::optional<color::Rect> doc_changed_region(const doc::Document& a, const doc::Document& b) {
  const bool same_outside_layers =
      a.id == b.id && a.name == b.name && a.size == b.size &&
      a.resolution_dpi == b.resolution_dpi && a.depth == b.depth && a.mode == b.mode &&
      a.icc_profile == b.icc_profile && a.channels == b.channels && a.guides == b.guides &&
      a.selection == b.selection && a.metadata == b.metadata &&
      a.global_light == b.global_light && a.paths == b.paths && a.work_path == b.work_path &&
      a.clipping_path == b.clipping_path && a.quick_mask == b.quick_mask &&
      a.patterns == b.patterns && a.color_table == b.color_table && a.duotone == b.duotone &&
      a.layer_comps == b.layer_comps && a.last_applied_comp == b.last_applied_comp &&
      a.last_document_state == b.last_document_state && a.variables == b.variables &&
      a.timeline == b.timeline && a.measurement == b.measurement && a.notes == b.notes &&
      a.text_styles == b.text_styles && a.slices == b.slices;
  if (!same_outside_layers) return std::nullopt;
  return layer_change_region(a, b);
}

}  // namespace av::engine
