#include "cms/icc_tags.h"

#include <cmath>

#include <fmt/format.h>

#include "core/utf8.h"

namespace av::cms {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint16_t be16(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
std::uint32_t be32(Bytes b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}
double s15f16(Bytes b, std::size_t at) {
  return static_cast<double>(static_cast<std::int32_t>(be32(b, at))) / 65536.0;
}
float sample16(Bytes b, std::size_t at) {
  return static_cast<float>(be16(b, at)) / 65535.0f;
}

// Whether [at, at + len) lies inside a body of `size` bytes, without overflow.
bool fits(std::size_t size, std::uint64_t at, std::uint64_t len) {
  return at <= size && len <= size - at;
}

IccError truncated() {
  return IccError::truncated();
}

std::vector<float> read_samples(Bytes b, std::size_t at, std::size_t count, std::size_t width) {
  std::vector<float> out(count);
  if (width == 1) {
    static const auto kByteValues = [] {
      std::array<float, 256> t{};
      for (std::size_t v = 0; v < 256; ++v) t[v] = static_cast<float>(v) / 255.0f;
      return t;
    }();
    for (std::size_t i = 0; i < count; ++i) out[i] = kByteValues[b[at + i]];
  } else {
    for (std::size_t i = 0; i < count; ++i) out[i] = sample16(b, at + 2 * i);
  }
  return out;
}

std::string encode_utf8(const std::u32string& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) core::append_utf8(out, c);
  return out;
}

std::string trimmed(const std::u32string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && core::is_unicode_space(s[a])) ++a;
  while (b > a && core::is_unicode_space(s[b - 1])) --b;
  return encode_utf8(s.substr(a, b - a));
}

std::u32string decode_utf16be_lossy(Bytes b, std::size_t at, std::size_t units) {
  std::u32string out;
  out.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = be16(b, at + 2 * i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t v = be16(b, at + 2 * (i + 1));
      if (v >= 0xDC00 && v <= 0xDFFF) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    out.push_back(u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : u);
  }
  return out;
}

std::string mluc_text(Bytes b) {
  if (b.size() < 16) return {};
  const std::uint32_t count = be32(b, 8);
  const std::uint64_t record_size = be32(b, 12);
  if (count == 0 || b.size() < 28) return {};
  const auto language_is_en = [&](std::uint64_t at) { return b[at] == 'e' && b[at + 1] == 'n'; };
  std::uint64_t chosen = 16;
  if (!(language_is_en(16) || count == 1)) {
    const std::uint32_t limit = count < 256 ? count : 256;
    for (std::uint32_t i = 1; i < limit; ++i) {
      const std::uint64_t at = 16 + static_cast<std::uint64_t>(i) * record_size;
      if (!fits(b.size(), at, 12)) break;
      if (language_is_en(at)) {
        chosen = at;
        break;
      }
    }
  }
  const std::uint64_t length = be32(b, chosen + 4);
  const std::uint64_t offset = be32(b, chosen + 8);
  if (!fits(b.size(), offset, length)) return {};
  std::u32string s = decode_utf16be_lossy(b, offset, length / 2);
  while (!s.empty() && s.back() == 0) s.pop_back();
  return trimmed(s);
}

std::string cut_text(Bytes b) {
  std::size_t n = 0;
  while (n < b.size() && b[n] != 0) ++n;
  return trimmed(core::decode_utf8_lossy(b.first(n)));
}

// The CLUT element of "mAB " and "mBA " at `at`.
IccResult<Stage> read_ab_clut(Bytes b, std::uint64_t at, std::size_t inputs, std::size_t outputs) {
  std::vector<std::uint64_t> grid(inputs);
  for (std::size_t j = 0; j < inputs; ++j) {
    if (!fits(b.size(), at + j, 1)) return core::Err{truncated()};
    grid[j] = b[at + j];
    if (grid[j] == 0) return core::Err{IccError::invalid("zero grid points")};
  }
  if (!fits(b.size(), at + 16, 1)) return core::Err{truncated()};
  const std::uint8_t precision = b[at + 16];
  unsigned __int128 entries = outputs;
  for (std::uint64_t g : grid) entries *= g;  // at most 255^15 * 15 < 2^128
  if (entries > kIccMaxClutEntries) return core::Err{IccError::invalid("CLUT too large")};
  if (precision != 1 && precision != 2)
    return core::Err{IccError::invalid(fmt::format("CLUT precision {}", precision))};
  const std::size_t count = static_cast<std::size_t>(entries);
  if (!fits(b.size(), at + 20, static_cast<std::uint64_t>(count) * precision))
    return core::Err{truncated()};
  std::vector<float> data = read_samples(b, at + 20, count, precision);
  return stage_clut(clut_new(std::move(grid), outputs, std::move(data)));
}

IccResult<Stage> read_ab_matrix(Bytes b, std::uint64_t at) {
  if (!fits(b.size(), at, 48)) return core::Err{truncated()};
  std::vector<double> m(9), o(3);
  for (std::size_t k = 0; k < 9; ++k) m[k] = s15f16(b, at + 4 * k);
  for (std::size_t k = 0; k < 3; ++k) o[k] = s15f16(b, at + 36 + 4 * k);
  return stage_matrix(std::move(m), std::move(o), 3, 3);
}

IccResult<Stage> curves_stage(Bytes b, std::uint64_t offset, std::size_t count) {
  if (offset > b.size()) return core::Err{truncated()};
  std::vector<ToneCurve> curves;
  AV_TRY_ASSIGN(curves, read_curve_sequence(b, static_cast<std::size_t>(offset), count));
  return stage_curves(std::move(curves));
}

IccResult<IccLut> decode_mft(Bytes b, bool lut16, LutDirection direction) {
  if (b.size() < 11) return core::Err{truncated()};
  const std::size_t in = b[8], out = b[9], grid = b[10];
  if (in < 1 || in > 15 || out < 1 || out > 15 || grid == 0)
    return core::Err{IccError::invalid("bad lut dimensions")};
  if (b.size() < 48) return core::Err{truncated()};
  std::size_t n = 256, m = 256, pos = 48, width = 1;
  if (lut16) {
    if (b.size() < 52) return core::Err{truncated()};
    n = be16(b, 48);
    m = be16(b, 50);
    if (n < 2 || n > 4096 || m < 2 || m > 4096)
      return core::Err{IccError::invalid("bad lut16 table size")};
    pos = 52;
    width = 2;
  }
  const auto read_tables = [&](std::size_t tables, std::size_t entries,
                               std::vector<ToneCurve>& curves) -> bool {
    for (std::size_t t = 0; t < tables; ++t) {
      if (!fits(b.size(), pos, entries * width)) return false;
      curves.push_back(ToneCurve::table(read_samples(b, pos, entries, width)));
      pos += entries * width;
    }
    return true;
  };
  std::vector<ToneCurve> input_curves, output_curves;
  if (!read_tables(in, n, input_curves)) return core::Err{truncated()};

  std::uint64_t entries = 1;
  bool too_large = false;
  for (std::size_t j = 0; j < in && !too_large; ++j) {
    if (__builtin_mul_overflow(entries, static_cast<std::uint64_t>(grid), &entries))
      too_large = true;
  }
  if (!too_large && __builtin_mul_overflow(entries, static_cast<std::uint64_t>(out), &entries))
    too_large = true;
  if (too_large || entries > kIccMaxClutEntries)
    return core::Err{IccError::invalid("CLUT too large")};
  if (!fits(b.size(), pos, entries * width)) return core::Err{truncated()};
  std::vector<float> clut_data = read_samples(b, pos, static_cast<std::size_t>(entries), width);
  pos += static_cast<std::size_t>(entries) * width;

  if (!read_tables(out, m, output_curves)) return core::Err{truncated()};

  IccLut lut;
  lut.input_channels = in;
  lut.output_channels = out;
  lut.kind = lut16 ? LutKind::Lut16 : LutKind::Lut8;
  if (direction == LutDirection::PcsToDevice && in == 3) {
    std::array<double, 9> mat;
    bool identity = true;
    for (std::size_t k = 0; k < 9; ++k) {
      mat[k] = s15f16(b, 12 + 4 * k);
      const double expected = (k % 4 == 0) ? 1.0 : 0.0;
      if (!(std::fabs(mat[k] - expected) < 1e-6)) identity = false;
    }
    if (!identity) lut.stages.push_back(matrix_stage_3x3(mat));
  }
  lut.stages.push_back(stage_curves(std::move(input_curves)));
  lut.stages.push_back(
      stage_clut(clut_new(std::vector<std::uint64_t>(in, grid), out, std::move(clut_data))));
  lut.stages.push_back(stage_curves(std::move(output_curves)));
  return lut;
}

IccResult<IccLut> decode_ab(Bytes b, bool a_to_b) {
  if (b.size() < 10) return core::Err{truncated()};
  const std::size_t in = b[8], out = b[9];
  if (in < 1 || in > 15 || out < 1 || out > 15)
    return core::Err{IccError::invalid("bad lutAB dimensions")};
  if (b.size() < 32) return core::Err{truncated()};
  const std::uint64_t off_b = be32(b, 12), off_matrix = be32(b, 16), off_m = be32(b, 20),
                      off_clut = be32(b, 24), off_a = be32(b, 28);
  IccLut lut;
  lut.input_channels = in;
  lut.output_channels = out;
  lut.kind = LutKind::LutAB;
  const auto push = [&](IccResult<Stage> s) -> IccResult<core::Done> {
    if (!s) return core::Err{std::move(s).error()};
    lut.stages.push_back(std::move(s).value());
    return core::Done{};
  };
  if (a_to_b) {
    if (off_clut != 0) {
      if (off_a == 0) return core::Err{IccError::invalid("lutAtoB with CLUT but no A curves")};
      AV_TRY(push(curves_stage(b, off_a, in)));
      AV_TRY(push(read_ab_clut(b, off_clut, in, out)));
    } else if (in != out) {
      return core::Err{IccError::invalid("lutAtoB without CLUT changes channel count")};
    }
    if (off_matrix != 0) {
      AV_TRY(push(curves_stage(b, off_m, out)));
      AV_TRY(push(read_ab_matrix(b, off_matrix)));
    }
    if (off_b == 0) return core::Err{IccError::invalid("lutAtoB without B curves")};
    AV_TRY(push(curves_stage(b, off_b, out)));
  } else {
    if (off_b == 0) return core::Err{IccError::invalid("lutBtoA without B curves")};
    AV_TRY(push(curves_stage(b, off_b, in)));
    if (off_matrix != 0) {
      AV_TRY(push(read_ab_matrix(b, off_matrix)));
      AV_TRY(push(curves_stage(b, off_m, in)));
    }
    if (off_clut != 0) {
      if (off_a == 0) return core::Err{IccError::invalid("lutBtoA with CLUT but no A curves")};
      AV_TRY(push(read_ab_clut(b, off_clut, in, out)));
      AV_TRY(push(curves_stage(b, off_a, out)));
    } else if (in != out) {
      return core::Err{IccError::invalid("lutBtoA without CLUT changes channel count")};
    }
  }
  return lut;
}

}  // namespace

std::string icc_signature_text(std::uint32_t signature) {
  const std::uint8_t b[4] = {
      static_cast<std::uint8_t>(signature >> 24), static_cast<std::uint8_t>(signature >> 16),
      static_cast<std::uint8_t>(signature >> 8), static_cast<std::uint8_t>(signature)};
  return core::utf8_lossy(b);
}

IccResult<std::optional<std::span<const std::uint8_t>>> find_tag(const IccTagTable& table,
                                                                 std::uint32_t signature) {
  using Found = std::optional<std::span<const std::uint8_t>>;
  for (const IccTagEntry& e : table.entries) {
    if (e.signature != signature) continue;
    if (!fits(table.bytes.size(), e.offset, e.size)) return core::Err{truncated()};
    return Found(table.bytes.subspan(e.offset, e.size));
  }
  return Found{};
}

IccResult<std::array<double, 3>> decode_xyz_tag(std::span<const std::uint8_t> body,
                                                std::uint32_t signature) {
  if (body.size() < 20 || be32(body, 0) != icc_signature("XYZ "))
    return core::Err{
        IccError::invalid(fmt::format("tag {} is not XYZType", icc_signature_text(signature)))};
  return std::array<double, 3>{s15f16(body, 8), s15f16(body, 12), s15f16(body, 16)};
}

namespace {

// The tag `signature` read by `decode` (from its body to an IccResult<T>),
// or nothing when the profile has no such tag.
template <typename T, typename Decode>
IccResult<std::optional<T>> read_optional_tag(const IccTagTable& table, std::uint32_t signature,
                                              Decode decode) {
  std::optional<Bytes> body;
  AV_TRY_ASSIGN(body, find_tag(table, signature));
  std::optional<T> value;
  if (body) AV_TRY_ASSIGN(value, decode(*body));
  return value;
}

}  // namespace

IccResult<std::optional<std::array<double, 3>>> read_xyz_tag(const IccTagTable& table,
                                                             std::uint32_t signature) {
  return read_optional_tag<std::array<double, 3>>(
      table, signature, [&](Bytes body) { return decode_xyz_tag(body, signature); });
}

IccResult<std::optional<ToneCurve>> read_trc_tag(const IccTagTable& table,
                                                 std::uint32_t signature) {
  return read_optional_tag<ToneCurve>(table, signature, [](Bytes body) -> IccResult<ToneCurve> {
    ParsedCurve parsed;
    AV_TRY_ASSIGN(parsed, parse_curve_tag(body));
    return std::move(parsed.curve);
  });
}

IccResult<std::optional<IccLut>> read_lut_tag(const IccTagTable& table, std::uint32_t signature,
                                              LutDirection direction) {
  return read_optional_tag<IccLut>(table, signature,
                                   [&](Bytes body) { return decode_lut_tag(body, direction); });
}

IccResult<ParsedCurve> parse_curve_tag(std::span<const std::uint8_t> b) {
  if (b.size() < 4) return core::Err{truncated()};
  const std::uint32_t type = be32(b, 0);
  if (type == icc_signature("curv")) {
    if (b.size() < 12) return core::Err{truncated()};
    const std::uint32_t n = be32(b, 8);
    if (n == 0) return ParsedCurve{ToneCurve::identity(), 12};
    if (n == 1) {
      if (b.size() < 14) return core::Err{truncated()};
      return ParsedCurve{ToneCurve::make_gamma(be16(b, 12) / 256.0), 14};
    }
    if (n > kIccMaxCurveEntries) return core::Err{IccError::invalid("curve too long")};
    const std::size_t length = 12 + 2 * static_cast<std::size_t>(n);
    if (b.size() < length) return core::Err{truncated()};
    return ParsedCurve{ToneCurve::table(read_samples(b, 12, n, 2)), length};
  }
  if (type == icc_signature("para")) {
    if (b.size() < 10) return core::Err{truncated()};
    const std::uint16_t fn = be16(b, 8);
    if (fn > 4)
      return core::Err{IccError::unsupported(fmt::format("parametric curve type {}", fn))};
    constexpr std::size_t kCounts[5] = {1, 3, 4, 5, 7};
    const std::size_t count = kCounts[fn];
    const std::size_t length = 12 + 4 * count;
    if (b.size() < length) return core::Err{truncated()};
    std::array<double, 7> p{};
    for (std::size_t k = 0; k < count; ++k) p[k] = s15f16(b, 12 + 4 * k);
    if (fn == 0) return ParsedCurve{ToneCurve::make_gamma(p[0]), length};
    return ParsedCurve{ToneCurve::parametric(fn, p), length};
  }
  return core::Err{IccError::unsupported(fmt::format("curve type {}", icc_signature_text(type)))};
}

IccResult<std::vector<ToneCurve>> read_curve_sequence(std::span<const std::uint8_t> body,
                                                      std::size_t offset, std::size_t count) {
  std::vector<ToneCurve> curves;
  curves.reserve(count);
  std::uint64_t pos = offset;
  for (std::size_t i = 0; i < count; ++i) {
    if (pos > body.size()) return core::Err{truncated()};
    ParsedCurve c;
    AV_TRY_ASSIGN(c, parse_curve_tag(body.subspan(static_cast<std::size_t>(pos))));
    pos += (c.length + 3) / 4 * 4;
    curves.push_back(std::move(c.curve));
  }
  return curves;
}

IccResult<IccLut> decode_lut_tag(std::span<const std::uint8_t> body, LutDirection direction) {
  if (body.size() < 4) return core::Err{truncated()};
  const std::uint32_t type = be32(body, 0);
  if (type == icc_signature("mft1")) return decode_mft(body, false, direction);
  if (type == icc_signature("mft2")) return decode_mft(body, true, direction);
  if (type == icc_signature("mAB ")) return decode_ab(body, true);
  if (type == icc_signature("mBA ")) return decode_ab(body, false);
  return core::Err{IccError::unsupported(fmt::format("LUT type {}", icc_signature_text(type)))};
}

std::string read_text_tag(std::span<const std::uint8_t> b) {
  if (b.size() < 4) return {};
  const std::uint32_t type = be32(b, 0);
  if (type == icc_signature("desc")) {
    if (b.size() < 12) return {};
    const std::uint64_t count = be32(b, 8);
    if (!fits(b.size(), 12, count)) return {};
    return cut_text(b.subspan(12, static_cast<std::size_t>(count)));
  }
  if (type == icc_signature("text")) {
    if (b.size() <= 8) return {};
    return cut_text(b.subspan(8));
  }
  if (type == icc_signature("mluc")) return mluc_text(b);
  return {};
}

Stage matrix_stage_3x3(const std::array<double, 9>& m) {
  return stage_matrix(std::vector<double>(m.begin(), m.end()), {0.0, 0.0, 0.0}, 3, 3);
}

}  // namespace av::cms
