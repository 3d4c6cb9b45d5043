#include "engine/inspect/inspect_cmds.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "color/color_space.h"
#include "compose/compose.h"
#include "doc/document.h"
#include "doc/document_records.h"
#include "doc/json_forms.h"
#include "engine/command_params.h"
#include "engine/history.h"
#include "engine/inspect/inspect_rows.h"
#include "engine/params.h"
#include "engine/registry.h"
#include "engine/runner.h"
#include "engine/session.h"
#include "raster/surface.h"

namespace av::engine {

namespace {

using json::Value;

Value rect_json(const color::Rect& r) {
  return Value(json::Array{Value(r.x0), Value(r.y0), Value(r.width()), Value(r.height())});
}

Value point_json(const std::array<double, 2>& p) {
  return Value(json::Array{Value(p[0]), Value(p[1])});
}

Value ids_json(std::span<const LayerId> ids) {
  json::Array out;
  out.reserve(ids.size());
  for (LayerId id : ids) out.emplace_back(id);
  return Value(std::move(out));
}

Value rgba_json(const std::array<float, 4>& c) {
  return json_array_from_f32x4(c);
}

std::uint64_t depth_bits(color::SampleDepth depth) {
  switch (depth) {
    case color::SampleDepth::U8:
      return 8;
    case color::SampleDepth::U16:
      return 16;
    case color::SampleDepth::F32:
      return 32;
  }
  return 8;
}

std::string_view effect_display_name(doc::Effect::Kind kind) {
  static constexpr std::string_view kNames[doc::Effect::kKindCount] = {
      "Drop Shadow",   "Inner Shadow",     "Outer Glow",      "Inner Glow", "Stroke",
      "Color Overlay", "Gradient Overlay", "Pattern Overlay", "Satin",      "Bevel & Emboss"};
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(kNames) ? kNames[i] : std::string_view("?");
}

std::string_view artboard_background_name(const doc::ArtboardBackground& b) {
  switch (b.kind()) {
    case doc::ArtboardBackground::Kind::White:
      return "white";
    case doc::ArtboardBackground::Kind::Black:
      return "black";
    case doc::ArtboardBackground::Kind::Transparent:
      return "transparent";
    case doc::ArtboardBackground::Kind::Custom:
      return "custom";
  }
  return "white";
}

// The content bounds of a layer as inspection reports them, or null.
Value layer_bounds_json(const doc::Layer& layer, raster::ContentBoundsCache* cache) {
  const raster::Surface* surface = nullptr;
  switch (layer.content.kind()) {
    case doc::LayerContent::Kind::Raster:
      surface = &std::get<raster::Surface>(layer.content.value);
      break;
    case doc::LayerContent::Kind::Text: {
      const auto& text = std::get<doc::TextContent>(layer.content.value);
      if (text.cache) surface = &*text.cache;
      break;
    }
    case doc::LayerContent::Kind::Shape: {
      const auto& shape = std::get<doc::ShapeContent>(layer.content.value);
      if (shape.cache) surface = &*shape.cache;
      break;
    }
    case doc::LayerContent::Kind::Smart: {
      const auto& smart = std::get<doc::SmartContent>(layer.content.value);
      if (smart.cache) surface = &*smart.cache;
      break;
    }
    default:
      break;
  }
  if (!surface) return Value();
  return rect_json(cache ? cache->content_bounds(*surface) : raster::surface_content_bounds(*surface));
}

bool blend_range_full(const doc::BlendRange& r) {
  return r == doc::BlendRange{};
}

Value blend_range_json(const doc::BlendRange& r) {
  return Value(
      json::Array{Value(r.black[0]), Value(r.black[1]), Value(r.white[0]), Value(r.white[1])});
}

Value measurement_json(const doc::Measurement& m) {
  json::Object o;
  o.insert_or_assign("scale", Value(doc::measurement_scale_text(m.scale)));
  if (m.ruler) {
    json::Object ruler;
    ruler.insert_or_assign("start", point_json(m.ruler->start));
    ruler.insert_or_assign("end", point_json(m.ruler->end));
    ruler.insert_or_assign("protractor",
                           m.ruler->protractor ? point_json(*m.ruler->protractor) : Value());
    o.insert_or_assign("ruler", Value(std::move(ruler)));
  } else {
    o.insert_or_assign("ruler", Value());
  }
  std::uint64_t marks = 0;
  for (const doc::CountGroup& g : m.count_groups) marks += g.points.size();
  o.insert_or_assign("count", Value(marks));
  o.insert_or_assign("countGroups", Value(static_cast<std::uint64_t>(m.count_groups.size())));
  return Value(std::move(o));
}

Value variables_json(const doc::Variables& v) {
  if (v.defs.empty() && v.data_sets.empty()) return Value();
  json::Array defs;
  for (const doc::VariableDef& d : v.defs) {
    defs.emplace_back(json::Object{{"name", Value(d.name)}, {"layer", Value(d.layer)}});
  }
  json::Array sets;
  for (const doc::DataSet& s : v.data_sets) sets.emplace_back(s.name);
  json::Object o;
  o.insert_or_assign("defs", Value(std::move(defs)));
  o.insert_or_assign("dataSets", Value(std::move(sets)));
  o.insert_or_assign("active", v.active ? Value(*v.active) : Value());
  return Value(std::move(o));
}

std::vector<std::string_view> component_names(color::ColorMode mode) {
  switch (mode) {
    case color::ColorMode::Bitmap:
    case color::ColorMode::Grayscale:
      return {"Gray"};
    case color::ColorMode::Duotone:
      return {"Duotone"};
    case color::ColorMode::Cmyk:
      return {"Cyan", "Magenta", "Yellow", "Black"};
    case color::ColorMode::Lab:
      return {"Lightness", "a", "b"};
    default:
      return {"Red", "Green", "Blue"};
  }
}

std::string_view composite_name(color::ColorMode mode) {
  switch (mode) {
    case color::ColorMode::Bitmap:
      return "Bitmap";
    case color::ColorMode::Grayscale:
      return "Gray";
    case color::ColorMode::Indexed:
      return "Indexed";
    case color::ColorMode::Rgb:
      return "RGB";
    case color::ColorMode::Cmyk:
      return "CMYK";
    case color::ColorMode::Lab:
      return "Lab";
    case color::ColorMode::Multichannel:
      return "Multichannel";
    case color::ColorMode::Duotone:
      return "Duotone";
  }
  return "RGB";
}

Value channel_color_json(const doc::Color& c) {
  const color::ColorTriple rgb = color::color_to_display_rgb(c);
  return Value(json::Array{Value(rgb[0]), Value(rgb[1]), Value(rgb[2])});
}

std::string_view indicates_name(doc::ChannelIndicates i) {
  return i == doc::ChannelIndicates::SelectedAreas ? "selected" : "masked";
}

// Colour components are shown unless a flag hides them; alpha channels are
// hidden unless a flag shows them.
bool component_shown(const std::vector<bool>& flags, std::size_t i) {
  return i >= flags.size() || flags[i];
}
bool alpha_shown(const std::vector<bool>& flags, std::size_t i) {
  return i < flags.size() && flags[i];
}

// Bounds of the pixels whose bytes are not all zero, inside `area`.
color::Rect nonzero_bounds_in(const raster::Surface& surface, const color::Rect& area) {
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0;
  std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), y1 = x1;
  const auto include = [&](std::int32_t ax0, std::int32_t ay0, std::int32_t ax1, std::int32_t ay1) {
    x0 = std::min(x0, ax0);
    y0 = std::min(y0, ay0);
    x1 = std::max(x1, ax1);
    y1 = std::max(y1, ay1);
  };
  const std::size_t px = surface.pixel_size();
  const auto default_px = surface.default_pixel();
  const bool default_selected =
      std::any_of(default_px.begin(), default_px.end(), [](std::uint8_t b) { return b != 0; });
  const std::int32_t tx0 = area.x0 >> raster::kTileShift, ty0 = area.y0 >> raster::kTileShift;
  const std::int32_t tx1 = (area.x1 - 1) >> raster::kTileShift,
                     ty1 = (area.y1 - 1) >> raster::kTileShift;
  for (std::int32_t ty = ty0; ty <= ty1; ++ty) {
    for (std::int32_t tx = tx0; tx <= tx1; ++tx) {
      const color::Rect t = raster::tile_rect(tx, ty);
      const color::Rect part{std::max(t.x0, area.x0), std::max(t.y0, area.y0),
                             std::min(t.x1, area.x1), std::min(t.y1, area.y1)};
      const raster::TileBuffer* tile = surface.find_tile(tx, ty);
      if (!tile) {
        if (default_selected) include(part.x0, part.y0, part.x1, part.y1);
        continue;
      }
      const std::span<const std::uint8_t> bytes = tile->bytes();
      for (std::int32_t y = part.y0; y < part.y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y - t.y0) * raster::kTileSize;
        for (std::int32_t x = part.x0; x < part.x1; ++x) {
          const std::size_t at = (row + static_cast<std::size_t>(x - t.x0)) * px;
          bool set = false;
          for (std::size_t b = 0; b < px && !set; ++b) set = bytes[at + b] != 0;
          if (set) include(x, y, x + 1, y + 1);
        }
      }
    }
  }
  if (x0 > x1 || y0 > y1) return {};
  return {x0, y0, x1, y1};
}

}  // namespace

// ---- builders -----------------------------------------------------------------------

Value inspect_layer(const doc::Layer& layer, std::span<const LayerId> selected, std::size_t depth,
                    raster::ContentBoundsCache* bounds) {
  json::Object o;
  o.insert_or_assign("bounds", layer_bounds_json(layer, bounds));
  o.insert_or_assign("id", Value(layer.id));
  o.insert_or_assign("name", Value(layer.name));
  o.insert_or_assign("kind", Value(doc::layer_content_label(layer.content.kind())));
  o.insert_or_assign("visible", Value(layer.visible));
  o.insert_or_assign("labelColor", Value(doc::label_color_word(layer.label)));
  o.insert_or_assign("opacity", Value(layer.opacity));
  o.insert_or_assign("fill", Value(layer.fill_opacity));
  o.insert_or_assign("blend", Value(doc::blend_mode_label(layer.blend)));
  o.insert_or_assign("clipped", Value(layer.clipped));
  o.insert_or_assign("hasMask", Value(layer.mask.has_value()));
  o.insert_or_assign(
      "selected", Value(std::find(selected.begin(), selected.end(), layer.id) != selected.end()));
  o.insert_or_assign("linkGroup", layer.link_group ? Value(*layer.link_group) : Value());

  switch (layer.content.kind()) {
    case doc::LayerContent::Kind::Group: {
      const auto& group = std::get<doc::GroupContent>(layer.content.value);
      json::Array children;
      if (depth < doc::kMaxGroupDepth) {
        children.reserve(group.children.size());
        for (auto it = group.children.rbegin(); it != group.children.rend(); ++it)
          children.push_back(inspect_layer(*it, selected, depth + 1, bounds));
      }
      o.insert_or_assign("children", Value(std::move(children)));
      o.insert_or_assign("expanded", Value(group.expanded));
      if (group.artboard) {
        json::Object artboard;
        artboard.insert_or_assign("rect", rect_json(group.artboard->rect));
        artboard.insert_or_assign("background",
                                  Value(artboard_background_name(group.artboard->background)));
        artboard.insert_or_assign("preset", Value(group.artboard->preset));
        o.insert_or_assign("artboard", Value(std::move(artboard)));
      }
      break;
    }
    case doc::LayerContent::Kind::Adjustment:
      o.insert_or_assign("adjustment", doc::adjustment_to_json_value(
                                           std::get<doc::Adjustment>(layer.content.value)));
      break;
    case doc::LayerContent::Kind::Text: {
      const auto& text = std::get<doc::TextContent>(layer.content.value);
      json::Object t;
      t.insert_or_assign("text", Value(text.text));
      t.insert_or_assign("font", Value(text.font_family));
      t.insert_or_assign("sizePt", Value(text.size_pt));
      o.insert_or_assign("text", Value(std::move(t)));
      break;
    }
    case doc::LayerContent::Kind::Smart: {
      const auto& smart = std::get<doc::SmartContent>(layer.content.value);
      json::Array filters;
      for (const doc::SmartFilter& f : smart.smart_filters) {
        json::Object fo;
        fo.insert_or_assign("command", Value(f.command));
        fo.insert_or_assign("params", f.params);
        fo.insert_or_assign("visible", Value(f.visible));
        fo.insert_or_assign("opacity", Value(f.opacity));
        fo.insert_or_assign("blend", Value(doc::blend_mode_label(f.blend)));
        filters.emplace_back(std::move(fo));
      }
      o.insert_or_assign("smartFilters", Value(std::move(filters)));
      o.insert_or_assign("smartFiltersEnabled", Value(smart.filters_enabled));
      break;
    }
    default:
      break;
  }

  if (layer.excluded_channels != 0) {
    json::Array channels;
    for (std::uint32_t i = 0; i < 4; ++i)
      channels.emplace_back((layer.excluded_channels & (1u << i)) == 0);
    o.insert_or_assign("channels", Value(std::move(channels)));
  }
  if (layer.advanced != doc::AdvancedBlending{}) {
    const doc::AdvancedBlending& a = layer.advanced;
    json::Object ab;
    ab.insert_or_assign("knockout", Value(a.knockout == doc::Knockout::Deep      ? "deep"
                                          : a.knockout == doc::Knockout::Shallow ? "shallow"
                                                                                 : "none"));
    ab.insert_or_assign("blendInterior", Value(a.blendInterior));
    ab.insert_or_assign("blendClipped", Value(a.blendClipped));
    ab.insert_or_assign("transparencyShapes", Value(a.transparencyShapes));
    ab.insert_or_assign("layerMaskHidesEffects", Value(a.layerMaskHidesEffects));
    ab.insert_or_assign("vectorMaskHidesEffects", Value(a.vectorMaskHidesEffects));
    o.insert_or_assign("advancedBlending", Value(std::move(ab)));
  }
  json::Array blend_if;
  for (std::size_t i = 0; i < layer.blend_if.ranges.size(); ++i) {
    const auto& [own, under] = layer.blend_if.ranges[i];
    if (blend_range_full(own) && blend_range_full(under)) continue;
    json::Object entry;
    entry.insert_or_assign("channel", Value(static_cast<std::uint64_t>(i)));
    entry.insert_or_assign("thisLayer", blend_range_json(own));
    entry.insert_or_assign("underlying", blend_range_json(under));
    blend_if.emplace_back(std::move(entry));
  }
  if (!blend_if.empty()) o.insert_or_assign("blendIf", Value(std::move(blend_if)));
  if (!layer.effects.items.empty()) {
    json::Array items;
    for (const doc::Effect& e : layer.effects.items) {
      items.emplace_back(json::Object{{"kind", Value(effect_display_name(e.kind()))},
                                      {"enabled", Value(e.enabled())}});
    }
    o.insert_or_assign("effects", Value(json::Object{{"enabled", Value(layer.effects.enabled)},
                                                     {"items", Value(std::move(items))}}));
  }
  if (layer.video) {
    const doc::VideoData& v = *layer.video;
    json::Object video;
    if (const auto* file = std::get_if<doc::VideoSource::File>(&v.source.source)) {
      video.insert_or_assign("source", Value(json::Object{{"file", Value(file->path)}}));
    } else {
      video.insert_or_assign("source", Value("blank"));
    }
    video.insert_or_assign("frames", Value(static_cast<std::uint64_t>(v.frames.size())));
    video.insert_or_assign("fps", Value(v.fps));
    video.insert_or_assign("showAltered", Value(v.show_altered));
    o.insert_or_assign("video", Value(std::move(video)));
  }
  return Value(std::move(o));
}

Value inspect_session(const Session& session) {
  json::Object o;
  const bool has_active = session.active && *session.active < session.documents.size();
  o.insert_or_assign("active",
                     has_active ? Value(static_cast<std::uint64_t>(*session.active)) : Value());
  json::Array documents;
  documents.reserve(session.documents.size());
  for (std::size_t i = 0; i < session.documents.size(); ++i) {
    const OpenDocument& entry = session.documents[i];
    json::Object d;
    d.insert_or_assign("index", Value(static_cast<std::uint64_t>(i)));
    d.insert_or_assign("name", Value(entry.document ? entry.document->name : std::string()));
    d.insert_or_assign("path", entry.source_path ? Value(*entry.source_path) : Value());
    d.insert_or_assign("width", Value(entry.document ? entry.document->size.width : 0));
    d.insert_or_assign("height", Value(entry.document ? entry.document->size.height : 0));
    d.insert_or_assign("dirty", Value(entry.revision != entry.saved_revision));
    d.insert_or_assign("revision", Value(entry.revision));
    documents.emplace_back(std::move(d));
  }
  o.insert_or_assign("documents", Value(std::move(documents)));
  o.insert_or_assign("foreground", rgba_json(session.foreground));
  o.insert_or_assign("background", rgba_json(session.background));
  return Value(std::move(o));
}

Value layer_mask_view_json(const OpenDocument& entry) {
  const std::optional<MaskView> view = active_mask_target(entry);
  if (!view) return Value();
  return Value(
      json::Object{{"layer", Value(view->layer)},
                   {"mode", Value(view->mode == MaskView::Mode::Overlay ? "overlay" : "gray")}});
}

Value channels_state_json(const OpenDocument& entry) {
  json::Object o;
  if (!entry.document) return Value(std::move(o));
  const doc::Document& d = *entry.document;
  const auto names = component_names(d.mode);
  json::Array components;
  bool all_visible = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool visible = component_shown(entry.component_visibility, i);
    all_visible = all_visible && visible;
    components.emplace_back(json::Object{{"index", Value(static_cast<std::uint64_t>(i))},
                                         {"name", Value(names[i])},
                                         {"visible", Value(visible)}});
  }
  o.insert_or_assign("composite", Value(json::Object{{"name", Value(composite_name(d.mode))},
                                                     {"visible", Value(all_visible)}}));
  o.insert_or_assign("components", Value(std::move(components)));
  json::Array alphas;
  for (std::size_t i = 0; i < d.channels.size(); ++i) {
    const doc::Channel& c = d.channels[i];
    json::Object a;
    a.insert_or_assign("index", Value(static_cast<std::uint64_t>(i)));
    a.insert_or_assign("name", Value(c.name));
    a.insert_or_assign("visible", Value(alpha_shown(entry.alpha_visibility, i)));
    a.insert_or_assign("spot", Value(c.spot));
    a.insert_or_assign("color", channel_color_json(c.color));
    a.insert_or_assign(c.spot ? "solidity" : "opacity", Value(c.opacity));
    a.insert_or_assign("indicates", Value(indicates_name(c.indicates)));
    alphas.emplace_back(std::move(a));
  }
  o.insert_or_assign("alphas", Value(std::move(alphas)));
  if (d.quick_mask) {
    const doc::Channel& q = *d.quick_mask;
    o.insert_or_assign("quickMask",
                       Value(json::Object{{"visible", Value(true)},
                                          {"color", channel_color_json(q.color)},
                                          {"opacity", Value(q.opacity)},
                                          {"indicates", Value(indicates_name(q.indicates))}}));
  } else {
    o.insert_or_assign("quickMask", Value());
  }
  switch (entry.channel_target.kind) {
    case ChannelTarget::Kind::None:
      o.insert_or_assign("target", Value("composite"));
      break;
    case ChannelTarget::Kind::Component:
      o.insert_or_assign("target",
                         Value(json::Object{{"component", Value(entry.channel_target.index)}}));
      break;
    case ChannelTarget::Kind::Alpha:
      o.insert_or_assign("target",
                         Value(json::Object{{"alpha", Value(entry.channel_target.index)}}));
      break;
  }
  o.insert_or_assign("layerMaskView", layer_mask_view_json(entry));
  return Value(std::move(o));
}

Value selection_bounds_json(const OpenDocument& entry, raster::ContentBoundsCache* bounds) {
  if (!entry.document || !entry.document->selection) return Value();
  const doc::Document& d = *entry.document;
  const raster::Surface& selection = *d.selection;
  const auto default_px = selection.default_pixel();
  const bool default_selected =
      std::any_of(default_px.begin(), default_px.end(), [](std::uint8_t b) { return b != 0; });
  if (!default_selected) {
    return rect_json(bounds ? bounds->content_bounds(selection)
                            : raster::surface_content_bounds(selection));
  }
  // Select All (and selections built on it) keep the selected area in the
  // default pixel: the plane is selected everywhere the tiles do not say
  // otherwise, so the canvas bounds what is selected.
  const color::Rect canvas{0, 0, std::max(d.size.width, 0), std::max(d.size.height, 0)};
  if (canvas.is_empty()) return rect_json({});
  return rect_json(nonzero_bounds_in(selection, canvas));
}

Value inspect_document(const OpenDocument& entry, raster::ContentBoundsCache* bounds) {
  json::Object o;
  if (!entry.document) return Value(std::move(o));
  const doc::Document& d = *entry.document;
  const std::vector<LayerId> selected = doc_selected_layers_in_tree_order(entry);

  o.insert_or_assign("name", Value(d.name));
  o.insert_or_assign("width", Value(d.size.width));
  o.insert_or_assign("height", Value(d.size.height));
  o.insert_or_assign("mode", Value(color::color_mode_name(d.mode)));
  o.insert_or_assign("depth", Value(depth_bits(d.depth)));
  o.insert_or_assign("resolution", Value(d.resolution_dpi));
  o.insert_or_assign("activeLayer", entry.active_layer ? Value(*entry.active_layer) : Value());
  o.insert_or_assign("selectedLayers", ids_json(selected));
  o.insert_or_assign("isolatedLayers", ids_json(entry.isolated_layers));
  o.insert_or_assign("hasSelection", Value(d.selection.has_value()));
  o.insert_or_assign("selectionBounds", selection_bounds_json(entry, bounds));
  json::Array layers;
  layers.reserve(d.layers.size());
  for (auto it = d.layers.rbegin(); it != d.layers.rend(); ++it)
    layers.push_back(inspect_layer(*it, selected, 0, bounds));
  o.insert_or_assign("layers", Value(std::move(layers)));
  json::Array history;
  for (std::string& label : history_labels(entry.history)) history.emplace_back(std::move(label));
  o.insert_or_assign("history", Value(std::move(history)));
  o.insert_or_assign("canUndo", Value(!entry.history.undo.empty()));
  o.insert_or_assign("canRedo", Value(!entry.history.redo.empty()));
  o.insert_or_assign("revision", Value(entry.revision));
  o.insert_or_assign("channels", channels_state_json(entry));
  o.insert_or_assign("quickMask", Value(d.quick_mask.has_value()));
  o.insert_or_assign("layerMaskView", layer_mask_view_json(entry));
  json::Array comps;
  for (const doc::LayerComp& c : d.layer_comps) {
    comps.emplace_back(json::Object{{"id", Value(c.id)}, {"name", Value(c.name)}});
  }
  o.insert_or_assign("layerComps", Value(std::move(comps)));
  o.insert_or_assign("lastAppliedComp",
                     d.last_applied_comp ? Value(*d.last_applied_comp) : Value());
  o.insert_or_assign("measurement", measurement_json(d.measurement));
  json::Array notes;
  for (const doc::Note& n : d.notes) {
    notes.emplace_back(json::Object{{"author", Value(n.author)},
                                    {"text", Value(n.text)},
                                    {"position", point_json(n.position)}});
  }
  o.insert_or_assign("notes", Value(std::move(notes)));
  if (d.timeline) {
    o.insert_or_assign("timeline", Value(json::Object{{"fps", Value(d.timeline->fps)},
                                                      {"duration", Value(d.timeline->duration)},
                                                      {"current", Value(d.timeline->current)}}));
  } else {
    o.insert_or_assign("timeline", Value());
  }
  o.insert_or_assign("variables", variables_json(d.variables));
  return Value(std::move(o));
}

// ---- handlers -------------------------------------------------------------------------

namespace {

CommandResult<Value> cmd_command_list(Session& session, const NoParams&) {
  json::Array out;
  const std::span<const CommandRow> rows = session_registry(session).rows();
  out.reserve(rows.size());
  for (const CommandRow& row : rows) {
    json::Object o;
    o.insert_or_assign("id", Value(row.id));
    o.insert_or_assign("label", Value(row.label));
    json::Array menu;
    for (const std::string& m : row.menu_path) menu.emplace_back(m);
    o.insert_or_assign("menu", Value(std::move(menu)));
    o.insert_or_assign("shortcut", row.shortcut ? Value(*row.shortcut) : Value());
    o.insert_or_assign("params", Value(row.grammar));
    o.insert_or_assign("enabled", Value(!row.predicate || row.predicate(session).ok()));
    out.emplace_back(std::move(o));
  }
  return Value(std::move(out));
}

// "x" and "y": 0 when not given or not a number.
struct DocumentPixelParams {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

template <std::int32_t DocumentPixelParams::*Coord>
CommandResult<Done> read_pixel_coord(const ParamContext& cx, std::string_view key,
                                     DocumentPixelParams& out) {
  AV_TRY_ASSIGN(out.*Coord, param_pixel_coord(cx.params, key));
  return Done{};
}

const auto kDocumentPixel = param_record<DocumentPixelParams>(
    param::custom<DocumentPixelParams>("x", ParamType::Number,
                                       read_pixel_coord<&DocumentPixelParams::x>),
    param::custom<DocumentPixelParams>("y", ParamType::Number,
                                       read_pixel_coord<&DocumentPixelParams::y>));

CommandResult<Value> cmd_document_pixel(Session& session, const DocumentPixelParams& p) {
  const std::int32_t x = p.x;
  const std::int32_t y = p.y;
  const OpenDocument* entry = session_active_document(session);
  if (!entry || !entry->document) return core::Err{CommandError::no_active_document()};
  const auto next = [](std::int32_t v) {
    return v == std::numeric_limits<std::int32_t>::max() ? v : v + 1;
  };
  const color::Rect rect{x, y, next(x), next(y)};
  const compose::RgbaRegion region =
      compose::compose_region(*entry->document, rect, compose::kComposeTile);
  const std::array<float, 4> pixel =
      region.pixels.empty() ? std::array<float, 4>{} : region.pixels.front();
  return json_array_from_f32x4(pixel);
}

// A colour that cannot be read leaves the session's colour as it is.
struct SetColorsParams {
  std::optional<Rgba> foreground;
  std::optional<Rgba> background;
};

const auto kSetColors = param_record<SetColorsParams>(
    param::color_opt<SetColorsParams, &SetColorsParams::foreground>("foreground"),
    param::color_opt<SetColorsParams, &SetColorsParams::background>("background"));

CommandResult<Value> cmd_set_colors(Session& session, const SetColorsParams& p) {
  if (p.foreground) session.foreground = *p.foreground;
  if (p.background) session.background = *p.background;
  return Value();
}

CommandResult<Value> cmd_swap_colors(Session& session, const NoParams&) {
  std::swap(session.foreground, session.background);
  return Value();
}

CommandResult<Value> cmd_default_colors(Session& session, const NoParams&) {
  session.foreground = {0.0f, 0.0f, 0.0f, 1.0f};
  session.background = {1.0f, 1.0f, 1.0f, 1.0f};
  return Value();
}

CommandResult<Value> cmd_wia_support(Session&, const NoParams&) {
  // Scanner and camera import goes through Windows Image Acquisition, which
  // this platform does not have: report it unavailable rather than offer an
  // import that cannot happen.
  return Value(json::Object{{"available", Value(false)},
                            {"devices", Value(json::Array{})},
                            {"note", Value("WIA device import is available only on Windows")}});
}

CommandResult<Value> cmd_session_inspect(Session& session, const NoParams&) {
  return inspect_session(session);
}

// "document": an index (a null is refused); the active document when not
// given.
struct DocumentInspectParams {
  std::optional<std::uint64_t> document;
};
const auto kDocumentInspect =
    param_record<DocumentInspectParams>(param::index("document", &DocumentInspectParams::document)
                                            .null_refused()
                                            .refused_with("`{key}` must be an index"));

CommandResult<Value> cmd_document_inspect(Session& session, const DocumentInspectParams& p) {
  if (p.document) {
    if (*p.document >= session.documents.size())
      return core::Err{CommandError::failed(fmt::format("no document at index {}", *p.document))};
    return inspect_document(session.documents[static_cast<std::size_t>(*p.document)]);
  }
  const OpenDocument* entry = session_active_document(session);
  if (!entry) return core::Err{CommandError::no_active_document()};
  return inspect_document(*entry);
}

}  // namespace

CommandRow command_list_row() {
  return command_row(CommandSpec{.id = "command.list",
                                 .label = "List Commands",
                                 .grammar = "{}",
                                 .predicate = pred_always},
                     kNoParams, cmd_command_list);
}

CommandRow document_pixel_row() {
  return command_row(CommandSpec{.id = "document.pixel",
                                 .label = "Read Composite Pixel",
                                 .grammar = R"({"x":i32,"y":i32})",
                                 .predicate = pred_document_open},
                     kDocumentPixel, cmd_document_pixel);
}

CommandRow tools_set_colors_row() {
  return command_row(CommandSpec{.id = "tools.setColors",
                                 .label = "Set Colors",
                                 .grammar = R"({"foreground":"#rrggbb"?,"background":"#rrggbb"?})",
                                 .predicate = pred_always,
                                 .undoable = true,
                                 .flags = CommandFlags(CommandFlag::BusyExempt)},
                     kSetColors, cmd_set_colors);
}

CommandRow tools_swap_colors_row() {
  return command_row(CommandSpec{.id = "tools.swapColors",
                                 .label = "Switch Foreground and Background Colors",
                                 .grammar = "{}",
                                 .predicate = pred_always,
                                 .shortcut = "X",
                                 .undoable = true,
                                 .flags = CommandFlags(CommandFlag::BusyExempt)},
                     kNoParams, cmd_swap_colors);
}

CommandRow tools_default_colors_row() {
  return command_row(CommandSpec{.id = "tools.defaultColors",
                                 .label = "Default Foreground and Background Colors",
                                 .grammar = "{}",
                                 .predicate = pred_always,
                                 .shortcut = "D",
                                 .undoable = true,
                                 .flags = CommandFlags(CommandFlag::BusyExempt)},
                     kNoParams, cmd_default_colors);
}

CommandRow session_inspect_row() {
  return command_row(CommandSpec{.id = "session.inspect",
                                 .label = "Inspect Session",
                                 .grammar = "{}",
                                 .predicate = pred_always},
                     kNoParams, cmd_session_inspect);
}

CommandRow document_inspect_row() {
  return command_row(CommandSpec{.id = "document.inspect",
                                 .label = "Inspect Document",
                                 .grammar = R"({"document":index?})",
                                 .predicate = pred_document_open},
                     kDocumentInspect, cmd_document_inspect);
}

CommandRow wia_support_row() {
  return command_row(
      CommandSpec{
          .id = "file.import.wiaSupport",
          .label = "WIA Support\u2026",
          .menu_path = {"File", "Import"},
          .grammar =
              "{} \u2192 {available, devices, note}: acquire from a scanner/camera (Windows only)",
          .predicate = pred_always},
      kNoParams, cmd_wia_support);
}

}  // namespace av::engine
