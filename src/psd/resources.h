#pragma once
// The few image resources the document mapping interprets, decoded from
// their kept bytes, and the slices resource. Byte values point into the
// resource's own data.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "psd/descriptor.h"
#include "psd/file.h"

namespace av::psd {

struct ResolutionInfo {
  std::uint32_t h_res = 0;  // 16.16 fixed point
  std::uint16_t h_res_unit = 0;
  std::uint16_t width_unit = 0;
  std::uint32_t v_res = 0;  // 16.16 fixed point
  std::uint16_t v_res_unit = 0;
  std::uint16_t height_unit = 0;
  bool operator==(const ResolutionInfo&) const = default;
};

struct VersionInfo {
  std::uint32_t version = 0;
  bool has_real_merged_data = false;
  Units writer_name;
  Units reader_name;
  std::uint32_t file_version = 0;
  bool operator==(const VersionInfo&) const = default;
};

struct ImageResourceValue {
  struct LayerState { std::uint16_t target_layer = 0; };
  struct LayerGroups { std::vector<std::uint16_t> ids; };
  struct Thumbnail { ByteView data; };
  struct GlobalAngle { std::int32_t degrees = 0; };
  struct IccProfileData { ByteView data; };
  struct GlobalAltitude { std::int32_t degrees = 0; };
  struct Exif { ByteView data; };
  struct Xmp { ByteView data; };
  using Kind = std::variant<ResolutionInfo, LayerState, LayerGroups, Thumbnail, GlobalAngle,
                            IccProfileData, GlobalAltitude, VersionInfo, Exif, Xmp>;
  Kind kind;
};

// Absent for an id that is not interpreted here (the slices resource has
// its own reader).
PsdResult<std::optional<ImageResourceValue>> decode_image_resource(const ImageResource& resource);
PsdResult<ResolutionInfo> read_resolution_info(ByteView data);

// ---- slices (resource 1050)

struct SliceRecord {
  std::uint32_t id = 0;
  std::uint32_t group_id = 0;
  std::uint32_t origin = 0;  // 0 automatic, 1 from a layer, 2 user-defined
  std::optional<std::uint32_t> layer_id;
  std::string name;
  std::uint32_t kind = 1;  // 0 no image, 1 image, 2 table
  std::array<std::int32_t, 4> rect{};  // left, top, right, bottom
  std::string url, target, message, alt_tag;
  bool cell_text_is_html = false;
  std::string cell_text;
  std::uint32_t horizontal_alignment = 0;
  std::uint32_t vertical_alignment = 0;
  std::array<std::uint8_t, 4> color{};     // alpha, red, green, blue
  std::array<std::int32_t, 4> outsets{};  // top, left, bottom, right
  bool operator==(const SliceRecord&) const = default;
};

struct SlicesResource {
  std::uint32_t version = 6;
  std::array<std::int32_t, 4> bounds{};  // top, left, bottom, right
  std::string group_name;
  std::vector<SliceRecord> slices;
  bool operator==(const SlicesResource&) const = default;
};

PsdResult<SlicesResource> read_slices_resource(ByteView data);
// Always the version 6 layout; the outsets descriptor only when a slice
// has an outset.
Bytes write_slices_resource(const SlicesResource& slices);
// Never fails: missing or mistyped items give the defaults.
SliceRecord slice_from_descriptor(const Descriptor& slice);

}  // namespace av::psd
