// Our GIF writers: the variable-length LZW coder, palette stills (optionally
// interlaced), animations with a local colour table per frame, and the
// encode entry's GIF route, which reduces an RGBA image to a palette.

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "codecs/codecs/writers_internal.h"
#include "codecs/web.h"

namespace av::codecs {

namespace {

constexpr std::uint32_t kMaxGifSide = 65535;
constexpr std::uint32_t kMaxCodes = 4096;

// LSB-first packing of variable-width codes.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void put(std::uint32_t code, int width) {
    acc_ |= code << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  void flush() {
    if (bits_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
    acc_ = 0;
    bits_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint32_t acc_ = 0;
  int bits_ = 0;
};

// (prefix code, next byte) -> code, sized once for the 4096 codes and
// emptied at every clear.
class LzwDictionary {
 public:
  LzwDictionary() : keys_(kSlots, 0), codes_(kSlots, 0) {}
  void clear() { std::fill(keys_.begin(), keys_.end(), 0); }
  // The slot of the key: where it is, or the empty slot where it belongs.
  std::size_t slot(std::uint32_t key) const {
    std::size_t i = (key * 2654435761u) >> (32 - kBits);
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & (kSlots - 1);
    return i;
  }
  bool found(std::size_t i) const { return keys_[i] != 0; }
  std::uint16_t code(std::size_t i) const { return codes_[i]; }
  void insert(std::size_t i, std::uint32_t key, std::uint16_t code) {
    keys_[i] = key;
    codes_[i] = code;
  }

 private:
  static constexpr int kBits = 13;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  std::vector<std::uint32_t> keys_;  // (prefix << 8 | byte) + 1; 0 = empty
  std::vector<std::uint16_t> codes_;
};

std::uint8_t palette_bits(std::size_t n) {
  std::uint8_t bits = 1;
  while (bits < 8 && (std::size_t{1} << bits) < n) ++bits;
  return bits;
}

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A colour table of 2^bits entries, (0, 0, 0) past the palette.
void put_color_table(std::vector<std::uint8_t>& out, std::span<const GifColor> palette,
                     std::uint8_t bits) {
  for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
    const GifColor c = i < palette.size() ? palette[i] : GifColor{0, 0, 0};
    out.insert(out.end(), c.begin(), c.end());
  }
}

// The minimum code size byte, the code stream in sub-blocks of at most 255
// bytes and the 0 terminator.
void put_image_data(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> indices,
                    std::uint8_t bits) {
  const std::uint8_t min_code = std::max<std::uint8_t>(bits, 2);
  out.push_back(min_code);
  const std::vector<std::uint8_t> codes = gif_lzw_compress(indices, min_code);
  for (std::size_t pos = 0; pos < codes.size(); pos += 255) {
    const std::size_t n = std::min<std::size_t>(255, codes.size() - pos);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(pos),
               codes.begin() + static_cast<std::ptrdiff_t>(pos + n));
  }
  out.push_back(0);
}

bool indices_fit(std::span<const std::uint8_t> indices, std::size_t palette_size) {
  return std::all_of(indices.begin(), indices.end(),
                     [&](std::uint8_t i) { return i < palette_size; });
}

}  // namespace

std::vector<std::uint8_t> gif_lzw_compress(std::span<const std::uint8_t> data,
                                           std::uint8_t min_code_size) {
  const int m = std::clamp<int>(min_code_size, 2, 8);
  const std::uint32_t clear_code = 1u << m, end_code = clear_code + 1;
  std::vector<std::uint8_t> out;
  out.reserve(data.size() / 2 + 16);
  CodeWriter writer(out);
  int width = m + 1;
  std::uint32_t next = clear_code + 2;
  writer.put(clear_code, width);
  if (data.empty()) {
    writer.put(end_code, width);
    writer.flush();
    return out;
  }
  LzwDictionary dict;
  const auto grow = [&] {
    while (width < 12 && next >= (1u << width)) ++width;
  };
  std::uint32_t prefix = data[0];
  for (std::size_t i = 1; i < data.size(); ++i) {
    const std::uint8_t byte = data[i];
    const std::uint32_t key = ((prefix << 8) | byte) + 1;
    const std::size_t slot = dict.slot(key);
    if (dict.found(slot)) {
      prefix = dict.code(slot);
      continue;
    }
    writer.put(prefix, width);
    grow();
    if (next < kMaxCodes) {
      dict.insert(slot, key, static_cast<std::uint16_t>(next++));
    } else {
      writer.put(clear_code, width);
      width = m + 1;
      dict.clear();
      next = clear_code + 2;
    }
    prefix = byte;
  }
  writer.put(prefix, width);
  grow();
  writer.put(end_code, width);
  writer.flush();
  return out;
}

CodecResult<std::vector<std::uint8_t>> encode_indexed_gif(std::uint32_t width, std::uint32_t height,
                                                          std::span<const std::uint8_t> indices,
                                                          std::span<const GifColor> palette,
                                                          bool has_transparent,
                                                          std::uint8_t transparent_index,
                                                          bool interlaced) {
  if (width == 0 || height == 0 || width > kMaxGifSide || height > kMaxGifSide ||
      indices.size() != std::uint64_t{width} * height) {
    return core::Err{
        CodecError::invalid_image("GIF size must be 1..=65535 and match the index data")};
  }
  if (palette.empty() || palette.size() > 256 || !indices_fit(indices, palette.size())) {
    return core::Err{
        CodecError::invalid_image("palette must have 1..=256 entries covering every index")};
  }
  const std::uint8_t bits = palette_bits(palette.size());
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  put_u16(out, width);
  put_u16(out, height);
  out.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));
  out.push_back(has_transparent ? transparent_index : 0);
  out.push_back(0);
  put_color_table(out, palette, bits);
  if (has_transparent) out.insert(out.end(), {0x21, 0xF9, 0x04, 0x01, 0, 0, transparent_index, 0});
  out.push_back(0x2C);
  put_u16(out, 0);
  put_u16(out, 0);
  put_u16(out, width);
  put_u16(out, height);
  out.push_back(interlaced ? 0x40 : 0);
  if (!interlaced) {
    put_image_data(out, indices, bits);
  } else {
    // Rows in the four passes: every 8th from 0, every 8th from 4, every
    // 4th from 2, every 2nd from 1.
    std::vector<std::uint8_t> ordered;
    ordered.reserve(indices.size());
    constexpr std::uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (std::uint64_t y = kStart[pass]; y < height; y += kStep[pass]) {
        const auto row = indices.subspan(y * width, width);
        ordered.insert(ordered.end(), row.begin(), row.end());
      }
    }
    put_image_data(out, ordered, bits);
  }
  out.push_back(0x3B);
  return out;
}

CodecResult<std::vector<std::uint8_t>> encode_animated_gif(std::uint32_t width,
                                                           std::uint32_t height,
                                                           std::span<const GifFrame> frames,
                                                           bool loop_forever) {
  if (width == 0 || height == 0 || width > kMaxGifSide || height > kMaxGifSide) {
    return core::Err{CodecError::invalid_image("GIF size must be 1..=65535")};
  }
  if (frames.empty()) {
    return core::Err{CodecError::invalid_image("an animated GIF needs at least one frame")};
  }
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  put_u16(out, width);
  put_u16(out, height);
  out.insert(out.end(), {0x70, 0, 0});
  if (loop_forever) {
    out.insert(out.end(), {0x21, 0xFF, 0x0B});
    for (char c : std::string_view("NETSCAPE2.0")) out.push_back(static_cast<std::uint8_t>(c));
    out.insert(out.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
  }
  for (const GifFrame& f : frames) {
    if (f.palette.empty() || f.palette.size() > 256 ||
        f.indices.size() != std::uint64_t{width} * height ||
        !indices_fit(f.indices, f.palette.size())) {
      return core::Err{CodecError::invalid_image(
          "every frame's palette must have 1..=256 entries covering its indices")};
    }
    const std::uint8_t bits = palette_bits(f.palette.size());
    out.insert(out.end(),
               {0x21, 0xF9, 0x04, static_cast<std::uint8_t>(0x04 | (f.transparent ? 1 : 0))});
    put_u16(out, f.delay);
    out.push_back(f.transparent.value_or(0));
    out.push_back(0);
    out.push_back(0x2C);
    put_u16(out, 0);
    put_u16(out, 0);
    put_u16(out, width);
    put_u16(out, height);
    out.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
    put_color_table(out, f.palette, bits);
    put_image_data(out, f.indices, bits);
  }
  out.push_back(0x3B);
  return out;
}

}  // namespace av::codecs

namespace av::codecs {

namespace {

struct ColorCount {
  std::uint32_t rgb;  // 0xRRGGBB
  std::uint64_t count;
};

std::uint8_t channel(std::uint32_t rgb, int c) {
  return static_cast<std::uint8_t>(rgb >> (16 - 8 * c));
}

// Median cut over the histogram: the box with the widest channel range is
// split at its weighted median along that channel until there are
// `max_colors` boxes or none can be split. Each colour's palette entry is
// its box's weighted mean.
std::vector<GifColor> median_cut(std::vector<ColorCount>& hist, std::size_t max_colors,
                                 std::vector<std::uint8_t>& box_of) {
  // A box of histogram entries with its widest channel and that range
  // (0 when it holds one colour and cannot be split).
  struct Box {
    std::size_t begin, end;
    int range = 0, axis = 0;
  };
  auto make_box = [&](std::size_t begin, std::size_t end) {
    Box b{begin, end};
    for (int c = 0; c < 3 && end - begin > 1; ++c) {
      std::uint8_t lo = 255, hi = 0;
      for (std::size_t i = begin; i < end; ++i) {
        lo = std::min(lo, channel(hist[i].rgb, c));
        hi = std::max(hi, channel(hist[i].rgb, c));
      }
      if (hi - lo > b.range) b.range = hi - lo, b.axis = c;
    }
    return b;
  };
  std::vector<Box> boxes = {make_box(0, hist.size())};
  while (boxes.size() < max_colors) {
    std::size_t pick = boxes.size();
    int pick_range = 0;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      if (boxes[k].range > pick_range) pick = k, pick_range = boxes[k].range;
    }
    if (pick == boxes.size()) break;
    const int pick_axis = boxes[pick].axis;
    const Box b = boxes[pick];
    const auto first = hist.begin() + static_cast<std::ptrdiff_t>(b.begin);
    const auto last = hist.begin() + static_cast<std::ptrdiff_t>(b.end);
    std::sort(first, last, [&](const ColorCount& x, const ColorCount& y) {
      const std::uint8_t a = channel(x.rgb, pick_axis), c = channel(y.rgb, pick_axis);
      return a != c ? a < c : x.rgb < y.rgb;
    });
    std::uint64_t total = 0, run = 0;
    for (auto it = first; it != last; ++it) total += it->count;
    std::size_t split = b.begin + 1;
    for (std::size_t i = b.begin; i + 1 < b.end; ++i) {
      run += hist[i].count;
      split = i + 1;
      if (2 * run >= total) break;
    }
    boxes[pick] = make_box(b.begin, split);
    boxes.push_back(make_box(split, b.end));
  }
  std::vector<GifColor> palette;
  box_of.assign(hist.size(), 0);
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    std::uint64_t sum[3] = {0, 0, 0}, n = 0;
    for (std::size_t i = boxes[k].begin; i < boxes[k].end; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t{channel(hist[i].rgb, c)} * hist[i].count;
      n += hist[i].count;
      box_of[i] = static_cast<std::uint8_t>(k);
    }
    GifColor col{};
    for (int c = 0; c < 3; ++c) col[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    palette.push_back(col);
  }
  return palette;
}

}  // namespace

CodecResult<FileBytes> encode_gif_image(const DecodedImage& image, SampleFormat sample,
                                        ChannelLayout layout, const EncodeOptions&) {
  std::optional<DecodedImage> copy;
  const DecodedImage& rgba = image_in_target(image, sample, layout, copy);
  const DecodedImage& px = rgba.sample == SampleFormat::U8 && rgba.layout == ChannelLayout::Rgba
                               ? rgba
                               : *(copy = rgba.convert(ChannelLayout::Rgba, SampleFormat::U8));
  const std::size_t n = std::size_t{px.width} * px.height;
  // Alpha becomes on/off: below half is transparent.
  bool any_transparent = false;
  std::unordered_map<std::uint32_t, std::uint64_t> counts;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &px.pixels[4 * i];
    if (p[3] < 128) {
      any_transparent = true;
      continue;
    }
    ++counts[std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]];
  }
  std::vector<ColorCount> hist;
  hist.reserve(counts.size());
  for (const auto& [rgb, count] : counts) hist.push_back({rgb, count});
  std::sort(hist.begin(), hist.end(),
            [](const ColorCount& a, const ColorCount& b) { return a.rgb < b.rgb; });
  std::vector<std::uint8_t> box_of;
  std::vector<GifColor> palette = hist.empty()
                                      ? std::vector<GifColor>{}
                                      : median_cut(hist, any_transparent ? 255 : 256, box_of);
  std::unordered_map<std::uint32_t, std::uint8_t> index_of;
  index_of.reserve(hist.size());
  for (std::size_t i = 0; i < hist.size(); ++i) index_of[hist[i].rgb] = box_of[i];
  const std::uint8_t transparent = static_cast<std::uint8_t>(palette.size());
  if (any_transparent) palette.push_back({0, 0, 0});
  std::vector<std::uint8_t> indices(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &px.pixels[4 * i];
    indices[i] = p[3] < 128 ? transparent
                            : index_of[std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]];
  }
  auto r = encode_indexed_gif(px.width, px.height, indices, palette, any_transparent, transparent,
                              false);
  if (!r.ok()) return core::Err{CodecError::encode_failed(ImageFormat::Gif, r.error().message)};
  return std::move(r).value();
}

}  // namespace av::codecs
