#include "engine/vocab.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "json/value.h"

namespace av::engine {

std::optional<EdgeKind> edge_from_name(std::string_view text) {
  static constexpr std::pair<std::string_view, EdgeKind> kEdges[] = {
      {"topEdges", EdgeKind::TopEdges},
      {"verticalCenters", EdgeKind::VerticalCenters},
      {"bottomEdges", EdgeKind::BottomEdges},
      {"leftEdges", EdgeKind::LeftEdges},
      {"horizontalCenters", EdgeKind::HorizontalCenters},
      {"rightEdges", EdgeKind::RightEdges},
  };
  for (const auto& [name, kind] : kEdges) {
    if (name == text) return kind;
  }
  return std::nullopt;
}

std::optional<WebFormat> web_format_from_name(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::pair<std::string_view, WebFormat> kFormats[] = {
      {"gif", WebFormat::Gif},     {"png8", WebFormat::Png8},   {"png-8", WebFormat::Png8},
      {"png", WebFormat::Png24},   {"png24", WebFormat::Png24}, {"png-24", WebFormat::Png24},
      {"png32", WebFormat::Png24}, {"jpg", WebFormat::Jpeg},    {"jpeg", WebFormat::Jpeg},
      {"wbmp", WebFormat::Wbmp},
  };
  for (const auto& [name, kind] : kFormats) {
    if (name == lower) return kind;
  }
  return std::nullopt;
}

std::optional<ProofKind> proof_kind_from_name(std::string_view text) {
  static constexpr std::pair<std::string_view, ProofKind> kKinds[] = {
      {"profile", ProofKind::Profile},
      {"workingCyanPlate", ProofKind::WorkingPlate},
      {"workingMagentaPlate", ProofKind::WorkingPlate},
      {"workingYellowPlate", ProofKind::WorkingPlate},
      {"workingBlackPlate", ProofKind::WorkingPlate},
      {"workingCmyPlate", ProofKind::WorkingCmyPlates},
      {"legacyMacintoshRgb", ProofKind::LegacyMacintoshRgb},
      {"colorBlindnessProtanopia", ProofKind::ColorBlindnessProtanopia},
      {"colorBlindnessDeuteranopia", ProofKind::ColorBlindnessDeuteranopia},
  };
  for (const auto& [name, kind] : kKinds) {
    if (name == text) return kind;
  }
  return std::nullopt;
}

ExportOptions export_options_from_params(const json::Value& params) {
  ExportOptions out;
  if (const json::Value* q = params.find("quality"); q && q->is_number()) {
    const double v = q->number_to_f64();
    if (std::isfinite(v)) out.quality = v;
  }
  if (const json::Value* t = params.find("tiffLayers"); t && t->is_bool())
    out.tiff_layers = t->as_bool();
  return out;
}

bool text_layer_contains(const TextHitLayout& layout, double x, double y) {
  const auto& [a, b, c, d, tx, ty] = layout.transform;
  double lx = x, ly = y;
  const double det = a * d - c * b;
  if (std::fabs(det) >= 1e-12) {
    const double dx = x - tx, dy = y - ty;
    lx = (d * dx - c * dy) / det;
    ly = (a * dy - b * dx) / det;
  }
  if (!layout.lines.empty()) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double h0 = kInf, h1 = -kInf, v0 = kInf, v1 = -kInf;
    // A value that is not a number takes no part in the minimum or maximum.
    const auto low = [](double& acc, double v) {
      if (!std::isnan(v)) acc = std::min(acc, v);
    };
    const auto high = [](double& acc, double v) {
      if (!std::isnan(v)) acc = std::max(acc, v);
    };
    for (const TextHitLine& line : layout.lines) {
      const double origin = line.origin_x;
      low(h0, origin - static_cast<double>(line.left));
      high(h1, origin + static_cast<double>(line.right));
      low(v0, line.top);
      high(v1, line.bottom);
    }
    const bool inside = layout.orientation == 1 ? (ly >= -h1 && ly <= -h0 && lx >= v0 && lx <= v1)
                                                : (lx >= h0 && lx <= h1 && ly >= v0 && ly <= v1);
    if (inside) return true;
  }
  if (layout.text_box) {
    const color::Rect& box = *layout.text_box;
    return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
  }
  return false;
}

}  // namespace av::engine
