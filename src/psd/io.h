#pragma once
// The byte cursor every PSD-family reader reads through, the one error of
// the container, the shared codes (colour mode, compression) and tagged
// blocks. Everything in these files is big-endian unless a cursor is marked
// little-endian (layer data taken from a little-endian TIFF).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace av::psd {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using FourCC = std::array<std::uint8_t, 4>;

// "8BIM" -> its four bytes.
constexpr FourCC fourcc(const char (&s)[5]) {
  return {std::uint8_t(s[0]), std::uint8_t(s[1]), std::uint8_t(s[2]), std::uint8_t(s[3])};
}

class PsdError {
 public:
  struct UnexpectedEnd {
    std::uint64_t offset = 0;
    std::uint64_t needed = 0;
  };
  struct InvalidSignature {
    FourCC found{};
    std::string_view expected;  // a fixed text
  };
  struct UnsupportedVersion {
    std::uint16_t version = 0;
  };
  struct LimitExceeded {
    std::string text;
  };
  struct InvalidData {
    std::string text;
  };
  struct Decompression {
    std::string text;
  };
  struct Unsupported {
    std::string text;
  };
  using Kind = std::variant<UnexpectedEnd, InvalidSignature, UnsupportedVersion, LimitExceeded,
                            InvalidData, Decompression, Unsupported>;

  PsdError(Kind kind) : kind_(std::move(kind)) {}

  static PsdError unexpected_end(std::uint64_t offset, std::uint64_t needed) {
    return Kind{UnexpectedEnd{offset, needed}};
  }
  static PsdError limit(std::string text) { return Kind{LimitExceeded{std::move(text)}}; }
  static PsdError invalid(std::string text) { return Kind{InvalidData{std::move(text)}}; }
  static PsdError decompression(std::string text) { return Kind{Decompression{std::move(text)}}; }
  static PsdError unsupported(std::string text) { return Kind{Unsupported{std::move(text)}}; }

  const Kind& kind() const noexcept { return kind_; }
  template <typename K>
  const K* as() const noexcept {
    return std::get_if<K>(&kind_);
  }
  // The display text: "unexpected end of data at offset 4 (needed 2 more bytes)"...
  std::string text() const;

 private:
  Kind kind_;
};

template <typename T>
using PsdResult = core::Result<T, PsdError>;

enum class PsdColorMode : std::uint8_t {
  Bitmap,
  Grayscale,
  Indexed,
  Rgb,
  Cmyk,
  Multichannel,
  Duotone,
  Lab,
  Unknown
};
// The header's mode number mapped to a mode (5, 6 and 10 and above: Unknown).
PsdColorMode color_mode_from_number(std::uint16_t number);
// "Rgb", ..., "Unknown(5)" for an unknown mode.
std::string color_mode_name(PsdColorMode mode, std::uint16_t number);

// The stored compression code of a pixel block; the raw code travels beside
// it so an unknown code is written back unchanged.
enum class PsdCompression : std::uint8_t { Raw, Rle, Zip, ZipPrediction, Unknown };
constexpr PsdCompression compression_from_code(std::uint16_t code) {
  return code <= 3 ? static_cast<PsdCompression>(code) : PsdCompression::Unknown;
}

struct Rect4 {
  std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const Rect4&) const = default;
};

class PsdCursor {
 public:
  explicit PsdCursor(ByteView data, bool little_endian = false)
      : data_(data), little_endian_(little_endian) {}

  std::uint64_t position() const noexcept { return pos_; }
  std::uint64_t remaining() const noexcept { return data_.size() - pos_; }
  std::uint64_t size() const noexcept { return data_.size(); }
  bool little_endian() const noexcept { return little_endian_; }
  // The bytes from the position to the end, without moving.
  ByteView rest() const noexcept { return data_.subspan(pos_); }
  void skip_to_end() noexcept { pos_ = data_.size(); }

  PsdResult<std::uint8_t> read_u8();
  PsdResult<std::uint16_t> read_u16();
  PsdResult<std::int16_t> read_i16();
  PsdResult<std::uint32_t> read_u32();
  PsdResult<std::int32_t> read_i32();
  PsdResult<std::uint64_t> read_u64();
  PsdResult<std::int64_t> read_i64();
  PsdResult<double> read_f64();
  // 8 bytes when is_psb, else 4 (widened).
  PsdResult<std::uint64_t> read_length(bool is_psb);
  PsdResult<ByteView> read_bytes(std::uint64_t n);
  PsdResult<PsdCursor> range_cursor(std::uint64_t n);
  // Four bytes as stored, never swapped.
  PsdResult<FourCC> read_signature();
  PsdResult<Rect4> read_rect();
  // Length byte, text (raw), then pad so the whole is a multiple of align.
  PsdResult<Bytes> read_pascal_string(std::uint32_t align);

 private:
  PsdResult<std::uint64_t> read_uint(unsigned size);
  ByteView data_;
  std::uint64_t pos_ = 0;
  bool little_endian_ = false;
};

// UTF-16 units -> text: trailing NUL units dropped, unpaired surrogates U+FFFD.
std::string psd_unicode_to_string(std::span<const std::uint16_t> units);
// Text -> UTF-16 units with exactly one trailing NUL unit.
std::vector<std::uint16_t> psd_unicode_from_str(std::string_view text);
// Text -> UTF-16 units, no terminator.
std::vector<std::uint16_t> string_to_utf16(std::string_view text);

// ---- tagged blocks

struct TaggedBlock {
  Bytes data;
  // Absent: the standard even padding (one zero byte after an odd payload).
  std::optional<Bytes> padding;
  FourCC signature{};
  FourCC key{};
  bool operator==(const TaggedBlock&) const = default;
};

struct TaggedBlockRun {
  std::vector<TaggedBlock> blocks;
  Bytes trailing;  // bytes at the end that do not start a block
};

// True only in a PSB file for the keys whose lengths are 8 bytes wide.
bool key_has_long_length(bool is_psb, const FourCC& key);
// Reads blocks from the cursor's position to its end.
PsdResult<TaggedBlockRun> read_tagged_blocks(PsdCursor& cursor, bool is_psb);

// ---- big-endian output with patched lengths

// Appends numbers big-endian; length fields are reserved as zeros and
// patched once their content is written.
class PsdWriter {
 public:
  explicit PsdWriter(Bytes& out) : out_(out) {}
  Bytes& bytes() noexcept { return out_; }
  std::size_t size() const noexcept { return out_.size(); }
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) { uint(v, 2); }
  void i16(std::int16_t v) { uint(static_cast<std::uint16_t>(v), 2); }
  void u32(std::uint32_t v) { uint(v, 4); }
  void i32(std::int32_t v) { uint(static_cast<std::uint32_t>(v), 4); }
  void u64(std::uint64_t v) { uint(v, 8); }
  void f64(double v);
  void bytes(ByteView b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  void uint(std::uint64_t v, unsigned size);
  // A zero placeholder of size bytes; returns its position.
  std::size_t placeholder(unsigned size);
  // Writes the bytes after the placeholder (size bytes wide) as its value;
  // a 4-byte length over 32 bits fails with "section too large for 32-bit
  // length (use PSB)".
  PsdResult<core::Done> patch_length(std::size_t at, unsigned size);

 private:
  Bytes& out_;
};

PsdResult<core::Done> write_tagged_blocks(const std::vector<TaggedBlock>& blocks, Bytes& out,
                                          bool is_psb);
void write_pascal_string(Bytes& out, ByteView text, std::uint32_t align);

}  // namespace av::psd
