#include "io/io_error.h"

#include <fmt/format.h>

namespace av::io {

std::string IoError::text() const {
  switch (kind_) {
    case Kind::Psd:
      return "PSD: " + detail_;
    case Kind::Codec:
      return "codec: " + detail_;
    case Kind::UnknownFormat:
      return "unknown file format: " + detail_;
    case Kind::Unsupported:
      return "unsupported: " + detail_;
    case Kind::Bundle:
      return "amvale: " + detail_;
    case Kind::Message:
      return detail_;
    case Kind::Svg:
      return "SVG: " + detail_;
    case Kind::Cancelled:
      return "cancelled";
  }
  return detail_;
}

IoError not_available_yet(std::string_view feature) {
  return IoError::message(fmt::format("{} is not available yet", feature));
}

}  // namespace av::io
