#pragma once
// A PSD or PSB file as records: the header, the colour-mode data, the image
// resources, the layer records with their still-compressed channel data,
// the global blocks and the merged image. read_psd and write_psd are exact
// counterparts: whatever the reader keeps, the writer puts back, so a file
// read and written again comes out byte for byte.

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "psd/io.h"

namespace av::psd {

struct PsdHeader {
  PsdColorMode color_mode = PsdColorMode::Rgb;
  std::uint16_t color_mode_number = 3;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::array<std::uint8_t, 6> reserved{};
  std::uint16_t channels = 0;
  std::uint16_t depth = 8;
  bool is_psb = false;
  bool operator==(const PsdHeader&) const = default;
};

struct ImageResource {
  Bytes name;  // the Pascal name, raw
  Bytes data;
  FourCC signature = fourcc("8BIM");
  std::uint16_t id = 0;
  bool operator==(const ImageResource&) const = default;
};

enum class PsdBlendMode : std::uint8_t {
  PassThrough, Normal, Dissolve, Darken, Multiply, ColorBurn, LinearBurn, DarkerColor,
  Lighten, Screen, ColorDodge, LinearDodge, LighterColor, Overlay, SoftLight, HardLight,
  VividLight, LinearLight, PinLight, HardMix, Difference, Exclusion, Subtract, Divide,
  Hue, Saturation, Color, Luminosity, Other
};
// A record's blend key; `other` holds the four bytes of an unknown key.
struct BlendKey {
  PsdBlendMode mode = PsdBlendMode::Normal;
  FourCC other{};
  bool operator==(const BlendKey&) const = default;
};
BlendKey blend_key_from_bytes(const FourCC& key);
FourCC blend_key_bytes(const BlendKey& key);

struct ChannelData {
  std::int16_t id = 0;
  // Absent while no data is attached (stored length 0).
  std::optional<std::uint16_t> compression;
  Bytes data;  // after the compression code, still compressed
  bool operator==(const ChannelData&) const = default;
};

struct MaskParameters {
  std::uint8_t flags = 0;
  std::optional<std::uint8_t> user_density;
  std::optional<double> user_feather;
  std::optional<std::uint8_t> vector_density;
  std::optional<double> vector_feather;
  bool operator==(const MaskParameters&) const = default;
};

struct RealMask {
  std::uint8_t flags = 0;
  std::uint8_t background = 0;
  Rect4 rect;
  bool operator==(const RealMask&) const = default;
};

struct LayerMask {
  Rect4 rect;
  std::uint8_t default_color = 0;
  std::uint8_t flags = 0;
  std::optional<MaskParameters> parameters;
  std::optional<RealMask> real;
  bool real_first = true;
  Bytes trailing;
  bool operator==(const LayerMask&) const = default;
};

// Absent (length 0), parsed, or kept raw because it could not be parsed.
struct RawMask {
  Bytes bytes;
  bool operator==(const RawMask&) const = default;
};
using LayerMaskData = std::variant<std::monostate, LayerMask, RawMask>;

struct LayerRecord {
  Rect4 bounds;
  std::vector<ChannelData> channels;
  BlendKey blend_mode;
  std::uint8_t opacity = 255;
  std::uint8_t clipping = 0;
  std::uint8_t flags = 0;
  std::uint8_t filler = 0;
  LayerMaskData mask;
  Bytes blending_ranges;
  Bytes name;
  std::vector<TaggedBlock> blocks;
  Bytes extra_trailing;
  bool operator==(const LayerRecord&) const = default;
};

struct LayerInfo {
  std::vector<LayerRecord> records;  // bottom-most first
  std::optional<Bytes> padding;      // absent: the standard even padding
  bool merged_alpha = false;
  bool operator==(const LayerInfo&) const = default;
};

struct LayerInfoSource {
  std::optional<Bytes> padding;
  std::uint64_t index = 0;
  FourCC signature{};
  FourCC key{};
  bool operator==(const LayerInfoSource&) const = default;
};

struct ImageData {
  std::uint16_t compression = 0;  // the stored code
  Bytes data;
  bool operator==(const ImageData&) const = default;
};

struct PsdFile {
  PsdHeader header;
  Bytes color_mode_data;
  std::vector<ImageResource> image_resources;
  std::optional<LayerInfo> layer_info;
  std::optional<LayerInfoSource> layer_info_source;
  std::optional<Bytes> global_layer_mask;
  std::vector<TaggedBlock> global_blocks;
  Bytes layer_section_trailing;
  ImageData image_data;
  bool operator==(const PsdFile&) const = default;
};

// ---- reading

PsdResult<PsdFile> read_psd(ByteView bytes);
// The same, for an import job: `cancelled` is polled between the chunks of
// the ZIP check of the merged image (the one long step of a read); once it
// answers true the read ends with Decompression "cancelled".
PsdResult<PsdFile> read_psd(ByteView bytes, const std::function<bool()>& cancelled);
PsdResult<core::Done> validate_psd_header(const PsdHeader& header);
PsdResult<ImageResource> read_image_resource(PsdCursor& cursor);
PsdResult<LayerInfo> read_layer_info(ByteView bytes, bool is_psb);
bool mask_real_part_first(ByteView mask);

// ---- writing

PsdResult<Bytes> write_psd(const PsdFile& file);
PsdResult<core::Done> write_image_resource(const ImageResource& resource, Bytes& out);
PsdResult<Bytes> write_image_resources(const std::vector<ImageResource>& resources);
PsdResult<core::Done> write_layer_info(const LayerInfo& info, Bytes& out, bool is_psb);
PsdResult<core::Done> write_layer_record(const LayerRecord& record, Bytes& out, bool is_psb);
PsdResult<std::uint64_t> layer_info_body_size(const LayerInfo& info, bool is_psb);
PsdResult<core::Done> pad_layer_info(LayerInfo& info, bool is_psb, std::uint64_t multiple);
ImageResource version_info_resource(bool has_real_merged_data);
Bytes hdr_toning_default_bytes();

}  // namespace av::psd
