#include "text/text_warp.h"

#include <string>

namespace av::text {

std::optional<TextWarpParams> text_warp_params(const doc::TextWarp& warp,
                                               const std::array<float, 4>& box) {
  geom::TextWarp w;
  w.style = warp.style;
  w.bend = warp.value;
  w.h_distort = warp.horizontal_distortion;
  w.v_distort = warp.vertical_distortion;
  w.horizontal = warp.horizontal;
  return geom::text_warp_params(w, box);
}

std::optional<std::string_view> warp_style_psd_name(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lowered == "none" || lowered == "warpnone") return std::string_view("warpNone");
  for (std::uint8_t i = 2; i < geom::kWarpStyleCount; ++i) {
    const auto style = static_cast<geom::WarpStyle>(i);
    for (std::string_view candidate : {std::string_view(geom::warp_style_long_name(style)),
                                       std::string_view(geom::warp_style_id(style))}) {
      std::string low(candidate);
      for (char& c : low) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      if (low == lowered) return std::string_view(geom::warp_style_long_name(style));
    }
  }
  return std::nullopt;
}

}  // namespace av::text
