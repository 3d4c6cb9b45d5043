#pragma once
// The type-tool block of a PSD text layer: its transform, the text and warp
// descriptors and the bounds, read from hostile bytes and written back.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "psd/descriptor.h"

namespace av::text {

struct TypeToolBlock {
  std::array<double, 6> transform{1, 0, 0, 1, 0, 0};
  psd::Descriptor text = psd::descriptor_new("TxLr");
  std::optional<psd::Descriptor> warp;
  std::array<std::int32_t, 4> bounds{0, 0, 0, 0};  // left, top, right, bottom
};

// None when the header or the text descriptor cannot be read. A warp
// descriptor that does not read is left out (the bounds are then read where
// it began), and bounds cut short stay 0.
std::optional<TypeToolBlock> type_tool_block_read(std::span<const std::uint8_t> bytes);
// Without a warp descriptor the default one (warpNone) is written.
std::vector<std::uint8_t> type_tool_block_write(const TypeToolBlock& block);

// The first item whose key matches gets the value in its place, else it is
// appended (a four-byte name matches a code or a string of those bytes).
void descriptor_set_item(psd::Descriptor& d, std::string_view key, psd::DescValue value);
// An "enum" value of the given type and value ids.
psd::DescValue desc_enum(std::string_view type, std::string_view value);

}  // namespace av::text
