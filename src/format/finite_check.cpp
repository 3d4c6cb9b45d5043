#include "format/finite_check.h"

#include <bit>
#include <cstdint>

namespace av::format {

FormatResult<core::Done> manifest_check_finite(std::string path, bool is_finite) {
  if (is_finite) return core::Done{};
  path.erase(0, path.find_first_not_of('.') == std::string::npos ? path.size()
                                                                 : path.find_first_not_of('.'));
  return core::Err{FormatError(FormatError::Kind{FormatError::NonFinite{std::move(path)}})};
}

bool is_finite_f32(float v) noexcept {
  return (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) != 0x7F800000u;
}

bool is_finite_f64(double v) noexcept {
  return (std::bit_cast<std::uint64_t>(v) & 0x7FF0000000000000ull) != 0x7FF0000000000000ull;
}

}  // namespace av::format
