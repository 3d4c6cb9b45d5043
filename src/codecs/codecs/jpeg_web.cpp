// The web JPEG: the JPEG writer's library run with the save-for-web
// settings (quality, chroma sampling by quality, baseline or the four-scan
// progressive script, density, then the XMP and ICC segments).

#include <algorithm>
#include <cmath>
#include <string_view>

#include "codecs/codecs/jpeg_write_internal.h"
#include "codecs/web.h"
#include "core/saturate.h"

namespace av::codecs {

namespace {

constexpr std::uint32_t kMaxJpegSide = 65535;
constexpr std::string_view kXmpNamespace = "http://ns.adobe.com/xap/1.0/";

}  // namespace

CodecResult<std::vector<std::uint8_t>> encode_web_jpeg(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb,
    std::uint8_t quality, bool progressive, bool optimized,
    std::optional<std::span<const std::uint8_t>> icc, std::optional<float> dpi,
    std::optional<std::span<const std::uint8_t>> xmp) {
  if (width > kMaxJpegSide || height > kMaxJpegSide) {
    return core::Err{
        CodecError::encode_failed(ImageFormat::Jpeg, "JPEG dimensions are limited to 65535")};
  }
  if (rgb.size() != std::uint64_t{width} * height * 3) {
    return core::Err{CodecError::invalid_image("RGB data does not match the size")};
  }
  std::vector<JpegSegment> segments;
  if (xmp) {
    // Never shortened: a payload over 65533 bytes is the library's refusal
    // ("Bogus marker length"). The cap only keeps the length from wrapping
    // on its way to the library.
    std::vector<std::uint8_t> payload(kXmpNamespace.begin(), kXmpNamespace.end());
    payload.push_back(0);
    payload.insert(payload.end(), xmp->begin(),
                   xmp->begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                      xmp->size(), 65534 - kXmpNamespace.size())));
    segments.push_back({JPEG_APP0 + 1, std::move(payload)});
  }
  if (icc) {
    std::vector<JpegSegment> icc_segments;
    AV_TRY_ASSIGN(icc_segments, icc_app2_segments(*icc));
    for (JpegSegment& s : icc_segments) segments.push_back(std::move(s));
  }
  JpegJob job{};
  job.pixels = rgb.data();
  job.width = width;
  job.height = height;
  job.components = 3;
  job.space = JCS_RGB;
  job.quality = std::clamp<int>(quality, 1, 100);
  job.subsample = quality < 90;
  job.progressive = progressive;
  job.optimize = optimized && quality >= 90;
  if (dpi && *dpi >= 1.0f) {
    const auto d = static_cast<std::uint16_t>(
        std::min<std::int64_t>(core::saturating_cast<std::int64_t>(std::round(*dpi)), 65535));
    job.density = std::pair{d, d};
  }
  job.segments = &segments;
  return run_jpeg_job(job);
}

}  // namespace av::codecs
