#include "algo/palette_names.h"

#include <array>
#include <utility>

namespace av::algo {

std::optional<PaletteKind> palette_kind_from_name(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, PaletteKind>, 13> kNames{{
      {"exact", PaletteKind::Exact},
      {"system", PaletteKind::SystemMac},
      {"systemMac", PaletteKind::SystemMac},
      {"systemMacOs", PaletteKind::SystemMac},
      {"systemWindows", PaletteKind::SystemWindows},
      {"web", PaletteKind::Web},
      {"uniform", PaletteKind::Uniform},
      {"perceptual", PaletteKind::Perceptual},
      {"localPerceptual", PaletteKind::Perceptual},
      {"selective", PaletteKind::Selective},
      {"localSelective", PaletteKind::Selective},
      {"adaptive", PaletteKind::Adaptive},
      {"localAdaptive", PaletteKind::Adaptive},
  }};
  for (const auto& [text, kind] : kNames)
    if (text == name) return kind;
  return std::nullopt;
}

}  // namespace av::algo
