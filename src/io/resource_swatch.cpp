#include "io/resource_swatch.h"

#include <bit>
#include <cmath>
#include <optional>

#include "core/type_traits.h"

namespace av::io {

using core::Done;
using core::Err;
using psd::Bytes;
using psd::ByteView;
using psd::PsdCursor;
using psd::PsdError;
using psd::PsdResult;

namespace {
constexpr std::size_t kMaxNameUnits = 1024;
constexpr std::uint64_t kMaxAseSwatches = 100000;

// Units as text: the first 1024 kept, trailing NUL units dropped.
std::string units_text(std::vector<std::uint16_t> units) {
  if (units.size() > kMaxNameUnits) units.resize(kMaxNameUnits);
  return psd::psd_unicode_to_string(units);
}

PsdResult<std::string> read_units(PsdCursor& c, std::uint64_t count) {
  psd::ByteView b;
  AV_TRY_ASSIGN(b, c.read_bytes(2 * count));
  std::vector<std::uint16_t> units(std::min<std::uint64_t>(count, kMaxNameUnits));
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<std::uint16_t>(b[2 * i] << 8 | b[2 * i + 1]);
  return units_text(std::move(units));
}

// The name's units cut to 1024, then one NUL unit.
std::vector<std::uint16_t> name_units(const std::string& name) {
  std::vector<std::uint16_t> units = psd::string_to_utf16(name);
  if (units.size() > kMaxNameUnits) units.resize(kMaxNameUnits);
  units.push_back(0);
  return units;
}

AcoColor aco_color(std::uint16_t space, const std::array<std::uint16_t, 4>& w) {
  switch (space) {
    case 0: return {AcoColor::Rgb{{w[0], w[1], w[2]}}};
    case 1: return {AcoColor::Hsb{{w[0], w[1], w[2]}}};
    case 2:
      return {AcoColor::Cmyk{{std::uint16_t(65535 - w[0]), std::uint16_t(65535 - w[1]),
                              std::uint16_t(65535 - w[2]), std::uint16_t(65535 - w[3])}}};
    case 7: return {AcoColor::Lab{{w[0], w[1], w[2]}}};
    case 8: return {AcoColor::Gray{w[0]}};
    default: return {AcoColor::Other{space, w}};
  }
}

PsdResult<std::vector<AcoSwatch>> read_aco_section(PsdCursor& c, int version) {
  std::uint16_t count = 0;
  AV_TRY_ASSIGN(count, c.read_u16());
  const std::uint64_t need = std::uint64_t{count} * (version == 1 ? 10 : 14);
  if (need > c.remaining()) return Err{PsdError::unexpected_end(c.position(), need - c.remaining())};
  std::vector<AcoSwatch> out;
  out.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t space = 0;
    AV_TRY_ASSIGN(space, c.read_u16());
    std::array<std::uint16_t, 4> w{};
    for (auto& x : w) AV_TRY_ASSIGN(x, c.read_u16());
    AcoSwatch s{{}, aco_color(space, w)};
    if (version == 2) {
      std::uint32_t units = 0;
      AV_TRY_ASSIGN(units, c.read_u32());
      AV_TRY_ASSIGN(s.name, read_units(c, units));
    }
    out.push_back(std::move(s));
  }
  return out;
}

void write_aco_section(psd::PsdWriter& w, const std::vector<AcoSwatch>& swatches, int version) {
  w.u16(static_cast<std::uint16_t>(version));
  w.u16(static_cast<std::uint16_t>(swatches.size()));
  for (const AcoSwatch& s : swatches) {
    std::uint16_t space = 0;
    std::array<std::uint16_t, 4> words{};
    std::visit(core::Overloaded{
                   [&](const AcoColor::Rgb& c) { space = 0, words = {c.words[0], c.words[1], c.words[2], 0}; },
                   [&](const AcoColor::Hsb& c) { space = 1, words = {c.words[0], c.words[1], c.words[2], 0}; },
                   [&](const AcoColor::Cmyk& c) {
                     space = 2;
                     for (int i = 0; i < 4; ++i) words[i] = std::uint16_t(65535 - c.ink[i]);
                   },
                   [&](const AcoColor::Lab& c) { space = 7, words = {c.words[0], c.words[1], c.words[2], 0}; },
                   [&](const AcoColor::Gray& c) { space = 8, words = {c.word, 0, 0, 0}; },
                   [&](const AcoColor::Other& c) { space = c.space, words = c.words; },
               },
               s.color.value);
    w.u16(space);
    for (std::uint16_t x : words) w.u16(x);
    if (version == 2) {
      const std::vector<std::uint16_t> units = name_units(s.name);
      w.u32(static_cast<std::uint32_t>(units.size()));
      for (std::uint16_t u : units) w.u16(u);
    }
  }
}
}  // namespace

PsdResult<AcoFile> read_aco(ByteView bytes) {
  if (bytes.size() < 2) return Err{PsdError::unexpected_end(0, 2 - bytes.size())};
  PsdCursor c(bytes);
  const std::uint16_t version = *c.read_u16();
  AcoFile file;
  if (version == 1) {
    AV_TRY_ASSIGN(file.swatches, read_aco_section(c, 1));
    if (c.remaining() > 3) {
      PsdCursor peek = c;
      if (*peek.read_u16() == 2) {
        AV_TRY_ASSIGN(file.swatches, read_aco_section(peek, 2));
        file.has_names = true;
      }
    }
    return file;
  }
  if (version == 2) {
    AV_TRY_ASSIGN(file.swatches, read_aco_section(c, 2));
    file.has_names = true;
    return file;
  }
  return Err{PsdError(PsdError::UnsupportedVersion{version})};
}

PsdResult<Bytes> write_aco(const std::vector<AcoSwatch>& swatches) {
  if (swatches.size() > 65535)
    return Err{PsdError::limit("an .aco file holds at most 65535 swatches")};
  Bytes out;
  psd::PsdWriter w(out);
  write_aco_section(w, swatches, 1);
  write_aco_section(w, swatches, 2);
  return out;
}

// ---- .ase

namespace {
float ase_value(std::uint32_t bits) {
  if ((bits & 0x7F800000u) == 0x7F800000u) return 0.0f;
  return std::bit_cast<float>(bits);
}

PsdResult<AseSwatch> read_ase_color(ByteView payload) {
  PsdCursor c(payload);
  AseSwatch s;
  if (!payload.empty()) {
    std::uint16_t units = 0;
    AV_TRY_ASSIGN(units, c.read_u16());
    AV_TRY_ASSIGN(s.name, read_units(c, units));
  }
  psd::FourCC model{};
  AV_TRY_ASSIGN(model, c.read_signature());
  const auto values = [&](std::size_t n) -> PsdResult<std::array<float, 4>> {
    std::array<float, 4> v{};
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t bits = 0;
      AV_TRY_ASSIGN(bits, c.read_u32());
      v[i] = ase_value(bits);
    }
    return v;
  };
  std::array<float, 4> v{};
  if (model == psd::fourcc("RGB ")) {
    AV_TRY_ASSIGN(v, values(3));
    s.color.value = AseColor::Rgb{{v[0], v[1], v[2]}};
  } else if (model == psd::fourcc("CMYK")) {
    AV_TRY_ASSIGN(v, values(4));
    s.color.value = AseColor::Cmyk{v};
  } else if (model == psd::fourcc("LAB ")) {
    AV_TRY_ASSIGN(v, values(3));
    s.color.value = AseColor::Lab{{v[0], v[1], v[2]}};
  } else if (model == psd::fourcc("Gray")) {
    AV_TRY_ASSIGN(v, values(1));
    s.color.value = AseColor::Gray{v[0]};
  } else {
    AseColor::Other other{model, {}};
    if (c.remaining() >= 2) {
      const ByteView data = *c.read_bytes(c.remaining() - 2);
      other.data.assign(data.begin(), data.end());
    }
    s.color.value = std::move(other);
  }
  s.kind = AseColorType::Normal;
  if (c.remaining() >= 2) {
    const std::uint16_t kind = *c.read_u16();
    s.kind = kind == 0 ? AseColorType::Global : kind == 1 ? AseColorType::Spot : AseColorType::Normal;
  }
  return s;
}

void write_ase_name(psd::PsdWriter& w, const std::string& name) {
  const std::vector<std::uint16_t> units = name_units(name);
  w.u16(static_cast<std::uint16_t>(units.size()));
  for (std::uint16_t u : units) w.u16(u);
}

PsdResult<Done> write_ase_block(psd::PsdWriter& w, std::uint16_t type, const Bytes& payload) {
  if (payload.size() > 0xFFFFFFFFull) return Err{PsdError::limit("swatch block too large")};
  w.u16(type);
  w.u32(static_cast<std::uint32_t>(payload.size()));
  w.bytes(payload);
  return Done{};
}

PsdResult<Done> write_ase_color(psd::PsdWriter& w, const AseSwatch& s) {
  Bytes payload;
  psd::PsdWriter p(payload);
  write_ase_name(p, s.name);
  const auto floats = [&](const char(&model)[5], std::span<const float> v) {
    p.bytes(psd::fourcc(model));
    for (float f : v) p.u32(std::bit_cast<std::uint32_t>(f));
  };
  std::visit(core::Overloaded{
                 [&](const AseColor::Rgb& c) { floats("RGB ", c.v); },
                 [&](const AseColor::Cmyk& c) { floats("CMYK", c.v); },
                 [&](const AseColor::Lab& c) { floats("LAB ", c.v); },
                 [&](const AseColor::Gray& c) { floats("Gray", std::span<const float>(&c.v, 1)); },
                 [&](const AseColor::Other& c) {
                   p.bytes(c.model);
                   p.bytes(c.data);
                 },
             },
             s.color.value);
  p.u16(static_cast<std::uint16_t>(s.kind));
  return write_ase_block(w, 0x0001, payload);
}
}  // namespace

PsdResult<std::vector<AseEntry>> read_ase(ByteView bytes) {
  if (bytes.size() < 4) return Err{PsdError::unexpected_end(0, 4 - bytes.size())};
  PsdCursor c(bytes);
  const psd::FourCC sig = *c.read_signature();
  if (sig != psd::fourcc("ASEF")) return Err{PsdError(PsdError::InvalidSignature{sig, "ASEF"})};
  if (bytes.size() < 6) return Err{PsdError::unexpected_end(4, 6 - bytes.size())};
  const std::uint16_t major = *c.read_u16();
  if (bytes.size() < 8) return Err{PsdError::unexpected_end(6, 8 - bytes.size())};
  (void)c.read_u16();
  if (major != 1) return Err{PsdError(PsdError::UnsupportedVersion{major})};
  if (bytes.size() < 12) return Err{PsdError::unexpected_end(8, 12 - bytes.size())};
  const std::uint32_t blocks = *c.read_u32();
  const std::uint64_t need = 6ull * blocks;
  if (need > c.remaining()) return Err{PsdError::unexpected_end(12, need - c.remaining())};
  std::vector<AseEntry> out;
  std::optional<AseGroup> group;
  std::uint64_t colours = 0;
  const auto close = [&] {
    if (group) out.emplace_back(std::move(*group));
    group.reset();
  };
  for (std::uint32_t i = 0; i < blocks; ++i) {
    std::uint16_t type = 0;
    AV_TRY_ASSIGN(type, c.read_u16());
    std::uint32_t length = 0;
    AV_TRY_ASSIGN(length, c.read_u32());
    ByteView payload;
    AV_TRY_ASSIGN(payload, c.read_bytes(length));
    if (type == 0x0001) {
      if (++colours > kMaxAseSwatches)
        return Err{PsdError::limit("too many swatches in an .ase file")};
      AseSwatch s;
      AV_TRY_ASSIGN(s, read_ase_color(payload));
      if (group)
        group->swatches.push_back(std::move(s));
      else
        out.emplace_back(std::move(s));
    } else if (type == 0xC001) {
      close();
      PsdCursor p(payload);
      AseGroup g;
      if (!payload.empty()) {
        std::uint16_t units = 0;
        AV_TRY_ASSIGN(units, p.read_u16());
        AV_TRY_ASSIGN(g.name, read_units(p, units));
      }
      group = std::move(g);
    } else if (type == 0xC002) {
      close();
    }
  }
  close();
  return out;
}

PsdResult<Bytes> write_ase(const std::vector<AseEntry>& entries) {
  std::uint64_t swatches = 0, blocks = 0;
  for (const AseEntry& e : entries) {
    if (const auto* g = std::get_if<AseGroup>(&e)) {
      swatches += g->swatches.size();
      blocks += g->swatches.size() + 2;
    } else {
      ++swatches;
      ++blocks;
    }
  }
  if (swatches > kMaxAseSwatches) return Err{PsdError::limit("too many swatches for an .ase file")};
  if (blocks > 0xFFFFFFFFull) return Err{PsdError::limit("too many blocks")};
  Bytes out;
  psd::PsdWriter w(out);
  w.bytes(psd::fourcc("ASEF"));
  w.u16(1);
  w.u16(0);
  w.u32(static_cast<std::uint32_t>(blocks));
  for (const AseEntry& e : entries) {
    if (const auto* s = std::get_if<AseSwatch>(&e)) {
      AV_TRY(write_ase_color(w, *s));
      continue;
    }
    const AseGroup& g = std::get<AseGroup>(e);
    Bytes name;
    psd::PsdWriter nw(name);
    write_ase_name(nw, g.name);
    AV_TRY(write_ase_block(w, 0xC001, name));
    for (const AseSwatch& s : g.swatches) AV_TRY(write_ase_color(w, s));
    AV_TRY(write_ase_block(w, 0xC002, {}));
  }
  return out;
}

}  // namespace av::io
