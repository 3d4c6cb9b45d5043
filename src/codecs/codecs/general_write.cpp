// The general route of the writers: BMP, TGA and Radiance HDR through
// stb_image_write with its default settings, QOI through libqoi, ICO ours
// (one 32-bit bitmap entry). The image arrives converted to the target of
// encode_target, one of the buffer kinds these encoders take.

#include <climits>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <qoi.h>

#include "codecs/codecs/library_internal.h"
#include "codecs/codecs/writers_internal.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
// The HDR writer sits inside the stdio part of the header, so that part
// stays compiled (its file functions are never called).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace av::codecs {

namespace {

core::Err<CodecError> library_failed(ImageFormat format, std::string text) {
  return core::Err{CodecError::encode_failed(format, std::move(text))};
}

void append_to(void* context, void* data, int size) {
  auto* out = static_cast<FileBytes*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

void put_le16(FileBytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_le32(FileBytes& out, std::uint32_t v) {
  put_le16(out, v & 0xFFFF);
  put_le16(out, v >> 16);
}

// One 32-bit BGRA bitmap entry with an all-clear AND mask.
FileBytes ico_file(const DecodedImage& img) {
  const std::uint32_t w = img.width, h = img.height;
  const std::uint32_t mask_stride = (w + 31) / 32 * 4;
  const std::uint32_t dib_size = 40 + w * h * 4 + mask_stride * h;
  FileBytes out;
  out.reserve(6 + 16 + dib_size);
  put_le16(out, 0);
  put_le16(out, 1);  // icon
  put_le16(out, 1);  // one image
  out.push_back(static_cast<std::uint8_t>(w == 256 ? 0 : w));
  out.push_back(static_cast<std::uint8_t>(h == 256 ? 0 : h));
  out.push_back(0);  // no palette
  out.push_back(0);
  put_le16(out, 1);   // planes
  put_le16(out, 32);  // bits per pixel
  put_le32(out, dib_size);
  put_le32(out, 22);
  put_le32(out, 40);
  put_le32(out, w);
  put_le32(out, h * 2);  // colour rows and mask rows
  put_le16(out, 1);
  put_le16(out, 32);
  put_le32(out, 0);  // BI_RGB
  put_le32(out, w * h * 4 + mask_stride * h);
  for (int i = 0; i < 4; ++i) put_le32(out, 0);
  for (std::uint32_t y = h; y-- > 0;) {
    const std::uint8_t* row = img.pixels.data() + std::size_t{y} * w * 4;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = row + std::size_t{x} * 4;
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  out.resize(out.size() + std::size_t{mask_stride} * h, 0);
  return out;
}

}  // namespace

CodecResult<FileBytes> encode_library_image(const DecodedImage& image, ImageFormat format,
                                            SampleFormat sample, ChannelLayout layout) {
  std::optional<DecodedImage> copy;
  const DecodedImage& img = image_in_target(image, sample, layout, copy);
  const int channels = static_cast<int>(channel_count(img.layout));
  const bool u8 = img.sample == SampleFormat::U8;
  const bool buffer_kind = (u8 && img.layout != ChannelLayout::Cmyk && img.layout != ChannelLayout::CmykA) ||
                           (img.sample == SampleFormat::F32 && img.layout == ChannelLayout::Rgb);
  if (!buffer_kind) {
    return library_failed(format, fmt::format("unsupported {} {}", channel_layout_name(img.layout),
                                              sample_format_name(img.sample)));
  }
  // The C encoders count in int: the whole buffer must stay below that.
  if (img.pixels.size() > INT_MAX / 2 || img.width > INT_MAX / 8 || img.height > INT_MAX / 8) {
    return library_failed(format, "the image is too large for the encoder");
  }
  const int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  FileBytes out;
  int ok = 0;
  switch (format) {
    case ImageFormat::Bmp:
      ok = stbi_write_bmp_to_func(append_to, &out, w, h, channels, img.pixels.data());
      break;
    case ImageFormat::Tga:
      ok = stbi_write_tga_to_func(append_to, &out, w, h, channels, img.pixels.data());
      break;
    case ImageFormat::Hdr:
      ok = stbi_write_hdr_to_func(append_to, &out, w, h, channels,
                                  reinterpret_cast<const float*>(img.pixels.data()));
      break;
    case ImageFormat::Qoi: {
      if (channels != 3 && channels != 4) break;
      const qoi_desc desc{img.width, img.height, static_cast<unsigned char>(channels), QOI_SRGB};
      int size = 0;
      void* data = qoi_encode(img.pixels.data(), &desc, &size);
      if (data == nullptr) return library_failed(format, "the QOI encoder refused the image");
      out.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
      budget_free(data);
      return out;
    }
    case ImageFormat::Ico:
      if (img.layout != ChannelLayout::Rgba || img.width > 256 || img.height > 256) break;
      return ico_file(img);
    default: break;
  }
  if (!ok) return library_failed(format, "the encoder could not write the image");
  return out;
}

}  // namespace av::codecs
