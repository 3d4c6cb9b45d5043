#include "format/manifest/manifest_text.h"

#include "json/reader.h"

namespace av::format {

bool manifest_nesting_exceeds(std::string_view text, std::uint32_t limit) noexcept {
  std::uint32_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

core::Result<json::Value, json::Error> parse_manifest_json(std::string_view text) {
  return json::parse(text, json::ReadOptions{kManifestMaxNesting});
}

}  // namespace av::format
