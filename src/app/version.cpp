#include "app/version.h"

#include "core/utf8.h"

#ifndef AV_BUILD_SOURCE_ID
#define AV_BUILD_SOURCE_ID ""
#endif
#ifndef AV_BUILD_DATE
#define AV_BUILD_DATE ""
#endif

namespace av::app {

std::string version_label(std::string_view source, std::string_view date) {
  // At most 9 characters, never a cut UTF-8 sequence.
  std::size_t end = 0;
  for (int chars = 0; end < source.size() && chars < 9; ++chars) {
    const auto* p = reinterpret_cast<const unsigned char*>(source.data());
    end += core::utf8_step(p + end, p + source.size()).length;
  }
  source = source.substr(0, end);
  std::string out(kVersion);
  if (!source.empty() && !date.empty()) return out + " (" + std::string(source) + ", " + std::string(date) + ")";
  if (!source.empty()) return out + " (" + std::string(source) + ")";
  if (!date.empty()) return out + " (" + std::string(date) + ")";
  return out + " (dev build)";
}

std::string build_version_label() { return version_label(AV_BUILD_SOURCE_ID, AV_BUILD_DATE); }

}  // namespace av::app
