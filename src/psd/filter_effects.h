#pragma once
// Smart-filter effects data: the payload of the "FEid" and "FXid" blocks,
// a list of entries each holding compressed planes and an optional extra
// plane that is the smart filter's mask.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "psd/io.h"

namespace av::psd {

struct FilterEffectsPlane {
  PsdCompression compression = PsdCompression::Raw;
  std::uint16_t code = 0;  // the stored code, kept for unknown methods
  Bytes data;              // still compressed
  bool operator==(const FilterEffectsPlane&) const = default;
};

struct FilterEffectsExtra {
  Rect4 rect;
  FilterEffectsPlane plane;
  bool operator==(const FilterEffectsExtra&) const = default;
};

struct FilterEffectsEntry {
  std::string identifier;
  std::uint32_t version = 0;
  Rect4 rect;
  std::uint32_t depth = 8;
  std::uint32_t max_channels = 0;
  std::vector<std::optional<FilterEffectsPlane>> channels;  // max_channels + 2 slots
  std::optional<FilterEffectsExtra> extra;
  bool operator==(const FilterEffectsEntry&) const = default;
};

struct FilterEffectsData {
  std::uint32_t version = 1;
  std::vector<FilterEffectsEntry> entries;
  bool operator==(const FilterEffectsData&) const = default;
};

PsdResult<FilterEffectsData> psd_filter_effects_data(ByteView payload);
Bytes write_filter_effects(const FilterEffectsData& data);
PsdResult<FilterEffectsPlane> read_filter_effects_plane(PsdCursor& cursor);
// The entry's mask: its rectangle and decoded bytes; absent on any failure.
std::optional<std::pair<Rect4, Bytes>> filter_effects_mask(const FilterEffectsEntry& entry);
PsdResult<Bytes> decode_filter_effects_plane(const FilterEffectsPlane& plane, std::uint64_t width,
                                             std::uint64_t height, std::uint16_t depth);

}  // namespace av::psd
