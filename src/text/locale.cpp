#include "text/locale.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "core/utf8.h"

namespace av::text {

namespace {

bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const core::Utf8Step step = core::utf8_step(p, end);
    if (!step.valid) return false;
    p += step.length;
  }
  return true;
}

}  // namespace

std::optional<std::string> locale_from_env(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr) return std::nullopt;
  const std::string_view value(raw, std::strlen(raw));
  if (!valid_utf8(value)) return std::nullopt;
  const std::string_view trimmed = core::trim_unicode_space(value);
  if (trimmed.empty() || trimmed == "C" || trimmed == "POSIX" || trimmed.starts_with("C.")) {
    return std::nullopt;
  }
  return std::string(trimmed);
}

std::optional<std::string> locale_from_environment() {
  if (auto v = locale_from_env("AMBERVALE_LOCALE")) return v;
  // The per-user regional setting of other systems has no counterpart here:
  // the POSIX variables are the user's setting.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
    if (auto v = locale_from_env(name)) {
      const std::size_t colon = v->find(':');
      if (colon != std::string::npos) v->resize(colon);
      return v;
    }
  }
  return std::nullopt;
}

const std::optional<std::string>& system_locale() {
  static const std::optional<std::string> locale = locale_from_environment();
  return locale;
}

}  // namespace av::text
