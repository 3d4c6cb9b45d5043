#include "cms/icc_writer.h"

#include <cmath>
#include <cstring>

#include "color/pixel_format.h"
#include "core/siphash.h"
#include "core/utf8.h"

namespace av::cms {

namespace {

using Out = std::vector<std::uint8_t>;

void put_u8(Out& o, unsigned v) {
  o.push_back(static_cast<std::uint8_t>(v));
}
void put_u16(Out& o, unsigned v) {
  o.push_back(static_cast<std::uint8_t>(v >> 8));
  o.push_back(static_cast<std::uint8_t>(v));
}
void put_u32(Out& o, std::uint32_t v) {
  put_u16(o, v >> 16);
  put_u16(o, v & 0xFFFFu);
}
void put_sig(Out& o, const char (&s)[5]) {
  put_u32(o, icc_signature(s));
}
void put_s15(Out& o, double v) {
  put_u32(o, static_cast<std::uint32_t>(s15fixed16_encode(v)));
}
void put_zeros(Out& o, std::size_t n) {
  o.insert(o.end(), n, 0);
}
void pad4(Out& o) {
  while (o.size() % 4) o.push_back(0);
}
void set_u32(Out& o, std::size_t at, std::uint32_t v) {
  o[at] = static_cast<std::uint8_t>(v >> 24);
  o[at + 1] = static_cast<std::uint8_t>(v >> 16);
  o[at + 2] = static_cast<std::uint8_t>(v >> 8);
  o[at + 3] = static_cast<std::uint8_t>(v);
}

// UTF-8 to UTF-16 code units; bytes that are not valid UTF-8 become U+FFFD.
std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  for (char32_t cp : core::decode_utf8_lossy(std::span<const std::uint8_t>(
           reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

bool is_kind(const Stage& s, StageKind k) {
  return s.kind == k;
}

bool is_3x3_matrix(const Stage& s) {
  return s.kind == StageKind::Matrix && s.rows == 3 && s.cols == 3 && s.coefficients.size() == 9 &&
         s.offsets.size() == 3;
}

std::size_t natural_size(std::span<const ToneCurve> curves) {
  std::size_t n = 2;
  for (const ToneCurve& c : curves) {
    std::size_t s = 2;
    switch (c.kind) {
      case ToneCurve::Kind::Table:
        s = c.samples.size();
        break;
      case ToneCurve::Kind::Gamma:
      case ToneCurve::Kind::Parametric:
        s = 1024;
        break;
      case ToneCurve::Kind::Identity:
        s = 2;
        break;
    }
    if (s > n) n = s;
  }
  return n > 4096 ? 4096 : n;
}

void put_sample(Out& o, float v, bool lut16) {
  if (lut16)
    put_u16(o, color::encode_u16(v));
  else
    put_u8(o, color::encode_u8(v));
}

void put_curve_tables(Out& o, std::span<const ToneCurve> curves, std::size_t entries, bool lut16) {
  for (const ToneCurve& c : curves) {
    if (c.kind == ToneCurve::Kind::Table && c.samples.size() == entries) {
      for (float v : c.samples) put_sample(o, v, lut16);
    } else {
      for (float v : sample_curve(c, entries)) put_sample(o, v, lut16);
    }
  }
}

// A table the lookup-table tag types can hold: 1..15 inputs, 1..255 points
// on each input, 1..15 outputs.
bool clut_encodable(const Clut& c) {
  if (c.inputs < 1 || c.inputs > 15 || c.outputs < 1 || c.outputs > 15) return false;
  if (c.grid_points.size() != c.inputs) return false;
  for (std::uint64_t g : c.grid_points)
    if (g < 1 || g > 255) return false;
  return c.data.size() == clut_expected_length(c.grid_points, c.outputs);
}

constexpr std::uint32_t kDataStartAlign = 4;

}  // namespace

std::int32_t s15fixed16_encode(double value) {
  if (std::isnan(value)) return 0;
  const double scaled = std::round(value * 65536.0);  // half away from zero
  if (scaled <= -2147483648.0) return INT32_MIN;
  if (scaled >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(scaled);
}

std::vector<float> sample_curve(const ToneCurve& curve, std::size_t n) {
  std::vector<float> out(n);
  if (n == 1) {
    out[0] = static_cast<float>(curve_eval(curve, 0.0));
    return out;
  }
  for (std::size_t i = 0; i < n; ++i)
    out[i] =
        static_cast<float>(curve_eval(curve, static_cast<double>(i) / static_cast<double>(n - 1)));
  return out;
}

std::vector<std::uint8_t> encode_text_tag(std::string_view text) {
  const std::u16string units = to_utf16(text);
  Out o;
  put_sig(o, "mluc");
  put_u32(o, 0);
  put_u32(o, 1);
  put_u32(o, 12);
  put_sig(o, "enUS");
  put_u32(o, static_cast<std::uint32_t>(units.size() * 2));
  put_u32(o, 28);
  for (char16_t u : units) put_u16(o, u);
  return o;
}

std::vector<std::uint8_t> encode_xyz_tag(double x, double y, double z) {
  Out o;
  put_sig(o, "XYZ ");
  put_u32(o, 0);
  put_s15(o, x);
  put_s15(o, y);
  put_s15(o, z);
  return o;
}

std::vector<std::uint8_t> encode_curve_tag(const ToneCurve& curve) {
  Out o;
  switch (curve.kind) {
    case ToneCurve::Kind::Identity:
      put_sig(o, "curv");
      put_u32(o, 0);
      put_u32(o, 0);
      break;
    case ToneCurve::Kind::Gamma:
      put_sig(o, "para");
      put_u32(o, 0);
      put_u16(o, 0);
      put_u16(o, 0);
      put_s15(o, curve.gamma);
      break;
    case ToneCurve::Kind::Parametric: {
      put_sig(o, "para");
      put_u32(o, 0);
      put_u16(o, curve.function_type);
      put_u16(o, 0);
      constexpr std::size_t kCounts[4] = {1, 3, 4, 5};
      const std::size_t n = curve.function_type < 4 ? kCounts[curve.function_type] : 7;
      for (std::size_t k = 0; k < n; ++k) put_s15(o, curve.params[k]);
      break;
    }
    case ToneCurve::Kind::Table:
      put_sig(o, "curv");
      put_u32(o, 0);
      put_u32(o, static_cast<std::uint32_t>(curve.samples.size()));
      for (float v : curve.samples) put_u16(o, color::encode_u16(v));
      break;
  }
  return o;
}

void encode_curve_sequence(std::vector<std::uint8_t>& out, std::span<const ToneCurve> curves) {
  for (const ToneCurve& c : curves) {
    const Out bytes = encode_curve_tag(c);
    out.insert(out.end(), bytes.begin(), bytes.end());
    pad4(out);
  }
}

std::optional<std::vector<std::uint8_t>> encode_lut_tag(const StageList& stages, bool lut16) {
  const Stage* matrix = nullptr;
  std::size_t first = 0;
  if (stages.size() == 4) {
    if (!is_3x3_matrix(stages[0])) return std::nullopt;
    matrix = &stages[0];
    first = 1;
  } else if (stages.size() != 3) {
    return std::nullopt;
  }
  const Stage& in_curves = stages[first];
  const Stage& table = stages[first + 1];
  const Stage& out_curves = stages[first + 2];
  if (!is_kind(in_curves, StageKind::Curves) || !is_kind(table, StageKind::Clut) ||
      !is_kind(out_curves, StageKind::Curves))
    return std::nullopt;
  const Clut& clut = table.clut;
  if (!clut_encodable(clut)) return std::nullopt;
  for (std::uint64_t g : clut.grid_points)
    if (g != clut.grid_points[0]) return std::nullopt;
  // The reader takes one table per CLUT channel; other curve counts would
  // shift every following byte.
  if (in_curves.curves.size() != clut.inputs || out_curves.curves.size() != clut.outputs)
    return std::nullopt;

  Out o;
  if (lut16)
    put_sig(o, "mft2");
  else
    put_sig(o, "mft1");
  put_u32(o, 0);
  put_u8(o, static_cast<unsigned>(clut.inputs));
  put_u8(o, static_cast<unsigned>(clut.outputs));
  put_u8(o, static_cast<unsigned>(clut.grid_points[0]));
  put_u8(o, 0);
  for (std::size_t k = 0; k < 9; ++k)
    put_s15(o, matrix ? matrix->coefficients[k] : (k % 4 == 0 ? 1.0 : 0.0));
  std::size_t n = 256, m = 256;
  if (lut16) {
    n = natural_size(in_curves.curves);
    m = natural_size(out_curves.curves);
    put_u16(o, static_cast<unsigned>(n));
    put_u16(o, static_cast<unsigned>(m));
  }
  o.reserve(o.size() + (clut.data.size() + n * clut.inputs + m * clut.outputs) * (lut16 ? 2 : 1));
  put_curve_tables(o, in_curves.curves, n, lut16);
  for (float v : clut.data) put_sample(o, v, lut16);
  put_curve_tables(o, out_curves.curves, m, lut16);
  return o;
}

std::optional<std::vector<std::uint8_t>> encode_lut_ab_tag(const StageList& stages,
                                                           std::uint64_t input_channels,
                                                           std::uint64_t output_channels,
                                                           bool a_to_b) {
  const Stage *b = nullptr, *mat = nullptr, *m = nullptr, *clut = nullptr, *a = nullptr;
  const std::size_t n = stages.size();
  if (a_to_b) {
    std::size_t rest = 0;
    if (n >= 2 && is_kind(stages[0], StageKind::Curves) && is_kind(stages[1], StageKind::Clut)) {
      a = &stages[0];
      clut = &stages[1];
      rest = 2;
    }
    if (n - rest == 1 && is_kind(stages[rest], StageKind::Curves)) {
      b = &stages[rest];
    } else if (n - rest == 3 && is_kind(stages[rest], StageKind::Curves) &&
               is_kind(stages[rest + 1], StageKind::Matrix) &&
               is_kind(stages[rest + 2], StageKind::Curves)) {
      m = &stages[rest];
      mat = &stages[rest + 1];
      b = &stages[rest + 2];
    } else {
      return std::nullopt;
    }
  } else {
    std::size_t i = 0;
    if (i < n && is_kind(stages[i], StageKind::Curves)) b = &stages[i++];
    if (!b) return std::nullopt;
    if (i + 1 < n && is_kind(stages[i], StageKind::Matrix) &&
        is_kind(stages[i + 1], StageKind::Curves)) {
      mat = &stages[i];
      m = &stages[i + 1];
      i += 2;
    }
    if (i + 1 < n && is_kind(stages[i], StageKind::Clut) &&
        is_kind(stages[i + 1], StageKind::Curves)) {
      clut = &stages[i];
      a = &stages[i + 1];
      i += 2;
    }
    if (i != n) return std::nullopt;
  }
  // The reader takes the matrix element as twelve numbers, and the CLUT's
  // grid points one byte each.
  if (mat && !is_3x3_matrix(*mat)) return std::nullopt;
  if (clut && !clut_encodable(clut->clut)) return std::nullopt;

  Out o;
  if (a_to_b)
    put_sig(o, "mAB ");
  else
    put_sig(o, "mBA ");
  put_u32(o, 0);
  put_u8(o, static_cast<unsigned>(input_channels & 0xFF));
  put_u8(o, static_cast<unsigned>(output_channels & 0xFF));
  put_u16(o, 0);
  put_zeros(o, 20);  // the five element offsets, filled below
  set_u32(o, 12, static_cast<std::uint32_t>(o.size()));
  encode_curve_sequence(o, b->curves);
  if (mat) {
    set_u32(o, 16, static_cast<std::uint32_t>(o.size()));
    for (double v : mat->coefficients) put_s15(o, v);
    for (double v : mat->offsets) put_s15(o, v);
  }
  if (m) {
    set_u32(o, 20, static_cast<std::uint32_t>(o.size()));
    encode_curve_sequence(o, m->curves);
  }
  if (clut) {
    set_u32(o, 24, static_cast<std::uint32_t>(o.size()));
    const Clut& c = clut->clut;
    std::uint8_t grid[16] = {};
    for (std::size_t i = 0; i < c.grid_points.size(); ++i)
      grid[i] = static_cast<std::uint8_t>(c.grid_points[i]);
    o.insert(o.end(), grid, grid + 16);
    put_u8(o, 2);
    put_zeros(o, 3);
    o.reserve(o.size() + 2 * c.data.size());
    for (float v : c.data) put_u16(o, color::encode_u16(v));
    pad4(o);
  }
  if (a) {
    set_u32(o, 28, static_cast<std::uint32_t>(o.size()));
    encode_curve_sequence(o, a->curves);
  }
  return o;
}

std::vector<std::uint8_t> icc_profile_write(const IccProfile& p) {
  struct TagBytes {
    std::uint32_t signature;
    Out bytes;
  };
  std::vector<TagBytes> tags;
  tags.push_back({icc_signature("desc"), encode_text_tag(p.description)});
  tags.push_back({icc_signature("cprt"), encode_text_tag(p.cprt_text)});
  tags.push_back({icc_signature("wtpt"),
                  encode_xyz_tag(p.media_white[0], p.media_white[1], p.media_white[2])});
  if (p.black_point) {
    const auto& b = *p.black_point;
    tags.push_back({icc_signature("bkpt"), encode_xyz_tag(b[0], b[1], b[2])});
  }
  if (p.chromatic_adaptation) {
    Out o;
    put_sig(o, "sf32");
    put_u32(o, 0);
    for (double v : *p.chromatic_adaptation) put_s15(o, v);
    tags.push_back({icc_signature("chad"), std::move(o)});
  }
  if (p.colorants) {
    const auto& m = *p.colorants;
    const std::uint32_t sigs[3] = {icc_signature("rXYZ"), icc_signature("gXYZ"),
                                   icc_signature("bXYZ")};
    for (int c = 0; c < 3; ++c) tags.push_back({sigs[c], encode_xyz_tag(m[c], m[3 + c], m[6 + c])});
  }
  if (p.rgb_trc) {
    const std::uint32_t sigs[3] = {icc_signature("rTRC"), icc_signature("gTRC"),
                                   icc_signature("bTRC")};
    for (int c = 0; c < 3; ++c) tags.push_back({sigs[c], encode_curve_tag((*p.rgb_trc)[c])});
  }
  if (p.gray_trc) tags.push_back({icc_signature("kTRC"), encode_curve_tag(*p.gray_trc)});
  const auto add_lut = [&](const std::optional<IccLut>& lut, std::uint32_t sig, bool a_to_b) {
    if (!lut) return;
    std::optional<Out> bytes;
    switch (lut->kind) {
      case LutKind::Lut8:
        bytes = encode_lut_tag(lut->stages, false);
        break;
      case LutKind::Lut16:
        bytes = encode_lut_tag(lut->stages, true);
        break;
      case LutKind::LutAB:
        bytes = encode_lut_ab_tag(lut->stages, lut->input_channels, lut->output_channels, a_to_b);
        break;
    }
    if (bytes) tags.push_back({sig, std::move(*bytes)});
  };
  add_lut(p.a2b[0], icc_signature("A2B0"), true);
  add_lut(p.a2b[1], icc_signature("A2B1"), true);
  add_lut(p.a2b[2], icc_signature("A2B2"), true);
  add_lut(p.b2a[0], icc_signature("B2A0"), false);
  add_lut(p.b2a[1], icc_signature("B2A1"), false);
  add_lut(p.b2a[2], icc_signature("B2A2"), false);

  // Lay out the data area: identical tag bytes share one block.
  const std::size_t count = tags.size();
  const std::size_t data_start = 132 + 12 * count;
  struct Block {
    std::size_t tag;  // first tag with these bytes
    std::size_t position;
  };
  std::vector<Block> blocks;
  std::vector<std::size_t> position(count);
  std::size_t data_size = 0;
  for (std::size_t i = 0; i < count; ++i) {
    bool shared = false;
    for (const Block& b : blocks) {
      if (tags[b.tag].bytes == tags[i].bytes) {
        position[i] = b.position;
        shared = true;
        break;
      }
    }
    if (shared) continue;
    blocks.push_back({i, data_size});
    position[i] = data_size;
    data_size += tags[i].bytes.size();
    data_size = (data_size + kDataStartAlign - 1) / kDataStartAlign * kDataStartAlign;
  }

  Out o;
  o.reserve(data_start + data_size);
  put_u32(o, static_cast<std::uint32_t>(data_start + data_size));
  put_u32(o, 0);            // preferred CMM
  put_u32(o, 0x04300000u);  // version 4.3.0
  put_u32(o, profile_class_signature(p.profile_class));
  put_u32(o, color_space_signature(p.color_space));
  put_u32(o, p.pcs_is_lab ? icc_signature("Lab ") : icc_signature("XYZ "));
  for (unsigned v : {2026u, 1u, 1u, 0u, 0u, 0u}) put_u16(o, v);
  put_sig(o, "acsp");
  put_zeros(o, 4 + 4 + 4 + 4 + 8);  // platform, flags, manufacturer, model, attributes
  put_u32(o, p.rendering_intent);
  put_s15(o, 0.9642);
  put_s15(o, 1.0);
  put_s15(o, 0.8249);
  put_zeros(o, 4 + 16 + 28);  // creator, profile ID, reserved
  put_u32(o, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    put_u32(o, tags[i].signature);
    put_u32(o, static_cast<std::uint32_t>(data_start + position[i]));
    put_u32(o, static_cast<std::uint32_t>(tags[i].bytes.size()));
  }
  for (const Block& b : blocks) {
    const Out& bytes = tags[b.tag].bytes;
    o.insert(o.end(), bytes.begin(), bytes.end());
    pad4(o);
  }
  return o;
}

IccBytes profile_icc_bytes(const IccProfile& p) {
  if (p.icc_bytes) return p.icc_bytes;
  return std::make_shared<const std::vector<std::uint8_t>>(icc_profile_write(p));
}

std::uint64_t compute_content_hash(const IccProfile& p) {
  return p.content_hash.get_or_compute([&] {
    const IccBytes bytes = profile_icc_bytes(p);
    // SipHash-1-3, zero keys, over the byte count (8 bytes, little-endian)
    // and then the bytes.
    core::SipHasher h(1, 3);
    h.u64(bytes->size());
    h.write(*bytes);
    return h.finish();
  });
}

IccProfile profile_with_written_bytes(IccProfile p) {
  p.icc_bytes.reset();
  p.content_hash.reset();
  p.icc_bytes = std::make_shared<const std::vector<std::uint8_t>>(icc_profile_write(p));
  return p;
}

}  // namespace av::cms
