// WebP: the decode route over libwebp; its demuxer gives the frame count and
// the metadata chunks, its animation decoder the first composited frame.

#include <cstring>

#include <webp/decode.h>
#include <webp/demux.h>

#include "codecs/catalog.h"
#include "codecs/codec_internal.h"
#include "codecs/codecs/writers_internal.h"

namespace av::codecs {

namespace {

constexpr ImageFormat kWebP = ImageFormat::WebP;

const char* status_text(VP8StatusCode s) {
  switch (s) {
    case VP8_STATUS_OK: return "ok";
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "decoding suspended";
    case VP8_STATUS_USER_ABORT: return "decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
  }
  return "unknown error";
}

core::Err<CodecError> webp_error_to_codec_error(const char* message) {
  return core::Err{codec_malformed(kWebP, message)};
}

class Demux {
 public:
  explicit Demux(std::span<const std::uint8_t> bytes) {
    WebPData data{bytes.data(), bytes.size()};
    demux_ = WebPDemux(&data);
  }
  ~Demux() {
    if (demux_) WebPDemuxDelete(demux_);
  }
  Demux(const Demux&) = delete;
  Demux& operator=(const Demux&) = delete;
  WebPDemuxer* get() const { return demux_; }

  std::optional<std::vector<std::uint8_t>> chunk(const char fourcc[5],
                                                 std::uint64_t max_alloc) const {
    if (!demux_) return std::nullopt;
    WebPChunkIterator it;
    if (!WebPDemuxGetChunk(demux_, fourcc, 1, &it)) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> out;
    if (it.chunk.size <= max_alloc) {
      out = std::vector<std::uint8_t>(it.chunk.bytes, it.chunk.bytes + it.chunk.size);
    }
    WebPDemuxReleaseChunkIterator(&it);
    return out;
  }

 private:
  WebPDemuxer* demux_ = nullptr;
};

// The first frame of an animation, composited on the canvas, as RGBA.
bool decode_first_frame(std::span<const std::uint8_t> bytes, std::uint8_t* rgba,
                        std::size_t size) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &options);
  if (!dec) return false;
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  const bool ok = WebPAnimDecoderGetNext(dec, &frame, &timestamp) && frame;
  if (ok) std::memcpy(rgba, frame, size);
  WebPAnimDecoderDelete(dec);
  return ok;
}

bool sniff_webp(std::span<const std::uint8_t> d) {
  return d.size() >= 12 && std::memcmp(d.data(), "RIFF", 4) == 0 &&
         std::memcmp(d.data() + 8, "WEBP", 4) == 0;
}

CodecResult<DecodedImage> decode_webp(std::span<const std::uint8_t> bytes,
                                      const DecodeLimits& limits) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (status != VP8_STATUS_OK) return webp_error_to_codec_error(status_text(status));
  const std::uint32_t width = static_cast<std::uint32_t>(features.width);
  const std::uint32_t height = static_cast<std::uint32_t>(features.height);
  const bool alpha = features.has_alpha != 0;
  const std::uint32_t bpp = alpha ? 4 : 3;
  std::uint64_t size;
  AV_TRY_ASSIGN(size, check_decode_limits(limits, width, height, bpp));
  const Demux demux(bytes);
  std::uint32_t frames = 1;
  if (demux.get()) frames = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);

  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size));
  if (features.has_animation) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(std::uint64_t{width} * height * 4));
    if (!decode_first_frame(bytes, rgba.data(), rgba.size())) {
      return webp_error_to_codec_error("the first animation frame could not be decoded");
    }
    if (alpha) {
      pixels = std::move(rgba);
    } else {
      for (std::size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
        std::memcpy(&pixels[j], &rgba[i], 3);
      }
    }
  } else {
    const int stride = static_cast<int>(width * bpp);
    const std::uint8_t* done =
        alpha ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), pixels.data(), pixels.size(), stride)
              : WebPDecodeRGBInto(bytes.data(), bytes.size(), pixels.data(), pixels.size(), stride);
    if (!done) {
      // Decode again through the advanced interface only to learn why.
      WebPDecoderConfig config;
      WebPInitDecoderConfig(&config);
      const VP8StatusCode why = WebPDecode(bytes.data(), bytes.size(), &config);
      WebPFreeDecBuffer(&config.output);
      return webp_error_to_codec_error(why == VP8_STATUS_OK ? "bitstream error" : status_text(why));
    }
  }
  DecodedImage image;
  AV_TRY_ASSIGN(image, DecodedImage::from_raw(width, height,
                                              alpha ? ChannelLayout::Rgba : ChannelLayout::Rgb,
                                              SampleFormat::U8, std::move(pixels)));
  image.icc_profile = demux.chunk("ICCP", limits.max_alloc);
  image.metadata.exif = demux.chunk("EXIF", limits.max_alloc);
  if (auto xmp = demux.chunk("XMP ", limits.max_alloc); xmp && is_valid_utf8(*xmp)) {
    image.metadata.xmp = std::string(xmp->begin(), xmp->end());
  }
  if (features.has_animation && frames >= 2) {
    image.notes.push_back(DecodeNote::first_frame_only(frames));
  }
  return image;
}

constexpr std::string_view kExtensions[] = {"webp"};
constexpr SampleFormat kSamples[] = {SampleFormat::U8};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Rgb, ChannelLayout::Rgba};

}  // namespace

constinit const FormatEntry kWebPEntry{
    ImageFormat::WebP, "WebP", "WebP", kExtensions, sniff_webp, decode_webp, nullptr,
    // dec enc alpha icc exif xmp dpi texts anim lossy
    {kSamples, kLayouts, true, true, true, true, true, true, false, false, true, false},
    encode_webp, 16384};

}  // namespace av::codecs
