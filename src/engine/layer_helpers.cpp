#include "engine/layer_helpers.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "compose/content_bounds.h"
#include "core/ascii.h"
#include "doc/document_records.h"
#include "doc/json_forms.h"
#include "engine/command_params.h"
#include "engine/document_new.h"
#include "engine/params.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "raster/region.h"
#include "raster/region_edit.h"
#include "raster/surface.h"

namespace av::engine {

TargetLayer read_target_layer(const json::Value& params, std::string_view key) {
  TargetLayer out;
  const json::Value* layer = params.find(key);
  out.given = layer != nullptr;
  if (layer && layer->is_u64()) out.id = layer->as_u64();
  return out;
}

CommandResult<LayerId> target_layer_id(const Session& s, const TargetLayer& layer) {
  if (layer.id) return *layer.id;
  const OpenDocument* entry = session_active_document(s);
  if (!entry || !entry->active_layer) return core::Err{failed_no_active_layer()};
  return *entry->active_layer;
}

std::optional<doc::Mask> mask_from_selection(const doc::Document& d) {
  if (!d.selection) return std::nullopt;
  doc::Mask mask;
  mask.surface = *d.selection;
  mask.density = 1.0f;
  mask.feather = 0.0f;
  mask.enabled = true;
  mask.linked = true;
  return mask;
}

CommandResult<Done> apply_fill_layer_shape_or_mask(const doc::Document& d, doc::Layer& layer,
                                                   const json::Value* path_param,
                                                   std::string_view command_id) {
  if (!path_param || path_param->is_null()) {
    layer.mask = mask_from_selection(d);
    return Done{};
  }
  doc::Path path;
  if (const std::string* name = path_param->string_if()) {
    if (name->empty() || *name == "Work Path" || core::ascii_iequals(*name, "work")) {
      if (!d.work_path) return core::Err{CommandError::invalid_params(command_id, "no work path")};
      path = *d.work_path;
    } else {
      auto it = std::find_if(d.paths.begin(), d.paths.end(),
                             [&](const doc::NamedPath& p) { return p.name == *name; });
      if (it == d.paths.end()) {
        return core::Err{
            CommandError::invalid_params(command_id, fmt::format("no path named \"{}\"", *name))};
      }
      path = it->path;
    }
  } else {
    auto parsed = doc::path_from_json_value(*path_param);
    if (!parsed.ok())
      return core::Err{CommandError::invalid_params(command_id, parsed.error().message())};
    path = std::move(parsed).value();
  }
  doc::VectorMask vector_mask;
  vector_mask.path = std::move(path);
  vector_mask.density = 1.0f;
  vector_mask.feather = 0.0f;
  vector_mask.enabled = true;
  vector_mask.linked = true;
  layer.vector_mask = std::move(vector_mask);
  return Done{};
}

bool is_locked_background(const doc::Document& d, LayerId layer) {
  if (d.layers.empty()) return false;
  const doc::Layer& bottom = d.layers.front();
  return bottom.id == layer && bottom.name == "Background" && bottom.locks.transparency &&
         bottom.locks.position && bottom.content.kind() == doc::LayerContent::Kind::Raster;
}

CommandResult<Done> edit_clear_layer_pixels(doc::Document& d, LayerId id, const color::Rect& area,
                                            const raster::Surface* selection,
                                            const std::array<float, 4>& background) {
  const auto path = doc::layer_path_by_id(d, id);
  doc::Layer* layer = path ? doc::layer_at_path(d, *path) : nullptr;
  if (!layer) return core::Err{CommandError::no_such_layer(id)};
  const bool is_background = is_locked_background(d, id);
  raster::Surface* target = nullptr;
  AV_TRY_ASSIGN(target, ensure_layer_unlocked(d, id, json::Value::object()));
  raster::Surface& surface = *target;
  const color::PixelFormat format = surface.format();
  if (area.is_empty() || (!is_background && !format.alpha)) return Done{};
  const std::size_t spp = color::sample_count(format);
  std::vector<float> fill(5, 0.0f);
  if (is_background) {
    color_to_mode_pixel(format.alpha, format.mode,
                        {background[0], background[1], background[2], 1.0f}, fill);
  }
  // Each tile's part of the area on its own; the result depends on nothing
  // but the layer's and the selection's tiles there.
  raster::RegionRewrite job{area, {}, color::Rect{}};
  if (selection) job.inputs.push_back(selection);
  raster::surface_rewrite_region(
      surface, job, [&](const color::Rect& part, std::vector<float>& samples) {
        std::vector<float> coverage;
        if (selection) coverage = raster::surface_read_region_f32(*selection, part);
        const std::size_t n = spp == 0 ? 0 : samples.size() / spp;
        for (std::size_t i = 0; i < n; ++i) {
          const float c = selection ? std::clamp(coverage[i], 0.0f, 1.0f) : 1.0f;
          if (c <= 0.0f) continue;
          float* px = samples.data() + i * spp;
          if (is_background) {
            for (std::size_t k = 0; k < spp; ++k) px[k] += c * (fill[k] - px[k]);
          } else if (c >= 1.0f) {
            std::fill(px, px + spp, 0.0f);
          } else {
            px[spp - 1] *= 1.0f - c;
          }
        }
      });
  return Done{};
}

// ---- visible extents ---------------------------------------------------------------

bool surface_default_is_visible(const raster::Surface& surface) {
  const std::vector<float> px = raster::surface_default_pixel_f32(surface);
  if (!surface.format().alpha) return true;
  return !px.empty() && px.back() > 0.0f;
}

bool surface_default_is_nonzero(const raster::Surface& surface) {
  for (std::uint8_t b : surface.default_pixel()) {
    if (b != 0) return true;
  }
  return false;
}

CommandResult<json::Value> insert_new_content_layer(Session& s, const json::Value& path,
                                                    std::string_view id, std::string_view label,
                                                    std::string_view base_name,
                                                    doc::LayerContent content) {
  LayerId created = 0;
  AV_TRY(edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        doc::Layer layer(std::move(content));
        layer.name = doc::unique_layer_name(d, base_name);
        AV_TRY(apply_fill_layer_shape_or_mask(d, layer, &path, id));
        created = doc::document_insert_layer(d, active, std::move(layer));
        active = created;
        return Done{};
      }));
  return json::Value(json::Object{{"layer", json::Value(created)}});
}

color::Rect layer_surface_extent(const raster::Surface& surface, const color::Rect& canvas) {
  const color::Rect content = compose::cached_content_bounds(surface);
  if (!surface_default_is_visible(surface)) return content;
  return color::rect_unite(content, canvas);
}

color::Rect selection_extent(const raster::Surface& selection, const color::Rect& canvas) {
  const color::Rect content = compose::cached_content_bounds(selection);
  if (!surface_default_is_nonzero(selection)) return content;
  return color::rect_unite(content, canvas);
}

std::optional<std::array<double, 4>> layer_content_bounds_by_id(const doc::Document& document,
                                                                LayerId id) {
  const auto path = doc::layer_path_by_id(document, id);
  const doc::Layer* layer = path ? doc::layer_at_path(document, *path) : nullptr;
  if (!layer || layer->content.is_group()) return std::nullopt;
  if (layer->content.kind() == doc::LayerContent::Kind::Adjustment && !layer->mask)
    return std::nullopt;
  color::Rect r = doc::layer_content_bounds(*layer);
  if (r.is_empty() && layer->mask) r = raster::surface_content_bounds(layer->mask->surface);
  if (document.selection) {
    r = color::rect_intersect(r, raster::surface_content_bounds(*document.selection));
    if (r.is_empty()) r = color::Rect{};
  }
  if (!(r.x1 > r.x0 && r.y1 > r.y0)) return std::nullopt;
  return std::array<double, 4>{static_cast<double>(r.x0), static_cast<double>(r.y0),
                               static_cast<double>(r.x1), static_cast<double>(r.y1)};
}

}  // namespace av::engine
