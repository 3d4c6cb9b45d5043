#pragma once
// The one error of importing and exporting documents: which reader or writer
// refused the file, with the refusal's own text.

#include <cstdint>
#include <string>
#include <utility>

#include "core/result.h"

namespace av::io {

class IoError {
 public:
  enum class Kind : std::uint8_t {
    Psd = 0,            // "PSD: {}"
    Codec = 1,          // "codec: {}"
    UnknownFormat = 2,  // "unknown file format: {}"
    Unsupported = 3,    // "unsupported: {}"
    Bundle = 4,         // "amvale: {}"
    Message = 5,        // "{}"
    Svg = 6,            // "SVG: {}"
    Cancelled = 7,      // "cancelled"
  };

  static IoError psd(std::string detail) { return {Kind::Psd, std::move(detail)}; }
  static IoError codec(std::string detail) { return {Kind::Codec, std::move(detail)}; }
  static IoError unknown_format(std::string path) { return {Kind::UnknownFormat, std::move(path)}; }
  static IoError unsupported(std::string detail) { return {Kind::Unsupported, std::move(detail)}; }
  static IoError bundle(std::string detail) { return {Kind::Bundle, std::move(detail)}; }
  static IoError message(std::string detail) { return {Kind::Message, std::move(detail)}; }
  static IoError svg(std::string detail) { return {Kind::Svg, std::move(detail)}; }
  static IoError cancelled() { return {Kind::Cancelled, {}}; }

  Kind kind() const noexcept { return kind_; }
  // The text of the refusal without the kind's prefix.
  const std::string& detail() const noexcept { return detail_; }
  // The display form: the kind's prefix and the detail.
  std::string text() const;

  friend bool operator==(const IoError&, const IoError&) = default;

 private:
  IoError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_;
  std::string detail_;
};

template <typename T>
using IoResult = core::Result<T, IoError>;

// The interim refusal of a format whose reader or writer is not built yet:
// "{feature} is not available yet".
IoError not_available_yet(std::string_view feature);

}  // namespace av::io
