#pragma once
// Container-level answers about layer records: the simple per-layer blocks
// decoded, a layer's name, id, fill opacity and section divider, the group
// tree of the flat record list, the rectangle check, and the builders of
// the simple blocks an exporter writes. Queries never fail: a block that
// does not decode counts as missing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "psd/file.h"

namespace av::psd {

enum class SectionKind : std::uint8_t { Other, OpenFolder, ClosedFolder, BoundingDivider, Unknown };

struct SectionDivider {
  SectionKind kind = SectionKind::Other;
  std::uint32_t kind_value = 0;  // the stored number (kept for Unknown)
  std::optional<BlendKey> blend_mode;
  std::optional<std::uint32_t> sub_type;
  bool operator==(const SectionDivider&) const = default;
};

struct MetadataItem {
  FourCC signature{};
  FourCC key{};
  bool copy_on_duplicate = false;
  std::array<std::uint8_t, 3> pad{};
  Bytes data;
  bool operator==(const MetadataItem&) const = default;
};

struct LayerBlockValue {
  struct UnicodeName { std::string text; };
  struct LayerId { std::uint32_t value; };
  struct NameSource { FourCC value; };
  struct BlendClippedElements { bool value; };
  struct BlendInteriorElements { bool value; };
  struct Knockout { std::uint8_t value; };
  struct TransparencyShapesLayer { bool value; };
  struct LayerMaskAsGlobalMask { bool value; };
  struct VectorMaskAsGlobalMask { bool value; };
  struct ProtectionFlags { std::uint32_t value; };
  struct SheetColor { std::uint16_t value; };
  struct FillOpacity { std::uint8_t value; };
  struct MetadataSetting { Bytes data; };
  using Kind = std::variant<UnicodeName, SectionDivider, LayerId, NameSource, BlendClippedElements,
                            BlendInteriorElements, Knockout, TransparencyShapesLayer,
                            LayerMaskAsGlobalMask, VectorMaskAsGlobalMask, ProtectionFlags,
                            SheetColor, FillOpacity, MetadataSetting>;
  Kind kind;
};

// A layer (a record index) or a group: the folder record that closes it,
// its bounding-divider record and its children. Deep trees are released
// without recursion; nodes move but do not copy.
struct LayerTreeNode {
  bool is_group = false;
  std::size_t record = 0;  // the layer's record, or the group's folder record
  std::optional<std::size_t> divider;
  std::vector<LayerTreeNode> children;

  LayerTreeNode() = default;
  LayerTreeNode(LayerTreeNode&&) noexcept = default;
  LayerTreeNode& operator=(LayerTreeNode&&) noexcept = default;
  LayerTreeNode(const LayerTreeNode&) = delete;
  LayerTreeNode& operator=(const LayerTreeNode&) = delete;
  ~LayerTreeNode();
};

// Absent for a key this does not decode.
PsdResult<std::optional<LayerBlockValue>> decode_layer_block(const TaggedBlock& block);
PsdResult<SectionDivider> decode_section_divider(ByteView bytes);

std::uint8_t psd_layer_fill_opacity(const LayerRecord& record);
std::optional<SectionDivider> psd_layer_section_divider(const LayerRecord& record);
std::string psd_layer_name(const LayerRecord& record);
std::optional<std::uint32_t> psd_layer_id(const LayerRecord& record);
std::vector<LayerTreeNode> psd_layer_tree(const PsdFile& file);

// Width and height of a layer rectangle, refused when negative or over
// 300000.
PsdResult<std::pair<std::uint64_t, std::uint64_t>> layer_rect_size(const Rect4& bounds);
Bytes default_blending_ranges(std::size_t channel_count);

TaggedBlock unicode_name_block(std::string_view text);
TaggedBlock section_divider_block(const SectionDivider& divider);
TaggedBlock sheet_color_block(std::uint16_t color);

PsdResult<std::vector<MetadataItem>> read_metadata_items(ByteView bytes);
Bytes write_metadata_items(const std::vector<MetadataItem>& items);

// A brush tip's samples as 0..1: 16-bit big-endian over 65535, else bytes
// over 255.
std::vector<float> samples_to_unit_floats(ByteView samples, std::uint16_t depth);

}  // namespace av::psd
