#include "format/format_error.h"

#include <fmt/format.h>

#include "core/type_traits.h"

namespace av::format {

namespace {
using core::Overloaded;
}  // namespace

std::string FormatError::text() const {
  return std::visit(
      Overloaded{
          [](const Corrupt& e) { return fmt::format("corrupt .amvale bundle: {}", e.text); },
          [](const Unsupported& e) {
            return fmt::format("unsupported .amvale feature: {}", e.text);
          },
          [](const NewerVersion& e) {
            return fmt::format(
                "bundle written by a newer version (format {}, this build reads up to {})",
                e.found, e.supported);
          },
          [](const LimitExceeded& e) { return fmt::format("limit exceeded: {}", e.text); },
          [](const NonFinite& e) {
            return fmt::format(
                "`{}` is NaN or infinite, which a .amvale manifest cannot hold; reset that value "
                "and save again",
                e.path);
          },
          [](const Io& e) { return fmt::format("I/O: {}", e.error.text()); },
          [](const Json& e) { return fmt::format("manifest JSON: {}", e.error.text()); },
      },
      kind_);
}

std::string format_error_fmt(const FormatError& error) { return error.text(); }

}  // namespace av::format
