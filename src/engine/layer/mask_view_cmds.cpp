// Showing a layer's mask alone (gray) or as a red overlay. View state of the
// open document: no undo step, and a saved document stays unmodified.

#include <fmt/format.h>

#include "doc/document.h"
#include "engine/command_params.h"
#include "engine/layer/layer_rows.h"
#include "engine/session.h"

namespace av::engine {

namespace {

constexpr std::string_view kId = "view.layerMask";

struct MaskViewParams {
  std::string mode = "toggleGray";
};

CommandResult<Done> read_view_mode(const ParamContext& cx, std::string_view key,
                                   MaskViewParams& out) {
  const json::Value* m = cx.params.find(key);
  if (!m || m->is_null()) return Done{};
  if (!m->is_string())
    return core::Err{CommandError::invalid_params(kId, "`mode` must be a string")};
  out.mode = m->as_string();
  return Done{};
}

constexpr std::string_view kViewModes[] = {"off", "gray", "overlay", "toggleGray",
                                           "toggleOverlay"};

// "layer" is read once the document is known to be there.
const auto kMaskView = param_record<MaskViewParams>(
    param::custom<MaskViewParams>("layer", ParamType::Number, nullptr),
    param::custom<MaskViewParams>("mode", ParamType::Choice, read_view_mode)
        .with_choices(kViewModes)
        .with_default("toggleGray"));

void view_changed(OpenDocument& entry) {
  const bool was_saved = entry.saved_revision == entry.revision;
  entry.revision += 1;
  if (was_saved) entry.saved_revision = entry.revision;
  entry.changed_region = color::Rect{};
}

CommandResult<json::Value> cmd_view_layer_mask(Session& s, const MaskViewParams& p,
                                               const json::Value& params) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  LayerId target = 0;
  const json::Value* l = params.find("layer");
  if (l && !l->is_null()) {
    if (!l->is_u64()) return core::Err{CommandError::invalid_params(kId, "`layer` must be a layer id")};
    target = l->as_u64();
  } else if (entry->active_layer) {
    target = *entry->active_layer;
  } else {
    return core::Err{CommandError::invalid_params(kId, "no layer given and no active layer")};
  }
  const doc::Layer* layer = doc::layer_by_id(*entry->document, target);
  if (!layer) return core::Err{CommandError::no_such_layer(target)};
  const std::optional<MaskView> shown = active_mask_target(*entry);
  const auto shown_as = [&](MaskView::Mode m) {
    return shown && shown->layer == target && shown->mode == m;
  };

  std::optional<MaskView::Mode> show;
  if (p.mode == "gray" || (p.mode == "toggleGray" && !shown_as(MaskView::Mode::Gray))) {
    show = MaskView::Mode::Gray;
  } else if (p.mode == "overlay" ||
             (p.mode == "toggleOverlay" && !shown_as(MaskView::Mode::Overlay))) {
    show = MaskView::Mode::Overlay;
  } else if (p.mode != "off" && p.mode != "toggleGray" && p.mode != "toggleOverlay") {
    return core::Err{CommandError::invalid_params(
        kId,
        fmt::format("unknown mode `{}` (off|gray|overlay|toggleGray|toggleOverlay)", p.mode))};
  }
  if (!show) {
    if (entry->mask_view && entry->mask_view->layer == target) {
      entry->mask_view.reset();
      view_changed(*entry);
    }
  } else {
    if (!layer->mask) {
      return core::Err{CommandError::invalid_params(
          kId, fmt::format("layer \"{}\" has no layer mask", layer->name))};
    }
    if (entry->active_layer != target) AV_TRY(session_select_layer(s, target));
    if (!(entry->mask_view && entry->mask_view->layer == target &&
          entry->mask_view->mode == *show)) {
      entry->mask_view = MaskView{target, *show};
      view_changed(*entry);
    }
  }
  const std::optional<MaskView> after = active_mask_target(*entry);
  std::string_view mode = "off";
  if (after && after->layer == target)
    mode = after->mode == MaskView::Mode::Overlay ? "overlay" : "gray";
  return json::Value(
      json::Object{{"layer", json::Value(target)}, {"mode", json::Value(std::string(mode))}});
}

}  // namespace

CommandRow view_layer_mask_row() {
  return command_row(
      CommandSpec{
          .id = kId,
          .label = "View Layer Mask",
          .grammar = "{\"layer\":id?,\"mode\":\"off\"|\"gray\"|\"overlay\"|\"toggleGray\"|"
                     "\"toggleOverlay\"=\"toggleGray\"} (gray: the mask alone, \u2325-click its "
                     "thumbnail; overlay: red rubylith over the composite, \u21e7\u2325-click; view "
                     "state, not an undo step; painting while shown paints the mask)",
          .predicate = pred_document_open,
          .undoable = false,
          .flags = CommandFlag::BusyExempt | CommandFlag::KeepsFloating},
      kMaskView, cmd_view_layer_mask);
}

}  // namespace av::engine
