// The encode entry and the export warnings with hostile records: any format,
// layout, sample format and option bytes, sizes from 0 to past the side
// limits, buffers that miss the size by a few bytes, samples straight from
// the input (NaN and infinities included) and metadata blocks cut from it.
// What encodes must decode again; the palette PNG writer gets the same
// bytes as indices.
//
// Input: format, layout, sample, width (2 bytes), height, buffer skew,
// metadata flags, the eleven option bytes, then the sample bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "codecs/decode.h"
#include "codecs/encode.h"
#include "codecs/encode_warnings.h"

namespace {

using namespace av::codecs;

constexpr std::size_t kHeader = 19;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const auto format = static_cast<ImageFormat>(data[0] % kImageFormatCount);
  const auto layout = static_cast<ChannelLayout>(data[1] % 6);
  const auto sample = static_cast<SampleFormat>(data[2] % 4);
  const std::uint32_t width = (data[3] | (data[4] << 8)) % 300;
  const std::uint32_t height = data[5] % 64;
  const int skew = static_cast<std::int8_t>(data[6]) % 4;  // 0 most of the time
  const std::uint8_t meta = data[7];
  const std::uint8_t* o = data + 8;
  EncodeOptions options;
  options.chroma_subsampling = o[0];
  options.interlace = o[1] & 1;
  options.lossless = o[2] & 1;
  options.big_tiff = o[3] & 1;
  options.embed_icc = o[4] & 1;
  options.write_metadata = o[5] & 1;
  options.png_compression = static_cast<PngCompression>(o[6] % 4);
  options.tiff_compression = o[7];
  options.exr_compression = o[8];
  options.quality = o[9];
  options.webp_quality = o[10];
  const std::span<const std::uint8_t> body(data + kHeader, size - kHeader);

  DecodedImage image;
  image.width = width;
  image.height = height;
  image.layout = layout;
  image.sample = sample;
  const std::size_t exact =
      std::size_t{width} * height * channel_count(layout) * bytes_per_sample(sample);
  const std::size_t length =
      skew < 0 && exact < static_cast<std::size_t>(-skew) ? 0 : exact + static_cast<std::size_t>(skew);
  image.pixels.resize(length);
  for (std::size_t i = 0; i < length && !body.empty(); ++i) image.pixels[i] = body[i % body.size()];
  const auto slice = [&](std::size_t n) {
    return std::vector<std::uint8_t>(body.begin(), body.begin() + std::min(n, body.size()));
  };
  if (meta & 1) image.icc_profile = slice(200);
  if (meta & 2) image.metadata.exif = slice(64);
  if (meta & 4) {
    const auto x = slice(80);
    image.metadata.xmp = std::string(x.begin(), x.end());
  }
  if (meta & 8) {
    const auto t = slice(40);
    image.metadata.texts = {{std::string(t.begin(), t.begin() + t.size() / 2),
                             std::string(t.begin() + t.size() / 2, t.end())}};
  }
  if (meta & 16) image.metadata.dpi = std::pair{static_cast<float>(body.size()) - 3.5f, 72.0f};
  if (meta & 32) image.metadata.image_resources = slice(16);

  (void)encode_warnings(image, format, options);
  const auto encoded = encode_image(image, format, options);
  if (encoded.ok()) {
    DecodeLimits limits = kDefaultDecodeLimits;
    limits.keep_orientation = true;
    const auto back = decode_image(format, *encoded, limits);
    if (!back.ok() || back->width != width || back->height != height) std::abort();
  }

  if (!body.empty()) {
    const std::size_t count = body[0] + 1u;
    std::vector<std::uint8_t> palette(count * 3);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
    const auto indexed = encode_indexed_png(width, height, image.pixels, palette, count,
                                            (meta & 64) != 0, o[0]);
    if (indexed.ok() && !decode_image(ImageFormat::Png, *indexed, kDefaultDecodeLimits).ok()) {
      std::abort();
    }
  }
  return 0;
}
