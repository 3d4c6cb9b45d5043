#include "psd/layers.h"

#include <cstring>

#include "core/utf8.h"
#include "psd/descriptor.h"

namespace av::psd {

namespace {

constexpr std::uint64_t kMaxLayerEdge = 300000;

PsdResult<core::Done> need(ByteView data, std::uint64_t n) {
  if (data.size() < n) return core::Err{PsdError::unexpected_end(0, n - data.size())};
  return core::Done{};
}

// The first block of the record with the key, or null.
const TaggedBlock* first_block(const LayerRecord& record, const FourCC& key) {
  for (const TaggedBlock& b : record.blocks)
    if (b.key == key) return &b;
  return nullptr;
}

std::optional<SectionDivider> divider_of(const TaggedBlock* block) {
  if (block == nullptr) return std::nullopt;
  auto d = decode_section_divider(block->data);
  if (!d.ok()) return std::nullopt;
  return std::move(*d);
}

TaggedBlock block(const char (&key)[5], Bytes data) {
  TaggedBlock b;
  b.signature = fourcc("8BIM");
  b.key = fourcc(key);
  b.data = std::move(data);
  return b;
}

}  // namespace

PsdResult<SectionDivider> decode_section_divider(ByteView bytes) {
  PsdCursor c(bytes);
  SectionDivider d;
  AV_TRY_ASSIGN(d.kind_value, c.read_u32());
  d.kind = d.kind_value <= 3 ? static_cast<SectionKind>(d.kind_value) : SectionKind::Unknown;
  if (bytes.size() >= 12) {
    FourCC sig{}, key{};
    AV_TRY_ASSIGN(sig, c.read_signature());
    if (sig != fourcc("8BIM"))
      return core::Err{PsdError(PsdError::InvalidSignature{sig, "8BIM"})};
    AV_TRY_ASSIGN(key, c.read_signature());
    d.blend_mode = blend_key_from_bytes(key);
  }
  if (bytes.size() >= 16) {
    std::uint32_t sub = 0;
    AV_TRY_ASSIGN(sub, c.read_u32());
    d.sub_type = sub;
  }
  return d;
}

PsdResult<std::optional<LayerBlockValue>> decode_layer_block(const TaggedBlock& block) {
  using V = LayerBlockValue;
  const ByteView data = block.data;
  const FourCC& k = block.key;
  auto u32_at0 = [&]() { return PsdCursor(data).read_u32(); };
  if (k == fourcc("luni")) {
    PsdCursor c(data);
    Units units;
    AV_TRY_ASSIGN(units, read_psd_unicode(c));
    return std::optional<V>(V{V::UnicodeName{psd_unicode_to_string(units)}});
  }
  if (k == fourcc("lsct") || k == fourcc("lsdk")) {
    SectionDivider d;
    AV_TRY_ASSIGN(d, decode_section_divider(data));
    return std::optional<V>(V{std::move(d)});
  }
  if (k == fourcc("lyid") || k == fourcc("lspf")) {
    std::uint32_t v = 0;
    AV_TRY_ASSIGN(v, u32_at0());
    if (k == fourcc("lyid")) return std::optional<V>(V{V::LayerId{v}});
    return std::optional<V>(V{V::ProtectionFlags{v}});
  }
  if (k == fourcc("lnsr")) {
    AV_TRY(need(data, 4));
    return std::optional<V>(V{V::NameSource{{data[0], data[1], data[2], data[3]}}});
  }
  if (k == fourcc("lclr")) {
    std::uint16_t v = 0;
    AV_TRY_ASSIGN(v, PsdCursor(data).read_u16());
    return std::optional<V>(V{V::SheetColor{v}});
  }
  if (k == fourcc("shmd")) return std::optional<V>(V{V::MetadataSetting{block.data}});
  static const FourCC kByteKeys[] = {fourcc("clbl"), fourcc("infx"), fourcc("knko"),
                                     fourcc("tsly"), fourcc("lmgm"), fourcc("vmgm"),
                                     fourcc("iOpa")};
  std::size_t i = 0;
  while (i < std::size(kByteKeys) && kByteKeys[i] != k) ++i;
  if (i == std::size(kByteKeys)) return std::optional<LayerBlockValue>{};
  AV_TRY(need(data, 1));
  const std::uint8_t b = data[0];
  switch (i) {
    case 0: return std::optional<V>(V{V::BlendClippedElements{b != 0}});
    case 1: return std::optional<V>(V{V::BlendInteriorElements{b != 0}});
    case 2: return std::optional<V>(V{V::Knockout{b}});
    case 3: return std::optional<V>(V{V::TransparencyShapesLayer{b != 0}});
    case 4: return std::optional<V>(V{V::LayerMaskAsGlobalMask{b != 0}});
    case 5: return std::optional<V>(V{V::VectorMaskAsGlobalMask{b != 0}});
    default: return std::optional<V>(V{V::FillOpacity{b}});
  }
}

std::uint8_t psd_layer_fill_opacity(const LayerRecord& record) {
  const TaggedBlock* b = first_block(record, fourcc("iOpa"));
  if (b == nullptr || b->data.empty()) return 255;
  return b->data[0];
}

std::optional<SectionDivider> psd_layer_section_divider(const LayerRecord& record) {
  if (auto d = divider_of(first_block(record, fourcc("lsct")))) return d;
  return divider_of(first_block(record, fourcc("lsdk")));
}

std::optional<std::uint32_t> psd_layer_id(const LayerRecord& record) {
  const TaggedBlock* b = first_block(record, fourcc("lyid"));
  if (b == nullptr) return std::nullopt;
  auto v = PsdCursor(b->data).read_u32();
  if (!v.ok()) return std::nullopt;
  return *v;
}

std::string psd_layer_name(const LayerRecord& record) {
  for (const TaggedBlock& b : record.blocks) {
    if (b.key != fourcc("luni")) continue;
    PsdCursor c(b.data);
    auto units = read_psd_unicode(c);
    if (units.ok()) return psd_unicode_to_string(*units);
  }
  if (core::is_valid_utf8(record.name)) return std::string(record.name.begin(), record.name.end());
  std::string out;
  for (std::uint8_t ch : record.name) core::append_utf8(out, ch);
  return out;
}

LayerTreeNode::~LayerTreeNode() {
  // Move grandchildren into a flat work list so nesting depth never turns
  // into stack depth.
  std::vector<LayerTreeNode> pending = std::move(children);
  while (!pending.empty()) {
    LayerTreeNode node = std::move(pending.back());
    pending.pop_back();
    for (LayerTreeNode& child : node.children) pending.push_back(std::move(child));
    node.children.clear();
  }
}

std::vector<LayerTreeNode> psd_layer_tree(const PsdFile& file) {
  struct Level {
    std::optional<std::size_t> divider;
    std::vector<LayerTreeNode> nodes;
  };
  std::vector<Level> levels(1);
  if (!file.layer_info) return {};
  const auto& records = file.layer_info->records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto divider = psd_layer_section_divider(records[i]);
    const SectionKind kind = divider ? divider->kind : SectionKind::Other;
    if (kind == SectionKind::BoundingDivider) {
      levels.push_back(Level{i, {}});
    } else if (kind == SectionKind::OpenFolder || kind == SectionKind::ClosedFolder) {
      LayerTreeNode group;
      group.is_group = true;
      group.record = i;
      if (levels.size() > 1) {
        group.divider = levels.back().divider;
        group.children = std::move(levels.back().nodes);
        levels.pop_back();
      }
      levels.back().nodes.push_back(std::move(group));
    } else {
      LayerTreeNode layer;
      layer.record = i;
      levels.back().nodes.push_back(std::move(layer));
    }
  }
  while (levels.size() > 1) {
    std::vector<LayerTreeNode> nodes = std::move(levels.back().nodes);
    levels.pop_back();
    for (LayerTreeNode& n : nodes) levels.back().nodes.push_back(std::move(n));
  }
  return std::move(levels.front().nodes);
}

PsdResult<std::pair<std::uint64_t, std::uint64_t>> layer_rect_size(const Rect4& r) {
  const std::int64_t w = std::int64_t(r.right) - r.left;
  const std::int64_t h = std::int64_t(r.bottom) - r.top;
  if (w < 0 || h < 0) return core::Err{PsdError::invalid("rectangle has negative size")};
  if (std::uint64_t(w) > kMaxLayerEdge || std::uint64_t(h) > kMaxLayerEdge)
    return core::Err{PsdError::limit("layer dimensions exceed 300000")};
  return std::pair<std::uint64_t, std::uint64_t>{std::uint64_t(w), std::uint64_t(h)};
}

Bytes default_blending_ranges(std::size_t channel_count) {
  static constexpr std::uint8_t kRange[8] = {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF};
  Bytes out;
  out.reserve((channel_count + 1) * 8);
  for (std::size_t i = 0; i <= channel_count; ++i) out.insert(out.end(), kRange, kRange + 8);
  return out;
}

TaggedBlock unicode_name_block(std::string_view text) {
  Bytes data;
  write_psd_unicode(string_to_utf16(text), data);
  data.resize((data.size() + 3) / 4 * 4, 0);
  return block("luni", std::move(data));
}

TaggedBlock section_divider_block(const SectionDivider& d) {
  Bytes data;
  PsdWriter w(data);
  w.u32(d.kind == SectionKind::Unknown ? d.kind_value : static_cast<std::uint32_t>(d.kind));
  if (d.blend_mode) {
    w.bytes(fourcc("8BIM"));
    w.bytes(blend_key_bytes(*d.blend_mode));
    if (d.sub_type) w.u32(*d.sub_type);
  }
  return block("lsct", std::move(data));
}

TaggedBlock sheet_color_block(std::uint16_t color) {
  Bytes data;
  PsdWriter w(data);
  w.u16(color);
  w.zeros(6);
  return block("lclr", std::move(data));
}

PsdResult<std::vector<MetadataItem>> read_metadata_items(ByteView bytes) {
  PsdCursor c(bytes);
  std::uint32_t count = 0;
  AV_TRY_ASSIGN(count, c.read_u32());
  if (std::uint64_t(count) * 16 > c.remaining())
    return core::Err{PsdError::unexpected_end(4, std::uint64_t(count) * 16 - c.remaining())};
  std::vector<MetadataItem> items;
  items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    MetadataItem item;
    AV_TRY_ASSIGN(item.signature, c.read_signature());
    AV_TRY_ASSIGN(item.key, c.read_signature());
    std::uint8_t flag = 0;
    AV_TRY_ASSIGN(flag, c.read_u8());
    item.copy_on_duplicate = flag != 0;
    ByteView pad, data;
    AV_TRY_ASSIGN(pad, c.read_bytes(3));
    std::memcpy(item.pad.data(), pad.data(), 3);
    std::uint32_t len = 0;
    AV_TRY_ASSIGN(len, c.read_u32());
    AV_TRY_ASSIGN(data, c.read_bytes(len));
    item.data.assign(data.begin(), data.end());
    items.push_back(std::move(item));
  }
  if (c.remaining() != 0)
    return core::Err{PsdError::invalid("trailing bytes after metadata items")};
  return items;
}

Bytes write_metadata_items(const std::vector<MetadataItem>& items) {
  Bytes out;
  PsdWriter w(out);
  w.u32(static_cast<std::uint32_t>(items.size()));
  for (const MetadataItem& item : items) {
    w.bytes(item.signature);
    w.bytes(item.key);
    w.u8(item.copy_on_duplicate ? 1 : 0);
    w.bytes(item.pad);
    w.u32(static_cast<std::uint32_t>(item.data.size()));
    w.bytes(item.data);
  }
  return out;
}

std::vector<float> samples_to_unit_floats(ByteView samples, std::uint16_t depth) {
  std::vector<float> out;
  if (depth == 16) {
    out.reserve(samples.size() / 2);
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
      out.push_back(float((samples[i] << 8) | samples[i + 1]) / 65535.0f);
  } else {
    out.reserve(samples.size());
    for (std::uint8_t s : samples) out.push_back(float(s) / 255.0f);
  }
  return out;
}

}  // namespace av::psd
