#include "psd/tiff.h"

#include <algorithm>
#include <cstring>

#include "psd/byte_order.h"

namespace av::psd {

namespace {
using core::Err;

constexpr std::size_t kHeaderSize = 36;
constexpr char kPsdHeader[] = "Rarev Radozovor Document Data Block";
constexpr char kPsbHeader[] = "Rarev Radozovor Document Data V0002";
static_assert(sizeof(kPsdHeader) == kHeaderSize && sizeof(kPsbHeader) == kHeaderSize);
constexpr std::string_view kExpectedFirst = "8BIM or MIB8 (Radozovor image source data block)";

bool starts(ByteView b, const char (&s)[5]) { return b.size() >= 4 && std::memcmp(b.data(), s, 4) == 0; }
bool little_endian_start(ByteView b) { return starts(b, "MIB8") || starts(b, "46B8"); }
bool big_endian_start(ByteView b) { return starts(b, "8BIM") || starts(b, "8B64"); }

PsdError unexpected_first(ByteView b) {
  return PsdError::Kind{PsdError::InvalidSignature{FourCC{b[0], b[1], b[2], b[3]}, kExpectedFirst}};
}

Bytes zero_pad4(std::size_t length) { return Bytes((4 - length % 4) % 4, 0); }

bool is_layer_key(const FourCC& k) {
  return k == fourcc("Layr") || k == fourcc("Lr16") || k == fourcc("Lr32");
}
}  // namespace

PsdResult<TiffLayerData> read_tiff_layer_data(ByteView tag) {
  TiffLayerData d;
  const bool psd = tag.size() >= kHeaderSize && std::memcmp(tag.data(), kPsdHeader, kHeaderSize) == 0;
  const bool psb = tag.size() >= kHeaderSize && std::memcmp(tag.data(), kPsbHeader, kHeaderSize) == 0;
  if (!psd && !psb)
    return Err{PsdError::invalid(
        "not Radozovor image source data (missing \"Rarev Radozovor Document Data Block\")")};
  d.is_psb = psb;
  ByteView body = tag.subspan(kHeaderSize);
  ByteOrderResult converted;
  if (body.size() >= 4) {
    if (little_endian_start(body)) {
      AV_TRY_ASSIGN(converted, convert_block_byte_order(body, d.is_psb, true, false));
      d.warnings = std::move(converted.warnings);
      d.little_endian = true;
      body = converted.bytes;
    } else if (!big_endian_start(body)) {
      return Err{unexpected_first(body)};
    }
  }
  PsdCursor cursor(body);
  TaggedBlockRun run;
  AV_TRY_ASSIGN(run, read_tagged_blocks(cursor, d.is_psb));
  d.trailing = std::move(run.trailing);
  for (TaggedBlock& b : run.blocks) {
    if (b.padding && b.padding->size() <= 3 &&
        std::all_of(b.padding->begin(), b.padding->end(), [](auto x) { return x == 0; }))
      b.padding.reset();
  }
  bool have_layers = false, have_mask = false;
  for (TaggedBlock& b : run.blocks) {
    if (!have_layers && is_layer_key(b.key)) {
      have_layers = true;
      d.layer_key = b.key;
      LayerInfo info;
      AV_TRY_ASSIGN(info, read_layer_info(b.data, d.is_psb));
      d.layer_info = std::move(info);
    } else if (!have_mask && b.key == fourcc("LMsk")) {
      have_mask = true;
      d.global_layer_mask = std::move(b.data);
    } else {
      d.blocks.push_back(std::move(b));
    }
  }
  return d;
}

TiffLayerData tiff_layer_data_from_psd(const PsdFile& file) {
  TiffLayerData d;
  if (file.layer_info_source)
    d.layer_key = file.layer_info_source->key;
  else
    d.layer_key = file.header.depth == 16   ? fourcc("Lr16")
                  : file.header.depth == 32 ? fourcc("Lr32")
                                            : fourcc("Layr");
  d.blocks = file.global_blocks;
  d.trailing = file.layer_section_trailing;
  d.layer_info = file.layer_info;
  d.global_layer_mask = file.global_layer_mask;
  d.is_psb = file.header.is_psb;
  return d;
}

PsdResult<TiffLayerBytes> write_tiff_layer_data(const TiffLayerData& data, bool little_endian) {
  std::vector<TaggedBlock> blocks;
  blocks.reserve(data.blocks.size() + 2);
  if (data.layer_info) {
    LayerInfo info = *data.layer_info;
    AV_TRY(pad_layer_info(info, data.is_psb, 4));
    TaggedBlock b;
    b.signature = fourcc("8BIM");
    b.key = data.layer_key;
    AV_TRY(write_layer_info(info, b.data, data.is_psb));
    b.padding = zero_pad4(b.data.size());
    blocks.push_back(std::move(b));
  }
  if (data.global_layer_mask) {
    TaggedBlock b;
    b.signature = fourcc("8BIM");
    b.key = fourcc("LMsk");
    b.data = *data.global_layer_mask;
    b.padding = zero_pad4(b.data.size());
    blocks.push_back(std::move(b));
  }
  for (const TaggedBlock& src : data.blocks) {
    TaggedBlock b = src;
    if (!b.padding) b.padding = zero_pad4(b.data.size());
    blocks.push_back(std::move(b));
  }
  Bytes run;
  AV_TRY(write_tagged_blocks(blocks, run, data.is_psb));
  run.insert(run.end(), data.trailing.begin(), data.trailing.end());
  TiffLayerBytes result;
  const char* header = data.is_psb ? kPsbHeader : kPsdHeader;
  result.bytes.assign(header, header + kHeaderSize);
  if (little_endian) {
    ByteOrderResult converted;
    AV_TRY_ASSIGN(converted, convert_block_byte_order(run, data.is_psb, false, true));
    result.bytes.insert(result.bytes.end(), converted.bytes.begin(), converted.bytes.end());
    result.warnings = std::move(converted.warnings);
  } else {
    result.bytes.insert(result.bytes.end(), run.begin(), run.end());
  }
  return result;
}

PsdResult<TiffImageResources> read_tiff_image_resources(ByteView tag) {
  TiffImageResources result;
  ByteView body = tag;
  ByteOrderResult converted;
  if (body.size() >= 4) {
    if (little_endian_start(body)) {
      AV_TRY_ASSIGN(converted, convert_resource_byte_order(body, true, false));
      result.warnings = std::move(converted.warnings);
      body = converted.bytes;
    } else if (!big_endian_start(body)) {
      return Err{unexpected_first(body)};
    }
  }
  PsdCursor cursor(body);
  while (cursor.remaining() > 0) {
    const ByteView rest = cursor.rest();
    if (rest.size() < 12 && std::all_of(rest.begin(), rest.end(), [](auto b) { return b == 0; }))
      break;
    ImageResource r;
    AV_TRY_ASSIGN(r, read_image_resource(cursor));
    result.resources.push_back(std::move(r));
  }
  return result;
}

}  // namespace av::psd
