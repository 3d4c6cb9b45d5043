#pragma once
// The manifest's own forms of what the layer and document records hold:
// pixel stores (surfaces and their tile references), extra channels, masks,
// fill caches, video data, patterns, saved paths, layer comps and slices.
// Where the document model's type is already the manifest's form (paths,
// adjustments, fills, rulers, notes, variables...), the manifest stores that
// type and no mirror exists here; its JSON declaration is in
// part_codecs.h.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "color/color.h"
#include "color/pixel_format.h"
#include "doc/blend_mode.h"
#include "doc/effects.h"
#include "doc/fill.h"
#include "doc/path.h"
#include "doc/records.h"
#include "json/enum_traits.h"

namespace av::format {

// One stored tile of a surface: the 256 x 256 pixels from (256 tx, 256 ty),
// named by the content hash of its bytes.
struct TileRef {
  std::int32_t tx = 0;
  std::int32_t ty = 0;
  std::string hash;

  friend bool operator==(const TileRef&, const TileRef&) = default;
};

// A pixel store: its format, its default pixel as hexadecimal text (one pixel
// in the surface's layout, samples little-endian) and its stored tiles.
struct SurfaceM {
  color::PixelFormat format;
  std::string default_pixel;
  std::vector<TileRef> tiles;

  friend bool operator==(const SurfaceM&, const SurfaceM&) = default;
};

// Where a video layer's frames came from.
struct VideoSource {
  struct Blank {
    friend bool operator==(const Blank&, const Blank&) = default;
  };
  struct File {
    std::string path;
    friend bool operator==(const File&, const File&) = default;
  };
  std::variant<Blank, File> value;

  friend bool operator==(const VideoSource&, const VideoSource&) = default;
};

struct VideoDataM {
  std::vector<SurfaceM> frames;
  VideoSource source;
  float fps = 0.0f;
  bool show_altered = false;

  friend bool operator==(const VideoDataM&, const VideoDataM&) = default;
};

// A fill layer's rendered pixels and the fill they show.
struct FillCacheM {
  doc::Fill fill;
  SurfaceM surface;

  friend bool operator==(const FillCacheM&, const FillCacheM&) = default;
};

// The raster mask of a layer.
struct MaskM {
  SurfaceM surface;
  bool enabled = true;
  bool linked = true;
  float density = 1.0f;
  float feather = 0.0f;

  friend bool operator==(const MaskM&, const MaskM&) = default;
};

// A spot channel's ink colour and solidity (1: full).
using SpotInk = std::pair<color::Color, float>;

// An extra channel of the document, or its quick mask.
struct ChannelM {
  std::string name;
  SurfaceM surface;
  std::optional<SpotInk> spot;
  color::Color color{color::ColorMode::Rgb, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  float opacity = 0.5f;
  doc::ChannelIndicates indicates = doc::ChannelIndicates::MaskedAreas;

  friend bool operator==(const ChannelM&, const ChannelM&) = default;
};

// A pattern kept in the document.
struct PatternM {
  std::string id;
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  SurfaceM surface;

  friend bool operator==(const PatternM&, const PatternM&) = default;
};

// A saved path; psd_raw is the bundle blob key of the raw PSD data kept with
// it.
struct NamedPathM {
  std::string name;
  doc::Path path;
  std::optional<std::string> psd_raw;

  friend bool operator==(const NamedPathM&, const NamedPathM&) = default;
};

// ---- layer comps ----

struct CompAppearanceM {
  color::BlendMode blend = color::BlendMode::Normal;
  float opacity = 1.0f;
  float fill_opacity = 1.0f;
  doc::Effects effects;

  friend bool operator==(const CompAppearanceM&, const CompAppearanceM&) = default;
};

// What a comp records of one layer; none: not recorded.
struct CompStateM {
  std::uint64_t layer = 0;
  std::optional<bool> visible;
  std::optional<std::array<std::int32_t, 2>> position;
  std::optional<CompAppearanceM> appearance;

  friend bool operator==(const CompStateM&, const CompStateM&) = default;
};

struct LayerCompM {
  std::uint32_t id = 0;
  std::string name;
  std::string comment;
  bool apply_visibility = true;
  bool apply_position = true;
  bool apply_appearance = true;
  std::vector<CompStateM> states;

  friend bool operator==(const LayerCompM&, const LayerCompM&) = default;
};

// ---- slices ----

// How a slice came to be: automatic, following a layer's bounds, or drawn.
enum class SliceOriginM : std::uint8_t { Auto = 0, Layer = 1, User = 2 };

struct SliceM {
  std::uint32_t id = 0;
  std::uint32_t groupId = 0;
  SliceOriginM origin = SliceOriginM::User;
  std::optional<std::uint64_t> layer;
  std::string name;
  color::Rect rect;
  doc::SliceKind kind = doc::SliceKind::Image;
  std::string url;
  std::string target;
  std::string message;
  std::string alt;
  bool cellTextIsHtml = false;
  std::string cellText;
  std::uint32_t horizontalAlign = 0;
  std::uint32_t verticalAlign = 0;
  std::optional<std::array<std::uint8_t, 4>> background;  // alpha, red, green, blue
  std::array<std::int32_t, 4> outsets{};                  // top, left, bottom, right

  friend bool operator==(const SliceM&, const SliceM&) = default;
};

struct SlicesM {
  std::string groupName;
  std::vector<SliceM> list;

  friend bool operator==(const SlicesM&, const SlicesM&) = default;
};

}  // namespace av::format

template <>
struct av::json::EnumTraits<av::format::SliceOriginM> {
  static constexpr std::array<std::string_view, 3> names = {"auto", "layer", "user"};
};
