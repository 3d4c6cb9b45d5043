#include "text/type_tool_block.h"

#include <bit>

namespace av::text {

namespace {

psd::Descriptor default_warp() {
  return psd::descriptor_new("warp")
      .with_item("warpStyle", desc_enum("warpStyle", "warpNone"))
      .with_item("warpValue", psd::DescDouble{0.0})
      .with_item("warpPerspective", psd::DescDouble{0.0})
      .with_item("warpPerspectiveOther", psd::DescDouble{0.0})
      .with_item("warpRotate", desc_enum("Ornt", "Hrzn"));
}

double be_f64(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | b[at + i];
  return std::bit_cast<double>(v);
}

}  // namespace

void descriptor_set_item(psd::Descriptor& d, std::string_view key, psd::DescValue value) {
  for (psd::DescItem& item : d.items) {
    if (item.key.matches(key)) {
      item.value = std::move(value);
      return;
    }
  }
  d.items.push_back({psd::DescKey::from_bytes(key), std::move(value)});
}

psd::DescValue desc_enum(std::string_view type, std::string_view value) {
  return psd::DescEnumerated{psd::DescEnum{psd::DescKey::from_bytes(type), psd::DescKey::from_bytes(value)}};
}

std::optional<TypeToolBlock> type_tool_block_read(std::span<const std::uint8_t> b) {
  if (b.size() < 52) return std::nullopt;
  TypeToolBlock block;
  for (std::size_t i = 0; i < 6; ++i) block.transform[i] = be_f64(b, 2 + 8 * i);
  auto text = psd::descriptor_from_bytes(b.subspan(52));
  if (!text) return std::nullopt;
  block.text = std::move(text.value().descriptor.descriptor);
  std::size_t at = 52 + static_cast<std::size_t>(text.value().consumed);
  if (b.size() - at >= 2) {
    if (auto warp = psd::descriptor_from_bytes(b.subspan(at + 2))) {
      block.warp = std::move(warp.value().descriptor.descriptor);
      at += 2 + static_cast<std::size_t>(warp.value().consumed);
    }
  }
  for (std::size_t i = 0; i < 4; ++i) {
    if (b.size() - at < 4 * (i + 1)) break;
    const std::size_t p = at + 4 * i;
    block.bounds[i] = static_cast<std::int32_t>((std::uint32_t{b[p]} << 24) | (std::uint32_t{b[p + 1]} << 16) |
                                                (std::uint32_t{b[p + 2]} << 8) | b[p + 3]);
  }
  return block;
}

std::vector<std::uint8_t> type_tool_block_write(const TypeToolBlock& block) {
  std::vector<std::uint8_t> o;
  psd::PsdWriter w(o);
  w.u16(1);
  for (double v : block.transform) w.f64(v);
  w.u16(50);
  w.bytes(block.text.to_versioned_bytes());
  w.u16(1);
  w.bytes((block.warp ? *block.warp : default_warp()).to_versioned_bytes());
  for (std::int32_t v : block.bounds) w.i32(v);
  return o;
}

}  // namespace av::text
