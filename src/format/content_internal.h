#pragma once
// Capped Zstandard decoding shared by the entry decoder and the blob reader.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace av::format::detail {

// Decodes the frames of `data` (none when it is empty), stopping once `cap`
// bytes came out; `reserve` bytes are reserved first. The error is the
// decoder's message.
core::Result<std::vector<std::uint8_t>, std::string> zstd_decode_capped(
    std::span<const std::uint8_t> data, std::uint64_t cap, std::size_t reserve);

}  // namespace av::format::detail
