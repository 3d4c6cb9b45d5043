#pragma once
// The View menu's state: screen mode, Extras with the Show and Snap To
// toggles, pixel aspect, previews, the document arrangement, the type
// options and the New Guide Layout settings, with its JSON form (snake-case
// keys, as the UI-state snapshot and the saved UI state write it).

#include <string>

#include "json/record.h"
#include "json/value.h"
#include "ui/show.h"

namespace av::ui {

struct SnapTo {
  bool guides = true;
  bool grid = true;
  bool layers = true;
  bool slices = true;
  bool document_bounds = true;
  friend bool operator==(const SnapTo&, const SnapTo&) = default;
};

inline constexpr auto kSnapToRecord = json::record<SnapTo>(
    "SnapTo", json::defaulted("guides", &SnapTo::guides), json::defaulted("grid", &SnapTo::grid),
    json::defaulted("layers", &SnapTo::layers), json::defaulted("slices", &SnapTo::slices),
    json::defaulted("document_bounds", &SnapTo::document_bounds));

}  // namespace av::ui

template <>
struct av::json::Codec<av::ui::SnapTo> : av::json::RecordCodec<av::ui::kSnapToRecord> {};

namespace av::ui {

// The New Guide Layout dialog's first proposal.
json::Value guide_layout_default();

// Defaults are those of a first start without a saved UI state.
struct ViewOptions {
  std::string screen_mode = "standard";
  bool extras = true;
  Show show;
  SnapTo snap_to;
  bool flip_horizontal = false;
  std::string pixel_aspect = "square";
  bool pixel_aspect_correction = false;
  bool pattern_preview = false;
  bool pixel_art_preview = false;
  std::string arrange = "tabs";
  std::string font_preview_size = "medium";
  std::string language_features = "defaultFeatures";
  bool middle_eastern_composer = false;
  json::Value guide_layout = guide_layout_default();
  friend bool operator==(const ViewOptions&, const ViewOptions&) = default;
};

inline constexpr auto kViewOptionsRecord = json::record<ViewOptions>(
    "ViewOptions", json::defaulted("screen_mode", &ViewOptions::screen_mode),
    json::defaulted("extras", &ViewOptions::extras), json::defaulted("show", &ViewOptions::show),
    json::defaulted("snap_to", &ViewOptions::snap_to),
    json::defaulted("flip_horizontal", &ViewOptions::flip_horizontal),
    json::defaulted("pixel_aspect", &ViewOptions::pixel_aspect),
    json::defaulted("pixel_aspect_correction", &ViewOptions::pixel_aspect_correction),
    json::defaulted("pattern_preview", &ViewOptions::pattern_preview),
    json::defaulted("pixel_art_preview", &ViewOptions::pixel_art_preview),
    json::defaulted("arrange", &ViewOptions::arrange),
    json::defaulted("font_preview_size", &ViewOptions::font_preview_size),
    json::defaulted("language_features", &ViewOptions::language_features),
    json::defaulted("middle_eastern_composer", &ViewOptions::middle_eastern_composer),
    json::defaulted("guide_layout", &ViewOptions::guide_layout));

ViewOptions view_options_default();
json::Value view_options_to_json(const ViewOptions& view);

}  // namespace av::ui

template <>
struct av::json::Codec<av::ui::ViewOptions> : av::json::RecordCodec<av::ui::kViewOptionsRecord> {};
