#include "psd/io.h"

#include <cstring>

#include <fmt/format.h>

#include "core/utf8.h"
#include "core/type_traits.h"

namespace av::psd {

namespace {
using core::Overloaded;

constexpr FourCC kBlockSignatures[] = {fourcc("8BIM"), fourcc("8B64"), fourcc("MIB8"),
                                       fourcc("46B8")};

bool is_block_signature(const std::uint8_t* p) {
  for (const FourCC& s : kBlockSignatures)
    if (std::memcmp(p, s.data(), 4) == 0) return true;
  return false;
}
}  // namespace

std::string PsdError::text() const {
  return std::visit(
      Overloaded{
          [](const UnexpectedEnd& e) {
            return fmt::format("unexpected end of data at offset {} (needed {} more bytes)",
                               e.offset, e.needed);
          },
          [](const InvalidSignature& e) {
            return fmt::format("invalid signature [{}, {}, {}, {}], expected {}", e.found[0],
                               e.found[1], e.found[2], e.found[3], e.expected);
          },
          [](const UnsupportedVersion& e) {
            return fmt::format("unsupported file version {}", e.version);
          },
          [](const LimitExceeded& e) { return "limit exceeded: " + e.text; },
          [](const InvalidData& e) { return "invalid data: " + e.text; },
          [](const Decompression& e) { return "decompression failed: " + e.text; },
          [](const Unsupported& e) { return "unsupported: " + e.text; },
      },
      kind_);
}

PsdColorMode color_mode_from_number(std::uint16_t number) {
  static constexpr PsdColorMode kTable[10] = {
      PsdColorMode::Bitmap,  PsdColorMode::Grayscale,    PsdColorMode::Indexed,
      PsdColorMode::Rgb,     PsdColorMode::Cmyk,         PsdColorMode::Unknown,
      PsdColorMode::Unknown, PsdColorMode::Multichannel, PsdColorMode::Duotone,
      PsdColorMode::Lab};
  return number < 10 ? kTable[number] : PsdColorMode::Unknown;
}

std::string color_mode_name(PsdColorMode mode, std::uint16_t number) {
  static constexpr std::string_view kNames[] = {"Bitmap", "Grayscale",    "Indexed",
                                                "Rgb",    "Cmyk",         "Multichannel",
                                                "Duotone", "Lab"};
  if (mode == PsdColorMode::Unknown) return fmt::format("Unknown({})", number);
  return std::string(kNames[static_cast<int>(mode)]);
}

// ---- cursor

PsdResult<std::uint64_t> PsdCursor::read_uint(unsigned size) {
  if (size > remaining()) return core::Err{PsdError::unexpected_end(pos_, size - remaining())};
  std::uint64_t v = 0;
  const std::uint8_t* p = data_.data() + pos_;
  if (little_endian_) {
    for (unsigned i = size; i-- > 0;) v = (v << 8) | p[i];
  } else {
    for (unsigned i = 0; i < size; ++i) v = (v << 8) | p[i];
  }
  pos_ += size;
  return v;
}


PsdResult<std::uint8_t> PsdCursor::read_u8() {
  auto u = read_uint(1);
  if (!u.ok()) return core::Err{u.error()};
  return static_cast<std::uint8_t>(*u);
}
PsdResult<std::uint16_t> PsdCursor::read_u16() {
  auto u = read_uint(2);
  if (!u.ok()) return core::Err{u.error()};
  return static_cast<std::uint16_t>(*u);
}
PsdResult<std::int16_t> PsdCursor::read_i16() {
  auto u = read_uint(2);
  if (!u.ok()) return core::Err{u.error()};
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(*u));
}
PsdResult<std::uint32_t> PsdCursor::read_u32() {
  auto u = read_uint(4);
  if (!u.ok()) return core::Err{u.error()};
  return static_cast<std::uint32_t>(*u);
}
PsdResult<std::int32_t> PsdCursor::read_i32() {
  auto u = read_uint(4);
  if (!u.ok()) return core::Err{u.error()};
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*u));
}
PsdResult<std::uint64_t> PsdCursor::read_u64() { return read_uint(8); }
PsdResult<std::int64_t> PsdCursor::read_i64() {
  auto u = read_uint(8);
  if (!u.ok()) return core::Err{u.error()};
  return static_cast<std::int64_t>(*u);
}
PsdResult<double> PsdCursor::read_f64() {
  auto u = read_uint(8);
  if (!u.ok()) return core::Err{u.error()};
  double d;
  const std::uint64_t bits = *u;
  std::memcpy(&d, &bits, 8);
  return d;
}

PsdResult<std::uint64_t> PsdCursor::read_length(bool is_psb) { return read_uint(is_psb ? 8 : 4); }

PsdResult<ByteView> PsdCursor::read_bytes(std::uint64_t n) {
  if (n > remaining()) return core::Err{PsdError::unexpected_end(pos_, n - remaining())};
  ByteView v = data_.subspan(pos_, n);
  pos_ += n;
  return v;
}

PsdResult<PsdCursor> PsdCursor::range_cursor(std::uint64_t n) {
  ByteView v;
  AV_TRY_ASSIGN(v, read_bytes(n));
  return PsdCursor(v, little_endian_);
}

PsdResult<FourCC> PsdCursor::read_signature() {
  ByteView v;
  AV_TRY_ASSIGN(v, read_bytes(4));
  return FourCC{v[0], v[1], v[2], v[3]};
}

PsdResult<Rect4> PsdCursor::read_rect() {
  if (remaining() < 16) return core::Err{PsdError::unexpected_end(pos_, 16 - remaining())};
  Rect4 r;
  r.top = *read_i32();
  r.left = *read_i32();
  r.bottom = *read_i32();
  r.right = *read_i32();
  return r;
}

PsdResult<Bytes> PsdCursor::read_pascal_string(std::uint32_t align) {
  std::uint8_t n = 0;
  AV_TRY_ASSIGN(n, read_u8());
  ByteView text;
  AV_TRY_ASSIGN(text, read_bytes(n));
  const std::uint32_t a = align == 0 ? 1 : align;
  const std::uint32_t pad = (a - (n + 1u) % a) % a;
  AV_TRY(read_bytes(pad));
  return Bytes(text.begin(), text.end());
}

// ---- UTF-16

std::string psd_unicode_to_string(std::span<const std::uint16_t> units) {
  std::size_t n = units.size();
  while (n > 0 && units[n - 1] == 0) --n;
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      core::append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      core::append_utf8(out, U'\uFFFD');
    } else {
      core::append_utf8(out, u);
    }
  }
  return out;
}

std::vector<std::uint16_t> string_to_utf16(std::string_view text) {
  std::vector<std::uint16_t> out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const core::Utf8Step s = core::utf8_step(p, end);
    p += s.length;
    const char32_t c = s.code_point;
    if (c >= 0x10000) {
      out.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(c));
    }
  }
  return out;
}

std::vector<std::uint16_t> psd_unicode_from_str(std::string_view text) {
  std::vector<std::uint16_t> out = string_to_utf16(text);
  out.push_back(0);
  return out;
}

// ---- tagged blocks

bool key_has_long_length(bool is_psb, const FourCC& key) {
  if (!is_psb) return false;
  static constexpr FourCC kLong[] = {
      fourcc("Alph"), fourcc("FELS"), fourcc("FEid"), fourcc("FMsk"), fourcc("FXid"),
      fourcc("LMsk"), fourcc("Layr"), fourcc("Lr16"), fourcc("Lr32"), fourcc("Mt16"),
      fourcc("Mt32"), fourcc("Mtrn"), fourcc("PxSD"), fourcc("artd"), fourcc("cinf"),
      fourcc("extd"), fourcc("extn"), fourcc("lnk2"), fourcc("lnk3"), fourcc("lnkE"),
      fourcc("pths")};
  for (const FourCC& k : kLong)
    if (k == key) return true;
  return false;
}

PsdResult<TaggedBlockRun> read_tagged_blocks(PsdCursor& cursor, bool is_psb) {
  TaggedBlockRun run;
  for (;;) {
    const std::uint64_t remaining = cursor.remaining();
    if (remaining < 12 || !is_block_signature(cursor.rest().data())) {
      const ByteView rest = cursor.rest();
      run.trailing.assign(rest.begin(), rest.end());
      cursor.skip_to_end();
      return run;
    }
    TaggedBlock block;
    block.signature = *cursor.read_signature();
    block.key = *cursor.read_signature();
    std::uint64_t length = 0;
    AV_TRY_ASSIGN(length, cursor.read_length(key_has_long_length(is_psb, block.key)));
    ByteView data;
    AV_TRY_ASSIGN(data, cursor.read_bytes(length));
    block.data.assign(data.begin(), data.end());
    // Padding: whatever stands before the next signature (up to 3 bytes).
    const ByteView after = cursor.rest();
    std::size_t pad = 0;
    if (after.size() >= 1 && after.size() <= 3) {
      pad = after.size();
    } else if (after.size() > 3) {
      for (std::size_t k = 0; k <= 3; ++k) {
        if (k + 4 <= after.size() && is_block_signature(after.data() + k)) {
          pad = k;
          break;
        }
      }
    }
    const ByteView pad_bytes = after.first(pad);
    (void)cursor.read_bytes(pad);
    bool standard = pad == (length & 1);
    for (std::uint8_t b : pad_bytes) standard = standard && b == 0;
    if (!standard) block.padding = Bytes(pad_bytes.begin(), pad_bytes.end());
    run.blocks.push_back(std::move(block));
  }
}

// ---- writing

void PsdWriter::uint(std::uint64_t v, unsigned size) {
  for (unsigned i = size; i-- > 0;) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PsdWriter::f64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  u64(bits);
}

std::size_t PsdWriter::placeholder(unsigned size) {
  const std::size_t at = out_.size();
  out_.insert(out_.end(), size, 0);
  return at;
}

PsdResult<core::Done> PsdWriter::patch_length(std::size_t at, unsigned size) {
  const std::uint64_t len = out_.size() - at - size;
  if (size == 4 && len > 0xFFFFFFFFull)
    return core::Err{PsdError::limit("section too large for 32-bit length (use PSB)")};
  for (unsigned i = 0; i < size; ++i)
    out_[at + i] = static_cast<std::uint8_t>(len >> (8 * (size - 1 - i)));
  return core::Done{};
}

PsdResult<core::Done> write_tagged_blocks(const std::vector<TaggedBlock>& blocks, Bytes& out,
                                          bool is_psb) {
  PsdWriter w(out);
  for (const TaggedBlock& b : blocks) {
    w.bytes(b.signature);
    w.bytes(b.key);
    const unsigned width = key_has_long_length(is_psb, b.key) ? 8 : 4;
    if (width == 4 && b.data.size() > 0xFFFFFFFFull)
      return core::Err{PsdError::limit("section too large for 32-bit length (use PSB)")};
    w.uint(b.data.size(), width);
    w.bytes(b.data);
    if (b.padding)
      w.bytes(*b.padding);
    else if (b.data.size() & 1)
      w.u8(0);
  }
  return core::Done{};
}

void write_pascal_string(Bytes& out, ByteView text, std::uint32_t align) {
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  out.push_back(static_cast<std::uint8_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  const std::uint32_t a = align == 0 ? 1 : align;
  out.insert(out.end(), (a - (n + 1) % a) % a, 0);
}

}  // namespace av::psd
