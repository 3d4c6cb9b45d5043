#include "psd/resources.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace av::psd {

namespace {

PsdResult<std::string> read_text(PsdCursor& c) {
  Units units;
  AV_TRY_ASSIGN(units, read_psd_unicode(c));
  return psd_unicode_to_string(units);
}

void write_text(const std::string& text, Bytes& out) { write_psd_unicode(string_to_utf16(text), out); }

// A descriptor item as a 64-bit integer: doubles truncated toward zero and
// saturated (NaN gives 0), "long" and "comp" as they are; other kinds and
// missing items absent.
std::optional<std::int64_t> item_integer(const Descriptor& d, std::string_view key) {
  const DescValue* v = d.get(key);
  if (v == nullptr) return std::nullopt;
  auto from_double = [](double x) -> std::int64_t {
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
  };
  if (const auto* x = v->as<DescDouble>()) return from_double(x->value);
  if (const auto* x = v->as<DescUnitFloat>()) return from_double(x->value);
  if (const auto* x = v->as<DescInteger>()) return x->value;
  if (const auto* x = v->as<DescLargeInteger>()) return x->value;
  return std::nullopt;
}

std::int64_t integer_or(const Descriptor& d, std::string_view key, std::int64_t fallback) {
  return item_integer(d, key).value_or(fallback);
}

std::string item_text(const Descriptor& d, std::string_view key) {
  const DescValue* v = d.get(key);
  if (v == nullptr) return {};
  if (const auto* t = v->as<DescText>()) return psd_unicode_to_string(t->units);
  return {};
}

std::optional<std::string> item_enum(const Descriptor& d, std::string_view key) {
  const DescValue* v = d.get(key);
  if (v == nullptr) return std::nullopt;
  if (const auto* e = v->as<DescEnumerated>()) return e->value->value.text();
  return std::nullopt;
}

const Descriptor* item_descriptor(const Descriptor& d, std::string_view key) {
  const DescValue* v = d.get(key);
  if (v == nullptr) return nullptr;
  if (const auto* o = v->as<DescObject>()) return &*o->value;
  return nullptr;
}

std::uint8_t clamp_byte(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); }

// top, left, bottom, right of a "bounds" descriptor.
std::array<std::int32_t, 4> bounds_of(const Descriptor* b) {
  if (b == nullptr) return {};
  return {std::int32_t(integer_or(*b, "Top ", 0)), std::int32_t(integer_or(*b, "Left", 0)),
          std::int32_t(integer_or(*b, "Btom", 0)), std::int32_t(integer_or(*b, "Rght", 0))};
}

// Each descriptor element of the item "slices".
std::vector<SliceRecord> slices_of(const Descriptor& d) {
  std::vector<SliceRecord> out;
  const DescValue* v = d.get("slices");
  const auto* list = v ? v->as<DescList>() : nullptr;
  if (list == nullptr) return out;
  for (const DescValue& e : *list->items)
    if (const auto* o = e.as<DescObject>()) out.push_back(slice_from_descriptor(*o->value));
  return out;
}

PsdResult<SliceRecord> read_binary_slice(PsdCursor& c) {
  SliceRecord s;
  AV_TRY_ASSIGN(s.id, c.read_u32());
  AV_TRY_ASSIGN(s.group_id, c.read_u32());
  AV_TRY_ASSIGN(s.origin, c.read_u32());
  if (s.origin == 1) {
    std::uint32_t layer = 0;
    AV_TRY_ASSIGN(layer, c.read_u32());
    s.layer_id = layer;
  }
  AV_TRY_ASSIGN(s.name, read_text(c));
  AV_TRY_ASSIGN(s.kind, c.read_u32());
  for (std::int32_t& v : s.rect) AV_TRY_ASSIGN(v, c.read_i32());
  AV_TRY_ASSIGN(s.url, read_text(c));
  AV_TRY_ASSIGN(s.target, read_text(c));
  AV_TRY_ASSIGN(s.message, read_text(c));
  AV_TRY_ASSIGN(s.alt_tag, read_text(c));
  std::uint8_t html = 0;
  AV_TRY_ASSIGN(html, c.read_u8());
  s.cell_text_is_html = html != 0;
  AV_TRY_ASSIGN(s.cell_text, read_text(c));
  AV_TRY_ASSIGN(s.horizontal_alignment, c.read_u32());
  AV_TRY_ASSIGN(s.vertical_alignment, c.read_u32());
  for (std::uint8_t& v : s.color) AV_TRY_ASSIGN(v, c.read_u8());
  return s;
}

}  // namespace

PsdResult<ResolutionInfo> read_resolution_info(ByteView data) {
  PsdCursor c(data);
  ResolutionInfo r;
  AV_TRY_ASSIGN(r.h_res, c.read_u32());
  AV_TRY_ASSIGN(r.h_res_unit, c.read_u16());
  AV_TRY_ASSIGN(r.width_unit, c.read_u16());
  AV_TRY_ASSIGN(r.v_res, c.read_u32());
  AV_TRY_ASSIGN(r.v_res_unit, c.read_u16());
  AV_TRY_ASSIGN(r.height_unit, c.read_u16());
  return r;
}

PsdResult<std::optional<ImageResourceValue>> decode_image_resource(const ImageResource& res) {
  using V = ImageResourceValue;
  using Out = std::optional<V>;
  const ByteView data = res.data;
  PsdCursor c(data);
  switch (res.id) {
    case 1005: {
      ResolutionInfo r;
      AV_TRY_ASSIGN(r, read_resolution_info(data));
      return Out(V{r});
    }
    case 1024: {
      std::uint16_t v = 0;
      AV_TRY_ASSIGN(v, c.read_u16());
      return Out(V{V::LayerState{v}});
    }
    case 1026: {
      if (data.size() % 2 != 0) return core::Err{PsdError::invalid("layer group info has odd length")};
      V::LayerGroups g;
      g.ids.reserve(data.size() / 2);
      for (std::size_t i = 0; i < data.size(); i += 2)
        g.ids.push_back(static_cast<std::uint16_t>((data[i] << 8) | data[i + 1]));
      return Out(V{std::move(g)});
    }
    case 1033:
    case 1036:
      return Out(V{V::Thumbnail{data}});
    case 1037:
    case 1049: {
      std::int32_t v = 0;
      AV_TRY_ASSIGN(v, c.read_i32());
      if (res.id == 1037) return Out(V{V::GlobalAngle{v}});
      return Out(V{V::GlobalAltitude{v}});
    }
    case 1039:
      return Out(V{V::IccProfileData{data}});
    case 1057: {
      VersionInfo v;
      AV_TRY_ASSIGN(v.version, c.read_u32());
      std::uint8_t flag = 0;
      AV_TRY_ASSIGN(flag, c.read_u8());
      v.has_real_merged_data = flag != 0;
      AV_TRY_ASSIGN(v.writer_name, read_psd_unicode(c));
      AV_TRY_ASSIGN(v.reader_name, read_psd_unicode(c));
      AV_TRY_ASSIGN(v.file_version, c.read_u32());
      return Out(V{std::move(v)});
    }
    case 1058:
      return Out(V{V::Exif{data}});
    case 1060:
      return Out(V{V::Xmp{data}});
    default:
      return Out{};
  }
}

// ---- slices

SliceRecord slice_from_descriptor(const Descriptor& d) {
  SliceRecord s;
  auto low32 = [&](std::string_view key) {
    return static_cast<std::uint32_t>(integer_or(d, key, 0));
  };
  const auto b = bounds_of(item_descriptor(d, "bounds"));
  s.rect = {b[1], b[0], b[3], b[2]};  // left, top, right, bottom
  s.id = low32("sliceID");
  s.group_id = low32("groupID");
  if (auto o = item_enum(d, "origin"))
    s.origin = *o == "autoGenerated" ? 0 : (*o == "layerGenerated" || *o == "layer") ? 1 : 2;
  else
    s.origin = 2;
  if (auto l = item_integer(d, "layerID")) s.layer_id = static_cast<std::uint32_t>(*l);
  s.name = item_text(d, "Nm  ");
  if (auto k = item_enum(d, "Type"))
    s.kind = *k == "noImage" ? 0 : (*k == "Tbl " || *k == "table") ? 2 : 1;
  s.url = item_text(d, "url");
  s.target = item_text(d, "null");
  s.message = item_text(d, "Msge");
  s.alt_tag = item_text(d, "altTag");
  if (const DescValue* v = d.get("cellTextIsHTML"))
    if (const auto* x = v->as<DescBoolean>()) s.cell_text_is_html = x->value;
  s.cell_text = item_text(d, "cellText");
  const Descriptor* color = item_descriptor(d, "bgColor");
  if (item_enum(d, "bgColorType") == "Clr " && color != nullptr)
    s.color = {clamp_byte(integer_or(*color, "alpha", 255)), clamp_byte(integer_or(*color, "Rd  ", 0)),
               clamp_byte(integer_or(*color, "Grn ", 0)), clamp_byte(integer_or(*color, "Bl  ", 0))};
  s.outsets = {std::int32_t(low32("topOutset")), std::int32_t(low32("leftOutset")),
               std::int32_t(low32("bottomOutset")), std::int32_t(low32("rightOutset"))};
  return s;
}

PsdResult<SlicesResource> read_slices_resource(ByteView data) {
  PsdCursor c(data);
  SlicesResource r;
  AV_TRY_ASSIGN(r.version, c.read_u32());
  if (r.version == 7 || r.version == 8) {
    VersionedDescriptor vd;
    AV_TRY_ASSIGN(vd, read_versioned_descriptor(c));
    const Descriptor& d = vd.descriptor;
    r.bounds = bounds_of(item_descriptor(d, "bounds"));
    r.slices = slices_of(d);
    r.group_name = item_text(d, "baseName");
    return r;
  }
  if (r.version != 6)
    return core::Err{PsdError::invalid("unsupported slices resource version " + std::to_string(r.version))};
  for (std::int32_t& v : r.bounds) AV_TRY_ASSIGN(v, c.read_i32());
  AV_TRY_ASSIGN(r.group_name, read_text(c));
  std::uint32_t count = 0;
  AV_TRY_ASSIGN(count, c.read_u32());
  if (std::uint64_t(count) * 16 > c.remaining())
    return core::Err{PsdError::invalid("slice count exceeds the resource size")};
  r.slices.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    SliceRecord s;
    AV_TRY_ASSIGN(s, read_binary_slice(c));
    r.slices.push_back(std::move(s));
  }
  if (c.remaining() >= 4) {
    // A damaged trailing descriptor costs only the outsets.
    auto vd = read_versioned_descriptor(c);
    if (vd.ok())
      for (const SliceRecord& extra : slices_of(vd->descriptor))
        for (SliceRecord& s : r.slices)
          if (s.id == extra.id) {
            s.outsets = extra.outsets;
            break;
          }
  }
  return r;
}

Bytes write_slices_resource(const SlicesResource& r) {
  Bytes out;
  PsdWriter w(out);
  w.u32(6);
  for (std::int32_t v : r.bounds) w.i32(v);
  write_text(r.group_name, out);
  w.u32(static_cast<std::uint32_t>(r.slices.size()));
  bool any_outset = false;
  for (const SliceRecord& s : r.slices) {
    w.u32(s.id);
    w.u32(s.group_id);
    w.u32(s.origin);
    if (s.origin == 1) w.u32(s.layer_id.value_or(0));
    write_text(s.name, out);
    w.u32(s.kind);
    for (std::int32_t v : s.rect) w.i32(v);
    write_text(s.url, out);
    write_text(s.target, out);
    write_text(s.message, out);
    write_text(s.alt_tag, out);
    w.u8(s.cell_text_is_html ? 1 : 0);
    write_text(s.cell_text, out);
    w.u32(s.horizontal_alignment);
    w.u32(s.vertical_alignment);
    w.bytes(s.color);
    for (std::int32_t v : s.outsets) any_outset = any_outset || v != 0;
  }
  if (any_outset) {
    std::vector<DescValue> list;
    list.reserve(r.slices.size());
    for (const SliceRecord& s : r.slices)
      list.push_back(DescObject{descriptor_new("slice")
                                    .with_item("sliceID", DescInteger{std::int32_t(s.id)})
                                    .with_item("topOutset", DescInteger{s.outsets[0]})
                                    .with_item("leftOutset", DescInteger{s.outsets[1]})
                                    .with_item("bottomOutset", DescInteger{s.outsets[2]})
                                    .with_item("rightOutset", DescInteger{s.outsets[3]})});
    w.u32(16);
    write_descriptor(descriptor_new("null").with_item("slices", DescList{std::move(list)}), out);
  }
  return out;
}

}  // namespace av::psd
