#pragma once
// The small codecs the bundle's writer, reader and tile store share: the
// content hash text that names tiles and blobs, hexadecimal byte text, the
// four-byte key, and Zstandard entries.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "format/format_error.h"

namespace av::format {

template <typename T>
using FormatResult = core::Result<T, FormatError>;

// BLAKE3 of the bytes as 64 lowercase hexadecimal characters.
std::string content_hash_hex(std::span<const std::uint8_t> bytes);
// True for exactly 64 characters of 0-9 and a-f (upper case is not one).
bool is_hash_text(std::string_view text) noexcept;

// Two lowercase digits per byte, most significant first.
std::string hex_encode(std::span<const std::uint8_t> bytes);
// Both cases read; an odd length or a non-digit fails with Corrupt
// "bad hex `<text>`" quoting the whole text.
[[nodiscard]] FormatResult<std::vector<std::uint8_t>> decode_hex(std::string_view text);
// Exactly four bytes, else Corrupt "bad 4-byte key `<text>`".
[[nodiscard]] FormatResult<std::array<std::uint8_t, 4>> decode_hex_key4(std::string_view text);

// Decodes a compressed entry that must hold exactly `expected_len` bytes: at
// most expected_len + 1 bytes are produced (a longer stream reports
// expected_len + 1), at most 64 MiB reserved up front. Failures are Corrupt
// "<name>: zstd: <decoder message>" or "<name>: expected N bytes, got M".
[[nodiscard]] FormatResult<std::vector<std::uint8_t>> decode_zstd_entry(
    std::span<const std::uint8_t> data, std::uint64_t expected_len, std::string_view name);

// The frame every bundle entry is written as: level 1, a 128 KiB window
// (log 17), the content checksum on and the content size in the header.
std::vector<std::uint8_t> encode_zstd_entry(std::span<const std::uint8_t> bytes);

// Corrupt "<name>: zstd: <message>".
FormatError zstd_error(std::string_view name, std::string_view message);

}  // namespace av::format
