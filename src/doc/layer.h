#pragma once
// One node of the layer tree and the seven kinds of layer content.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "doc/adjustment.h"
#include "doc/blend_mode.h"
#include "doc/effects.h"
#include "doc/fill.h"
#include "doc/layer_options.h"
#include "doc/path.h"
#include "doc/records.h"
#include "doc/shape.h"
#include "doc/shared.h"
#include "doc/text.h"

namespace av::doc {

struct Layer;

// A group's payload. An artboard is a group whose `artboard` is present.
//
// Copying and destroying a group walk its subtree with an explicit stack, so
// a tree of any depth (a chain of 100,000 nested groups built by code) is
// copied and freed without deep recursion. Moves take the children over.
struct GroupContent {
  GroupContent() = default;
  GroupContent(std::vector<Layer> children, std::optional<Artboard> artboard = std::nullopt,
               bool expanded = true);
  GroupContent(const GroupContent& other);
  GroupContent(GroupContent&& other) noexcept;
  GroupContent& operator=(const GroupContent& other);
  GroupContent& operator=(GroupContent&& other) noexcept;
  ~GroupContent();

  std::vector<Layer> children;  // bottom-up
  std::optional<Artboard> artboard;
  bool expanded = true;  // disclosure state in the Layers panel
};

// A shape layer's payload. While `live` is present, `path` is the path built
// from it.
struct ShapeContent {
  Path path;
  std::optional<Fill> fill;
  std::optional<ShapeStroke> stroke;
  std::optional<LiveShape> live;
  std::optional<Surface> cache;  // rasterised shape (derived)
  SharedBytes psd_raw;

  friend bool operator==(const ShapeContent&, const ShapeContent&) = default;
};

// What a layer is.
struct LayerContent {
  enum class Kind : std::uint8_t {
    Raster = 0,
    Group = 1,
    Adjustment = 2,
    Fill = 3,
    Text = 4,
    Shape = 5,
    Smart = 6
  };
  static constexpr int kKindCount = 7;

  using Value = std::variant<Surface, GroupContent, Adjustment, Fill, TextContent, ShapeContent,
                             SmartContent>;

  // An empty RGBA 8-bit raster (no tiles, transparent default pixel).
  LayerContent();
  LayerContent(Value v);

  Value value;

  Kind kind() const noexcept { return static_cast<Kind>(value.index()); }
  bool is_group() const noexcept { return kind() == Kind::Group; }
  // The children of a group, else null.
  const std::vector<Layer>* children() const noexcept;
  std::vector<Layer>* children() noexcept;
};

// Stored-form tag ("raster", "group", ...) and display label ("Pixel",
// "Group", "Adjustment", "Fill", "Type", "Shape", "Smart Object").
std::string_view layer_content_tag(LayerContent::Kind kind) noexcept;
std::string_view layer_content_label(LayerContent::Kind kind) noexcept;

// The surface whose pixels a layer shows by itself: a pixel layer's pixels,
// or the rendered cache of a text, shape or smart-object layer; null for
// other kinds and for a layer without a cache.
const raster::Surface* layer_shown_surface(const Layer& layer) noexcept;

// A rendered copy of a fill with the fill it was rendered from.
struct FillCache {
  Fill fill;
  Surface surface;

  friend bool operator==(const FillCache&, const FillCache&) = default;
};

struct VideoSource {
  struct Blank {
    friend bool operator==(const Blank&, const Blank&) = default;
  };
  struct File {
    std::string path;
    friend bool operator==(const File&, const File&) = default;
  };
  std::variant<Blank, File> source;

  friend bool operator==(const VideoSource&, const VideoSource&) = default;
};

// The frames of a frame-based layer.
struct VideoData {
  std::vector<Surface> frames;
  VideoSource source;
  float fps = 30.0f;
  bool show_altered = false;
};

// A PSD additional-layer-information block kept for re-export.
struct PsdBlock {
  std::uint32_t key = 0;
  SharedBytes data;
};

// A layer identifier, unique in the process; documents draw from the same
// counter.
using LayerId = std::uint64_t;

// Takes the next identifier (one atomic fetch-and-add).
LayerId next_layer_id() noexcept;
// Raises the counter above `loaded` so later identifiers cannot collide with
// identifiers brought in from a file.
void raise_layer_id_counter(LayerId loaded) noexcept;

struct Layer {
  // A new empty pixel layer with a fresh id and no name; callers name it
  // with unique_layer_name.
  Layer() : id(next_layer_id()) {}
  explicit Layer(LayerContent c) : id(next_layer_id()), content(std::move(c)) {}
  // A layer that keeps an identifier it already had (read back from a file);
  // no identifier is drawn from the counter.
  Layer(LayerId kept_id, LayerContent c) : id(kept_id), content(std::move(c)) {}

  LayerId id;
  std::string name;
  bool visible = true;
  float opacity = 1.0f;
  float fill_opacity = 1.0f;
  BlendMode blend = BlendMode::Normal;
  Locks locks;
  bool clipped = false;
  std::optional<Mask> mask;
  std::optional<VectorMask> vector_mask;
  LabelColor label = LabelColor::None;
  Effects effects;
  LayerContent content;
  std::vector<PsdBlock> psd_blocks;
  std::optional<std::uint32_t> psd_id;
  std::optional<FillCache> fill_cache;
  std::optional<std::uint64_t> link_group;
  std::uint32_t excluded_channels = 0;  // bit i excludes colour channel i
  BlendIf blend_if;
  AdvancedBlending advanced;
  std::optional<VideoData> video;
};

// Deep copy with identical ids (a snapshot); tiles and shared blocks are
// shared. Like every copy of a layer, it does not recurse with tree depth.
Layer layer_clone(const Layer& layer);
// Fresh ids for the layer and every descendant (depth first, child order);
// psd_id cleared. Nothing else changes.
void layer_renew_ids(Layer& layer);
// Whether the layer changes the pixels of the layers beneath it.
bool layer_affects_backdrop(const Layer& layer);

}  // namespace av::doc
