#include "vector/mask.h"

#include <algorithm>

#include "core/checked.h"

namespace av::vector {

namespace {

bool has_knots(const doc::Path& path) {
  return std::any_of(path.subpaths.begin(), path.subpaths.end(),
                     [](const doc::Subpath& s) { return !s.knots.empty(); });
}

void apply_density(const CoveragePlan& plan, CoverageBuffer& values) {
  if (!plan.apply_density) return;
  const float d = plan.density;
  for (float& v : values) v = 1.0f - (1.0f - v) * d;
}

template <typename Rasterize>
CoverageBuffer render(const CoveragePlan& plan, const color::Rect& rect, Rasterize raster) {
  CoverageBuffer out;
  if (const auto* list = std::get_if<EdgeList>(&plan.geometry)) {
    out = raster(*list);
  } else {
    out.assign(core::checked_size(rect.width(), rect.height()), std::get<float>(plan.geometry));
  }
  apply_density(plan, out);
  return out;
}

}  // namespace

CoveragePlan coverage_plan_new(const doc::VectorMask& mask) {
  CoveragePlan plan;
  if (!mask.enabled) {
    plan.geometry = 1.0f;
  } else if (has_knots(mask.path)) {
    plan.geometry = path_to_edge_list(mask.path, kFillTolerance);
  } else {
    plan.geometry = mask.path.inverted ? 0.0f : 1.0f;
  }
  plan.apply_density = mask.enabled && mask.density < 1.0f;
  plan.density = std::max(mask.density, 0.0f);
  return plan;
}

CoverageBuffer vector_mask_to_coverage(const doc::VectorMask& mask, const color::Rect& rect) {
  return coverage_plan_render(coverage_plan_new(mask), rect);
}

CoverageBuffer coverage_plan_render(const CoveragePlan& plan, const color::Rect& rect) {
  return render(plan, rect, [&](const EdgeList& l) { return edge_list_to_coverage(l, rect); });
}

CoverageBuffer coverage_plan_render_rows(const CoveragePlan& plan, const color::Rect& rect) {
  return render(plan, rect, [&](const EdgeList& l) {
    CoverageBuffer out(core::checked_size(rect.width(), rect.height()));
    edge_list_rasterize_rows(l, rect, out);
    return out;
  });
}

CoverageBuffer path_fill_coverage(const doc::Path& path, const color::Rect& rect) {
  return edge_list_to_coverage(path_to_edge_list(path, kFillTolerance), rect);
}

}  // namespace av::vector
