#pragma once
// The names other parts of the program call container operations by, one
// line each over the operation itself.

#include <optional>
#include <string_view>

#include "psd/descriptor.h"
#include "psd/file.h"
#include "psd/layers.h"

namespace av::psd {

inline PsdResult<Bytes> write_psd_bytes(const PsdFile& file) { return write_psd(file); }
inline PsdResult<Descriptor> read_descriptor_bytes(ByteView b) { return descriptor_from_body_bytes(b); }
inline Bytes descriptor_to_bytes(const Descriptor& d) { return d.to_body_bytes(); }
inline DescKey desc_key_from_str(std::string_view s) { return DescKey::from_bytes(s); }
inline Units utf16_with_nul(std::string_view text) { return psd_unicode_from_str(text); }
inline TaggedBlock psd_unicode_name_block(std::string_view text) { return unicode_name_block(text); }
inline TaggedBlock psd_label_color_block(std::uint16_t color) { return sheet_color_block(color); }
inline Bytes psd_default_blending_ranges(std::size_t n) { return default_blending_ranges(n); }
inline PsdResult<std::optional<LayerBlockValue>> psd_decode_simple_block(const TaggedBlock& b) {
  return decode_layer_block(b);
}

}  // namespace av::psd
