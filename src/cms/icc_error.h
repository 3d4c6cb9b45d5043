#pragma once
// The error of ICC profile data: returned as a value by the profile parser,
// the tag decoders and the profile stage builders. Each kind displays a fixed
// text; Invalid and Unsupported carry a detail message.

#include <cstdint>
#include <string>

namespace av::cms {

struct IccError {
  enum class Kind : std::uint8_t { Truncated = 0, NotIcc = 1, Invalid = 2, Unsupported = 3 };

  Kind kind = Kind::Truncated;
  std::string message;  // the detail of Invalid and Unsupported

  static IccError truncated() { return {Kind::Truncated, {}}; }
  static IccError not_icc() { return {Kind::NotIcc, {}}; }
  static IccError invalid(std::string detail) { return {Kind::Invalid, std::move(detail)}; }
  static IccError unsupported(std::string detail) { return {Kind::Unsupported, std::move(detail)}; }

  // "ICC profile is truncated", "not an ICC profile (missing 'acsp'
  // signature)", "invalid ICC profile: {}", "unsupported ICC feature: {}".
  std::string display() const;

  friend bool operator==(const IccError&, const IccError&) = default;
};

inline std::string to_string(const IccError& e) {
  return e.display();
}

}  // namespace av::cms
