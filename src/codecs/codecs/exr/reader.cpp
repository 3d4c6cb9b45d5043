// OpenEXR files: headers parsed and validated by the OpenEXR core library,
// every part checked against the limits before any pixel is read, flat
// files read through the OpenEXR library (first part, full resolution,
// sequential), files with deep data through the program's own deep reader.

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputPart.h>
#include <ImfMultiPartInputFile.h>
#include <Iex.h>
#include <openexr.h>

#include <algorithm>
#include <cstring>

#include "codecs/codecs/exr/exr_internal.h"
#include "fmt/format.h"

namespace av::codecs {

namespace exr {

namespace {

// ---- Headers through the core library -------------------------------------------

struct CoreSource {
  std::span<const std::uint8_t> bytes;
  exr_result_t code = EXR_ERR_SUCCESS;
  std::string message;
};

int64_t core_read(exr_const_context_t, void* user, void* buffer, uint64_t size, uint64_t offset,
                  exr_stream_error_func_ptr_t) {
  const auto* src = static_cast<CoreSource*>(user);
  if (offset >= src->bytes.size()) return 0;
  const std::uint64_t n = std::min<std::uint64_t>(size, src->bytes.size() - offset);
  std::memcpy(buffer, src->bytes.data() + offset, static_cast<std::size_t>(n));
  return static_cast<int64_t>(n);
}

int64_t core_size(exr_const_context_t, void* user) {
  return static_cast<int64_t>(static_cast<CoreSource*>(user)->bytes.size());
}

void core_error(exr_const_context_t ctxt, exr_result_t code, const char* msg) {
  void* user = nullptr;
  if (exr_get_user_data(ctxt, &user) != EXR_ERR_SUCCESS || user == nullptr) return;
  auto* src = static_cast<CoreSource*>(user);
  if (src->message.empty()) {
    src->code = code;
    src->message = msg ? msg : "";
  }
}

// The library's text for a failure, by kind.
std::string core_failure_text(const CoreSource& src, exr_result_t code) {
  const std::string text = src.message.empty() ? exr_get_default_error_message(code) : src.message;
  if (code == EXR_ERR_FEATURE_NOT_IMPLEMENTED) return "not supported: " + text;
  if (code == EXR_ERR_READ_IO) return text;
  return "invalid: " + text;
}

ExrSampleType sample_type(exr_pixel_type_t t) {
  return t == EXR_PIXEL_UINT ? ExrSampleType::Uint
         : t == EXR_PIXEL_FLOAT ? ExrSampleType::Float
                                : ExrSampleType::Half;
}

// A context that is finished when it goes out of scope.
struct CoreContext {
  exr_context_t ctxt = nullptr;
  ~CoreContext() {
    if (ctxt) exr_finish(&ctxt);
  }
};

// ---- Flat route through the C++ library ------------------------------------------

class MemoryStream final : public Imf::IStream {
 public:
  explicit MemoryStream(std::span<const std::uint8_t> bytes) : Imf::IStream("memory"), bytes_(bytes) {}
  bool isMemoryMapped() const override { return true; }
  char* readMemoryMapped(int n) override {
    check(n);
    char* p = const_cast<char*>(reinterpret_cast<const char*>(bytes_.data() + pos_));
    pos_ += static_cast<std::uint64_t>(n);
    return p;
  }
  bool read(char c[], int n) override {
    check(n);
    std::memcpy(c, bytes_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::uint64_t>(n);
    return pos_ < bytes_.size();
  }
  uint64_t tellg() override { return pos_; }
  void seekg(uint64_t pos) override { pos_ = pos; }

 private:
  void check(int n) const {
    if (n < 0 || pos_ > bytes_.size() || static_cast<std::uint64_t>(n) > bytes_.size() - pos_) {
      throw IEX_NAMESPACE::InputExc("Unexpected end of file.");
    }
  }
  std::span<const std::uint8_t> bytes_;
  std::uint64_t pos_ = 0;
};

bool mentions_unsupported(std::string_view text) {
  for (std::string_view word : {"not supported", "unsupported", "Unsupported", "not implemented",
                                "Unknown compression", "unknown compression"}) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

CodecResult<DecodedImage> read_flat(std::span<const std::uint8_t> bytes, const ExrPartHeader& part,
                                    std::span<const ExrChannel> list) {
  // Channel choice.
  std::vector<const ExrChannel*> chosen;
  ChannelLayout layout;
  const ExrChannel* r = find_exr_channel(list, 'R');
  const ExrChannel* g = find_exr_channel(list, 'G');
  const ExrChannel* b = find_exr_channel(list, 'B');
  const ExrChannel* a = find_exr_channel(list, 'A');
  if (r && g && b) {
    chosen = {r, g, b};
    if (a) chosen.push_back(a);
    layout = a ? ChannelLayout::Rgba : ChannelLayout::Rgb;
  } else {
    const ExrChannel* y = find_exr_channel(list, 'Y');
    if (!y && list.size() == 1) y = &list[0];
    if (!y) return core::Err{unsupported("no R/G/B or Y channels")};
    chosen = {y};
    if (a) chosen.push_back(a);
    layout = a ? ChannelLayout::GrayA : ChannelLayout::Gray;
  }
  for (const ExrChannel* c : chosen) {
    if (c->x_sampling != 1 || c->y_sampling != 1) {
      return core::Err{malformed("channel sample count mismatch (subsampled channels are unsupported)")};
    }
  }
  bool all_half = true;
  for (const ExrChannel* c : chosen) all_half = all_half && c->type == ExrSampleType::Half;
  const SampleFormat sample = all_half ? SampleFormat::F16 : SampleFormat::F32;
  const std::size_t n = chosen.size();
  const std::size_t size = all_half ? 2 : 4;
  const auto w = static_cast<std::uint32_t>(part.width);
  const auto h = static_cast<std::uint32_t>(part.height);
  std::vector<std::uint8_t> pixels(std::size_t{w} * h * n * size, 0);
  try {
    MemoryStream stream(bytes);
    Imf::MultiPartInputFile file(stream, 0);
    Imf::InputPart input(file, 0);
    const Imath::Box2i dw = input.header().dataWindow();
    if (static_cast<std::uint64_t>(std::int64_t{dw.max.x} - dw.min.x + 1) != w ||
        static_cast<std::uint64_t>(std::int64_t{dw.max.y} - dw.min.y + 1) != h) {
      return core::Err{malformed("invalid: the data window differs between readers")};
    }
    Imf::FrameBuffer fb;
    // A channel used twice (a lone A as gray and alpha) is read once and
    // copied after.
    for (std::size_t k = 0; k < n; ++k) {
      bool repeat = false;
      for (std::size_t j = 0; j < k; ++j) repeat = repeat || chosen[j] == chosen[k];
      if (repeat) continue;
      fb.insert(chosen[k]->name,
                Imf::Slice::Make(all_half ? Imf::HALF : Imf::FLOAT, pixels.data() + k * size, dw,
                                 n * size, std::size_t{w} * n * size));
    }
    input.setFrameBuffer(fb);
    input.readPixels(dw.min.y, dw.max.y);
    for (std::size_t k = 0; k < n; ++k) {
      for (std::size_t j = 0; j < k; ++j) {
        if (chosen[j] != chosen[k]) continue;
        for (std::size_t p = 0; p < std::size_t{w} * h; ++p) {
          std::memcpy(pixels.data() + (p * n + k) * size, pixels.data() + (p * n + j) * size, size);
        }
        break;
      }
    }
  } catch (const std::exception& e) {
    const std::string text = e.what();
    if (mentions_unsupported(text)) return core::Err{unsupported("not supported: " + text)};
    return core::Err{malformed("invalid: " + text)};
  }
  return DecodedImage::from_raw(w, h, layout, sample, std::move(pixels));
}

// Whether an attribute value of a known type, as the flat-route library
// reads it, uses exactly its declared bytes.
bool attribute_fills_its_size(std::string_view type, std::span<const std::uint8_t> v) {
  struct Fixed {
    std::string_view type;
    std::size_t size;
  };
  constexpr Fixed kFixed[] = {
      {"box2i", 16}, {"box2f", 16}, {"compression", 1}, {"lineOrder", 1}, {"envmap", 1},
      {"deepImageState", 1}, {"int", 4}, {"float", 4}, {"double", 8}, {"v2i", 8}, {"v2f", 8},
      {"v2d", 16}, {"v3i", 12}, {"v3f", 12}, {"v3d", 24}, {"m33f", 36}, {"m33d", 72},
      {"m44f", 64}, {"m44d", 128}, {"chromaticities", 32}, {"keycode", 28}, {"timecode", 8},
      {"rational", 8}, {"tiledesc", 9}};
  for (const Fixed& f : kFixed) {
    if (f.type == type) return v.size() == f.size;
  }
  auto le32 = [&](std::size_t at) {
    std::uint32_t x;
    std::memcpy(&x, v.data() + at, 4);
    return x;
  };
  if (type == "chlist") {
    std::size_t at = 0;
    for (;;) {
      if (at >= v.size()) return false;
      if (v[at] == 0) return at + 1 == v.size();
      std::size_t end = at;
      while (end < v.size() && v[end] != 0) ++end;
      if (end >= v.size() || v.size() - (end + 1) < 16) return false;
      at = end + 1 + 16;
    }
  }
  if (type == "preview") {
    if (v.size() < 8) return false;
    const std::uint64_t pixels = std::uint64_t{le32(0)} * le32(4);
    return pixels <= (v.size() - 8) / 4 && 8 + 4 * pixels == v.size();
  }
  if (type == "stringvector") {
    std::size_t at = 0;
    while (at < v.size()) {
      if (v.size() - at < 4) return false;
      const std::uint32_t n = le32(at);
      at += 4;
      if (n > v.size() - at) return false;
      at += n;
    }
    return true;
  }
  return true;  // sized by the declared size
}

// The value of an attribute of the first header, found by name and type
// (the headers have passed exr_header_end's walk).
std::optional<std::span<const std::uint8_t>> first_header_attribute(std::span<const std::uint8_t> bytes,
                                                                    std::string_view name,
                                                                    std::string_view type) {
  std::size_t pos = 8;
  while (pos < bytes.size() && bytes[pos] != 0) {
    const char* base = reinterpret_cast<const char*>(bytes.data());
    const std::string_view n(base + pos);
    const std::string_view t(base + pos + n.size() + 1);
    const std::size_t size_at = pos + n.size() + 1 + t.size() + 1;
    std::int32_t size = 0;
    std::memcpy(&size, bytes.data() + size_at, 4);
    const std::size_t value = size_at + 4;
    if (n == name && t == type) return bytes.subspan(value, static_cast<std::size_t>(size));
    pos = value + static_cast<std::size_t>(size);
  }
  return std::nullopt;
}

std::int32_t read_i32(std::span<const std::uint8_t> v, std::size_t at) {
  std::int32_t x;
  std::memcpy(&x, v.data() + at, 4);
  return x;
}

}  // namespace

CodecResult<ExrHeaders> parse_exr_headers(std::span<const std::uint8_t> bytes) {
  CoreSource src;
  src.bytes = bytes;
  exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
  init.user_data = &src;
  init.read_fn = &core_read;
  init.size_fn = &core_size;
  init.error_handler_fn = &core_error;
  CoreContext ctx;
  const exr_result_t rc = exr_start_read(&ctx.ctxt, "memory", &init);
  if (rc != EXR_ERR_SUCCESS) return core::Err{malformed(core_failure_text(src, rc))};
  ExrHeaders headers;
  std::memcpy(&headers.version, bytes.data() + 4, 4);  // validated: the file has a header
  int count = 0;
  exr_get_count(ctx.ctxt, &count);
  for (int i = 0; i < count; ++i) {
    ExrPartHeader part;
    exr_attr_box2i_t dw{};
    exr_storage_t storage = EXR_STORAGE_SCANLINE;
    exr_compression_t compression = EXR_COMPRESSION_NONE;
    const exr_attr_chlist_t* chlist = nullptr;
    int32_t chunks = 0;
    exr_result_t e = exr_get_data_window(ctx.ctxt, i, &dw);
    if (e == EXR_ERR_SUCCESS) e = exr_get_storage(ctx.ctxt, i, &storage);
    if (e == EXR_ERR_SUCCESS) e = exr_get_compression(ctx.ctxt, i, &compression);
    if (e == EXR_ERR_SUCCESS) e = exr_get_channels(ctx.ctxt, i, &chlist);
    if (e == EXR_ERR_SUCCESS) e = exr_get_chunk_count(ctx.ctxt, i, &chunks);
    if (e != EXR_ERR_SUCCESS) return core::Err{malformed(core_failure_text(src, e))};
    part.x0 = dw.min.x;
    part.y0 = dw.min.y;
    const std::int64_t w = std::int64_t{dw.max.x} - dw.min.x + 1;
    const std::int64_t h = std::int64_t{dw.max.y} - dw.min.y + 1;
    part.width = w > 0 ? static_cast<std::uint64_t>(w) : 0;
    part.height = h > 0 ? static_cast<std::uint64_t>(h) : 0;
    part.compression = static_cast<std::uint8_t>(compression);
    part.tiled = storage == EXR_STORAGE_TILED || storage == EXR_STORAGE_DEEP_TILED;
    part.deep = storage == EXR_STORAGE_DEEP_SCANLINE || storage == EXR_STORAGE_DEEP_TILED;
    part.chunk_count = chunks > 0 ? static_cast<std::uint64_t>(chunks) : 0;
    if (part.tiled) {
      uint32_t tx = 0, ty = 0;
      exr_tile_level_mode_t level = EXR_TILE_ONE_LEVEL;
      exr_tile_round_mode_t round = EXR_TILE_ROUND_DOWN;
      if (exr_get_tile_descriptor(ctx.ctxt, i, &tx, &ty, &level, &round) == EXR_ERR_SUCCESS) {
        part.tile_width = tx;
        part.tile_height = ty;
        part.single_level = level == EXR_TILE_ONE_LEVEL;
      }
    }
    for (int c = 0; chlist && c < chlist->num_channels; ++c) {
      const exr_attr_chlist_entry_t& entry = chlist->entries[c];
      part.channels.push_back({std::string(entry.name.str, static_cast<std::size_t>(entry.name.length)),
                               sample_type(entry.pixel_type), entry.x_sampling, entry.y_sampling});
    }
    headers.parts.push_back(std::move(part));
  }
  return headers;
}

CodecResult<std::uint64_t> exr_header_end(std::span<const std::uint8_t> bytes) {
  // The library has validated the headers; this walks their attribute
  // lists once more to find the byte after them.
  std::uint32_t version = 0;
  if (bytes.size() < 8) return core::Err{malformed("invalid: the file is too short")};
  std::memcpy(&version, bytes.data() + 4, 4);
  const bool multi = version & kExrMultiPartFlag;
  std::uint64_t pos = 8;
  auto text_end = [&](std::uint64_t from) -> std::optional<std::uint64_t> {
    for (std::uint64_t i = from; i < bytes.size(); ++i) {
      if (bytes[i] == 0) return i + 1;
    }
    return std::nullopt;
  };
  const auto cut = [] { return core::Err{malformed("invalid: the header list is cut off")}; };
  for (;;) {
    // One header: attributes until an empty name.
    bool empty_header = true;
    std::vector<std::string_view> names;
    for (;;) {
      if (pos >= bytes.size()) return cut();
      if (bytes[pos] == 0) {
        ++pos;
        break;
      }
      empty_header = false;
      const auto name_end = text_end(pos);
      if (!name_end) return cut();
      const auto type_end = text_end(*name_end);
      if (!type_end || *type_end + 4 > bytes.size()) return cut();
      // Without the long-names flag the flat-route library reads at most 31
      // characters of a name or type name: longer ones would put it out of
      // step with the header.
      const std::uint64_t max_name = (version & kExrLongNamesFlag) ? 255 : 31;
      if (*name_end - pos - 1 > max_name || *type_end - *name_end - 1 > max_name) {
        return core::Err{malformed("invalid: an attribute name is too long")};
      }
      // Readers differ on which copy of a repeated attribute counts.
      const std::string_view name(reinterpret_cast<const char*>(bytes.data()) + pos, *name_end - pos - 1);
      if (std::find(names.begin(), names.end(), name) != names.end()) {
        return core::Err{malformed("invalid: an attribute appears twice in a header")};
      }
      names.push_back(name);
      std::int32_t size = 0;
      std::memcpy(&size, bytes.data() + *type_end, 4);
      if (size < 0 || *type_end + 4 + static_cast<std::uint64_t>(size) > bytes.size()) return cut();
      const std::uint64_t value = *type_end + 4;
      pos = value + static_cast<std::uint64_t>(size);
      // The flat-route library reads most attribute values by their type,
      // not by the declared size: the two must agree, or the rest of the
      // header would be read out of step (and sizes taken from the wrong
      // bytes).
      const std::string_view type(reinterpret_cast<const char*>(bytes.data()) + *name_end,
                                  *type_end - *name_end - 1);
      if (!attribute_fills_its_size(type, bytes.subspan(static_cast<std::size_t>(value),
                                                        static_cast<std::size_t>(size)))) {
        return core::Err{malformed("invalid: an attribute value does not fill its declared size")};
      }
    }
    if (!multi || empty_header) break;
  }
  return pos;
}

std::string_view exr_compression_name(std::uint8_t compression) {
  constexpr std::string_view kNames[] = {"NONE", "RLE", "ZIPS", "ZIP16", "PIZ",
                                         "PXR24", "B44", "B44A", "DWAA", "DWAB"};
  return compression < std::size(kNames) ? kNames[compression] : std::string_view("UNKNOWN");
}

const ExrChannel* find_exr_channel(std::span<const ExrChannel> channels, char letter) {
  for (const ExrChannel& c : channels) {
    const std::size_t dot = c.name.rfind('.');
    const std::string_view last =
        dot == std::string::npos ? std::string_view(c.name) : std::string_view(c.name).substr(dot + 1);
    if (last.size() == 1 && last[0] == letter) return &c;
  }
  return nullptr;
}

}  // namespace exr

CodecResult<DecodedImage> read_exr(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  using namespace exr;
  ExrHeaders headers;
  AV_TRY_ASSIGN(headers, parse_exr_headers(bytes));
  for (const ExrPartHeader& part : headers.parts) {
    const auto w = static_cast<std::uint32_t>(std::min<std::uint64_t>(part.width, UINT32_MAX));
    const auto h = static_cast<std::uint32_t>(std::min<std::uint64_t>(part.height, UINT32_MAX));
    AV_TRY(check_decode_limits(limits, w, h, 4 * std::max<std::uint64_t>(1, part.channels.size())));
  }
  if (headers.version & kExrNonImageFlag) {
    return read_exr_deep_part(bytes, limits, headers.parts, headers.version & kExrMultiPartFlag);
  }
  if (headers.parts.empty()) return core::Err{malformed("invalid: the file has no part")};
  const ExrPartHeader& part = headers.parts[0];
  // The library sizes its offset table from the header: it must fit in the
  // file before the library is asked to read it.
  if (part.chunk_count > bytes.size() / 8) {
    return core::Err{malformed("invalid: the chunk offset table is larger than the file")};
  }
  // It also trusts the attribute sizes of the headers (the walk checks
  // that each lies in the file) and sizes a tile buffer from the tile
  // description, which the data window does not bound.
  AV_TRY(exr_header_end(bytes));
  // Both libraries must see the same data window (the limits were checked
  // on the core library's) and tile size.
  const auto dw = first_header_attribute(bytes, "dataWindow", "box2i");
  if (!dw || read_i32(*dw, 0) != part.x0 || read_i32(*dw, 4) != part.y0 ||
      std::int64_t{read_i32(*dw, 8)} - part.x0 + 1 != static_cast<std::int64_t>(part.width) ||
      std::int64_t{read_i32(*dw, 12)} - part.y0 + 1 != static_cast<std::int64_t>(part.height)) {
    return core::Err{malformed("invalid: the data window differs between readers")};
  }
  if (part.tiled) {
    const auto tiles = first_header_attribute(bytes, "tiles", "tiledesc");
    if (!tiles || static_cast<std::uint32_t>(read_i32(*tiles, 0)) != part.tile_width ||
        static_cast<std::uint32_t>(read_i32(*tiles, 4)) != part.tile_height) {
      return core::Err{malformed("invalid: the tile size differs between readers")};
    }
    std::uint64_t pixel_bytes = 0;
    for (const ExrChannel& c : part.channels) pixel_bytes += exr_sample_bytes(c.type);
    const std::uint64_t tile = std::uint64_t{part.tile_width} * part.tile_height;
    std::uint64_t need = 0;
    if (__builtin_mul_overflow(tile, pixel_bytes, &need)) need = UINT64_MAX;
    if (need > limits.max_alloc) {
      return core::Err{CodecError::limit_exceeded(
          fmt::format("{} bytes exceed max_alloc {}", need, limits.max_alloc))};
    }
  }
  return read_flat(bytes, part, part.channels);
}

}  // namespace av::codecs
