#pragma once
// The writer's limits, reachable by tests without 4 GiB of memory, and the
// table path of CRC-32.

#include <cstdint>
#include <span>

#include "format/content.h"

namespace av::format::detail {

// The checks of zip_add_stored, in their order: entry count, data length,
// the offset the local header would get.
FormatResult<core::Done> zip_check_add(std::uint64_t count, std::uint64_t data_len,
                                       std::uint64_t offset);
// The check of zip_finish on the central directory's offset.
FormatResult<core::Done> zip_check_finish(std::uint64_t central_offset);

// CRC-32 through the byte tables only (the folding path is checked against it).
std::uint32_t crc32_tables(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) noexcept;
}  // namespace av::format::detail
