#include "engine/auto_align_steps.h"

namespace av::engine {

std::uint8_t auto_align_interpolation(const json::Value& params) {
  const json::Value* v = params.is_object() ? params.find("interpolation") : nullptr;
  const std::string* text = v ? v->string_if() : nullptr;
  if (text && (*text == "nearest" || *text == "nearestNeighbor")) return 0;
  if (text && *text == "bilinear") return 1;
  return 2;
}

std::vector<json::Value> auto_align_result_rows(std::span<const std::size_t> indices,
                                                std::span<const ImagePlacement> placements,
                                                std::span<const doc::LayerId> layers,
                                                std::string_view mode,
                                                std::span<const std::uint64_t> matches) {
  std::vector<json::Value> rows;
  for (std::size_t i : indices) {
    if (i >= placements.size() || i >= layers.size() || !placements[i].placed()) continue;
    const ImagePlacement& p = placements[i];
    json::Value matrix;
    if (p.projection == ImagePlacement::Plane && p.k == 0.0) {
      json::Array entries;
      for (int r = 0; r < 3; ++r) {
        const double* row = &p.m[static_cast<std::size_t>(r) * 3];
        // json::Value writes a value that is not finite as null.
        entries.emplace_back(row[0]);
        entries.emplace_back(row[1]);
        entries.emplace_back(row[2] - row[0] * p.cx - row[1] * p.cy);
      }
      matrix = json::Value(std::move(entries));
    }
    rows.emplace_back(json::Object{
        {"layer", json::Value(layers[i])},
        {"matches", json::Value(i < matches.size() ? matches[i] : std::uint64_t{0})},
        {"matrix", std::move(matrix)},
        {"mode", json::Value(mode)}});
  }
  return rows;
}

}  // namespace av::engine
