#pragma once
// The in-memory document and the operations on its layer tree. A document is
// shared by reference count (DocumentPtr) and never changed once shared: an
// edit works on its own copy, whose surfaces share their unchanged tiles with
// the original, and publishes the result.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/pixel_format.h"
#include "doc/layer.h"

namespace av::doc {

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(const Size&, const Size&) = default;
};

struct Document {
  std::uint64_t id = 0;
  std::string name;
  Size size;
  float resolution_dpi = 72.0f;
  color::SampleDepth depth = color::SampleDepth::U8;
  color::ColorMode mode = color::ColorMode::Rgb;
  SharedBytes icc_profile;
  std::vector<Layer> layers;  // the root list, bottom-up
  std::vector<Channel> channels;
  Guides guides;
  std::optional<Surface> selection;
  Metadata metadata;
  GlobalLight global_light;
  std::vector<NamedPath> paths;
  std::optional<Path> work_path;
  std::optional<ClippingPath> clipping_path;
  std::optional<Channel> quick_mask;
  std::vector<Pattern> patterns;
  std::optional<ColorTable> color_table;
  std::optional<Duotone> duotone;
  std::vector<LayerComp> layer_comps;
  std::optional<std::uint32_t> last_applied_comp;
  std::optional<LayerComp> last_document_state;
  Variables variables;
  std::optional<Timeline> timeline;
  Measurement measurement;
  std::vector<Note> notes;
  TextStyles text_styles;
  Slices slices;
};

using DocumentPtr = std::shared_ptr<const Document>;

// Indices from the root list down through group children.
using LayerPath = std::vector<std::size_t>;

struct FlatLayer {
  LayerPath path;
  std::size_t depth = 0;  // path length - 1
  const Layer* layer = nullptr;
};

Document document_new(std::string name, std::int32_t width, std::int32_t height,
                      color::ColorMode mode, color::SampleDepth depth);

// Depth-first pre-order, each list bottom-up: a group precedes its children.
std::vector<FlatLayer> layer_tree_flatten_paths(const Document& doc);
// The same order without the paths, whose total size grows with the square
// of the tree's depth: for walks that need only the layers.
std::vector<const Layer*> layer_tree_flatten(const Document& doc);
std::optional<LayerPath> layer_path_by_id(const Document& doc, LayerId id);
const Layer* layer_by_id(const Document& doc, LayerId id);
Layer* layer_by_id(Document& doc, LayerId id);
// The layer at a path, or null when an index is outside its list or a
// non-group is met where children are needed.
const Layer* layer_at_path(const Document& doc, const LayerPath& path);
Layer* layer_at_path(Document& doc, const LayerPath& path);

// Inserts directly above the anchor in its list, or at the top of the root
// list when there is no anchor or it cannot be resolved. Returns the id.
LayerId document_insert_layer(Document& doc, std::optional<LayerId> anchor, Layer layer);
// Removes the layer with its subtree.
std::optional<Layer> document_remove_layer(Document& doc, LayerId id);
// Moves the layer by delta places within its list (positive = up).
bool document_move_layer(Document& doc, LayerId id, std::ptrdiff_t delta);
std::size_t document_max_group_depth(const Document& doc);

// The deepest nesting the group commands allow.
inline constexpr std::size_t kMaxGroupDepth = 100;

// base + " " + n for the first free n >= 1.
std::string unique_layer_name(const Document& doc, std::string_view base);
// The name of a duplicate: "Sky" -> "Sky copy", then "Sky copy 2"...
std::string layer_copy_name(const Document& doc, std::string_view name);
std::optional<std::uint64_t> next_link_group(const Document& doc);

// Bottom root layer named "Background" with its transparency lock on.
bool layer_is_background(const Document& doc, const LayerPath& path);

Locks effective_locks_at_path(const Document& doc, const LayerPath& path);
Locks effective_locks_by_id(const Document& doc, LayerId id);

}  // namespace av::doc
