#pragma once
// Patterns as commands find them: the id every pattern carries (made from its
// name, size, pixels and format, so equal patterns share it in every session),
// the seven patterns a session's library starts with, and the lookup of a
// pattern by id or name in the active document and then in the library.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/pixel_format.h"
#include "doc/records.h"

namespace av::engine {

struct Session;

// The session's pattern library (generated afresh for every session, never
// saved) and the pattern the preset commands made current.
struct PatternLibrary {
  PatternLibrary();
  std::vector<doc::Pattern> patterns;
  std::optional<std::string> current_id;
};

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx": FNV-1a 64 over the name, the size
// and the samples' f32 bits, then once more over the format's debug text.
std::string pattern_id(std::string_view name, std::uint32_t width, std::uint32_t height,
                       std::span<const float> samples, color::PixelFormat format);
// A pattern over (0, 0, width, height) of the surface, its id from those
// pixels.
doc::Pattern pattern_new(std::string name, raster::Surface surface, std::uint32_t width,
                         std::uint32_t height);
// Checkerboard, Diagonal Lines, Dots, Grid, Bricks, Weave, Paper Noise.
std::vector<doc::Pattern> builtin_patterns();

// A copy of the pattern a key names: empty, the current library pattern (else
// the first); otherwise by id, then stored name, then display name ignoring
// ASCII case, in the active document's patterns before the library's.
std::optional<doc::Pattern> resolve_pattern(const Session& session, std::string_view key);

}  // namespace av::engine
