#include "doc/layer_options.h"

#include "color/pixel_format.h"
#include "core/ascii.h"
#include "raster/region.h"

namespace av::doc {

namespace {

// The words of the JSON description are the label names in lower case.
constexpr auto& kLabelNames = json::EnumTraits<LabelColor>::names;
constexpr std::size_t kWordBytes = 8;
constexpr auto kLabelWordText = [] {
  std::array<std::array<char, kWordBytes>, kLabelNames.size()> words{};
  for (std::size_t i = 0; i < kLabelNames.size(); ++i) {
    for (std::size_t j = 0; j < kLabelNames[i].size() && j < kWordBytes; ++j) {
      const char c = kLabelNames[i][j];
      words[i][j] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return words;
}();
constexpr auto kLabelWords = [] {
  std::array<std::string_view, kLabelNames.size()> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = std::string_view(kLabelWordText[i].data(), kLabelNames[i].size());
  }
  return words;
}();
static_assert([] {
  for (std::string_view name : kLabelNames) {
    if (name.size() > kWordBytes) return false;
  }
  return true;
}());

constexpr color::PixelFormat kMaskFormat{color::ColorMode::Grayscale, color::SampleDepth::U8,
                                         false};
}  // namespace

std::string_view label_color_name(LabelColor c) noexcept {
  return json::entry_of(kLabelNames, c, "?");
}

std::string_view label_color_word(LabelColor c) noexcept {
  return json::entry_of(kLabelWords, c, "?");
}

std::optional<LabelColor> parse_label_color(std::string_view text) noexcept {
  return json::find_entry<LabelColor>(kLabelWords, text);
}

Mask::Mask() : surface(raster::surface_new_with_default(kMaskFormat, std::array<float, 1>{1.0f})) {}

Mask layer_mask_new() {
  Mask m;
  m.surface = raster::surface_new_with_default(kMaskFormat, std::array<float, 1>{0.0f});
  return m;
}

void mask_coverage(const Mask& mask, Rect rect, std::vector<float>& out) {
  if (!mask.enabled) {
    out.assign(static_cast<std::size_t>(rect.width()) * rect.height(), 1.0f);
    return;
  }
  raster::surface_read_region_into(mask.surface, rect, out);
  const std::size_t samples = mask.surface.sample_count();
  if (samples >= 2) {
    // Keep the first sample of each pixel.
    const std::size_t n = out.size() / samples;
    for (std::size_t i = 0; i < n; ++i) out[i] = out[i * samples];
    out.resize(n);
  }
  if (mask.density < 1.0f) {
    const float d = mask.density;
    for (float& v : out) v = 1.0f - (1.0f - v) * d;
  }
}

float mask_sample_at(const Mask& mask, std::int32_t x, std::int32_t y) {
  if (!mask.enabled) return 1.0f;
  const Surface& s = mask.surface;
  const std::size_t psize = s.pixel_size();
  std::span<const std::uint8_t> pixel;
  if (const raster::TileBuffer* tile =
          s.find_tile(x >> raster::kTileShift, y >> raster::kTileShift)) {
    const std::size_t index =
        static_cast<std::size_t>(y & 255) * 256 + static_cast<std::size_t>(x & 255);
    pixel = tile->bytes().subspan(index * psize, psize);
  } else {
    pixel = s.default_pixel();
  }
  const float v = color::decode_sample_f32(pixel, s.format().sample, 0);
  return 1.0f - (1.0f - v) * mask.density;
}

void blend_if_set_range(BlendIf& blend_if, std::size_t channel, const BlendRangePair& pair) {
  auto& r = blend_if.ranges;
  if (channel >= r.size()) r.resize(channel + 1);
  r[channel] = pair;
  while (!r.empty() && r.back() == BlendRangePair{}) r.pop_back();
}

bool blend_if_is_default(const BlendIf& blend_if) {
  for (const auto& p : blend_if.ranges) {
    if (!(p == BlendRangePair{})) return false;
  }
  return true;
}

std::optional<Knockout> parse_knockout(std::string_view text) noexcept {
  const auto& names = json::EnumTraits<Knockout>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (core::ascii_iequals(text, names[i])) return static_cast<Knockout>(i);
  }
  return std::nullopt;
}

}  // namespace av::doc
