#include "psd/byte_order.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "core/utf8.h"
#include "psd/byte_order_internal.h"
#include "psd/file.h"

namespace av::psd {

namespace {
using core::Done;
using core::Err;

constexpr std::uint64_t kMaxNesting = 64;

PsdError too_large() { return PsdError::limit("structure too large for a 32-bit length"); }
PsdError descriptor_too_deep() { return PsdError::limit("descriptor nesting too deep"); }

std::string code_text(const FourCC& c) { return core::utf8_lossy(ByteView(c.data(), 4)); }

bool same(const std::uint8_t* p, const char (&s)[5]) { return std::memcmp(p, s, 4) == 0; }
bool is_le_signature(const std::uint8_t* p) { return same(p, "MIB8") || same(p, "46B8"); }
bool is_be_signature(const std::uint8_t* p) { return same(p, "8BIM") || same(p, "8B64"); }
}  // namespace

std::uint64_t rect_rows(std::int32_t top, std::int32_t bottom) {
  const std::int64_t d = std::int64_t{bottom} - std::int64_t{top};
  if (d < 0) return 0;
  return static_cast<std::uint64_t>(std::min<std::int64_t>(d, 2147483647));
}

// ---- converter primitives

PsdResult<std::uint64_t> BlockConverter::read_uint(unsigned size) {
  if (size > remaining()) return Err{PsdError::unexpected_end(position_, size - remaining())};
  const std::uint8_t* p = input_.data() + position_;
  std::uint64_t v = 0;
  if (numbers_little_endian)
    for (unsigned i = size; i-- > 0;) v = (v << 8) | p[i];
  else
    for (unsigned i = 0; i < size; ++i) v = (v << 8) | p[i];
  position_ += size;
  return v;
}

std::optional<std::uint64_t> BlockConverter::peek_uint(unsigned size) const {
  if (size > remaining()) return std::nullopt;
  BlockConverter copy = *this;
  return *copy.read_uint(size);
}

PsdResult<ByteView> BlockConverter::take(std::uint64_t n) {
  if (n > remaining()) return Err{PsdError::unexpected_end(position_, n - remaining())};
  const ByteView v = input_.subspan(position_, n);
  position_ += n;
  return v;
}

void BlockConverter::write_uint(std::uint64_t v, unsigned size) {
  if (target_little_endian)
    for (unsigned i = 0; i < size; ++i) output_->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  else
    for (unsigned i = size; i-- > 0;) output_->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::size_t BlockConverter::placeholder(unsigned size) {
  const std::size_t at = output_->size();
  output_->insert(output_->end(), size, 0);
  return at;
}

PsdResult<Done> BlockConverter::patch(std::size_t at, unsigned size, std::uint64_t value) {
  if (size == 4 && value > 0xFFFFFFFFull) return Err{too_large()};
  for (unsigned i = 0; i < size; ++i) {
    const unsigned shift = target_little_endian ? 8 * i : 8 * (size - 1 - i);
    (*output_)[at + i] = static_cast<std::uint8_t>(value >> shift);
  }
  return Done{};
}

PsdResult<std::uint8_t> BlockConverter::copy_u8() {
  ByteView b;
  AV_TRY_ASSIGN(b, take(1));
  output_->push_back(b[0]);
  return b[0];
}

PsdResult<std::uint16_t> BlockConverter::copy_u16() {
  std::uint64_t v = 0;
  AV_TRY_ASSIGN(v, read_uint(2));
  write_uint(v, 2);
  return static_cast<std::uint16_t>(v);
}

PsdResult<std::uint32_t> BlockConverter::copy_u32() {
  std::uint64_t v = 0;
  AV_TRY_ASSIGN(v, read_uint(4));
  write_uint(v, 4);
  return static_cast<std::uint32_t>(v);
}

PsdResult<std::uint32_t> BlockConverter::copy_u32_input_order() {
  const bool saved = numbers_little_endian;
  numbers_little_endian = input_little_endian;
  auto r = copy_u32();
  numbers_little_endian = saved;
  return r;
}

PsdResult<std::uint64_t> BlockConverter::copy_u64() {
  std::uint64_t v = 0;
  AV_TRY_ASSIGN(v, read_uint(8));
  write_uint(v, 8);
  return v;
}

PsdResult<Done> BlockConverter::copy_u16s(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) AV_TRY(copy_u16());
  return Done{};
}

void BlockConverter::copy_u16s_up_to(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n && remaining() >= 2; ++i) (void)copy_u16();
}

PsdResult<Done> BlockConverter::copy_u32s(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) AV_TRY(copy_u32());
  return Done{};
}

PsdResult<Done> BlockConverter::copy_u64s(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) AV_TRY(copy_u64());
  return Done{};
}

PsdResult<FourCC> BlockConverter::copy_code() {
  ByteView b;
  AV_TRY_ASSIGN(b, take(4));
  FourCC c{b[0], b[1], b[2], b[3]};
  if (input_little_endian) std::reverse(c.begin(), c.end());
  if (target_little_endian)
    output_->insert(output_->end(), c.rbegin(), c.rend());
  else
    output_->insert(output_->end(), c.begin(), c.end());
  return c;
}

PsdResult<Done> BlockConverter::copy_raw(std::uint64_t n) {
  ByteView b;
  AV_TRY_ASSIGN(b, take(n));
  output_->insert(output_->end(), b.begin(), b.end());
  return Done{};
}

void BlockConverter::copy_rest() { (void)copy_raw(remaining()); }

PsdResult<Done> BlockConverter::copy_pascal_string(std::uint32_t align) {
  std::uint8_t n = 0;
  AV_TRY_ASSIGN(n, copy_u8());
  const std::uint32_t m = align == 0 ? 1 : align;
  const std::uint32_t pad = (m - (1u + n) % m) % m;
  return copy_raw(std::uint64_t{n} + pad);
}

PsdResult<Done> BlockConverter::copy_unicode_string() {
  std::uint32_t count = 0;
  AV_TRY_ASSIGN(count, copy_u32());
  const std::uint64_t bytes = 2ull * count;
  if (bytes > remaining()) return Err{PsdError::unexpected_end(position_, bytes - remaining())};
  return copy_u16s(count);
}

PsdResult<Done> BlockConverter::copy_class() {
  AV_TRY(copy_unicode_string());
  return copy_desc_key(*this);
}

void BlockConverter::copy_row_counts(std::uint64_t rows, unsigned width) {
  for (std::uint64_t i = 0; i < rows && remaining() >= width; ++i) {
    const std::uint64_t v = *read_uint(width);
    write_uint(v, width);
  }
}

PsdResult<Done> BlockConverter::copy_channel_data(std::uint64_t rows, bool force_wide) {
  std::uint16_t compression = 0;
  AV_TRY_ASSIGN(compression, copy_u16());
  if (compression == 1) copy_row_counts(rows, is_psb || force_wide ? 4 : 2);
  copy_rest();
  return Done{};
}

PsdResult<Done> BlockConverter::copy_length_prefixed_bytes() {
  std::uint32_t n = 0;
  AV_TRY_ASSIGN(n, copy_u32());
  return copy_raw(n);
}

PsdResult<std::uint64_t> BlockConverter::copy_real_mask() {
  if (remaining() <= 17) return std::uint64_t{0};
  AV_TRY(copy_raw(2));
  std::uint32_t top = 0, bottom = 0;
  AV_TRY_ASSIGN(top, copy_u32());
  AV_TRY(copy_u32());
  AV_TRY_ASSIGN(bottom, copy_u32());
  AV_TRY(copy_u32());
  return rect_rows(static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom));
}

void BlockConverter::copy_rest_u16s() {
  while (remaining() >= 2) (void)copy_u16();
  copy_rest();
}

void BlockConverter::copy_rest_u32s() {
  while (remaining() >= 4) (void)copy_u32();
  copy_rest();
}

// ---- descriptors

PsdResult<Done> copy_versioned_descriptor(BlockConverter& c) {
  AV_TRY(c.copy_u32());
  return copy_descriptor(c);
}

PsdResult<Done> copy_descriptor(BlockConverter& c) {
  if (c.depth >= kMaxNesting + 1) return Err{descriptor_too_deep()};
  ++c.depth;
  auto body = [&]() -> PsdResult<Done> {
    AV_TRY(c.copy_unicode_string());
    AV_TRY(copy_desc_key(c));
    std::uint32_t n = 0;
    AV_TRY_ASSIGN(n, c.copy_u32());
    const std::uint64_t need = 10ull * n;
    if (need > c.remaining())
      return Err{PsdError::unexpected_end(c.position(), need - c.remaining())};
    for (std::uint32_t i = 0; i < n; ++i) {
      AV_TRY(copy_desc_key(c));
      AV_TRY(copy_desc_value(c));
    }
    return Done{};
  }();
  --c.depth;
  return body;
}

PsdResult<Done> copy_desc_key(BlockConverter& c) {
  std::uint32_t n = 0;
  AV_TRY_ASSIGN(n, c.copy_u32());
  if (n != 0) return c.copy_raw(n);
  AV_TRY(c.copy_code());
  return Done{};
}

namespace {
PsdResult<Done> need_each(BlockConverter& c, std::uint32_t n, std::uint64_t each) {
  const std::uint64_t need = each * n;
  if (need > c.remaining())
    return Err{PsdError::unexpected_end(c.position(), need - c.remaining())};
  return Done{};
}
}  // namespace

PsdResult<Done> copy_desc_value(BlockConverter& c) {
  if (c.depth > kMaxNesting) return Err{descriptor_too_deep()};
  FourCC type{};
  AV_TRY_ASSIGN(type, c.copy_code());
  const auto is = [&](const char(&s)[5]) { return type == fourcc(s); };
  if (is("obj ")) {
    std::uint32_t n = 0;
    AV_TRY_ASSIGN(n, c.copy_u32());
    AV_TRY(need_each(c, n, 8));
    for (std::uint32_t i = 0; i < n; ++i) AV_TRY(copy_reference_item(c));
    return Done{};
  }
  if (is("Objc") || is("GlbO")) return copy_descriptor(c);
  if (is("ObAr")) {
    AV_TRY(c.copy_u32());
    return copy_descriptor(c);
  }
  if (is("VlLs")) {
    std::uint32_t n = 0;
    AV_TRY_ASSIGN(n, c.copy_u32());
    AV_TRY(need_each(c, n, 4));
    ++c.depth;
    PsdResult<Done> r = Done{};
    for (std::uint32_t i = 0; i < n && r.ok(); ++i) r = copy_desc_value(c);
    --c.depth;
    return r;
  }
  if (is("doub") || is("comp")) return c.copy_u64s(1);
  if (is("UntF")) {
    AV_TRY(c.copy_code());
    return c.copy_u64s(1);
  }
  if (is("UnFl")) {
    AV_TRY(c.copy_code());
    std::uint32_t n = 0;
    AV_TRY_ASSIGN(n, c.copy_u32());
    AV_TRY(need_each(c, n, 8));
    return c.copy_u64s(n);
  }
  if (is("TEXT")) return c.copy_unicode_string();
  if (is("enum")) {
    AV_TRY(copy_desc_key(c));
    return copy_desc_key(c);
  }
  if (is("long")) return c.copy_u32s(1);
  if (is("bool")) return c.copy_raw(1);
  if (is("type") || is("GlbC")) return c.copy_class();
  if (is("alis") || is("Pth ") || is("tdta")) return c.copy_length_prefixed_bytes();
  return Err{PsdError::unsupported("descriptor OSType " + code_text(type))};
}

PsdResult<Done> copy_reference_item(BlockConverter& c) {
  FourCC form{};
  AV_TRY_ASSIGN(form, c.copy_code());
  const auto is = [&](const char(&s)[5]) { return form == fourcc(s); };
  if (is("Clss")) return c.copy_class();
  if (is("Enmr")) {
    AV_TRY(c.copy_class());
    AV_TRY(copy_desc_key(c));
    return copy_desc_key(c);
  }
  if (is("Idnt") || is("indx")) return c.copy_u32s(1);
  if (is("name")) {
    AV_TRY(c.copy_class());
    return c.copy_unicode_string();
  }
  if (is("prop")) {
    AV_TRY(c.copy_class());
    return copy_desc_key(c);
  }
  if (is("rele")) {
    AV_TRY(c.copy_class());
    return c.copy_u32s(1);
  }
  return Err{PsdError::unsupported("reference item type " + code_text(form))};
}

bool guess_unknown_block(BlockConverter& c) {
  const std::uint64_t pos = c.position();
  const std::size_t out = c.output().size();
  const auto ends_in_zeros = [&] {
    const ByteView rest = c.input().subspan(c.position());
    return rest.size() < 4 && std::all_of(rest.begin(), rest.end(), [](auto b) { return b == 0; });
  };
  const auto restore = [&] {
    c.set_position(pos);
    c.output().resize(out);
  };
  if (copy_versioned_descriptor(c).ok() && ends_in_zeros()) return true;
  restore();
  if (c.copy_u32().ok() && copy_versioned_descriptor(c).ok() && ends_in_zeros()) return true;
  restore();
  return false;
}

// ---- other payloads

PsdResult<Done> copy_annotation_data(BlockConverter& c) {
  std::uint64_t d = 0;
  AV_TRY_ASSIGN(d, c.read_uint(4));
  if (d < 4) return Err{PsdError::invalid("length shorter than its own field")};
  const std::size_t at = c.placeholder(4);
  return c.section(d - 4, at, 4, 4, [](BlockConverter& n) -> PsdResult<Done> {
    AV_TRY(n.copy_code());
    AV_TRY(n.copy_u32());
    return Done{};
  });
}

PsdResult<Done> copy_annotations(BlockConverter& c) {
  AV_TRY(c.copy_u16());
  AV_TRY(c.copy_u16());
  std::uint32_t count = 0;
  AV_TRY_ASSIGN(count, c.copy_u32());
  for (std::uint32_t i = 0; i < count && c.remaining() >= 4; ++i) {
    const std::uint64_t l = *c.read_uint(4);
    if (l < 4) return Err{PsdError::invalid("length shorter than its own field")};
    const std::size_t at = c.placeholder(4);
    AV_TRY(c.section(l - 4, at, 4, 4, [](BlockConverter& n) -> PsdResult<Done> {
      AV_TRY(n.copy_code());
      AV_TRY(n.copy_raw(2));
      AV_TRY(n.copy_u16());
      AV_TRY(n.copy_u32s(8));
      AV_TRY(n.copy_u16s(5));
      for (int s = 0; s < 3; ++s) AV_TRY(n.copy_pascal_string(2));
      return copy_annotation_data(n);
    }));
  }
  return Done{};
}

PsdResult<Done> copy_gradient_map(BlockConverter& c) {
  std::uint16_t version = 0;
  AV_TRY_ASSIGN(version, c.copy_u16());
  AV_TRY(c.copy_raw(2));
  if (version == 3) AV_TRY(c.copy_code());
  AV_TRY(c.copy_unicode_string());
  std::uint16_t stops = 0;
  AV_TRY_ASSIGN(stops, c.copy_u16());
  for (std::uint16_t i = 0; i < stops && c.remaining() >= 20; ++i) {
    AV_TRY(c.copy_u32s(2));
    AV_TRY(c.copy_u16s(6));
  }
  AV_TRY_ASSIGN(stops, c.copy_u16());
  for (std::uint16_t i = 0; i < stops && c.remaining() >= 10; ++i) {
    AV_TRY(c.copy_u32s(2));
    AV_TRY(c.copy_u16());
  }
  for (int i = 0; i < 4; ++i) {
    if (c.remaining() < 2) return Done{};
    AV_TRY(c.copy_u16());
  }
  if (c.remaining() >= 4) AV_TRY(c.copy_u32());
  if (c.remaining() >= 2) AV_TRY(c.copy_u16());
  if (c.remaining() >= 2) AV_TRY(c.copy_u16());
  if (c.remaining() >= 4) AV_TRY(c.copy_u32());
  c.copy_rest_u16s();
  return Done{};
}

PsdResult<Done> copy_path_records(BlockConverter& c) {
  while (c.remaining() >= 26) {
    std::uint16_t selector = 0;
    AV_TRY_ASSIGN(selector, c.copy_u16());
    switch (selector) {
      case 0:
      case 3:
        AV_TRY(c.copy_u16s(12));
        break;
      case 1:
      case 2:
      case 4:
      case 5:
        AV_TRY(c.copy_u32s(6));
        break;
      case 7:
        AV_TRY(c.copy_u32s(5));
        AV_TRY(c.copy_raw(4));
        break;
      case 8:
        AV_TRY(c.copy_u16());
        AV_TRY(c.copy_raw(22));
        break;
      default:
        AV_TRY(c.copy_raw(24));
        break;
    }
  }
  return Done{};
}

PsdResult<Done> copy_linked_files(BlockConverter& c) {
  while (c.remaining() >= 8) {
    const std::uint64_t m = *c.read_uint(8);
    const std::size_t at = c.placeholder(8);
    AV_TRY(c.section(m, at, 8, 0, [](BlockConverter& n) -> PsdResult<Done> {
      FourCC type{};
      AV_TRY_ASSIGN(type, n.copy_code());
      std::uint32_t version = 0;
      AV_TRY_ASSIGN(version, n.copy_u32());
      AV_TRY(n.copy_pascal_string(1));
      AV_TRY(n.copy_unicode_string());
      AV_TRY(n.copy_code());
      AV_TRY(n.copy_code());
      std::uint64_t data_length = 0;
      AV_TRY_ASSIGN(data_length, n.copy_u64());
      std::uint8_t open = 0;
      AV_TRY_ASSIGN(open, n.copy_u8());
      if (open != 0) AV_TRY(copy_versioned_descriptor(n));
      if (type == fourcc("liFE")) {
        AV_TRY(copy_versioned_descriptor(n));
        if (version >= 4) {
          AV_TRY(n.copy_u32());
          AV_TRY(n.copy_raw(4));
          AV_TRY(n.copy_u64());
        }
        AV_TRY(n.copy_u64());
        if (version == 2) AV_TRY(n.copy_raw(data_length));
      } else if (type == fourcc("liFA")) {
        AV_TRY(n.copy_raw(8));
      } else if (type == fourcc("liFD")) {
        AV_TRY(n.copy_raw(data_length));
      }
      if (version >= 5) AV_TRY(n.copy_unicode_string());
      if (version >= 6) AV_TRY(n.copy_u64());
      if (version >= 7) AV_TRY(n.copy_u8());
      return Done{};
    }));
    AV_TRY(c.copy_raw(std::min<std::uint64_t>((4 - m % 4) % 4, c.remaining())));
  }
  return Done{};
}

namespace {
PsdResult<Done> copy_color(BlockConverter& n) { return n.copy_u16s(5); }
PsdResult<Done> copy_blend(BlockConverter& n) {
  AV_TRY(n.copy_code());
  AV_TRY(n.copy_code());
  return Done{};
}

PsdResult<Done> copy_old_effect(BlockConverter& n, const FourCC& code) {
  const auto is = [&](const char(&s)[5]) { return code == fourcc(s); };
  if (is("cmnS")) {
    AV_TRY(n.copy_u32());
    AV_TRY(n.copy_raw(1));
    return n.copy_u16s(1);
  }
  if (is("dsdw") || is("isdw")) {
    AV_TRY(n.copy_u32s(5));
    AV_TRY(copy_color(n));
    AV_TRY(copy_blend(n));
    AV_TRY(n.copy_raw(3));
    if (n.remaining() >= 10) AV_TRY(copy_color(n));
    return Done{};
  }
  if (is("oglw") || is("iglw")) {
    AV_TRY(n.copy_u32s(3));
    AV_TRY(copy_color(n));
    AV_TRY(copy_blend(n));
    AV_TRY(n.copy_raw(2));
    if (is("oglw")) {
      if (n.remaining() >= 10) AV_TRY(copy_color(n));
    } else if (n.remaining() >= 11) {
      AV_TRY(n.copy_raw(1));
      AV_TRY(copy_color(n));
    }
    return Done{};
  }
  if (is("bevl")) {
    AV_TRY(n.copy_u32s(4));
    AV_TRY(copy_blend(n));
    AV_TRY(copy_blend(n));
    AV_TRY(copy_color(n));
    AV_TRY(copy_color(n));
    AV_TRY(n.copy_raw(6));
    if (n.remaining() >= 20) {
      AV_TRY(copy_color(n));
      AV_TRY(copy_color(n));
    }
    return Done{};
  }
  if (is("sofi")) {
    AV_TRY(n.copy_u32());
    AV_TRY(copy_blend(n));
    AV_TRY(copy_color(n));
    AV_TRY(n.copy_raw(2));
    if (n.remaining() >= 10) AV_TRY(copy_color(n));
    return Done{};
  }
  return Done{};
}
}  // namespace

PsdResult<Done> copy_old_effects(BlockConverter& c) {
  AV_TRY(c.copy_u16());
  std::uint16_t count = 0;
  AV_TRY_ASSIGN(count, c.copy_u16());
  for (std::uint16_t i = 0; i < count && c.remaining() >= 12; ++i) {
    AV_TRY(c.copy_code());
    FourCC code{};
    AV_TRY_ASSIGN(code, c.copy_code());
    AV_TRY(c.length_section(4, [&](BlockConverter& n) { return copy_old_effect(n, code); }));
  }
  return Done{};
}

PsdResult<Done> copy_metadata(BlockConverter& c) {
  std::uint64_t count = 0;
  AV_TRY_ASSIGN(count, c.read_uint(4));
  const std::size_t count_at = c.placeholder(4);
  const std::uint64_t need = 16 * count;
  if (need > c.remaining()) return Err{PsdError::unexpected_end(c.position(), need - c.remaining())};
  const bool same_order = c.input_little_endian == c.target_little_endian;
  std::uint64_t written = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t item_start = c.output().size();
    const std::size_t warnings_mark = c.warnings().size();
    AV_TRY(c.copy_code());
    FourCC key{};
    AV_TRY_ASSIGN(key, c.copy_code());
    AV_TRY(c.copy_raw(4));
    const auto is = [&](const char(&s)[5]) { return key == fourcc(s); };
    auto r = c.length_section(4, [&](BlockConverter& n) -> PsdResult<Done> {
      if (is("cinf") || is("cmls") || is("cust") || is("mlst") || is("sgrp") || is("tmln"))
        return copy_versioned_descriptor(n);
      if (is("mdyn")) {
        n.copy_rest_u32s();
        return Done{};
      }
      if (same_order || guess_unknown_block(n)) return Done{};
      return Err{PsdError::unsupported("metadata item " + code_text(key))};
    });
    if (!r.ok()) {
      if (same_order) return Err{r.error()};
      c.output().resize(item_start);
      c.warnings().resize(warnings_mark);
      c.warnings().push_back(
          fmt::format("shmd item {} dropped: {}", code_text(key), r.error().text()));
      continue;
    }
    ++written;
  }
  return c.patch(count_at, 4, written);
}

PsdResult<Done> copy_vma_list(BlockConverter& c) {
  return c.length_section(4, [](BlockConverter& n) -> PsdResult<Done> {
    AV_TRY(n.copy_u32s(4));
    std::uint32_t channels = 0;
    AV_TRY_ASSIGN(channels, n.copy_u32());
    const std::uint64_t arrays = std::min<std::uint64_t>(std::uint64_t{channels} + 2, 0xFFFFFFFFu);
    for (std::uint64_t i = 0; i < arrays && n.remaining() >= 4; ++i) {
      std::uint32_t written = 0;
      AV_TRY_ASSIGN(written, n.copy_u32());
      if (written == 0) continue;
      if (n.peek_uint(4) == std::optional<std::uint64_t>(0)) {
        AV_TRY(n.copy_u32());
        continue;
      }
      AV_TRY(n.length_section(4, [](BlockConverter& a) -> PsdResult<Done> {
        AV_TRY(a.copy_u32());
        std::uint32_t top = 0, bottom = 0;
        AV_TRY_ASSIGN(top, a.copy_u32());
        AV_TRY(a.copy_u32());
        AV_TRY_ASSIGN(bottom, a.copy_u32());
        AV_TRY(a.copy_u32());
        AV_TRY(a.copy_u16());
        std::uint8_t compression = 0;
        AV_TRY_ASSIGN(compression, a.copy_u8());
        if (compression == 1)
          a.copy_row_counts(
              rect_rows(static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom)), 2);
        return Done{};
      }));
    }
    return Done{};
  });
}

PsdResult<Done> copy_patterns(BlockConverter& c) {
  while (c.remaining() >= 4) {
    const std::uint64_t l = *c.peek_uint(4);
    if (l == 0) {
      AV_TRY(c.copy_u32());
      continue;
    }
    (void)c.read_uint(4);
    const std::size_t at = c.placeholder(4);
    AV_TRY(c.section(l, at, 4, 0, [](BlockConverter& n) -> PsdResult<Done> {
      AV_TRY(n.copy_u32());
      std::uint32_t mode = 0;
      AV_TRY_ASSIGN(mode, n.copy_u32());
      AV_TRY(n.copy_u16());
      AV_TRY(n.copy_u16());
      AV_TRY(n.copy_unicode_string());
      AV_TRY(n.copy_pascal_string(1));
      if (mode == 2) {
        AV_TRY(n.copy_raw(768));
        const auto next = n.peek_uint(4);
        if (next && *next != 3) AV_TRY(n.copy_raw(4));
      }
      AV_TRY(n.copy_u32());
      return copy_vma_list(n);
    }));
    AV_TRY(c.copy_raw(std::min<std::uint64_t>((4 - l % 4) % 4, c.remaining())));
  }
  return Done{};
}

PsdResult<Done> copy_curves(BlockConverter& c) {
  AV_TRY(c.copy_u8());
  AV_TRY(c.copy_u16());
  std::uint32_t present = 0;
  AV_TRY_ASSIGN(present, c.copy_u32());
  for (unsigned bit = 0; bit < 32; ++bit) {
    if (!(present & (1u << bit))) continue;
    if (c.remaining() < 2) return Done{};
    std::uint16_t points = 0;
    AV_TRY_ASSIGN(points, c.copy_u16());
    AV_TRY(c.copy_u16s(2ull * points));
  }
  if (c.remaining() < 10) return Done{};
  AV_TRY(c.copy_code());
  AV_TRY(c.copy_u16());
  std::uint32_t entries = 0;
  AV_TRY_ASSIGN(entries, c.copy_u32());
  for (std::uint32_t i = 0; i < entries && c.remaining() >= 4; ++i) {
    AV_TRY(c.copy_u16());
    std::uint16_t points = 0;
    AV_TRY_ASSIGN(points, c.copy_u16());
    AV_TRY(c.copy_u16s(2ull * points));
  }
  return Done{};
}

// ---- the key table

namespace {
using Routine = PsdResult<Done> (*)(BlockConverter&);

PsdResult<Done> copy_nothing(BlockConverter&) { return Done{}; }
template <int N>
PsdResult<Done> u16s_up_to(BlockConverter& c) {
  c.copy_u16s_up_to(N);
  return Done{};
}
PsdResult<Done> rest(BlockConverter& c) {
  c.copy_rest();
  return Done{};
}
PsdResult<Done> one_u32(BlockConverter& c) { return c.copy_u32s(1); }
PsdResult<Done> one_u16(BlockConverter& c) { return c.copy_u16s(1); }
PsdResult<Done> rest_u16s(BlockConverter& c) {
  c.copy_rest_u16s();
  return Done{};
}
PsdResult<Done> rest_u32s(BlockConverter& c) {
  c.copy_rest_u32s();
  return Done{};
}
PsdResult<Done> u32_then_descriptor(BlockConverter& c) {
  AV_TRY(c.copy_u32());
  return copy_versioned_descriptor(c);
}

PsdResult<Done> section_type(BlockConverter& c) {  // "lsct", "lsdk"
  AV_TRY(c.copy_u32());
  if (c.remaining() >= 8) {
    AV_TRY(c.copy_code());
    AV_TRY(c.copy_code());
  }
  if (c.remaining() >= 4) AV_TRY(c.copy_u32());
  return Done{};
}

PsdResult<Done> exposure(BlockConverter& c) {
  AV_TRY(c.copy_u16());
  for (int i = 0; i < 3; ++i) AV_TRY(c.copy_u32_input_order());
  return Done{};
}

PsdResult<Done> hue_saturation(BlockConverter& c) {
  AV_TRY(c.copy_u16());
  AV_TRY(c.copy_u8());
  AV_TRY(c.copy_u8());
  c.copy_rest_u16s();
  return Done{};
}

PsdResult<Done> levels(BlockConverter& c) {
  AV_TRY(c.copy_u16());
  bool all = true;
  for (int i = 0; i < 145; ++i) {
    if (c.remaining() < 2) {
      all = false;
      break;
    }
    AV_TRY(c.copy_u16());
  }
  if (all && c.remaining() >= 4) AV_TRY(c.copy_code());
  c.copy_rest_u16s();
  return Done{};
}

PsdResult<Done> photo_filter(BlockConverter& c) {
  std::uint16_t version = 0;
  AV_TRY_ASSIGN(version, c.copy_u16());
  if (version == 2) {
    AV_TRY(c.copy_u16s(5));
    AV_TRY(c.copy_u32());
    AV_TRY(c.copy_u8());
    return Done{};
  }
  if (version == 3) {
    AV_TRY(c.copy_u32s(4));
    AV_TRY(c.copy_u8());
    return Done{};
  }
  return Err{PsdError::unsupported(fmt::format("photo filter version {}", version))};
}

PsdResult<Done> reference_point(BlockConverter& c) {
  while (c.remaining() >= 8) AV_TRY(c.copy_u64());
  return Done{};
}

PsdResult<Done> type_tool(BlockConverter& c) {
  AV_TRY(c.copy_u16());
  AV_TRY(c.copy_u64s(6));
  AV_TRY(c.copy_u16());
  AV_TRY(copy_versioned_descriptor(c));
  AV_TRY(c.copy_u16());
  AV_TRY(copy_versioned_descriptor(c));
  return c.copy_u32s(4);
}

PsdResult<Done> placed_layer(BlockConverter& c) {
  AV_TRY(c.copy_code());
  AV_TRY(c.copy_u32());
  AV_TRY(c.copy_pascal_string(1));
  AV_TRY(c.copy_u32s(4));
  AV_TRY(c.copy_u64s(8));
  AV_TRY(c.copy_u32());
  return copy_versioned_descriptor(c);
}

PsdResult<Done> smart_object(BlockConverter& c) {
  AV_TRY(c.copy_code());
  AV_TRY(c.copy_u32());
  return copy_versioned_descriptor(c);
}

PsdResult<Done> code_then_descriptor(BlockConverter& c) {
  AV_TRY(c.copy_code());
  return copy_versioned_descriptor(c);
}

PsdResult<Done> u16_then_descriptor(BlockConverter& c) {
  AV_TRY(c.copy_u16());
  return copy_versioned_descriptor(c);
}

PsdResult<Done> vector_mask(BlockConverter& c) {
  AV_TRY(c.copy_u32s(2));
  return copy_path_records(c);
}

struct KeyRoutine {
  FourCC key;
  Routine routine;
};

const KeyRoutine kKeyTable[] = {
    {fourcc("Layr"), convert_layer_info},   {fourcc("Lr16"), convert_layer_info},
    {fourcc("Lr32"), convert_layer_info},   {fourcc("LMsk"), u16s_up_to<6>},
    {fourcc("blnc"), u16s_up_to<9>},        {fourcc("brit"), u16s_up_to<3>},
    {fourcc("lclr"), u16s_up_to<4>},        {fourcc("Txt2"), rest},
    {fourcc("luni"), [](BlockConverter& c) { return c.copy_unicode_string(); }},
    {fourcc("lnsr"), [](BlockConverter& c) -> PsdResult<Done> {
       AV_TRY(c.copy_code());
       return Done{};
     }},
    {fourcc("lyid"), one_u32},              {fourcc("lyvr"), one_u32},
    {fourcc("lspf"), one_u32},              {fourcc("sn2P"), one_u32},
    {fourcc("vowv"), one_u32},              {fourcc("lsct"), section_type},
    {fourcc("lsdk"), section_type},         {fourcc("post"), one_u16},
    {fourcc("thrs"), one_u16},              {fourcc("expA"), exposure},
    {fourcc("hue2"), hue_saturation},       {fourcc("levl"), levels},
    {fourcc("phfl"), photo_filter},         {fourcc("fxrp"), reference_point},
    {fourcc("TySh"), type_tool},            {fourcc("PlLd"), placed_layer},
    {fourcc("SoLd"), smart_object},         {fourcc("SoLE"), smart_object},
    {fourcc("vscg"), code_then_descriptor}, {fourcc("clrL"), u16_then_descriptor},
    {fourcc("CAI "), u32_then_descriptor},  {fourcc("lfx2"), u32_then_descriptor},
    {fourcc("lfxs"), u32_then_descriptor},  {fourcc("lmfx"), u32_then_descriptor},
    {fourcc("vogk"), u32_then_descriptor},  {fourcc("CgEd"), copy_versioned_descriptor},
    {fourcc("GdFl"), copy_versioned_descriptor}, {fourcc("GenI"), copy_versioned_descriptor},
    {fourcc("OCIO"), copy_versioned_descriptor}, {fourcc("PtFl"), copy_versioned_descriptor},
    {fourcc("PxSD"), copy_versioned_descriptor}, {fourcc("SoCo"), copy_versioned_descriptor},
    {fourcc("artb"), copy_versioned_descriptor}, {fourcc("artd"), copy_versioned_descriptor},
    {fourcc("blwh"), copy_versioned_descriptor}, {fourcc("cinf"), copy_versioned_descriptor},
    {fourcc("cust"), copy_versioned_descriptor}, {fourcc("extn"), copy_versioned_descriptor},
    {fourcc("pths"), copy_versioned_descriptor}, {fourcc("vibA"), copy_versioned_descriptor},
    {fourcc("vstk"), copy_versioned_descriptor}, {fourcc("vmsk"), vector_mask},
    {fourcc("vsms"), vector_mask},          {fourcc("Patt"), copy_patterns},
    {fourcc("Pat2"), copy_patterns},        {fourcc("Pat3"), copy_patterns},
    {fourcc("curv"), copy_curves},          {fourcc("brst"), rest_u32s},
    {fourcc("FMsk"), rest_u16s},            {fourcc("mixr"), rest_u16s},
    {fourcc("selc"), rest_u16s},            {fourcc("Anno"), copy_annotations},
    {fourcc("grdm"), copy_gradient_map},    {fourcc("shmd"), copy_metadata},
    {fourcc("lrFX"), copy_old_effects},     {fourcc("FEid"), copy_filter_effects},
    {fourcc("FXid"), copy_filter_effects},  {fourcc("lnk2"), copy_linked_files},
    {fourcc("lnk3"), copy_linked_files},    {fourcc("lnkD"), copy_linked_files},
    {fourcc("lnkE"), copy_linked_files},    {fourcc("clbl"), copy_nothing},
    {fourcc("iOpa"), copy_nothing},         {fourcc("infx"), copy_nothing},
    {fourcc("knko"), copy_nothing},         {fourcc("lmgm"), copy_nothing},
    {fourcc("vmgm"), copy_nothing},         {fourcc("tsly"), copy_nothing},
    {fourcc("nvrt"), copy_nothing},
};
static_assert(std::size(kKeyTable) == 79);

Routine routine_for(const FourCC& key) {
  for (const KeyRoutine& k : kKeyTable)
    if (k.key == key) return k.routine;
  return nullptr;
}

// The pad look-ahead of the block reader, with the signatures the input's
// order accepts.
std::uint64_t pad_after(ByteView after, bool input_little_endian) {
  if (after.empty()) return 0;
  if (after.size() <= 3) return after.size();
  for (std::size_t k = 0; k <= 3; ++k) {
    if (k + 4 > after.size()) break;
    const std::uint8_t* p = after.data() + k;
    if (is_le_signature(p) || (!input_little_endian && is_be_signature(p))) return k;
  }
  return 0;
}

enum class Outcome { Converted, NotConverted, Failed };
}  // namespace

PsdResult<Done> convert_tagged_blocks(BlockConverter& c) {
  Bytes& out = c.output();
  for (;;) {
    if (c.remaining() < 12) {
      c.copy_rest();
      return Done{};
    }
    const std::uint8_t* p = c.input().data() + c.position();
    const bool stored = !c.input_little_endian && is_le_signature(p);
    const bool starts = c.input_little_endian ? is_le_signature(p) : (is_be_signature(p) || stored);
    if (!starts) {
      c.copy_rest();
      return Done{};
    }
    const std::size_t block_start = out.size();
    const std::size_t warnings_mark = c.warnings().size();
    FourCC signature{};
    FourCC key{};
    if (stored) {
      // Kept in little-endian layout by an earlier read: passed through.
      AV_TRY(c.copy_raw(4));
      ByteView k;
      AV_TRY_ASSIGN(k, c.take(4));
      key = FourCC{k[0], k[1], k[2], k[3]};
      if (c.target_little_endian)
        out.insert(out.end(), key.rbegin(), key.rend());
      else
        out.insert(out.end(), key.begin(), key.end());
      const unsigned width = key_has_long_length(c.is_psb, key) ? 8 : 4;
      const bool saved = c.numbers_little_endian;
      c.numbers_little_endian = false;
      auto length = c.read_uint(width);
      c.numbers_little_endian = saved;
      if (!length.ok()) return Err{length.error()};
      c.write_uint(*length, width);
      AV_TRY(c.copy_raw(*length));
      AV_TRY(c.copy_raw(pad_after(c.input().subspan(c.position()), false)));
      continue;
    }
    AV_TRY_ASSIGN(signature, c.copy_code());
    AV_TRY_ASSIGN(key, c.copy_code());
    const unsigned width = key_has_long_length(c.is_psb, key) ? 8 : 4;
    std::uint64_t length = 0;
    AV_TRY_ASSIGN(length, c.read_uint(width));
    const std::size_t length_at = c.placeholder(width);
    if (length > c.remaining())
      return Err{PsdError::unexpected_end(c.position(), length - c.remaining())};
    const ByteView payload = c.input().subspan(c.position(), length);
    c.set_position(c.position() + length);
    BlockConverter n = c.nested(payload, c.depth + 1);
    const std::size_t payload_start = out.size();

    Outcome outcome = Outcome::Converted;
    std::optional<PsdError> failure;
    if (n.depth > kMaxNesting) {
      outcome = Outcome::Failed;
      failure = PsdError::limit("tagged block nesting too deep");
    } else if (length != 0) {
      if (const Routine r = routine_for(key)) {
        auto result = r(n);
        if (!result.ok()) {
          outcome = Outcome::Failed;
          failure = std::move(result).error();
        }
      } else if (!guess_unknown_block(n)) {
        outcome = Outcome::NotConverted;
      }
    }
    const ByteView pad = c.input().subspan(
        c.position(), pad_after(c.input().subspan(c.position()), c.input_little_endian));
    c.set_position(c.position() + pad.size());
    const std::string key_text = code_text(key);

    if (outcome == Outcome::Converted) {
      n.copy_rest();
      AV_TRY(c.patch(length_at, width, out.size() - payload_start));
      out.insert(out.end(), pad.begin(), pad.end());
      continue;
    }
    c.warnings().resize(warnings_mark);
    if (c.input_little_endian) {
      // Kept as stored, marked by the reversed signature.
      out.resize(payload_start);
      const char* mark = signature == fourcc("8B64") ? "46B8" : "MIB8";
      std::memcpy(out.data() + block_start, mark, 4);
      (void)c.patch(length_at, width, length);
      out.insert(out.end(), payload.begin(), payload.end());
      out.insert(out.end(), pad.begin(), pad.end());
      if (failure)
        c.warnings().push_back(fmt::format("{} block ({} bytes) kept as stored, in little-endian layout: {}",
                                           key_text, length, failure->text()));
    } else {
      out.resize(block_start);
      c.warnings().push_back(
          failure ? fmt::format("{} block ({} bytes) dropped: {}", key_text, length, failure->text())
                  : fmt::format("{} block ({} bytes) dropped: its layout is unknown and cannot be "
                                "converted to the file's byte order",
                                key_text, length));
    }
  }
}

// ---- layer information

namespace {
struct RecordRows {
  std::vector<std::pair<std::int16_t, std::uint64_t>> channels;
  std::uint64_t layer = 0, mask = 0, real_mask = 0;
};

PsdResult<Done> copy_mask_parameters(BlockConverter& m) {
  std::uint8_t p = 0;
  AV_TRY_ASSIGN(p, m.copy_u8());
  const std::uint64_t need = (p & 1 ? 1 : 0) + (p & 2 ? 8 : 0) + (p & 4 ? 1 : 0) + (p & 8 ? 8 : 0);
  if (need > m.remaining()) return Err{PsdError::unexpected_end(m.position(), need - m.remaining())};
  if (p & 1) AV_TRY(m.copy_u8());
  if (p & 2) AV_TRY(m.copy_u64());
  if (p & 4) AV_TRY(m.copy_u8());
  if (p & 8) AV_TRY(m.copy_u64());
  return Done{};
}

PsdResult<Done> copy_mask_data(BlockConverter& m, RecordRows& rows) {
  if (m.remaining() == 0) return Done{};
  const ByteView whole = m.input();
  std::uint32_t top = 0, bottom = 0;
  AV_TRY_ASSIGN(top, m.copy_u32());
  AV_TRY(m.copy_u32());
  AV_TRY_ASSIGN(bottom, m.copy_u32());
  AV_TRY(m.copy_u32());
  rows.mask = rect_rows(static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom));
  AV_TRY(m.copy_raw(1));
  std::uint8_t flags = 0;
  AV_TRY_ASSIGN(flags, m.copy_u8());
  if (m.remaining() < 3) return Done{};
  if (flags & 0x10) {
    if (mask_real_part_first(whole)) {
      AV_TRY_ASSIGN(rows.real_mask, m.copy_real_mask());
      AV_TRY(copy_mask_parameters(m));
    } else {
      AV_TRY(copy_mask_parameters(m));
      AV_TRY_ASSIGN(rows.real_mask, m.copy_real_mask());
    }
  } else {
    AV_TRY_ASSIGN(rows.real_mask, m.copy_real_mask());
  }
  return Done{};
}

PsdResult<Done> copy_layer_record(BlockConverter& c, RecordRows& rows) {
  std::uint32_t top = 0, bottom = 0;
  AV_TRY_ASSIGN(top, c.copy_u32());
  AV_TRY(c.copy_u32());
  AV_TRY_ASSIGN(bottom, c.copy_u32());
  AV_TRY(c.copy_u32());
  rows.layer = rect_rows(static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom));
  std::uint16_t channels = 0;
  AV_TRY_ASSIGN(channels, c.copy_u16());
  if (channels > 64) return Err{PsdError::limit("too many channels in layer")};
  for (std::uint16_t i = 0; i < channels; ++i) {
    std::uint16_t id = 0;
    AV_TRY_ASSIGN(id, c.copy_u16());
    std::uint64_t length = 0;
    if (c.is_psb) {
      AV_TRY_ASSIGN(length, c.copy_u64());
    } else {
      AV_TRY_ASSIGN(length, c.copy_u32());
    }
    rows.channels.emplace_back(static_cast<std::int16_t>(id), length);
  }
  FourCC signature{};
  AV_TRY_ASSIGN(signature, c.copy_code());
  if (signature != fourcc("8BIM"))
    return Err{PsdError::Kind{PsdError::InvalidSignature{signature, "8BIM (layer blend mode)"}}};
  AV_TRY(c.copy_code());
  AV_TRY(c.copy_raw(4));
  return c.length_section(4, [&](BlockConverter& e) -> PsdResult<Done> {
    AV_TRY(e.length_section(4, [&](BlockConverter& m) { return copy_mask_data(m, rows); }));
    AV_TRY(e.copy_length_prefixed_bytes());
    AV_TRY(e.copy_pascal_string(4));
    return convert_tagged_blocks(e);
  });
}
}  // namespace

PsdResult<Done> convert_layer_info(BlockConverter& c) {
  std::uint16_t raw_count = 0;
  AV_TRY_ASSIGN(raw_count, c.copy_u16());
  const std::int32_t signed_count = static_cast<std::int16_t>(raw_count);
  const std::uint64_t n = static_cast<std::uint64_t>(signed_count < 0 ? -signed_count : signed_count);
  if (34 * n > c.remaining())
    return Err{PsdError::unexpected_end(c.position(), 34 * n - c.remaining())};
  std::vector<RecordRows> records(n);
  for (RecordRows& rows : records) AV_TRY(copy_layer_record(c, rows));
  for (const RecordRows& rows : records) {
    for (const auto& [id, length] : rows.channels) {
      if (length == 0) continue;
      if (length == 1) return Err{PsdError::invalid("channel data length 1")};
      if (length > c.remaining())
        return Err{PsdError::unexpected_end(c.position(), length - c.remaining())};
      BlockConverter ch = c.nested(c.input().subspan(c.position(), length), c.depth);
      c.set_position(c.position() + length);
      const std::size_t start = c.output().size();
      const std::uint64_t r = id == -3 ? rows.real_mask : id == -2 ? rows.mask : rows.layer;
      AV_TRY(ch.copy_channel_data(r, false));
      if (c.output().size() - start != length)
        return Err{PsdError::invalid("byte-order conversion changed a structure's length")};
    }
  }
  c.copy_rest();
  return Done{};
}

PsdResult<ByteOrderResult> convert_block_byte_order(ByteView bytes, bool is_psb,
                                                    bool input_little_endian,
                                                    bool target_little_endian) {
  ByteOrderResult result;
  result.bytes.reserve(bytes.size());
  BlockConverter c(bytes, result.bytes, result.warnings, input_little_endian,
                   target_little_endian, is_psb, 0);
  AV_TRY(convert_tagged_blocks(c));
  return result;
}

// ---- image resources

namespace {
PsdResult<Done> convert_resource_data(BlockConverter& n, std::uint16_t id) {
  const auto need = [&](std::uint64_t k) -> PsdResult<Done> {
    if (n.remaining() < k) return Err{PsdError::unexpected_end(n.position(), k - n.remaining())};
    return Done{};
  };
  switch (id) {
    case 1005:
      AV_TRY(need(4));
      AV_TRY(n.copy_u32());
      AV_TRY(n.copy_u16s(2));
      AV_TRY(n.copy_u32());
      return n.copy_u16s(2);
    case 1024:
    case 1026:
      n.copy_rest_u16s();
      return Done{};
    case 1032: {
      AV_TRY(need(4));
      AV_TRY(n.copy_u32s(3));
      std::uint32_t guides = 0;
      AV_TRY_ASSIGN(guides, n.copy_u32());
      for (std::uint32_t i = 0; i < guides && n.remaining() >= 5; ++i) {
        AV_TRY(n.copy_u32());
        AV_TRY(n.copy_raw(1));
      }
      return Done{};
    }
    case 1037:
    case 1049:
      AV_TRY(need(4));
      return n.copy_u32s(1);
    case 1057:
      AV_TRY(need(4));
      AV_TRY(n.copy_u32());
      AV_TRY(n.copy_raw(1));
      AV_TRY(n.copy_unicode_string());
      AV_TRY(n.copy_unicode_string());
      return n.copy_u32s(1);
    case 1069:
      AV_TRY(need(2));
      AV_TRY(n.copy_u16());
      n.copy_rest_u32s();
      return Done{};
    default:
      if ((id >= 2000 && id <= 2997) || id == 2999) return copy_path_records(n);
      return Done{};
  }
}
}  // namespace

PsdResult<ByteOrderResult> convert_resource_byte_order(ByteView bytes, bool input_little_endian,
                                                       bool target_little_endian) {
  ByteOrderResult result;
  result.bytes.reserve(bytes.size());
  BlockConverter c(bytes, result.bytes, result.warnings, input_little_endian,
                   target_little_endian, false, 0);
  for (;;) {
    if (c.remaining() < 12) {
      c.copy_rest();
      return result;
    }
    const std::uint8_t* p = c.input().data() + c.position();
    const bool starts = is_le_signature(p) || (!input_little_endian && is_be_signature(p));
    if (!starts) {
      c.copy_rest();
      return result;
    }
    AV_TRY(c.copy_code());
    std::uint16_t id = 0;
    AV_TRY_ASSIGN(id, c.copy_u16());
    AV_TRY(c.copy_pascal_string(2));
    std::uint64_t size = 0;
    AV_TRY_ASSIGN(size, c.read_uint(4));
    const std::size_t at = c.placeholder(4);
    AV_TRY(c.section(size, at, 4, 0, [id](BlockConverter& n) { return convert_resource_data(n, id); }));
    if ((size & 1) && c.remaining() > 0) AV_TRY(c.copy_raw(1));
  }
}

}  // namespace av::psd
