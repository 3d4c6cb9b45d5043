#pragma once
// Brush files (.abr): the brushes of versions 1 and 2, and the sampled tips,
// brush settings descriptors and embedded patterns of versions 6 to 10.
// Damaged pieces are skipped with a warning.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "io/resource_pattern.h"
#include "psd/descriptor.h"

namespace av::io {

struct AbrSample {
  std::string id;
  psd::Bytes data;  // one decoded plane, 16-bit samples big-endian
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t depth = 8;
  bool operator==(const AbrSample&) const = default;
};

struct ComputedTip {
  std::uint16_t diameter = 0;
  std::uint16_t hardness = 0;
  std::int16_t angle = 0;
  std::uint16_t roundness = 0;
  bool operator==(const ComputedTip&) const = default;
};

using AbrTip = std::variant<AbrSample, ComputedTip>;

struct AbrBrush {
  std::string name;
  AbrTip tip;
  std::uint16_t spacing = 0;
  bool antialias = true;
  bool operator==(const AbrBrush&) const = default;
};

struct AbrFile {
  std::vector<AbrBrush> brushes;
  std::vector<AbrSample> sampled_tips;
  std::vector<PsdPattern> patterns;
  std::vector<psd::Descriptor> brush_settings;
  std::vector<std::string> warnings;
  std::uint16_t version = 0;
  std::uint16_t subversion = 0;
};

inline constexpr std::uint32_t ABR_MAX_EDGE = 8192;
inline constexpr std::uint64_t ABR_MAX_TOTAL_BYTES = 536870912;

psd::PsdResult<AbrFile> read_abr(psd::ByteView bytes);

}  // namespace av::io
