// The WebP writer: the lossless route encodes the pixels through libwebp's
// VP8L encoder, the lossy route through our own VP8 encoder; both files are
// assembled here, in the simple RIFF form or, with alpha or metadata, the
// extended form led by a VP8X chunk.

#include <algorithm>
#include <cstring>
#include <string_view>

#include <fmt/format.h>
#include <webp/encode.h>

#include "codecs/codecs/vp8/vp8.h"
#include "codecs/codecs/writers_internal.h"
#include "codecs/metadata.h"

namespace av::codecs {

namespace {

constexpr ImageFormat kWebP = ImageFormat::WebP;
constexpr std::uint32_t kLosslessMaxSide = 16383;
// A metadata block larger than this is left out: the RIFF sizes are 32-bit
// and the pixel chunks need their share.
constexpr std::size_t kMaxMetadataChunk = std::size_t{1} << 29;

enum VP8XFlags : std::uint8_t {
  kIccFlag = 0x20,
  kAlphaFlag = 0x10,
  kExifFlag = 0x08,
  kXmpFlag = 0x04
};

void put_u32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u24le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// FourCC, payload size, payload and a 0 byte after an odd payload.
void append_chunk(std::vector<std::uint8_t>& out, std::string_view fourcc,
                  std::span<const std::uint8_t> payload) {
  out.insert(out.end(), fourcc.begin(), fourcc.end());
  put_u32le(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  if (payload.size() % 2 != 0) out.push_back(0);
}

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// What a WebP file stores besides its pixels.
struct WebPExtras {
  std::optional<std::vector<std::uint8_t>> icc;
  std::optional<std::vector<std::uint8_t>> exif;
  std::optional<std::string> xmp;
};

// The profile when embedding is asked for, the EXIF block and XMP packet
// with their orientation reset when metadata is; `keep_empty` decides
// whether an empty block still counts as present.
WebPExtras webp_extras(const DecodedImage& image, const EncodeOptions& options, bool keep_empty) {
  WebPExtras x;
  auto fits = [&](std::size_t n) { return (keep_empty || n > 0) && n <= kMaxMetadataChunk; };
  if (options.embed_icc && image.icc_profile && fits(image.icc_profile->size())) {
    x.icc = *image.icc_profile;
  }
  if (options.write_metadata) {
    const ImageMetadata& m = image.metadata;
    if (m.exif && fits(m.exif->size())) x.exif = exif_reset_orientation(*m.exif);
    if (m.xmp && fits(m.xmp->size())) x.xmp = xmp_reset_orientation(*m.xmp);
  }
  return x;
}

// "RIFF", size, "WEBP", then VP8X (when an alpha plane or any extra is
// stored), ICCP, ALPH, the image chunk, EXIF and "XMP ". The VP8X alpha flag
// is the caller's: a VP8L image carries its alpha inside.
std::vector<std::uint8_t> assemble_webp(std::uint32_t width, std::uint32_t height,
                                        std::string_view image_fourcc,
                                        std::span<const std::uint8_t> image_payload,
                                        bool alpha_flag,
                                        const std::vector<std::uint8_t>* alpha_payload,
                                        const WebPExtras& x) {
  std::vector<std::uint8_t> body;
  body.reserve(4 + 64 + image_payload.size() + (alpha_payload ? alpha_payload->size() : 0) +
               (x.icc ? x.icc->size() : 0) + (x.exif ? x.exif->size() : 0) +
               (x.xmp ? x.xmp->size() : 0));
  body.insert(body.end(), {'W', 'E', 'B', 'P'});
  if (alpha_payload || x.icc || x.exif || x.xmp) {
    std::vector<std::uint8_t> vp8x;
    vp8x.push_back(static_cast<std::uint8_t>((x.icc ? kIccFlag : 0) |
                                             (alpha_flag ? kAlphaFlag : 0) |
                                             (x.exif ? kExifFlag : 0) | (x.xmp ? kXmpFlag : 0)));
    vp8x.insert(vp8x.end(), 3, 0);
    put_u24le(vp8x, width - 1);
    put_u24le(vp8x, height - 1);
    append_chunk(body, "VP8X", vp8x);
  }
  if (x.icc) append_chunk(body, "ICCP", *x.icc);
  if (alpha_payload) append_chunk(body, "ALPH", *alpha_payload);
  append_chunk(body, image_fourcc, image_payload);
  if (x.exif) append_chunk(body, "EXIF", *x.exif);
  if (x.xmp) append_chunk(body, "XMP ", as_bytes(*x.xmp));
  std::vector<std::uint8_t> file;
  file.reserve(8 + body.size());
  file.insert(file.end(), {'R', 'I', 'F', 'F'});
  put_u32le(file, static_cast<std::uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

const char* webp_encoder_error_text(WebPEncodingError e) {
  switch (e) {
    case VP8_ENC_OK:
      return "ok";
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
      return "Out of memory";
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return "Out of memory while flushing bits";
    case VP8_ENC_ERROR_NULL_PARAMETER:
      return "Null parameter";
    case VP8_ENC_ERROR_INVALID_CONFIGURATION:
      return "Invalid configuration";
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return "Invalid dimensions";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
      return "Partition 0 overflow";
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
      return "Partition overflow";
    case VP8_ENC_ERROR_BAD_WRITE:
      return "Bad write";
    case VP8_ENC_ERROR_FILE_TOO_BIG:
      return "File too big";
    case VP8_ENC_ERROR_USER_ABORT:
      return "User abort";
    case VP8_ENC_ERROR_LAST:
      break;
  }
  return "Unknown error";
}

// The VP8L payload of libwebp's lossless encoding of 8-bit RGB or RGBA.
CodecResult<std::vector<std::uint8_t>> vp8l_payload(std::span<const std::uint8_t> pixels,
                                                    std::uint32_t width, std::uint32_t height,
                                                    bool alpha) {
  const auto failed = [](std::string msg) {
    return core::Err{CodecError::encode_failed(kWebP, std::move(msg))};
  };
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    return failed("Invalid configuration");
  }
  config.lossless = 1;
  config.exact = 1;  // keep the colour under transparent pixels
  picture.use_argb = 1;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const int stride = static_cast<int>(width * (alpha ? 4 : 3));
  const int imported = alpha ? WebPPictureImportRGBA(&picture, pixels.data(), stride)
                             : WebPPictureImportRGB(&picture, pixels.data(), stride);
  const bool ok = imported && WebPEncode(&config, &picture);
  const WebPEncodingError error = imported ? picture.error_code : VP8_ENC_ERROR_OUT_OF_MEMORY;
  WebPPictureFree(&picture);
  std::vector<std::uint8_t> file(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  if (!ok) return failed(webp_encoder_error_text(error));
  // libwebp writes the simple form: RIFF header, then the one VP8L chunk.
  if (file.size() < 20 || std::memcmp(file.data() + 12, "VP8L", 4) != 0) {
    return failed("the lossless encoder wrote no VP8L chunk");
  }
  const std::uint64_t size = std::uint64_t{file[16]} | std::uint64_t{file[17]} << 8 |
                             std::uint64_t{file[18]} << 16 | std::uint64_t{file[19]} << 24;
  if (size > file.size() - 20) return failed("the lossless encoder wrote a cut VP8L chunk");
  return std::vector<std::uint8_t>(file.begin() + 20,
                                   file.begin() + 20 + static_cast<std::ptrdiff_t>(size));
}

}  // namespace

CodecResult<FileBytes> encode_webp_lossy(const DecodedImage& image, const EncodeOptions& options) {
  if ((image.width | image.height) >= kVp8MaxSide + 1) {
    return core::Err{CodecError::encode_failed(
        kWebP, fmt::format("lossy WebP holds at most {} pixels per side", kVp8MaxSide))};
  }
  const bool alpha = has_alpha(image.layout);
  std::optional<DecodedImage> copy;
  const DecodedImage& rgb = image_in_target(image, SampleFormat::U8,
                                            alpha ? ChannelLayout::Rgba : ChannelLayout::Rgb, copy);
  const std::uint32_t bpp = alpha ? 4 : 3;
  if (rgb.width == 0 || rgb.height == 0) {
    return core::Err{CodecError::encode_failed(kWebP, "VP8 frames are 1 to 16383 pixels per side")};
  }
  const YuvPlanes planes = rgb_to_yuv420(rgb.pixels, bpp, rgb.width, rgb.height);
  std::vector<std::uint8_t> frame;
  AV_TRY_ASSIGN(frame, vp8_encode_frame(planes, options.webp_quality));

  std::optional<std::vector<std::uint8_t>> alpha_chunk;
  if (alpha) {
    const std::size_t n = std::size_t{rgb.width} * rgb.height;
    std::vector<std::uint8_t> plane(1 + n, 0);  // header byte 0: raw, unfiltered
    bool opaque = true;
    for (std::size_t i = 0; i < n; ++i) {
      plane[1 + i] = rgb.pixels[4 * i + 3];
      opaque = opaque && plane[1 + i] == 255;
    }
    if (!opaque) alpha_chunk = std::move(plane);
  }
  const WebPExtras extras = webp_extras(image, options, /*keep_empty=*/true);
  return assemble_webp(rgb.width, rgb.height, "VP8 ", frame, alpha_chunk.has_value(),
                       alpha_chunk ? &*alpha_chunk : nullptr, extras);
}

CodecResult<FileBytes> encode_webp(const DecodedImage& image, SampleFormat sample,
                                   ChannelLayout layout, const EncodeOptions& options) {
  std::optional<DecodedImage> copy;
  const DecodedImage& target = image_in_target(image, sample, layout, copy);
  if (!options.lossless) return encode_webp_lossy(target, options);
  if (target.layout == ChannelLayout::Cmyk || target.layout == ChannelLayout::CmykA) {
    return core::Err{CodecError::encode_failed(
        kWebP, fmt::format("unsupported layout {}", channel_layout_name(target.layout)))};
  }
  if (target.width == 0 || target.height == 0) {
    return core::Err{CodecError::encode_failed(kWebP, "Invalid dimensions")};
  }
  // libwebp stops one short of the container's 16384.
  if (target.width > kLosslessMaxSide || target.height > kLosslessMaxSide) {
    return core::Err{CodecError::encode_failed(
        kWebP, fmt::format("lossless WebP holds at most {} pixels per side", kLosslessMaxSide))};
  }
  std::optional<DecodedImage> u8_copy;
  const bool alpha = has_alpha(target.layout);
  // The library takes RGB or RGBA; gray is spread over three equal channels,
  // which the lossless coding keeps exactly.
  const DecodedImage& rgb =
      target.sample == SampleFormat::U8 &&
              (target.layout == ChannelLayout::Rgb || target.layout == ChannelLayout::Rgba)
          ? target
          : *(u8_copy = target.convert(alpha ? ChannelLayout::Rgba : ChannelLayout::Rgb,
                                       SampleFormat::U8));
  std::vector<std::uint8_t> payload;
  AV_TRY_ASSIGN(payload, vp8l_payload(rgb.pixels, rgb.width, rgb.height, alpha));
  const WebPExtras extras = webp_extras(target, options, /*keep_empty=*/false);
  return assemble_webp(rgb.width, rgb.height, "VP8L", payload, alpha, nullptr, extras);
}

}  // namespace av::codecs
