#pragma once
// The one error of the native bundle store. Every failure of reading,
// writing or recovering a bundle is a FormatError; its text is what the user
// finally reads. A plain value: it owns its texts and may cross threads.

#include <cstdint>
#include <string>
#include <variant>

#include "core/os_error.h"
#include "json/error.h"

namespace av::format {

class FormatError {
 public:
  // The seven kinds, in declaration order (the tag is the index).
  struct Corrupt {
    std::string text;
  };
  struct Unsupported {
    std::string text;
  };
  struct NewerVersion {
    std::uint32_t found = 0;
    std::uint32_t supported = 0;
  };
  struct LimitExceeded {
    std::string text;
  };
  struct NonFinite {
    std::string path;  // document.layers[0].opacity
  };
  struct Io {
    core::IoError error;
  };
  struct Json {
    json::Error error;
  };
  using Kind = std::variant<Corrupt, Unsupported, NewerVersion, LimitExceeded, NonFinite, Io, Json>;

  FormatError(Kind kind) : kind_(std::move(kind)) {}
  // Conversions of the inner errors, which keep them whole.
  FormatError(core::IoError e) : kind_(Io{std::move(e)}) {}
  FormatError(json::Error e) : kind_(Json{std::move(e)}) {}

  static FormatError corrupt(std::string text) { return Kind{Corrupt{std::move(text)}}; }
  static FormatError unsupported(std::string text) { return Kind{Unsupported{std::move(text)}}; }
  static FormatError limit_exceeded(std::string text) {
    return Kind{LimitExceeded{std::move(text)}};
  }

  const Kind& kind() const noexcept { return kind_; }
  std::size_t tag() const noexcept { return kind_.index(); }
  template <typename K>
  const K* as() const noexcept {
    return std::get_if<K>(&kind_);
  }

  // "corrupt .amvale bundle: missing `manifest.json`"...
  std::string text() const;

 private:
  Kind kind_;
};

// The display form of the error (FormatError::text).
std::string format_error_fmt(const FormatError& error);

}  // namespace av::format
