#pragma once
// The document-level records besides the layer tree: artboards, layer comps,
// slices, measurement, patterns, duotone inks and palette, extra channels,
// guides, notes, metadata, variables, timeline, global light, saved paths,
// and the smart-object content of smart layers.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "doc/adjustment.h"
#include "doc/blend_mode.h"
#include "doc/effects.h"
#include "doc/fill.h"
#include "doc/layer_options.h"
#include "doc/path.h"
#include "doc/shared.h"
#include "doc/warp.h"
#include "json/enum_traits.h"
#include "json/value.h"

namespace av::doc {

using LayerId = std::uint64_t;

// ---- Artboards -------------------------------------------------------------

struct ArtboardBackground {
  struct White {
    friend bool operator==(const White&, const White&) = default;
  };
  struct Black {
    friend bool operator==(const Black&, const Black&) = default;
  };
  struct Transparent {
    friend bool operator==(const Transparent&, const Transparent&) = default;
  };
  struct Custom {
    Color color;
    friend bool operator==(const Custom&, const Custom&) = default;
  };
  enum class Kind : std::uint8_t { White = 0, Black = 1, Transparent = 2, Custom = 3 };

  std::variant<White, Black, Transparent, Custom> value;

  Kind kind() const noexcept { return static_cast<Kind>(value.index()); }
  friend bool operator==(const ArtboardBackground&, const ArtboardBackground&) = default;
};

// Held by a root group: the artboard's area, background and size preset.
struct Artboard {
  Rect rect;
  ArtboardBackground background;
  std::string preset;  // empty when none

  friend bool operator==(const Artboard&, const Artboard&) = default;
};

// ---- Layer comps -----------------------------------------------------------

struct CompAppearance {
  BlendMode blend = BlendMode::Normal;
  float opacity = 1.0f;
  float fill_opacity = 1.0f;
  Effects effects;

  friend bool operator==(const CompAppearance&, const CompAppearance&) = default;
};

struct CompState {
  LayerId layer = 0;
  bool visible = true;
  // Top-left corner of the layer's content bounds.
  std::optional<std::array<std::int32_t, 2>> position;
  std::optional<CompAppearance> appearance;

  friend bool operator==(const CompState&, const CompState&) = default;
};

struct LayerComp {
  std::string name;
  std::string comment;
  std::vector<CompState> states;
  std::uint32_t id = 0;
  bool apply_visibility = true;
  bool apply_position = true;
  bool apply_appearance = true;

  friend bool operator==(const LayerComp&, const LayerComp&) = default;
};

// ---- Slices ----------------------------------------------------------------

enum class SliceOrigin : std::uint8_t { Auto = 0, User = 1 };
enum class SliceKind : std::uint8_t { Image = 0, NoImage = 1, Table = 2 };

struct Slice {
  std::uint32_t id = 0;
  std::uint32_t groupId = 0;
  SliceOrigin origin = SliceOrigin::User;
  // A layer slice follows the bounds of the layer it names (its origin
  // stays user).
  std::optional<LayerId> layer;
  std::string name;
  SliceKind kind = SliceKind::Image;
  std::string url;
  std::string target;
  std::string message;
  std::string alt;
  bool cellTextIsHtml = false;
  std::string cellText;
  std::uint32_t horizontalAlign = 0;
  std::uint32_t verticalAlign = 0;
  std::optional<std::array<std::uint8_t, 4>> background;
  std::array<std::int32_t, 4> outsets{};
  Rect rect;

  friend bool operator==(const Slice&, const Slice&) = default;
};

struct Slices {
  std::string groupName;
  std::vector<Slice> list;

  friend bool operator==(const Slices&, const Slices&) = default;
};

// One entry of document_slices_for_export.
struct ExportSlice {
  std::string name;       // file name stem
  bool automatic = true;  // else a user slice with `id`
  std::uint32_t id = 0;
  std::uint32_t number = 0;  // 1-based position in the sorted list
  Rect rect;                 // clipped to the canvas
  SliceOrigin origin = SliceOrigin::Auto;
  SliceKind kind = SliceKind::Image;

  friend bool operator==(const ExportSlice&, const ExportSlice&) = default;
};

// ---- Measurement -----------------------------------------------------------

struct Ruler {
  std::array<double, 2> start{};
  std::array<double, 2> end{};
  std::optional<std::array<double, 2>> protractor;

  friend bool operator==(const Ruler&, const Ruler&) = default;
};

struct MeasurementScale {
  double pixel_length = 1.0;
  double logical_length = 1.0;
  std::string units = "pixels";

  friend bool operator==(const MeasurementScale&, const MeasurementScale&) = default;
};

struct CountGroup {
  std::string name = "Count Group 1";
  Color color{ColorMode::Rgb, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  std::uint32_t marker_size = 1;
  std::uint32_t label_size = 8;
  bool visible = true;
  std::vector<std::array<double, 2>> points;

  friend bool operator==(const CountGroup&, const CountGroup&) = default;
};

struct Measurement {
  std::optional<Ruler> ruler;
  MeasurementScale scale;
  std::vector<CountGroup> count_groups;
  std::uint64_t active_count_group = 0;

  friend bool operator==(const Measurement&, const Measurement&) = default;
};

// ---- Patterns, palette, inks, channels, guides -----------------------------

struct Pattern {
  std::string id;    // unique in the library
  std::string name;  // possibly "$$$/key=Default text"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Surface surface{color::PixelFormat{}};

  friend bool operator==(const Pattern&, const Pattern&) = default;
};

struct DuotoneInk {
  std::string name;
  std::array<float, 3> color{};   // RGB 0..1
  std::vector<CurvePoint> curve;  // transfer curve, sorted by input

  friend bool operator==(const DuotoneInk&, const DuotoneInk&) = default;
};

struct Duotone {
  std::vector<DuotoneInk> inks;
  SharedBytes psd_raw;  // colour-mode data of the PSD file it came from

  friend bool operator==(const Duotone&, const Duotone&) = default;
};

struct ColorTable {
  std::vector<std::array<std::uint8_t, 3>> colors;
  std::optional<std::uint8_t> transparent;

  friend bool operator==(const ColorTable&, const ColorTable&) = default;
};

enum class ChannelIndicates : std::uint8_t { MaskedAreas = 0, SelectedAreas = 1 };

// An extra alpha or spot channel, or the quick mask.
struct Channel {
  std::string name;
  Surface surface{color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::U8, false}};
  Color color{ColorMode::Rgb, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  float opacity = 0.5f;
  bool spot = false;
  ChannelIndicates indicates = ChannelIndicates::MaskedAreas;

  friend bool operator==(const Channel&, const Channel&) = default;
};

struct Guides {
  std::vector<float> horizontal;
  std::vector<float> vertical;

  friend bool operator==(const Guides&, const Guides&) = default;
};

// ---- Notes, metadata, variables, timeline ----------------------------------

struct Note {
  std::string author;
  Color color{ColorMode::Rgb, 1.0f, 1.0f, 0.51f, 0.0f, 1.0f};
  std::string text;
  std::array<double, 2> position{};
  std::array<double, 4> popup{};  // left, top, right, bottom
  bool open = false;
  std::string modified;

  friend bool operator==(const Note&, const Note&) = default;
};

struct PsdResource {
  std::uint16_t id = 0;
  std::string name;
  SharedBytes data;

  friend bool operator==(const PsdResource&, const PsdResource&) = default;
};

struct PsdGlobalBlock {
  std::array<std::uint8_t, 4> signature{};
  std::array<std::uint8_t, 4> key{};
  SharedBytes data;

  friend bool operator==(const PsdGlobalBlock&, const PsdGlobalBlock&) = default;
};

struct Metadata {
  std::vector<std::pair<std::string, std::string>> text;
  std::optional<std::string> xmp;
  SharedBytes exif;
  std::vector<PsdResource> psd_resources;
  std::vector<PsdGlobalBlock> psd_global_blocks;

  friend bool operator==(const Metadata&, const Metadata&) = default;
};

enum class PixelReplacementMethod : std::uint8_t { Fit = 0, Fill = 1, AsIs = 2, Conform = 3 };
enum class PixelReplacementAlign : std::uint8_t {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  CenterLeft = 3,
  Center = 4,
  CenterRight = 5,
  BottomLeft = 6,
  BottomCenter = 7,
  BottomRight = 8,
};

struct VarKind {
  struct Visibility {
    friend bool operator==(const Visibility&, const Visibility&) = default;
  };
  struct TextReplacement {
    friend bool operator==(const TextReplacement&, const TextReplacement&) = default;
  };
  struct PixelReplacement {
    PixelReplacementMethod method = PixelReplacementMethod::Fit;
    PixelReplacementAlign align = PixelReplacementAlign::Center;
    bool clip = false;
    friend bool operator==(const PixelReplacement&, const PixelReplacement&) = default;
  };
  std::variant<Visibility, TextReplacement, PixelReplacement> kind;

  friend bool operator==(const VarKind&, const VarKind&) = default;
};

struct VariableDef {
  std::string name;
  LayerId layer = 0;
  VarKind kind;

  friend bool operator==(const VariableDef&, const VariableDef&) = default;
};

// Visibility (bool), text (string) or pixels (image file path).
struct VarValue {
  struct Visibility {
    bool visible = true;
    friend bool operator==(const Visibility&, const Visibility&) = default;
  };
  struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Pixels {
    std::string path;
    friend bool operator==(const Pixels&, const Pixels&) = default;
  };
  // Constructors rather than member initialisers (see LiveShape). The
  // default is a visible visibility value.
  VarValue() : value(Visibility{}) {}
  template <typename V,
            typename = std::enable_if_t<std::is_same_v<V, Visibility> || std::is_same_v<V, Text> ||
                                        std::is_same_v<V, Pixels>>>
  VarValue(V v) : value(std::move(v)) {}

  std::variant<Visibility, Text, Pixels> value;

  friend bool operator==(const VarValue&, const VarValue&) = default;
};

struct DataValue {
  std::string variable;
  VarValue value;

  friend bool operator==(const DataValue&, const DataValue&) = default;
};

struct DataSet {
  std::string name;
  std::vector<DataValue> values;

  friend bool operator==(const DataSet&, const DataSet&) = default;
};

struct Variables {
  std::vector<VariableDef> defs;
  std::vector<DataSet> data_sets;
  std::optional<std::uint64_t> active;

  friend bool operator==(const Variables&, const Variables&) = default;
};

// The document's video timeline in frames.
struct Timeline {
  float fps = 30.0f;
  std::uint64_t duration = 30;
  std::uint64_t current = 0;
  std::uint64_t work_start = 0;
  std::uint64_t work_end = 30;

  friend bool operator==(const Timeline&, const Timeline&) = default;
};

struct GlobalLight {
  float angle = 120.0f;
  float altitude = 30.0f;

  friend bool operator==(const GlobalLight&, const GlobalLight&) = default;
};

// A saved path of the document.
struct NamedPath {
  std::string name;
  Path path;
  SharedBytes psd_raw;

  friend bool operator==(const NamedPath&, const NamedPath&) = default;
};

// The saved path that clips the image on export.
struct ClippingPath {
  std::string path;  // name of a saved path
  float flatness = 0.0f;

  friend bool operator==(const ClippingPath&, const ClippingPath&) = default;
};

// ---- Smart objects ---------------------------------------------------------

struct SmartSource {
  struct Embedded {
    std::string file_name;
    SharedBytes data;  // never changed in place; copies share it
    friend bool operator==(const Embedded&, const Embedded&) = default;
  };
  struct Linked {
    std::string path;
    friend bool operator==(const Linked&, const Linked&) = default;
  };
  std::variant<Embedded, Linked> source;

  friend bool operator==(const SmartSource&, const SmartSource&) = default;
};

struct SmartFilter {
  std::string command;  // the filter's command id
  json::Value params;
  BlendMode blend = BlendMode::Normal;
  float opacity = 1.0f;
  bool visible = true;

  friend bool operator==(const SmartFilter&, const SmartFilter&) = default;
};

enum class StackMode : std::uint8_t {
  Entropy = 0,
  Kurtosis = 1,
  Maximum = 2,
  Mean = 3,
  Median = 4,
  Minimum = 5,
  Range = 6,
  Skewness = 7,
  StandardDeviation = 8,
  Summation = 9,
  Variance = 10,
};

struct SmartContent {
  SmartSource source;
  Affine transform;
  std::optional<Warp> warp;
  std::vector<SmartFilter> smart_filters;
  bool filters_enabled = true;
  std::optional<Mask> filter_mask;
  std::optional<StackMode> stack_mode;
  std::optional<std::array<std::array<double, 3>, 3>> perspective;
  std::optional<Surface> cache;
  SharedBytes psd_raw;

  friend bool operator==(const SmartContent&, const SmartContent&) = default;
};

std::string_view stack_mode_name(StackMode m) noexcept;

}  // namespace av::doc

template <>
struct av::json::EnumTraits<av::doc::ChannelIndicates> {
  static constexpr std::array<std::string_view, 2> names = {"maskedAreas", "selectedAreas"};
};
template <>
struct av::json::EnumTraits<av::doc::SliceOrigin> {
  static constexpr std::array<std::string_view, 2> names = {"auto", "user"};
};
template <>
struct av::json::EnumTraits<av::doc::SliceKind> {
  static constexpr std::array<std::string_view, 3> names = {"image", "noImage", "table"};
};
template <>
struct av::json::EnumTraits<av::doc::PixelReplacementMethod> {
  static constexpr std::array<std::string_view, 4> names = {"fit", "fill", "asIs", "conform"};
};
template <>
struct av::json::EnumTraits<av::doc::PixelReplacementAlign> {
  static constexpr std::array<std::string_view, 9> names = {
      "topLeft",     "topCenter",  "topRight",     "centerLeft", "center",
      "centerRight", "bottomLeft", "bottomCenter", "bottomRight"};
};
template <>
struct av::json::EnumTraits<av::doc::StackMode> {
  static constexpr std::array<std::string_view, 11> names = {
      "Entropy", "Kurtosis", "Maximum",           "Mean",      "Median",  "Minimum",
      "Range",   "Skewness", "StandardDeviation", "Summation", "Variance"};
};
