#pragma once
// Patterns as PSD-family files store them: one pattern record, the
// length-prefixed pattern list of PSD blocks and brush files, and the
// stand-alone pattern file (.pat, "8BPT").

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "psd/io.h"

namespace av::io {

struct PsdPattern {
  std::string name;
  std::string id;
  std::vector<psd::Bytes> planes;  // colour planes, each width x height
  std::optional<psd::Bytes> color_table;
  std::optional<psd::Bytes> alpha;
  std::uint32_t mode = 3;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t depth = 8;
  bool operator==(const PsdPattern&) const = default;
};

inline constexpr std::uint32_t kMaxPatternSide = 30000;
inline constexpr std::uint32_t kMaxPatFilePatterns = 100000;

// Reads one pattern at the cursor's position.
psd::PsdResult<PsdPattern> read_pattern(psd::PsdCursor& cursor);
psd::PsdResult<std::vector<PsdPattern>> read_pattern_list(psd::ByteView bytes);
psd::PsdResult<std::vector<PsdPattern>> read_pat_file(psd::ByteView bytes);

psd::PsdResult<core::Done> write_pattern(const PsdPattern& pattern, psd::Bytes& out);
psd::PsdResult<psd::Bytes> write_pattern_list(const std::vector<PsdPattern>& patterns);
psd::PsdResult<psd::Bytes> write_pat_file(const std::vector<PsdPattern>& patterns);

}  // namespace av::io
