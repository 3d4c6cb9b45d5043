// Adjustments written back as the parameter objects the reader takes, so
// that the dialogs can keep their settings in the commands' own form. Each
// kind's record writes its declared keys; these are the rounding rules its
// fields name.

#include <cmath>
#include <utility>

#include "core/saturate.h"
#include "engine/adjust/adjustment_params_internal.h"

namespace av::engine {

namespace adjustment_params_detail {

namespace {

// round(v * scale) / divisor with halves away from zero; NaN and infinities
// stay non-finite and are written as null. The product is taken in the
// value's own precision; the division in double precision, so that 12.34 is
// written as 12.34 and not as the nearest 32-bit float widened.
json::Value rounded(float v, float scale, double divisor) {
  return json::Value(static_cast<double>(std::round(v * scale)) / divisor);
}

}  // namespace

json::Value tenths_of_percent(float fraction) {
  return rounded(fraction, 1000.0f, 10.0);
}

json::Value thousandths(float v) {
  return rounded(v, 1000.0f, 1000.0);
}

json::Value level_hundredths(float level) {
  return rounded(level, 100.0f, 100.0);
}

json::Value whole_level(float fraction) {
  const float level = std::round(fraction * 255.0f);
  // A finite level is written as an integer; a non-finite one as null.
  return std::isfinite(level) ? json::Value(core::saturating_cast<std::int64_t>(level))
                              : json::Value();
}

}  // namespace adjustment_params_detail

json::Value adjustment_to_params(const doc::Adjustment& adjustment) {
  for (const AdjustmentKindParams& k : adjustment_kind_params()) {
    if (k.variant == adjustment.kind()) return k.write(adjustment);
  }
  // Kept as imported: nothing to write.
  return json::Value::object();
}

}  // namespace av::engine
