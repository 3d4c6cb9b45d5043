#pragma once
// The View > Show toggles: which on-canvas aids are drawn. One bool each,
// written under its field name.

#include "json/record.h"

namespace av::ui {

struct Show {
  bool layer_edges = false;
  bool selection_edges = true;
  bool target_path = true;
  bool pixel_grid = true;
  bool smart_guides = true;
  bool brush_preview = true;
  bool slices = true;
  bool notes = true;
  bool mesh = false;
  bool edit_pins = true;
  bool count = true;
  bool canvas_guides = true;
  bool artboard_guides = true;
  friend bool operator==(const Show&, const Show&) = default;
};

inline constexpr auto kShowRecord = json::record<Show>(
    "Show", json::defaulted("layer_edges", &Show::layer_edges),
    json::defaulted("selection_edges", &Show::selection_edges),
    json::defaulted("target_path", &Show::target_path),
    json::defaulted("pixel_grid", &Show::pixel_grid),
    json::defaulted("smart_guides", &Show::smart_guides),
    json::defaulted("brush_preview", &Show::brush_preview),
    json::defaulted("slices", &Show::slices), json::defaulted("notes", &Show::notes),
    json::defaulted("mesh", &Show::mesh), json::defaulted("edit_pins", &Show::edit_pins),
    json::defaulted("count", &Show::count),
    json::defaulted("canvas_guides", &Show::canvas_guides),
    json::defaulted("artboard_guides", &Show::artboard_guides));

json::Value show_to_json(const Show& show);

}  // namespace av::ui

template <>
struct av::json::Codec<av::ui::Show> : av::json::RecordCodec<av::ui::kShowRecord> {};
