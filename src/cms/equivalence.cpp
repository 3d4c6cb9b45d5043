#include "cms/equivalence.h"

#include <cmath>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "cms/icc_writer.h"
#include "cms/transform.h"

namespace av::cms {

bool icc_profile_matches(const IccProfile& a, const IccProfile& b) {
  if (compute_content_hash(a) == compute_content_hash(b)) return true;
  if (!(a.color_space == b.color_space)) return false;
  const std::size_t n = color_space_channels(a.color_space);
  if (n < 1 || n > 4) return false;

  const auto lab = builtin_profile(BuiltinProfile::LabD50);
  if (!lab) return false;
  const auto ta = transform_new(a, *lab, kTransformFlagsNoBpc);
  if (!ta) return false;
  const auto tb = transform_new(b, *lab, kTransformFlagsNoBpc);
  if (!tb) return false;

  const std::size_t d = n < 4 ? 17 : 9;
  const float step = n < 4 ? 1.0f / 16.0f : 1.0f / 8.0f;
  std::size_t points = 1;
  for (std::size_t k = 0; k < n; ++k) points *= d;
  float device[4] = {};
  float la[16] = {}, lb[16] = {};
  for (std::size_t i = 0; i < points; ++i) {
    std::size_t q = i;
    for (std::size_t k = 0; k < n; ++k) {
      device[k] = static_cast<float>(q % d) * step;
      q /= d;
    }
    cms_pipeline_eval(ta->pipeline, std::span<const float>(device, n), std::span<float>(la, 16));
    cms_pipeline_eval(tb->pipeline, std::span<const float>(device, n), std::span<float>(lb, 16));
    const double dl = 100.0 * static_cast<double>(la[0]) - 100.0 * static_cast<double>(lb[0]);
    const double da =
        (255.0 * static_cast<double>(la[1]) - 128.0) - (255.0 * static_cast<double>(lb[1]) - 128.0);
    const double db =
        (255.0 * static_cast<double>(la[2]) - 128.0) - (255.0 * static_cast<double>(lb[2]) - 128.0);
    if (std::sqrt(dl * dl + da * da + db * db) > 0.5) return false;
  }
  return true;
}

}  // namespace av::cms
