// Layer masks (reveal all, hide all, reveal selection, delete), Merge Down,
// Merge Layers and Flatten Image.

#include <utility>

#include "compose/compose.h"
#include "compose/content_bounds.h"
#include "engine/document_new.h"
#include "engine/layer/layer_ops.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer/layer_selection.h"
#include "engine/layer_helpers.h"
#include "engine/layer_param.h"
#include "engine/session.h"
#include "engine/runner.h"
#include "engine/transaction.h"
#include "raster/region.h"
#include "raster/region_edit.h"

namespace av::engine {

namespace {

CommandResult<json::Value> cmd_mask_reveal_all(Session& s, const LayerParams& p) {
  return set_layer_mask(s, p.layer, "Add Layer Mask", doc::Mask());
}

CommandResult<json::Value> cmd_mask_hide_all(Session& s, const LayerParams& p) {
  return set_layer_mask(s, p.layer, "Add Layer Mask", doc::layer_mask_new());
}

CommandResult<json::Value> cmd_mask_reveal_selection(Session& s, const LayerParams& p) {
  const OpenDocument* entry = session_active_document(s);
  std::optional<doc::Mask> mask = entry ? mask_from_selection(*entry->document) : std::nullopt;
  if (!mask) return core::Err{CommandError::failed("no selection")};
  return set_layer_mask(s, p.layer, "Add Layer Mask", std::move(mask));
}

CommandResult<json::Value> cmd_mask_delete(Session& s, const LayerParams& p) {
  return set_layer_mask(s, p.layer, "Delete Layer Mask", std::nullopt);
}

CommandResult<json::Value> cmd_merge_down(Session& s, const LayerParams& p) {
  LayerId upper_id = 0;
  AV_TRY_ASSIGN(upper_id, target_layer_id(s, p.layer));
  AV_TRY(edit_active_document(
      s, "Merge Down",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        const auto path = doc::layer_path_by_id(d, upper_id);
        const doc::Layer* upper = path ? doc::layer_at_path(d, *path) : nullptr;
        if (!upper) return core::Err{CommandError::no_such_layer(upper_id)};
        if (path->back() == 0)
          return core::Err{CommandError::failed("no layer below to merge into")};
        doc::LayerPath lower_path = *path;
        lower_path.back() -= 1;
        const doc::Layer* lower = doc::layer_at_path(d, lower_path);
        if (!lower) return core::Err{CommandError::failed("no layer below to merge into")};

        const color::Rect canvas{0, 0, d.size.width, d.size.height};
        // A surface whose default pixel is visible shows it over the whole canvas,
        // so that area is merged too (an untouched Background keeps its colour).
        // A layer without a raster of its own (group, fill, adjustment) may paint
        // anywhere on the canvas, the upper one as much as the lower one, so it
        // counts as the whole canvas: nothing it shows is cut off.
        auto extent = [&](const doc::Layer& layer) {
          const raster::Surface* r = doc::layer_shown_surface(layer);
          return r ? layer_surface_extent(*r, canvas) : canvas;
        };
        const color::Rect region = color::rect_unite(extent(*upper), extent(*lower));

        doc::Document scratch =
            doc::document_new("merge", d.size.width, d.size.height, d.mode, d.depth);
        scratch.icc_profile = d.icc_profile;
        scratch.patterns = d.patterns;
        scratch.layers.push_back(*lower);
        scratch.layers.push_back(*upper);

        const color::PixelFormat format = doc_layer_pixel_format(d.mode, d.depth);
        raster::Surface merged = raster::surface_new(format);
        // Tile by tile over the merge area; identical tiles of plain layers
        // are composed once.
        raster::RegionRewrite job{region, {}, region};
        if (auto inputs = compose::compose_tile_local_inputs(scratch)) {
          job.inputs = std::move(*inputs);
          job.varying = color::Rect{};
        }
        const std::size_t spp = color::sample_count(format);
        raster::surface_rewrite_region(
            merged, job, [&](const color::Rect& part, std::vector<float>& samples) {
              const compose::RgbaRegion composite =
                  compose::compose_region(scratch, part, compose::kComposeTile);
              float pixel[5];
              for (std::size_t i = 0; i < composite.pixels.size(); ++i) {
                const auto& p = composite.pixels[i];
                const std::size_t n =
                    color_to_mode_pixel(true, format.mode, {p[0], p[1], p[2], p[3]}, pixel);
                std::copy(pixel, pixel + std::min(n, spp),
                          samples.begin() + static_cast<std::ptrdiff_t>(i * spp));
              }
            });

        doc::Layer result(doc::LayerContent(std::move(merged)));
        result.id = lower->id;
        result.name = lower->name;
        result.blend = lower->blend;
        const LayerId merged_id = result.id;
        doc::document_remove_layer(d, upper_id);
        doc::Layer* slot = doc::layer_at_path(d, lower_path);
        if (!slot || slot->id != merged_id)
          return core::Err{CommandError::no_such_layer(merged_id)};
        *slot = std::move(result);
        active = merged_id;
        return Done{};
      }));
  return json::Value();
}

// The selected layers flattened into one pixel layer in the topmost one's
// place; with fewer than two, Merge Down. The merged layers blend over
// transparency: the layers not merged take no part.
CommandResult<json::Value> cmd_merge_layers(Session& s, const NoParams&) {
  const std::vector<LayerId> selected = session_selected_layers(s);
  if (selected.size() < 2) {
    CommandOutcome outcome;
    AV_TRY_ASSIGN(outcome, run_command(s, "layer.mergeDown", json::Value(json::Object{}), false));
    return std::move(outcome.value);
  }
  LayerId merged_id = 0;
  AV_TRY(edit_active_document(
      s, "Merge Layers",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        const std::vector<LayerId> merged = outermost_layers_in_tree_order(d, selected);
        if (merged.empty())
          return core::Err{CommandError::failed("Merge Layers needs two or more layers")};
        const LayerId top_id = merged.back();
        const doc::Layer* top = doc::layer_by_id(d, top_id);
        if (!top) return core::Err{CommandError::no_such_layer(top_id)};
        doc::Document composite = d;
        composite.layers.clear();
        for (LayerId id : merged) {
          const doc::Layer* l = doc::layer_by_id(d, id);
          if (l && l->visible) composite.layers.push_back(*l);
        }
        if (composite.layers.empty())
          return core::Err{CommandError::failed("the selected layers are all hidden")};
        const color::PixelFormat format = doc_layer_pixel_format(d.mode, d.depth);
        doc::Layer result(doc::LayerContent(
            compose::compose_to_surface(composite, compose::pack_pixel_format(format))));
        result.name = top->name;
        result.locks = top->locks;
        merged_id = result.id;
        for (LayerId id : merged) {
          if (id != top_id) doc::document_remove_layer(d, id);
        }
        doc::Layer* slot = doc::layer_by_id(d, top_id);
        if (!slot) return core::Err{CommandError::no_such_layer(top_id)};
        *slot = std::move(result);
        active = merged_id;
        return Done{};
      }));
  set_layer_selection_after_edit(s, {merged_id}, merged_id);
  return json::Value(json::Object{{"layer", json::Value(merged_id)}});
}

CommandResult<json::Value> cmd_flatten_image(Session& s, const NoParams&) {
  AV_TRY(edit_active_document(
      s, "Flatten Image",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        const color::PixelFormat format = doc_layer_pixel_format(d.mode, d.depth);
        raster::Surface surface =
            compose::compose_to_surface(d, compose::pack_pixel_format(format));
        doc::Layer background =
            layer_new_named("Background", doc::LayerContent(std::move(surface)));
        background.locks.transparency = true;
        background.locks.position = true;
        const LayerId id = background.id;
        d.layers.clear();
        d.layers.push_back(std::move(background));
        active = id;
        return Done{};
      }));
  return json::Value();
}

}  // namespace

CommandRow layer_mask_reveal_all_row() {
  return command_row(CommandSpec{.id = "layer.layerMask.revealAll",
                                 .label = "Reveal All",
                                 .menu_path = {"Layer", "Layer Mask"},
                                 .grammar = R"({"layer":id?})",
                                 .predicate = pred_active_layer,
                                 .undoable = true},
                     kLayerParams, cmd_mask_reveal_all);
}

CommandRow layer_mask_hide_all_row() {
  return command_row(CommandSpec{.id = "layer.layerMask.hideAll",
                                 .label = "Hide All",
                                 .menu_path = {"Layer", "Layer Mask"},
                                 .grammar = R"({"layer":id?})",
                                 .predicate = pred_active_layer,
                                 .undoable = true},
                     kLayerParams, cmd_mask_hide_all);
}

CommandRow layer_mask_reveal_selection_row() {
  return command_row(CommandSpec{.id = "layer.layerMask.revealSelection",
                                 .label = "Reveal Selection",
                                 .menu_path = {"Layer", "Layer Mask"},
                                 .grammar = R"({"layer":id?})",
                                 .predicate = pred_selection,
                                 .undoable = true},
                     kLayerParams, cmd_mask_reveal_selection);
}

CommandRow layer_mask_delete_row() {
  return command_row(CommandSpec{.id = "layer.layerMask.delete",
                                 .label = "Delete",
                                 .menu_path = {"Layer", "Layer Mask"},
                                 .grammar = R"({"layer":id?})",
                                 .predicate = pred_active_layer,
                                 .undoable = true},
                     kLayerParams, cmd_mask_delete);
}

CommandRow layer_merge_down_row() {
  return command_row(CommandSpec{.id = "layer.mergeDown",
                                 .label = "Merge Down",
                                 .menu_path = {"Layer"},
                                 .grammar = R"({"layer":id?})",
                                 .predicate = pred_active_layer,
                                 .undoable = true},
                     kLayerParams, cmd_merge_down);
}

CommandRow layer_merge_layers_row() {
  return command_row(CommandSpec{.id = "layer.mergeLayers",
                                 .label = "Merge Layers",
                                 .menu_path = {"Layer"},
                                 .grammar = "{} (one layer selected: Merge Down)",
                                 .predicate = pred_selected_layers,
                                 .shortcut = "Cmd+E",
                                 .undoable = true},
                     kNoParams, cmd_merge_layers);
}

CommandRow layer_flatten_image_row() {
  return command_row(CommandSpec{.id = "layer.flattenImage",
                                 .label = "Flatten Image",
                                 .menu_path = {"Layer"},
                                 .grammar = "{}",
                                 .predicate = pred_document_open,
                                 .undoable = true},
                     kNoParams, cmd_flatten_image);
}

}  // namespace av::engine
