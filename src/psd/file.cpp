#include "psd/file.h"

#include <fmt/format.h>

#include "core/checked.h"
#include "psd/compression.h"
#include "psd/compression_internal.h"

namespace av::psd {

namespace {

constexpr FourCC kBlendKeys[28] = {
    fourcc("pass"), fourcc("norm"), fourcc("diss"), fourcc("dark"), fourcc("mul "),
    fourcc("idiv"), fourcc("lbrn"), fourcc("dkCl"), fourcc("lite"), fourcc("scrn"),
    fourcc("div "), fourcc("lddg"), fourcc("lgCl"), fourcc("over"), fourcc("sLit"),
    fourcc("hLit"), fourcc("vLit"), fourcc("lLit"), fourcc("pLit"), fourcc("hMix"),
    fourcc("diff"), fourcc("smud"), fourcc("fsub"), fourcc("fdiv"), fourcc("hue "),
    fourcc("sat "), fourcc("colr"), fourcc("lum ")};

constexpr std::uint64_t kMaxSide = 300000;
constexpr std::size_t kMaxLayerChannels = 64;
constexpr std::uint64_t kMinLayerRecord = 34;

Bytes copy(ByteView v) { return Bytes(v.begin(), v.end()); }

// ---- layer mask

std::uint64_t param_size(std::uint8_t b) {
  return (b & 1u) + 8u * ((b >> 1) & 1u) + ((b >> 2) & 1u) + 8u * ((b >> 3) & 1u);
}

PsdResult<RealMask> read_real(PsdCursor& m) {
  RealMask r;
  AV_TRY_ASSIGN(r.flags, m.read_u8());
  AV_TRY_ASSIGN(r.background, m.read_u8());
  AV_TRY_ASSIGN(r.rect, m.read_rect());
  return r;
}

PsdResult<MaskParameters> read_parameters(PsdCursor& m) {
  MaskParameters p;
  AV_TRY_ASSIGN(p.flags, m.read_u8());
  if (p.flags & 1) {
    std::uint8_t v = 0;
    AV_TRY_ASSIGN(v, m.read_u8());
    p.user_density = v;
  }
  if (p.flags & 2) {
    double v = 0;
    AV_TRY_ASSIGN(v, m.read_f64());
    p.user_feather = v;
  }
  if (p.flags & 4) {
    std::uint8_t v = 0;
    AV_TRY_ASSIGN(v, m.read_u8());
    p.vector_density = v;
  }
  if (p.flags & 8) {
    double v = 0;
    AV_TRY_ASSIGN(v, m.read_f64());
    p.vector_feather = v;
  }
  return p;
}

// Any shortfall makes the caller keep the mask raw.
PsdResult<LayerMask> parse_mask(ByteView bytes) {
  PsdCursor m(bytes);
  LayerMask mask;
  AV_TRY_ASSIGN(mask.rect, m.read_rect());
  AV_TRY_ASSIGN(mask.default_color, m.read_u8());
  AV_TRY_ASSIGN(mask.flags, m.read_u8());
  bool real_before_params = false;
  if (mask.flags & 0x10) {
    if (mask_real_part_first(bytes)) {
      if (m.remaining() >= 18) {
        RealMask r;
        AV_TRY_ASSIGN(r, read_real(m));
        mask.real = r;
        real_before_params = true;
      }
      MaskParameters p;
      AV_TRY_ASSIGN(p, read_parameters(m));
      mask.parameters = p;
    } else {
      MaskParameters p;
      AV_TRY_ASSIGN(p, read_parameters(m));
      mask.parameters = p;
      if (m.remaining() >= 18) {
        RealMask r;
        AV_TRY_ASSIGN(r, read_real(m));
        mask.real = r;
      }
    }
  } else if (m.remaining() >= 18) {
    RealMask r;
    AV_TRY_ASSIGN(r, read_real(m));
    mask.real = r;
  }
  mask.trailing = copy(m.rest());
  mask.real_first = real_before_params || !mask.parameters || !mask.real;
  return mask;
}

PsdResult<LayerRecord> read_layer_record(PsdCursor& c, bool is_psb,
                                         std::vector<std::uint64_t>& lengths) {
  LayerRecord rec;
  AV_TRY_ASSIGN(rec.bounds, c.read_rect());
  std::uint16_t nch = 0;
  AV_TRY_ASSIGN(nch, c.read_u16());
  if (nch > kMaxLayerChannels) return core::Err{PsdError::limit("too many channels in layer")};
  rec.channels.reserve(nch);
  for (std::uint16_t i = 0; i < nch; ++i) {
    ChannelData ch;
    AV_TRY_ASSIGN(ch.id, c.read_i16());
    std::uint64_t len = 0;
    AV_TRY_ASSIGN(len, c.read_length(is_psb));
    lengths.push_back(len);
    rec.channels.push_back(std::move(ch));
  }
  FourCC sig{};
  AV_TRY_ASSIGN(sig, c.read_signature());
  if (sig != fourcc("8BIM"))
    return core::Err{PsdError{PsdError::InvalidSignature{sig, "8BIM (layer blend mode)"}}};
  FourCC key{};
  AV_TRY_ASSIGN(key, c.read_signature());
  rec.blend_mode = blend_key_from_bytes(key);
  AV_TRY_ASSIGN(rec.opacity, c.read_u8());
  AV_TRY_ASSIGN(rec.clipping, c.read_u8());
  AV_TRY_ASSIGN(rec.flags, c.read_u8());
  AV_TRY_ASSIGN(rec.filler, c.read_u8());
  std::uint32_t extra_len = 0;
  AV_TRY_ASSIGN(extra_len, c.read_u32());
  PsdCursor e(ByteView{});
  AV_TRY_ASSIGN(e, c.range_cursor(extra_len));
  std::uint32_t mask_len = 0;
  AV_TRY_ASSIGN(mask_len, e.read_u32());
  ByteView mask_bytes;
  AV_TRY_ASSIGN(mask_bytes, e.read_bytes(mask_len));
  if (mask_len != 0) {
    auto parsed = parse_mask(mask_bytes);
    if (parsed.ok())
      rec.mask = std::move(parsed).value();
    else
      rec.mask = RawMask{copy(mask_bytes)};
  }
  std::uint32_t ranges_len = 0;
  AV_TRY_ASSIGN(ranges_len, e.read_u32());
  ByteView ranges;
  AV_TRY_ASSIGN(ranges, e.read_bytes(ranges_len));
  rec.blending_ranges = copy(ranges);
  AV_TRY_ASSIGN(rec.name, e.read_pascal_string(4));
  TaggedBlockRun run;
  AV_TRY_ASSIGN(run, read_tagged_blocks(e, is_psb));
  rec.blocks = std::move(run.blocks);
  rec.extra_trailing = std::move(run.trailing);
  return rec;
}

PsdResult<core::Done> check_merged_image(const PsdHeader& h, std::uint16_t code, ByteView data,
                                         const std::function<bool()>& cancelled) {
  const std::uint64_t row_bytes = plane_row_bytes(h.width, h.depth);
  const auto e = core::checked_product(h.channels, h.height, row_bytes);
  if (!e) return core::Err{PsdError::limit("decoded size overflow")};
  const std::uint64_t expected = *e;
  const std::uint64_t r = data.size();
  switch (compression_from_code(code)) {
    case PsdCompression::Raw:
      if (r < expected) return core::Err{PsdError::unexpected_end(r, expected - r)};
      break;
    case PsdCompression::Rle: {
      const std::uint64_t entry = h.is_psb ? 4 : 2;
      const std::uint64_t rows = std::uint64_t(h.channels) * h.height;
      const std::uint64_t table = rows * entry;  // at most 56 x 300000 x 4
      if (r < table) return core::Err{PsdError::unexpected_end(0, table - r)};
      PsdCursor t(data.first(table));
      std::uint64_t sum = 0;
      for (std::uint64_t i = 0; i < rows; ++i) sum += h.is_psb ? *t.read_u32() : *t.read_u16();
      if (r - table < sum) return core::Err{PsdError::unexpected_end(r, table + sum - r)};
      break;
    }
    case PsdCompression::Zip:
    case PsdCompression::ZipPrediction:
      AV_TRY(detail::zlib_check_stream(data, expected, cancelled));
      break;
    case PsdCompression::Unknown:
      break;
  }
  return core::Done{};
}

}  // namespace

BlendKey blend_key_from_bytes(const FourCC& key) {
  for (std::size_t i = 0; i < 28; ++i)
    if (kBlendKeys[i] == key) return BlendKey{static_cast<PsdBlendMode>(i), {}};
  return BlendKey{PsdBlendMode::Other, key};
}

FourCC blend_key_bytes(const BlendKey& key) {
  if (key.mode == PsdBlendMode::Other) return key.other;
  return kBlendKeys[static_cast<std::size_t>(key.mode)];
}

bool mask_real_part_first(ByteView m) {
  const std::uint64_t len = m.size();
  if (len < 19) return false;
  const std::uint8_t a = m[18];
  const std::uint64_t sa = param_size(a);
  if (len >= sa + 19 && len <= sa + 22) return false;
  if (len < 37) return false;
  const std::uint8_t b = m[36];
  const std::uint64_t sb = param_size(b);
  if (!(len >= sb + 37 && len <= sb + 40)) return false;
  if (a > 15) return true;
  if (!(len >= sa + 37 && len <= sa + 40)) return true;
  const std::uint8_t bg_params_first = m[sa + 20];
  if (bg_params_first != 0 && bg_params_first != 255) return true;
  if (b < 16 && (m[19] == 0 || m[19] == 255)) return true;
  return false;
}

PsdResult<core::Done> validate_psd_header(const PsdHeader& h) {
  if (h.channels < 1 || h.channels > 56)
    return core::Err{PsdError::invalid(fmt::format("channel count {} out of range 1..=56", h.channels))};
  if (h.width == 0 || h.height == 0)
    return core::Err{PsdError::invalid(
        fmt::format("image dimensions {}x{} must be at least 1x1", h.width, h.height))};
  if (h.width > kMaxSide || h.height > kMaxSide)
    return core::Err{PsdError::limit("image dimensions exceed 300000")};
  if (h.depth != 1 && h.depth != 8 && h.depth != 16 && h.depth != 32)
    return core::Err{PsdError::invalid(fmt::format("unsupported bit depth {}", h.depth))};
  return core::Done{};
}

PsdResult<ImageResource> read_image_resource(PsdCursor& c) {
  ImageResource res;
  AV_TRY_ASSIGN(res.signature, c.read_signature());
  static constexpr FourCC kSigs[] = {fourcc("8BIM"), fourcc("AgHg"), fourcc("DCSR"),
                                     fourcc("MeSa"), fourcc("PHUT")};
  bool known = false;
  for (const FourCC& k : kSigs) known = known || k == res.signature;
  if (!known)
    return core::Err{PsdError{PsdError::InvalidSignature{res.signature, "8BIM resource"}}};
  AV_TRY_ASSIGN(res.id, c.read_u16());
  AV_TRY_ASSIGN(res.name, c.read_pascal_string(2));
  std::uint32_t len = 0;
  AV_TRY_ASSIGN(len, c.read_u32());
  ByteView data;
  AV_TRY_ASSIGN(data, c.read_bytes(len));
  res.data = copy(data);
  if (len & 1) AV_TRY(c.read_u8());
  return res;
}

PsdResult<LayerInfo> read_layer_info(ByteView bytes, bool is_psb) {
  PsdCursor c(bytes);
  LayerInfo info;
  std::int16_t count = 0;
  AV_TRY_ASSIGN(count, c.read_i16());
  info.merged_alpha = count < 0;
  const std::uint64_t n = static_cast<std::uint16_t>(count < 0 ? -static_cast<std::int32_t>(count)
                                                               : count);
  if (c.remaining() < n * kMinLayerRecord)
    return core::Err{PsdError::unexpected_end(2, n * kMinLayerRecord - c.remaining())};
  info.records.reserve(n);
  std::vector<std::uint64_t> lengths;
  for (std::uint64_t i = 0; i < n; ++i) {
    LayerRecord rec;
    AV_TRY_ASSIGN(rec, read_layer_record(c, is_psb, lengths));
    info.records.push_back(std::move(rec));
  }
  std::size_t li = 0;
  for (LayerRecord& rec : info.records) {
    for (ChannelData& ch : rec.channels) {
      const std::uint64_t len = lengths[li++];
      if (len == 0) continue;
      if (len == 1) return core::Err{PsdError::invalid("channel data length 1")};
      std::uint16_t code = 0;
      AV_TRY_ASSIGN(code, c.read_u16());
      ByteView data;
      AV_TRY_ASSIGN(data, c.read_bytes(len - 2));
      ch.compression = code;
      ch.data = copy(data);
    }
  }
  const ByteView rest = c.rest();
  bool standard = rest.size() == c.position() % 2;
  for (std::uint8_t b : rest) standard = standard && b == 0;
  if (!standard) info.padding = copy(rest);
  return info;
}

PsdResult<PsdFile> read_psd(ByteView bytes) { return read_psd(bytes, {}); }

PsdResult<PsdFile> read_psd(ByteView bytes, const std::function<bool()>& cancelled) {
  PsdCursor c(bytes);
  PsdFile f;
  FourCC sig{};
  AV_TRY_ASSIGN(sig, c.read_signature());
  if (sig != fourcc("8BPS")) return core::Err{PsdError{PsdError::InvalidSignature{sig, "8BPS"}}};
  std::uint16_t version = 0;
  AV_TRY_ASSIGN(version, c.read_u16());
  if (version != 1 && version != 2)
    return core::Err{PsdError{PsdError::UnsupportedVersion{version}}};
  PsdHeader& h = f.header;
  h.is_psb = version == 2;
  ByteView reserved;
  AV_TRY_ASSIGN(reserved, c.read_bytes(6));
  std::copy(reserved.begin(), reserved.end(), h.reserved.begin());
  AV_TRY_ASSIGN(h.channels, c.read_u16());
  AV_TRY_ASSIGN(h.height, c.read_u32());
  AV_TRY_ASSIGN(h.width, c.read_u32());
  AV_TRY_ASSIGN(h.depth, c.read_u16());
  AV_TRY_ASSIGN(h.color_mode_number, c.read_u16());
  h.color_mode = color_mode_from_number(h.color_mode_number);
  AV_TRY(validate_psd_header(h));

  std::uint32_t cm_len = 0;
  AV_TRY_ASSIGN(cm_len, c.read_u32());
  ByteView cm;
  AV_TRY_ASSIGN(cm, c.read_bytes(cm_len));
  f.color_mode_data = copy(cm);

  std::uint32_t res_len = 0;
  AV_TRY_ASSIGN(res_len, c.read_u32());
  PsdCursor res(ByteView{});
  AV_TRY_ASSIGN(res, c.range_cursor(res_len));
  while (res.remaining() > 0) {
    ImageResource r;
    AV_TRY_ASSIGN(r, read_image_resource(res));
    f.image_resources.push_back(std::move(r));
  }

  std::uint64_t lm_len = 0;
  AV_TRY_ASSIGN(lm_len, c.read_length(h.is_psb));
  PsdCursor s(ByteView{});
  AV_TRY_ASSIGN(s, c.range_cursor(lm_len));
  if (s.remaining() > 0) {
    std::uint64_t li_len = 0;
    AV_TRY_ASSIGN(li_len, s.read_length(h.is_psb));
    if (li_len != 0) {
      ByteView li;
      AV_TRY_ASSIGN(li, s.read_bytes(li_len));
      LayerInfo info;
      AV_TRY_ASSIGN(info, read_layer_info(li, h.is_psb));
      f.layer_info = std::move(info);
    }
    if (s.remaining() < 4) {
      f.layer_section_trailing = copy(s.rest());
      s.skip_to_end();
    } else {
      std::uint32_t gm_len = 0;
      AV_TRY_ASSIGN(gm_len, s.read_u32());
      ByteView gm;
      AV_TRY_ASSIGN(gm, s.read_bytes(gm_len));
      f.global_layer_mask = copy(gm);
      TaggedBlockRun run;
      AV_TRY_ASSIGN(run, read_tagged_blocks(s, h.is_psb));
      f.global_blocks = std::move(run.blocks);
      f.layer_section_trailing = std::move(run.trailing);
    }
    if (li_len == 0) {
      for (std::size_t i = 0; i < f.global_blocks.size(); ++i) {
        const TaggedBlock& b = f.global_blocks[i];
        if (b.key != fourcc("Layr") && b.key != fourcc("Lr16") && b.key != fourcc("Lr32")) continue;
        auto parsed = read_layer_info(b.data, h.is_psb);
        if (parsed.ok()) {
          f.layer_info = std::move(parsed).value();
          f.layer_info_source = LayerInfoSource{b.padding, i, b.signature, b.key};
          f.global_blocks.erase(f.global_blocks.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
      }
    }
  }

  if (c.remaining() < 2) return core::Err{PsdError::unexpected_end(c.position(), 2 - c.remaining())};
  AV_TRY_ASSIGN(f.image_data.compression, c.read_u16());
  const ByteView data = c.rest();
  AV_TRY(check_merged_image(h, f.image_data.compression, data, cancelled));
  f.image_data.data = copy(data);
  c.skip_to_end();
  return f;
}

// ---- writing

PsdResult<core::Done> write_image_resource(const ImageResource& r, Bytes& out) {
  PsdWriter w(out);
  w.bytes(r.signature);
  w.u16(r.id);
  write_pascal_string(out, r.name, 2);
  if (r.data.size() > 0xFFFFFFFFull)
    return core::Err{PsdError::limit("section too large for 32-bit length (use PSB)")};
  w.u32(static_cast<std::uint32_t>(r.data.size()));
  w.bytes(r.data);
  if (r.data.size() & 1) w.u8(0);
  return core::Done{};
}

PsdResult<Bytes> write_image_resources(const std::vector<ImageResource>& resources) {
  Bytes out;
  for (const ImageResource& r : resources) AV_TRY(write_image_resource(r, out));
  return out;
}

namespace {
void write_real(PsdWriter& w, const RealMask& r) {
  w.u8(r.flags);
  w.u8(r.background);
  w.i32(r.rect.top), w.i32(r.rect.left), w.i32(r.rect.bottom), w.i32(r.rect.right);
}

void write_mask(PsdWriter& w, const LayerMaskData& data) {
  if (const auto* raw = std::get_if<RawMask>(&data)) {
    w.bytes(raw->bytes);
    return;
  }
  const auto* m = std::get_if<LayerMask>(&data);
  if (!m) return;
  w.i32(m->rect.top), w.i32(m->rect.left), w.i32(m->rect.bottom), w.i32(m->rect.right);
  w.u8(m->default_color);
  w.u8(m->flags);
  if (m->real && m->real_first) write_real(w, *m->real);
  if (m->parameters) {
    const MaskParameters& p = *m->parameters;
    w.u8(p.flags);
    if (p.user_density) w.u8(*p.user_density);
    if (p.user_feather) w.f64(*p.user_feather);
    if (p.vector_density) w.u8(*p.vector_density);
    if (p.vector_feather) w.f64(*p.vector_feather);
  }
  if (m->real && !m->real_first) write_real(w, *m->real);
  w.bytes(m->trailing);
}

PsdResult<core::Done> write_layer_body(const LayerInfo& info, Bytes& out, bool is_psb,
                                       bool with_data) {
  if (info.records.size() > 32767) return core::Err{PsdError::limit("more than 32767 layers")};
  PsdWriter w(out);
  const auto n = static_cast<std::int16_t>(info.records.size());
  w.i16(info.merged_alpha ? static_cast<std::int16_t>(-n) : n);
  for (const LayerRecord& r : info.records) AV_TRY(write_layer_record(r, out, is_psb));
  if (!with_data) return core::Done{};
  for (const LayerRecord& r : info.records)
    for (const ChannelData& ch : r.channels)
      if (ch.compression) {
        w.u16(*ch.compression);
        w.bytes(ch.data);
      }
  return core::Done{};
}
}  // namespace

PsdResult<core::Done> write_layer_record(const LayerRecord& r, Bytes& out, bool is_psb) {
  PsdWriter w(out);
  w.i32(r.bounds.top), w.i32(r.bounds.left), w.i32(r.bounds.bottom), w.i32(r.bounds.right);
  // The reader refuses more than 64 channels in a record; the writer never
  // writes a file its own reader refuses.
  if (r.channels.size() > kMaxLayerChannels)
    return core::Err{PsdError::limit("too many channels")};
  w.u16(static_cast<std::uint16_t>(r.channels.size()));
  for (const ChannelData& ch : r.channels) {
    w.i16(ch.id);
    const std::uint64_t len = ch.compression ? ch.data.size() + 2 : 0;
    if (!is_psb && len > 0xFFFFFFFFull)
      return core::Err{PsdError::limit("section too large for 32-bit length (use PSB)")};
    w.uint(len, is_psb ? 8 : 4);
  }
  w.bytes(fourcc("8BIM"));
  w.bytes(blend_key_bytes(r.blend_mode));
  w.u8(r.opacity), w.u8(r.clipping), w.u8(r.flags), w.u8(r.filler);
  const std::size_t extra = w.placeholder(4);
  const std::size_t mask = w.placeholder(4);
  write_mask(w, r.mask);
  AV_TRY(w.patch_length(mask, 4));
  if (r.blending_ranges.size() > 0xFFFFFFFFull)
    return core::Err{PsdError::limit("section too large for 32-bit length (use PSB)")};
  w.u32(static_cast<std::uint32_t>(r.blending_ranges.size()));
  w.bytes(r.blending_ranges);
  write_pascal_string(out, r.name, 4);
  AV_TRY(write_tagged_blocks(r.blocks, out, is_psb));
  w.bytes(r.extra_trailing);
  AV_TRY(w.patch_length(extra, 4));
  return core::Done{};
}

PsdResult<core::Done> write_layer_info(const LayerInfo& info, Bytes& out, bool is_psb) {
  const std::size_t start = out.size();
  AV_TRY(write_layer_body(info, out, is_psb, true));
  if (info.padding)
    out.insert(out.end(), info.padding->begin(), info.padding->end());
  else if ((out.size() - start) & 1)
    out.push_back(0);
  return core::Done{};
}

PsdResult<std::uint64_t> layer_info_body_size(const LayerInfo& info, bool is_psb) {
  Bytes scratch;
  AV_TRY(write_layer_body(info, scratch, is_psb, false));
  std::uint64_t size = scratch.size();
  for (const LayerRecord& r : info.records)
    for (const ChannelData& ch : r.channels)
      if (ch.compression) {
        const std::uint64_t add = ch.data.size() + 2;
        size = size > ~std::uint64_t(0) - add ? ~std::uint64_t(0) : size + add;
      }
  return size;
}

PsdResult<core::Done> pad_layer_info(LayerInfo& info, bool is_psb, std::uint64_t multiple) {
  const std::uint64_t m = multiple == 0 ? 1 : multiple;
  std::uint64_t size = 0;
  AV_TRY_ASSIGN(size, layer_info_body_size(info, is_psb));
  info.padding = Bytes((m - size % m) % m, 0);
  return core::Done{};
}

PsdResult<Bytes> write_psd(const PsdFile& f) {
  Bytes out;
  PsdWriter w(out);
  const PsdHeader& h = f.header;
  const bool psb = h.is_psb;
  const unsigned lw = psb ? 8 : 4;
  w.bytes(fourcc("8BPS"));
  w.u16(psb ? 2 : 1);
  w.bytes(h.reserved);
  w.u16(h.channels);
  w.u32(h.height);
  w.u32(h.width);
  w.u16(h.depth);
  static constexpr std::uint16_t kModeNumbers[] = {0, 1, 2, 3, 4, 7, 8, 9};
  w.u16(h.color_mode == PsdColorMode::Unknown ? h.color_mode_number
                                              : kModeNumbers[static_cast<int>(h.color_mode)]);
  if (f.color_mode_data.size() > 0xFFFFFFFFull)
    return core::Err{PsdError::limit("section too large for 32-bit length (use PSB)")};
  w.u32(static_cast<std::uint32_t>(f.color_mode_data.size()));
  w.bytes(f.color_mode_data);
  const std::size_t res = w.placeholder(4);
  for (const ImageResource& r : f.image_resources) AV_TRY(write_image_resource(r, out));
  AV_TRY(w.patch_length(res, 4));

  const bool L = f.layer_info.has_value();
  const bool M = f.global_layer_mask.has_value();
  const bool S = f.layer_info_source.has_value();
  const std::size_t B = f.global_blocks.size();
  const std::size_t section = w.placeholder(lw);
  if (!L && !M && B == 0) {
    if (!f.layer_section_trailing.empty()) {
      w.placeholder(lw);
      w.bytes(f.layer_section_trailing);
    }
  } else {
    const std::size_t li = w.placeholder(lw);
    if (L && !S) AV_TRY(write_layer_info(*f.layer_info, out, psb));
    AV_TRY(w.patch_length(li, lw));
    if (M) {
      if (f.global_layer_mask->size() > 0xFFFFFFFFull)
        return core::Err{PsdError::limit("section too large for 32-bit length (use PSB)")};
      w.u32(static_cast<std::uint32_t>(f.global_layer_mask->size()));
      w.bytes(*f.global_layer_mask);
    } else if ((L && S) || B > 0) {
      w.u32(0);
    }
    if (!S || !L) {
      AV_TRY(write_tagged_blocks(f.global_blocks, out, psb));
    } else {
      const LayerInfoSource& src = *f.layer_info_source;
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(src.index, B));
      const std::vector<TaggedBlock> before(f.global_blocks.begin(),
                                            f.global_blocks.begin() + static_cast<std::ptrdiff_t>(k));
      const std::vector<TaggedBlock> after(f.global_blocks.begin() + static_cast<std::ptrdiff_t>(k),
                                           f.global_blocks.end());
      AV_TRY(write_tagged_blocks(before, out, psb));
      w.bytes(src.signature);
      w.bytes(src.key);
      const unsigned bw = key_has_long_length(psb, src.key) ? 8 : 4;
      const std::size_t bl = w.placeholder(bw);
      AV_TRY(write_layer_info(*f.layer_info, out, psb));
      const std::uint64_t body = out.size() - bl - bw;
      AV_TRY(w.patch_length(bl, bw));
      if (src.padding)
        w.bytes(*src.padding);
      else if (body & 1)
        w.u8(0);
      AV_TRY(write_tagged_blocks(after, out, psb));
    }
    w.bytes(f.layer_section_trailing);
  }
  AV_TRY(w.patch_length(section, lw));
  w.u16(f.image_data.compression);
  w.bytes(f.image_data.data);
  return out;
}

ImageResource version_info_resource(bool has_real_merged_data) {
  ImageResource r;
  r.signature = fourcc("8BIM");
  r.id = 1057;
  PsdWriter w(r.data);
  w.u32(1);
  w.u8(has_real_merged_data ? 1 : 0);
  for (std::string_view name : {std::string_view("Rarev Radozovor"),
                                std::string_view("Rarev Radozovor CS6")}) {
    const auto units = psd_unicode_from_str(name);
    w.u32(static_cast<std::uint32_t>(units.size()));
    for (std::uint16_t u : units) w.u16(u);
  }
  w.u32(1);
  return r;
}

Bytes hdr_toning_default_bytes() {
  Bytes out;
  PsdWriter w(out);
  w.bytes(fourcc("hdrt"));
  w.u32(3);
  w.u32(0x3E6B851F);  // 0.23f
  w.u32(2);
  const auto linear = psd_unicode_from_str("Linear");
  w.u32(static_cast<std::uint32_t>(linear.size()));
  for (std::uint16_t u : linear) w.u16(u);
  w.u16(2), w.u16(2);
  w.u16(0), w.u16(0), w.u16(255), w.u16(255);
  w.u8(1), w.u8(1);
  w.zeros(8);
  w.u32(0x41800000);  // 16.0f
  w.u32(1);
  w.u32(0);
  w.u32(0x3F800000);  // 1.0f
  w.bytes(fourcc("hdra"));
  w.u32(6);
  w.u32(0);
  w.u32(0x41A00000);  // 20.0f
  w.u32(0x41F00000);  // 30.0f
  w.u32(0), w.u32(0);
  w.u32(0x3F800000);
  w.zeros(6);
  return out;
}

}  // namespace av::psd
