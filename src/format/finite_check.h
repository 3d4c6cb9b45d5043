#pragma once
// The guard every manifest writer applies to each floating-point value: a
// manifest never holds NaN or an infinity.

#include <string>

#include "format/content.h"

namespace av::format {

// Success when `is_finite`; otherwise the NonFinite error whose path is
// `path` with every leading '.' removed (".document.layers[2].opacity" names
// document.layers[2].opacity). The only place that error is made.
[[nodiscard]] FormatResult<core::Done> manifest_check_finite(std::string path, bool is_finite);

// The callers' test: the exponent bits are not all ones.
bool is_finite_f32(float v) noexcept;
bool is_finite_f64(double v) noexcept;

}  // namespace av::format
