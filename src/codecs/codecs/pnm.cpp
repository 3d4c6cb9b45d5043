// Netpbm (PBM, PGM, PPM, PAM, PFM): our own reader. Samples convert straight
// into the output; nothing is sized from header counts before the remaining
// bytes are known to hold them.

#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "codecs/catalog.h"
#include "codecs/codec_internal.h"
#include "codecs/codecs/readers_internal.h"
#include "codecs/codecs/writers_internal.h"

namespace av::codecs {

namespace {

constexpr ImageFormat kPnm = ImageFormat::Pnm;

core::Err<CodecError> malformed(std::string_view text) {
  return core::Err{codec_malformed(kPnm, text)};
}

bool is_space(std::uint8_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

struct Cursor {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  std::size_t remaining() const { return data.size() - pos; }
  std::span<const std::uint8_t> rest() const { return data.subspan(pos); }
};

void pnm_skip_space(Cursor& c) {
  while (c.pos < c.data.size()) {
    const std::uint8_t b = c.data[c.pos];
    if (is_space(b)) {
      ++c.pos;
    } else if (b == '#') {
      while (c.pos < c.data.size() && c.data[c.pos] != '\n' && c.data[c.pos] != '\r') ++c.pos;
    } else {
      return;
    }
  }
}

CodecResult<std::span<const std::uint8_t>> pnm_next_token(Cursor& c) {
  pnm_skip_space(c);
  if (c.pos >= c.data.size()) return malformed("unexpected end of header");
  const std::size_t start = c.pos;
  while (c.pos < c.data.size() && !is_space(c.data[c.pos]) && c.data[c.pos] != '#') ++c.pos;
  return c.data.subspan(start, c.pos - start);
}

CodecResult<std::uint32_t> pnm_next_u32(Cursor& c) {
  std::span<const std::uint8_t> tok;
  AV_TRY_ASSIGN(tok, pnm_next_token(c));
  std::size_t i = 0;
  if (tok[0] == '+') i = 1;
  if (i == tok.size()) return malformed("invalid integer in header");
  std::uint64_t v = 0;
  for (; i < tok.size(); ++i) {
    if (tok[i] < '0' || tok[i] > '9') return malformed("invalid integer in header");
    v = v * 10 + (tok[i] - '0');
    if (v > 0xFFFFFFFFull) return malformed("invalid integer in header");
  }
  return static_cast<std::uint32_t>(v);
}

CodecResult<core::Done> pnm_expect_space(Cursor& c) {
  if (c.pos >= c.data.size() || !is_space(c.data[c.pos])) {
    return malformed("missing whitespace after header");
  }
  ++c.pos;
  return core::Done{};
}

CodecResult<SampleFormat> pnm_sample_format(std::uint32_t maxval) {
  if (maxval == 0 || maxval > 65535) {
    return core::Err{CodecError::malformed(kPnm, fmt::format("invalid maxval {}", maxval))};
  }
  return maxval <= 255 ? SampleFormat::U8 : SampleFormat::U16;
}

CodecResult<std::uint64_t> pnm_sample_count(std::uint32_t w, std::uint32_t h,
                                             std::uint32_t channels) {
  std::uint64_t n = std::uint64_t{w} * h;
  if (__builtin_mul_overflow(n, std::uint64_t{channels}, &n)) {
    return core::Err{CodecError::limit_exceeded(
        fmt::format("{}x{}x{} samples do not fit in memory", w, h, channels))};
  }
  return n;
}

// Appends one sample, scaled from maxval to the record's sample format.
class SampleSink {
 public:
  SampleSink(std::uint32_t maxval, SampleFormat sample, std::uint64_t reserve)
      : maxval_(maxval), sample_(sample) {
    out_.reserve(static_cast<std::size_t>(reserve) * bytes_per_sample(sample));
  }
  bool push(std::uint32_t s) {
    if (s > maxval_) return false;
    if (sample_ == SampleFormat::U8) {
      out_.push_back(maxval_ == 255
                         ? static_cast<std::uint8_t>(s)
                         : static_cast<std::uint8_t>((std::uint64_t{s} * 255 + maxval_ / 2) /
                                                     maxval_));
    } else {
      const std::uint32_t v =
          maxval_ == 65535
              ? s
              : static_cast<std::uint32_t>((std::uint64_t{s} * 65535 + maxval_ / 2) / maxval_);
      out_.push_back(static_cast<std::uint8_t>(v));
      out_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return true;
  }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::uint32_t maxval_;
  SampleFormat sample_;
  std::vector<std::uint8_t> out_;
};

// The binary raster: the bytes are checked before the output is sized.
CodecResult<DecodedImage> read_binary_raster(Cursor& c, std::uint32_t w, std::uint32_t h,
                                             ChannelLayout layout, std::uint32_t maxval,
                                             SampleFormat sample, std::uint64_t count) {
  const std::uint64_t width = maxval <= 255 ? 1 : 2;
  if (count > c.remaining() / width) return malformed("truncated raster");
  SampleSink sink(maxval, sample, count);
  const std::uint8_t* p = c.data.data() + c.pos;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint32_t s = width == 1 ? p[i] : (std::uint32_t{p[2 * i]} << 8) | p[2 * i + 1];
    if (!sink.push(s)) return malformed("sample exceeds maxval");
  }
  return DecodedImage::from_raw(w, h, layout, sample, sink.take());
}

CodecResult<DecodedImage> decode_bitmap(Cursor& c, bool ascii, const DecodeLimits& limits) {
  std::uint32_t w, h;
  AV_TRY_ASSIGN(w, pnm_next_u32(c));
  AV_TRY_ASSIGN(h, pnm_next_u32(c));
  AV_TRY(check_decode_limits(limits, w, h, 1));
  std::uint64_t count;
  AV_TRY_ASSIGN(count, pnm_sample_count(w, h, 1));
  std::vector<std::uint8_t> out;
  if (ascii) {
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, c.remaining())));
    for (std::uint64_t i = 0; i < count; ++i) {
      pnm_skip_space(c);
      if (c.pos >= c.data.size()) return malformed("truncated raster");
      const std::uint8_t d = c.data[c.pos++];
      if (d == '0') {
        out.push_back(255);
      } else if (d == '1') {
        out.push_back(0);
      } else {
        return malformed("invalid PBM digit");
      }
    }
  } else {
    AV_TRY(pnm_expect_space(c));
    const std::uint64_t row_bytes = (std::uint64_t{w} + 7) / 8;
    if (h > 0 && row_bytes > c.remaining() / h) return malformed("truncated raster");
    out.resize(static_cast<std::size_t>(count));
    const std::uint8_t* p = c.data.data() + c.pos;
    for (std::uint64_t y = 0; y < h; ++y) {
      for (std::uint64_t x = 0; x < w; ++x) {
        const bool black = (p[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
        out[y * w + x] = black ? 0 : 255;
      }
    }
  }
  return DecodedImage::from_raw(w, h, ChannelLayout::Gray, SampleFormat::U8, std::move(out));
}

CodecResult<DecodedImage> decode_graymap(Cursor& c, bool ascii, bool rgb,
                                         const DecodeLimits& limits) {
  std::uint32_t w, h, maxval;
  AV_TRY_ASSIGN(w, pnm_next_u32(c));
  AV_TRY_ASSIGN(h, pnm_next_u32(c));
  AV_TRY_ASSIGN(maxval, pnm_next_u32(c));
  SampleFormat sample;
  AV_TRY_ASSIGN(sample, pnm_sample_format(maxval));
  const ChannelLayout layout = rgb ? ChannelLayout::Rgb : ChannelLayout::Gray;
  AV_TRY(check_decode_limits_for(limits, w, h, layout, sample));
  std::uint64_t count;
  AV_TRY_ASSIGN(count, pnm_sample_count(w, h, rgb ? 3 : 1));
  if (!ascii) {
    AV_TRY(pnm_expect_space(c));
    return read_binary_raster(c, w, h, layout, maxval, sample, count);
  }
  // Every ASCII sample takes at least one byte of the file.
  SampleSink sink(maxval, sample, std::min<std::uint64_t>(count, c.remaining()));
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint32_t s;
    AV_TRY_ASSIGN(s, pnm_next_u32(c));
    if (!sink.push(s)) return malformed("sample exceeds maxval");
  }
  return DecodedImage::from_raw(w, h, layout, sample, sink.take());
}

std::optional<ChannelLayout> pam_layout(std::uint32_t depth, std::string_view tuple) {
  const bool none = tuple.empty();
  switch (depth) {
    case 1:
      if (none || tuple == "GRAYSCALE" || tuple == "BLACKANDWHITE") return ChannelLayout::Gray;
      break;
    case 2:
      if (none || tuple == "GRAYSCALE_ALPHA" || tuple == "BLACKANDWHITE_ALPHA") {
        return ChannelLayout::GrayA;
      }
      break;
    case 3:
      if (none || tuple == "RGB") return ChannelLayout::Rgb;
      break;
    case 4:
      if (none || tuple == "RGB_ALPHA") return ChannelLayout::Rgba;
      if (tuple == "CMYK") return ChannelLayout::Cmyk;
      break;
    case 5:
      if (tuple == "CMYK_ALPHA") return ChannelLayout::CmykA;
      break;
  }
  return std::nullopt;
}

bool token_is(std::span<const std::uint8_t> tok, std::string_view word) {
  return tok.size() == word.size() && std::memcmp(tok.data(), word.data(), word.size()) == 0;
}

CodecResult<DecodedImage> decode_pam(Cursor& c, const DecodeLimits& limits) {
  std::optional<std::uint32_t> w, h, depth, maxval;
  std::string tuple;
  while (true) {
    std::span<const std::uint8_t> tok;
    AV_TRY_ASSIGN(tok, pnm_next_token(c));
    std::optional<std::uint32_t>* field = token_is(tok, "WIDTH")    ? &w
                                          : token_is(tok, "HEIGHT") ? &h
                                          : token_is(tok, "DEPTH")  ? &depth
                                          : token_is(tok, "MAXVAL") ? &maxval
                                                                    : nullptr;
    if (field) {
      std::uint32_t v;
      AV_TRY_ASSIGN(v, pnm_next_u32(c));
      *field = v;
    } else if (token_is(tok, "TUPLTYPE")) {
      std::span<const std::uint8_t> t;
      AV_TRY_ASSIGN(t, pnm_next_token(c));
      if (!is_valid_utf8(t)) return malformed("bad TUPLTYPE");
      if (!tuple.empty()) tuple.push_back(' ');
      tuple.append(t.begin(), t.end());
    } else if (token_is(tok, "ENDHDR")) {
      AV_TRY(pnm_expect_space(c));
      break;
    } else {
      return malformed("unknown PAM header field");
    }
  }
  if (!w || !h || !depth || !maxval) return malformed("incomplete PAM header");
  const auto layout = pam_layout(*depth, tuple);
  if (!layout) {
    return core::Err{CodecError::unsupported(
        kPnm, fmt::format("PAM tuple type {} with depth {}", tuple, *depth))};
  }
  SampleFormat sample;
  AV_TRY_ASSIGN(sample, pnm_sample_format(*maxval));
  AV_TRY(check_decode_limits_for(limits, *w, *h, *layout, sample));
  std::uint64_t count;
  AV_TRY_ASSIGN(count, pnm_sample_count(*w, *h, channel_count(*layout)));
  return read_binary_raster(c, *w, *h, *layout, *maxval, sample, count);
}

CodecResult<DecodedImage> decode_pfm(Cursor& c, bool rgb, const DecodeLimits& limits) {
  std::uint32_t w, h;
  AV_TRY_ASSIGN(w, pnm_next_u32(c));
  AV_TRY_ASSIGN(h, pnm_next_u32(c));
  std::span<const std::uint8_t> tok;
  AV_TRY_ASSIGN(tok, pnm_next_token(c));
  float scale = 0.0f;
  {
    const char* first = reinterpret_cast<const char*>(tok.data());
    const char* last = first + tok.size();
    // A leading "+" is part of the decimal form; from_chars does not take it.
    if (first < last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') {
      ++first;
    }
    const auto r = std::from_chars(first, last, scale);
    if (!is_valid_utf8(tok) || r.ec != std::errc() || r.ptr != last || !std::isfinite(scale) ||
        scale == 0.0f) {
      return malformed("invalid PFM scale");
    }
  }
  AV_TRY(pnm_expect_space(c));
  const ChannelLayout layout = rgb ? ChannelLayout::Rgb : ChannelLayout::Gray;
  AV_TRY(check_decode_limits_for(limits, w, h, layout, SampleFormat::F32));
  std::uint64_t count;
  AV_TRY_ASSIGN(count, pnm_sample_count(w, h, rgb ? 3 : 1));
  if (count > c.remaining() / 4) return malformed("truncated raster");
  const bool little = scale < 0.0f;
  const std::size_t row = static_cast<std::size_t>(count / h);
  std::vector<float> values(static_cast<std::size_t>(count));
  const std::uint8_t* p = c.data.data() + c.pos;
  for (std::size_t r = 0; r < h; ++r) {
    float* dst = values.data() + (h - 1 - r) * row;
    for (std::size_t i = 0; i < row; ++i) {
      const std::uint8_t* s = p + (r * row + i) * 4;
      const std::uint32_t bits =
          little ? (std::uint32_t{s[3]} << 24) | (s[2] << 16) | (s[1] << 8) | s[0]
                 : (std::uint32_t{s[0]} << 24) | (s[1] << 16) | (s[2] << 8) | s[3];
      std::memcpy(&dst[i], &bits, 4);
    }
  }
  return DecodedImage::from_f32(w, h, layout, values);
}

bool sniff_pnm(std::span<const std::uint8_t> d) {
  if (d.size() < 3 || d[0] != 'P') return false;
  const std::uint8_t kind = d[1];
  const bool kind_ok = (kind >= '1' && kind <= '7') || kind == 'F' || kind == 'f';
  return kind_ok && is_space(d[2]);
}

constexpr std::string_view kExtensions[] = {"pnm", "pbm", "pgm", "ppm", "pam", "pfm"};
constexpr SampleFormat kSamples[] = {SampleFormat::U8, SampleFormat::U16, SampleFormat::F32};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Gray, ChannelLayout::GrayA,
                                      ChannelLayout::Rgb,  ChannelLayout::Rgba,
                                      ChannelLayout::Cmyk, ChannelLayout::CmykA};

}  // namespace

CodecResult<DecodedImage> decode_pnm(std::span<const std::uint8_t> data,
                                     const DecodeLimits& limits) {
  if (data.size() < 2 || data[0] != 'P') return malformed("not a Netpbm file");
  Cursor c{data, 2};
  switch (data[1]) {
    case '1': return decode_bitmap(c, true, limits);
    case '4': return decode_bitmap(c, false, limits);
    case '2': return decode_graymap(c, true, false, limits);
    case '3': return decode_graymap(c, true, true, limits);
    case '5': return decode_graymap(c, false, false, limits);
    case '6': return decode_graymap(c, false, true, limits);
    case '7': return decode_pam(c, limits);
    case 'F': return decode_pfm(c, true, limits);
    case 'f': return decode_pfm(c, false, limits);
    default: return malformed("unknown Netpbm subtype");
  }
}

namespace {

core::Err<CodecError> encode_failed(std::string text) {
  return core::Err{CodecError::encode_failed(kPnm, std::move(text))};
}

void append_text(FileBytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

CodecResult<FileBytes> encode_pnm_route(const DecodedImage& image, SampleFormat sample,
                                        ChannelLayout layout, const EncodeOptions&) {
  return encode_pnm(image, sample, layout);
}

}  // namespace

CodecResult<FileBytes> encode_pnm(const DecodedImage& image, SampleFormat sample,
                                  ChannelLayout layout) {
  std::optional<DecodedImage> copy;
  const DecodedImage& img = image_in_target(image, sample, layout, copy);
  FileBytes out;
  if (img.sample == SampleFormat::F32) {
    if (img.layout != ChannelLayout::Gray && img.layout != ChannelLayout::Rgb) {
      return encode_failed(fmt::format("PFM cannot store {}", channel_layout_name(img.layout)));
    }
    append_text(out, fmt::format("{}\n{} {}\n-1.0\n", img.layout == ChannelLayout::Gray ? "Pf" : "PF",
                                 img.width, img.height));
    // Rows bottom to top; the record's samples are little-endian already.
    const std::size_t row = std::size_t{img.width} * channel_count(img.layout) * 4;
    out.reserve(out.size() + img.pixels.size());
    for (std::size_t r = img.height; r-- > 0;) {
      out.insert(out.end(), img.pixels.begin() + static_cast<std::ptrdiff_t>(r * row),
                 img.pixels.begin() + static_cast<std::ptrdiff_t>((r + 1) * row));
    }
    return out;
  }
  if (img.sample == SampleFormat::F16) {
    return encode_failed(fmt::format("unsupported sample {}", sample_format_name(img.sample)));
  }
  const unsigned maxval = img.sample == SampleFormat::U8 ? 255 : 65535;
  switch (img.layout) {
    case ChannelLayout::Gray:
    case ChannelLayout::Rgb:
      append_text(out, fmt::format("{}\n{} {}\n{}\n", img.layout == ChannelLayout::Gray ? "P5" : "P6",
                                   img.width, img.height, maxval));
      break;
    default: {
      constexpr std::string_view kTuple[] = {"", "GRAYSCALE_ALPHA", "", "RGB_ALPHA", "CMYK",
                                             "CMYK_ALPHA"};
      append_text(out, fmt::format("P7\nWIDTH {}\nHEIGHT {}\nDEPTH {}\nMAXVAL {}\nTUPLTYPE {}\nENDHDR\n",
                                   img.width, img.height, channel_count(img.layout), maxval,
                                   kTuple[static_cast<int>(img.layout)]));
    }
  }
  const std::size_t header = out.size();
  out.resize(header + img.pixels.size());
  if (img.sample == SampleFormat::U8) {
    std::memcpy(out.data() + header, img.pixels.data(), img.pixels.size());
  } else {
    for (std::size_t i = 0; i + 1 < img.pixels.size(); i += 2) {
      out[header + i] = img.pixels[i + 1];
      out[header + i + 1] = img.pixels[i];
    }
  }
  return out;
}

constinit const FormatEntry kPnmEntry{
    ImageFormat::Pnm, "Pnm", "Netpbm", kExtensions, sniff_pnm, decode_pnm, nullptr,
    // dec enc alpha icc exif xmp dpi texts anim lossy
    {kSamples, kLayouts, true, true, true, false, false, false, false, false, false, false},
    encode_pnm_route, 0, EncodeTargetRule::FloatGrayOrRgb};

}  // namespace av::codecs
