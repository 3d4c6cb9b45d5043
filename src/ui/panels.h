#pragma once
// How the window is laid out: which panels and bars are shown (Panels), how
// the dock column orders, sizes and collapses its panel groups (DockLayout)
// and which tab each group shows (DockTabs), with their JSON forms.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "json/record.h"

namespace av::ui {

// One panel group of the dock.
enum class DockPanel : std::uint8_t { Color, Properties, Character, Navigator, History, Layers };

}  // namespace av::ui

template <>
struct av::json::EnumTraits<av::ui::DockPanel> {
  static constexpr std::array<std::string_view, 6> names = {
      "color", "properties", "character", "navigator", "history", "layers"};
};

namespace av::ui {

struct Panels {
  bool layers = true;
  bool history = false;
  bool properties = true;
  bool color = true;
  bool navigator = false;
  bool toolbar = true;
  bool options_bar = true;
  bool status_bar = true;
  bool brush_settings = false;
  bool character = false;
  bool toolbar_double = false;
  bool dock = true;
  // toolbar, options_bar and dock as they were when Show/Hide All Panels
  // hid them.
  std::optional<std::array<bool, 3>> hidden_by_tab;
  friend bool operator==(const Panels&, const Panels&) = default;
};

struct DockLayout {
  std::vector<DockPanel> order;
  std::map<DockPanel, float> heights;
  std::vector<DockPanel> collapsed;
  friend bool operator==(const DockLayout&, const DockLayout&) = default;
};

struct DockTabs {
  std::uint64_t properties = 0;
  std::uint64_t color = 0;
  std::uint64_t layers = 0;
  std::uint64_t navigator = 0;
  std::uint64_t history = 0;
  std::uint64_t character = 0;
  friend bool operator==(const DockTabs&, const DockTabs&) = default;
};

// A map keyed by dock panel names, values as 32-bit floats.
struct DockHeightsCodec {
  static bool read(json::Value&& v, std::map<DockPanel, float>& out, json::ValueCtx& cx);
  static json::Value to_value(const std::map<DockPanel, float>& x);
  static void write(json::Writer& w, const std::map<DockPanel, float>& x);
};

inline constexpr auto kPanelsRecord = json::record<Panels>(
    "Panels", json::required("layers", &Panels::layers),
    json::required("history", &Panels::history), json::required("properties", &Panels::properties),
    json::required("color", &Panels::color), json::required("navigator", &Panels::navigator),
    json::required("toolbar", &Panels::toolbar), json::required("options_bar", &Panels::options_bar),
    json::required("status_bar", &Panels::status_bar),
    json::defaulted("brush_settings", &Panels::brush_settings),
    json::defaulted("character", &Panels::character),
    json::defaulted("toolbar_double", &Panels::toolbar_double),
    json::defaulted("dock", &Panels::dock),
    json::optional("hidden_by_tab", &Panels::hidden_by_tab).omitted_when_absent());

inline constexpr auto kDockLayoutRecord = json::record<DockLayout>(
    "DockLayout", json::defaulted("order", &DockLayout::order),
    json::defaulted<DockHeightsCodec>("heights", &DockLayout::heights),
    json::defaulted("collapsed", &DockLayout::collapsed));

inline constexpr auto kDockTabsRecord = json::record<DockTabs>(
    "DockTabs", json::defaulted("properties", &DockTabs::properties),
    json::defaulted("color", &DockTabs::color), json::defaulted("layers", &DockTabs::layers),
    json::defaulted("navigator", &DockTabs::navigator),
    json::defaulted("history", &DockTabs::history),
    json::defaulted("character", &DockTabs::character));

json::Value panels_to_json(const Panels& panels);
core::Result<Panels, std::string> panels_read(json::Value value);
json::Value dock_layout_to_json(const DockLayout& layout);
core::Result<DockLayout, std::string> dock_layout_from_json(json::Value value);
json::Value dock_tabs_to_json(const DockTabs& tabs);
core::Result<DockTabs, std::string> dock_tabs_from_json(json::Value value);

}  // namespace av::ui

template <>
struct av::json::Codec<av::ui::Panels> : av::json::RecordCodec<av::ui::kPanelsRecord> {};
template <>
struct av::json::Codec<av::ui::DockLayout> : av::json::RecordCodec<av::ui::kDockLayoutRecord> {};
template <>
struct av::json::Codec<av::ui::DockTabs> : av::json::RecordCodec<av::ui::kDockTabsRecord> {};
