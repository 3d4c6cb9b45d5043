// Deep samples composited front to back into one flat F32 image: colour,
// alpha and depth channels by exact name, samples ordered by depth, the over
// rule on premultiplied colour, straight colour stored with the alpha.

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "codecs/codecs/exr/exr_internal.h"

namespace av::codecs::exr {

namespace {

// IEEE 754 total order as an unsigned key: -0 before +0, positive NaN last.
std::uint32_t total_order_key(float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

const DeepChannelSamples* find(std::span<const DeepChannelSamples> channels, std::string_view name) {
  for (const DeepChannelSamples& c : channels) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

float at(const DeepChannelSamples* c, std::uint64_t i, float missing = 0.0f) {
  return i < c->samples.size() ? c->samples[static_cast<std::size_t>(i)] : missing;
}

}  // namespace

CodecResult<DecodedImage> flatten_deep_samples(std::uint32_t width, std::uint32_t height,
                                               std::span<const std::uint64_t> image_offsets,
                                               std::span<const DeepChannelSamples> channels) {
  const DeepChannelSamples* r = find(channels, "R");
  const DeepChannelSamples* g = find(channels, "G");
  const DeepChannelSamples* b = find(channels, "B");
  const DeepChannelSamples* a = find(channels, "A");
  const DeepChannelSamples* ar = find(channels, "AR");
  const DeepChannelSamples* ag = find(channels, "AG");
  const DeepChannelSamples* ab = find(channels, "AB");
  const DeepChannelSamples* z = find(channels, "Z");
  const DeepChannelSamples* y = find(channels, "Y");
  const bool any_alpha = a || ar || ag || ab;
  const bool rgb = r && g && b;
  ChannelLayout layout;
  const DeepChannelSamples* gray = nullptr;
  if (rgb) {
    layout = any_alpha ? ChannelLayout::Rgba : ChannelLayout::Rgb;
  } else if (y || channels.size() == 1) {
    layout = any_alpha ? ChannelLayout::GrayA : ChannelLayout::Gray;
    gray = y && !y->samples.empty() ? y : &channels[0];
  } else {
    return core::Err{unsupported("no R/G/B or Y channels in the deep part")};
  }
  auto has_samples = [](const DeepChannelSamples* c) { return c && !c->samples.empty(); };
  const bool alpha_out = has_samples(a) || has_samples(ar) || has_samples(ag) || has_samples(ab);
  const bool sort_by_z = has_samples(z);
  const std::size_t nch = channel_count(layout);
  const std::uint64_t pixels = std::uint64_t{width} * height;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pixels * nch * 4), 0);
  std::vector<std::uint64_t> order;
  std::vector<std::uint32_t> keys;
  std::uint32_t max_samples = 0;
  for (std::uint64_t i = 0; i < pixels; ++i) {
    const std::uint64_t end = i + 1 < image_offsets.size() ? image_offsets[i + 1] : 0;
    const std::uint64_t start = i < image_offsets.size() ? image_offsets[i] : end;
    const std::uint64_t n = end > start ? end - start : 0;
    max_samples = std::max(max_samples, static_cast<std::uint32_t>(std::min<std::uint64_t>(n, UINT32_MAX)));
    if (n == 0) continue;
    order.resize(static_cast<std::size_t>(n));
    for (std::uint64_t k = 0; k < n; ++k) order[k] = start + k;
    if (sort_by_z && n > 1) {
      auto key = [&](std::uint64_t s) {
        return total_order_key(at(z, s, std::numeric_limits<float>::quiet_NaN()));
      };
      if (n <= 20) {
        for (std::size_t p = 1; p < order.size(); ++p) {
          const std::uint64_t s = order[p];
          const std::uint32_t k = key(s);
          std::size_t q = p;
          while (q > 0 && key(order[q - 1]) > k) {
            order[q] = order[q - 1];
            --q;
          }
          order[q] = s;
        }
      } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint64_t l, std::uint64_t m) { return key(l) < key(m); });
      }
    }
    float acc_a[3] = {0, 0, 0};
    float acc_c[3] = {0, 0, 0};
    const DeepChannelSamples* per_alpha[3] = {ar, ag, ab};
    for (const std::uint64_t s : order) {
      float alpha[3];
      for (int c = 0; c < 3; ++c) {
        alpha[c] = per_alpha[c] ? at(per_alpha[c], s) : a ? at(a, s) : 1.0f;
      }
      float colour[3];
      if (rgb) {
        colour[0] = at(r, s);
        colour[1] = at(g, s);
        colour[2] = at(b, s);
      } else {
        colour[0] = colour[1] = colour[2] = at(gray, s);
      }
      for (int c = 0; c < 3; ++c) {
        const float t = std::max(1.0f - acc_a[c], 0.0f);
        acc_c[c] = acc_c[c] + colour[c] * t;
        acc_a[c] = acc_a[c] + alpha[c] * t;
      }
      if (acc_a[0] >= 1.0f && acc_a[1] >= 1.0f && acc_a[2] >= 1.0f) break;
    }
    float alpha = 1.0f;
    if (alpha_out) alpha = ((acc_a[1] + acc_a[0]) + acc_a[2]) / 3.0f;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    float colour[3] = {0, 0, 0};
    if (alpha > 0.000001f) {
      for (int c = 0; c < 3; ++c) colour[c] = acc_c[c] / alpha;
    }
    float px[4] = {0, 0, 0, 0};
    switch (layout) {
      case ChannelLayout::Rgba: px[3] = alpha; [[fallthrough]];
      case ChannelLayout::Rgb:
        px[0] = colour[0];
        px[1] = colour[1];
        px[2] = colour[2];
        break;
      case ChannelLayout::GrayA: px[1] = alpha; [[fallthrough]];
      default: px[0] = colour[0]; break;
    }
    std::memcpy(bytes.data() + i * nch * 4, px, nch * 4);
  }
  DecodedImage image;
  AV_TRY_ASSIGN(image, DecodedImage::from_raw(width, height, layout, SampleFormat::F32, std::move(bytes)));
  image.notes.push_back(DecodeNote::deep_flattened(ImageFormat::OpenExr, max_samples));
  return image;
}

}  // namespace av::codecs::exr
