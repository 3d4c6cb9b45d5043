// OpenEXR writer: one scan-line part through the OpenEXR library into a
// memory stream, channels sorted by name, samples copied bit for bit.

#include <ImfChannelList.h>
#include <ImfCompression.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <Iex.h>

#include <cstring>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "codecs/codecs/writers_internal.h"

namespace av::codecs {

namespace {

constexpr ImageFormat kExr = ImageFormat::OpenExr;

core::Err<CodecError> exr_failed(std::string text) {
  return core::Err{CodecError::encode_failed(kExr, std::move(text))};
}

class MemoryOStream final : public Imf::OStream {
 public:
  MemoryOStream() : Imf::OStream("memory") {}
  void write(const char c[], int n) override {
    const std::size_t end = static_cast<std::size_t>(pos_) + static_cast<std::size_t>(n);
    if (end > bytes_.size()) bytes_.resize(end);
    std::memcpy(bytes_.data() + pos_, c, static_cast<std::size_t>(n));
    pos_ = end;
  }
  std::uint64_t tellp() override { return pos_; }
  void seekp(std::uint64_t pos) override { pos_ = pos; }
  FileBytes take() { return std::move(bytes_); }

 private:
  FileBytes bytes_;
  std::uint64_t pos_ = 0;
};

bool linear_by_name(std::string_view name) {
  return !(name.size() == 1 && std::string_view("RGBLYXZrgblyxz").find(name[0]) != std::string_view::npos);
}

}  // namespace

std::span<const std::string_view> exr_channel_names(ChannelLayout layout) {
  static constexpr std::string_view kY[] = {"Y"};
  static constexpr std::string_view kYA[] = {"Y", "A"};
  static constexpr std::string_view kRgb[] = {"R", "G", "B"};
  static constexpr std::string_view kRgba[] = {"R", "G", "B", "A"};
  switch (layout) {
    case ChannelLayout::Gray: return kY;
    case ChannelLayout::GrayA: return kYA;
    case ChannelLayout::Rgb: return kRgb;
    case ChannelLayout::Rgba: return kRgba;
    default: return {};
  }
}

CodecResult<FileBytes> encode_exr(const DecodedImage& image, SampleFormat sample,
                                  ChannelLayout layout, std::uint8_t compression) {
  std::optional<DecodedImage> copy;
  const DecodedImage& img = image_in_target(image, sample, layout, copy);
  const auto names = exr_channel_names(img.layout);
  if (names.empty()) {
    return exr_failed(fmt::format("unsupported layout {}", channel_layout_name(img.layout)));
  }
  if (img.sample != SampleFormat::F16 && img.sample != SampleFormat::F32) {
    return exr_failed(fmt::format("unsupported sample {}", sample_format_name(img.sample)));
  }
  // The codes that need no parameter of their own (none .. B44A).
  if (compression > Imf::B44A_COMPRESSION) {
    return exr_failed(fmt::format("unsupported compression {}", compression));
  }
  const std::size_t n = names.size();
  const std::size_t size = bytes_per_sample(img.sample);
  const std::size_t pixels = std::size_t{img.width} * img.height;
  const Imf::PixelType type = img.sample == SampleFormat::F16 ? Imf::HALF : Imf::FLOAT;
  // De-interleaved planes, one per channel in pixel order.
  std::vector<std::vector<std::uint8_t>> planes(n, std::vector<std::uint8_t>(pixels * size));
  for (std::size_t p = 0; p < pixels; ++p) {
    for (std::size_t c = 0; c < n; ++c) {
      std::memcpy(planes[c].data() + p * size, img.pixels.data() + (p * n + c) * size, size);
    }
  }
  try {
    Imf::Header header(static_cast<int>(img.width), static_cast<int>(img.height), 1.0f,
                       Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y,
                       static_cast<Imf::Compression>(compression));
    Imf::FrameBuffer frame;
    for (std::size_t c = 0; c < n; ++c) {
      const std::string name(names[c]);
      // The channel list is a map by name: the header and the blocks are sorted.
      header.channels().insert(name, Imf::Channel(type, 1, 1, linear_by_name(name)));
      frame.insert(name, Imf::Slice(type, reinterpret_cast<char*>(planes[c].data()), size,
                                    size * img.width));
    }
    MemoryOStream stream;
    {
      Imf::OutputFile file(stream, header, 0);
      file.setFrameBuffer(frame);
      file.writePixels(static_cast<int>(img.height));
    }
    return stream.take();
  } catch (const std::exception& e) {
    return exr_failed(e.what());
  }
}

}  // namespace av::codecs
