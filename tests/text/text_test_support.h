#pragma once
// Shared fixtures of the text engine's tests: environment changes undone at
// the end of a test, and a font system over the built-in fonts only.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "text/fonts.h"

namespace av::text::testing {

// Sets or clears environment variables, restoring them when dropped.
class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The DejaVu Sans file (Arabic and Hebrew outlines), when installed.
inline std::optional<std::filesystem::path> dejavu_sans() {
  const std::filesystem::path p = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (std::filesystem::exists(p)) return p;
  return std::nullopt;
}

}  // namespace av::text::testing

namespace av::text::testing {

// Noto Sans CJK (upright glyphs, vertical alternates), when installed.
inline std::optional<std::filesystem::path> noto_cjk() {
  const std::filesystem::path p = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  if (std::filesystem::exists(p)) return p;
  return std::nullopt;
}

}  // namespace av::text::testing
