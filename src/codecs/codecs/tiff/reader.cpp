// One page of a TIFF or BigTIFF file as a decoded image. The reader does the
// structural work itself (camera-raw refusal, page listing and choice, tag
// checks, colour and sample decisions, palette, alpha, metadata); libtiff
// only reads and decompresses the strips or tiles of the chosen page, which
// it sees through a patched view: the header points at that page, the page
// has no successor, and where the reader interprets colour itself the
// PhotometricInterpretation reads 1.

#include <tiffio.h>

#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "codecs/codecs/tiff/tiff_internal.h"

namespace av::codecs {

namespace tiff {
namespace {

constexpr std::uint64_t kScratchFloor = 64ull << 20;

std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

// ---- Camera raw --------------------------------------------------------------

// Raw camera files are TIFF-structured but not flat images: a CR2
// signature, a DNGVersion tag or a CFA / LinearRaw photometric anywhere in
// the first 16 directories (SubIFDs included) refuses the file.
bool looks_like_camera_raw(std::span<const std::uint8_t> d) {
  if (d.size() < 4) return false;
  const bool ii = d[0] == 0x49 && d[1] == 0x49 && d[2] == 0x2A && d[3] == 0x00;
  const bool mm = d[0] == 0x4D && d[1] == 0x4D && d[2] == 0x00 && d[3] == 0x2A;
  if (!ii && !mm) return false;
  if (d.size() > 10 && d[8] == 'C' && d[9] == 'R' && d[10] == 2) return true;
  if (d.size() < 8) return false;
  TiffView v;
  v.bytes = d;
  v.little_endian = ii;
  const std::uint64_t n = d.size();
  auto in_file = [&](std::uint64_t pos, std::uint64_t len) { return pos <= n && len <= n - pos; };
  std::vector<std::uint64_t> stack{tiff_u32(v, 4)};
  int visited = 0;
  while (!stack.empty() && visited < 16) {
    const std::uint64_t o = stack.back();
    stack.pop_back();
    if (!in_file(o, 2)) continue;
    ++visited;
    const std::uint64_t count = tiff_u16(v, o);
    std::uint64_t i = 0;
    for (; i < count; ++i) {
      const std::uint64_t e = o + 2 + 12 * i;
      if (!in_file(e, 12)) break;
      const std::uint16_t tag = tiff_u16(v, e);
      const std::uint16_t type = tiff_u16(v, e + 2);
      const std::uint32_t cnt = tiff_u32(v, e + 4);
      if (tag == 50706) return true;
      std::optional<std::uint32_t> value;
      if (type == 3) value = tiff_u16(v, e + 8);
      if (type == 4 || type == 13) value = tiff_u32(v, e + 8);
      if (tag == 262 && value && (*value == 32803 || *value == 34892)) return true;
      if (tag == 330) {
        if (cnt == 1) {
          if (value) stack.push_back(*value);
        } else if (cnt > 1) {
          const std::uint64_t at = tiff_u32(v, e + 8);
          for (std::uint64_t k = 0; k < std::min<std::uint64_t>(cnt, 8); ++k) {
            if (in_file(at + 4 * k, 4)) stack.push_back(tiff_u32(v, at + 4 * k));
          }
        }
      }
    }
    if (i == count) {
      const std::uint64_t p = o + 2 + 12 * count;
      if (in_file(p, 4)) {
        const std::uint64_t next = tiff_u32(v, p);
        if (next != 0 && next < n) stack.push_back(next);
      }
    }
  }
  return false;
}

// ---- Colour types ------------------------------------------------------------

// How the decoding library classifies a page from its (patched)
// PhotometricInterpretation and sample count.
enum class ColorType { Gray, Rgb, Rgba, Cmyk, Cmyka, Multiband, Palette, YCbCr, Lab, Other };

ColorType classify(std::uint16_t photometric, std::uint16_t samples) {
  switch (photometric) {
    case 0:
    case 1: return samples == 1 ? ColorType::Gray : ColorType::Multiband;
    case 2: return samples == 3 ? ColorType::Rgb : samples == 4 ? ColorType::Rgba : ColorType::Multiband;
    case 5: return samples == 4 ? ColorType::Cmyk : samples == 5 ? ColorType::Cmyka : ColorType::Multiband;
    case 3: return ColorType::Palette;
    case 6: return ColorType::YCbCr;
    case 8:
    case 9:
    case 10: return ColorType::Lab;
    default: return ColorType::Other;
  }
}

std::string color_type_name(ColorType t, std::uint16_t photometric, unsigned bits, unsigned samples) {
  switch (t) {
    case ColorType::Gray: return fmt::format("Gray({})", bits);
    case ColorType::Rgb: return fmt::format("RGB({})", bits);
    case ColorType::Rgba: return fmt::format("RGBA({})", bits);
    case ColorType::Cmyk: return fmt::format("CMYK({})", bits);
    case ColorType::Cmyka: return fmt::format("CMYKA({})", bits);
    case ColorType::Multiband:
      return fmt::format("Multiband {{ bit_depth: {}, num_samples: {} }}", bits, samples);
    case ColorType::Palette: return fmt::format("Palette({})", bits);
    case ColorType::YCbCr: return fmt::format("YCbCr({})", bits);
    case ColorType::Lab: return fmt::format("Lab({})", bits);
    case ColorType::Other: break;
  }
  return fmt::format("photometric interpretation {}", photometric);
}

std::string table_count(const TiffEntry* e) {
  return e ? fmt::format("Some({})", e->count) : std::string("None");
}

bool is_byte_type(std::uint16_t type) { return type == 1 || type == 2 || type == 6 || type == 7; }

std::optional<std::vector<std::uint8_t>> byte_block(const TiffView& view, const TiffEntry& e) {
  if (!is_byte_type(e.type)) return std::nullopt;
  if (e.value_pos > view.bytes.size() || e.count > view.bytes.size() - e.value_pos) return std::nullopt;
  const auto* p = view.bytes.data() + e.value_pos;
  return std::vector<std::uint8_t>(p, p + e.count);
}

// The image-resource (34377) and layer-data (37724) blocks. In the file's
// first directory the raw entries are scanned (at most 4096), elsewhere
// the chosen directory's entries.
void find_radozovor_blocks(const TiffView& view, const TiffDirectory& dir, ImageMetadata& meta) {
  auto take = [&](const TiffEntry& e) {
    if (e.tag != 34377 && e.tag != 37724) return;
    auto& slot = e.tag == 34377 ? meta.image_resources : meta.layer_data;
    if (slot) return;
    if (auto block = byte_block(view, e)) slot = std::move(block);
  };
  if (dir.offset == view.first_offset) {
    const bool big = view.big_tiff;
    const std::uint64_t table = dir.offset + (big ? 8 : 2);
    const std::uint64_t n = std::min<std::uint64_t>(dir.entry_count, 4096);
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::uint64_t at = table + i * (big ? 20 : 12);
      TiffEntry e;
      e.tag = tiff_u16(view, at);
      e.type = tiff_u16(view, at + 2);
      if (e.tag != 34377 && e.tag != 37724) continue;
      e.count = big ? tiff_u64(view, at + 4) : tiff_u32(view, at + 4);
      const std::uint64_t field = at + (big ? 12 : 8);
      const bool fits_inline = e.count <= (big ? 8u : 4u);  // byte types only
      e.value_pos = fits_inline ? field : (big ? tiff_u64(view, field) : tiff_u32(view, field));
      take(e);
    }
  } else {
    for (const TiffEntry& e : dir.entries) take(e);
  }
}

void read_tiff_metadata(const TiffView& view, const TiffDirectory& dir, DecodedImage& image) {
  const std::span<const TiffEntry> entries = dir.entries;
  if (const TiffEntry* icc = tiff_find_entry(entries, 34675)) {
    auto block = byte_block(view, *icc);
    if (block && !block->empty()) image.icc_profile = std::move(block);
  }
  ImageMetadata& meta = image.metadata;
  meta.xmp = tiff_text_value(view, entries, 700);
  std::uint64_t unit = 2;
  if (const TiffEntry* e = tiff_find_entry(entries, 296)) unit = tiff_entry_value(view, *e, 0).value_or(2);
  const auto x = tiff_entry_number(view, entries, 282);
  const auto y = tiff_entry_number(view, entries, 283);
  if (x && y && std::isfinite(*x) && std::isfinite(*y) && *x > 0 && *y > 0) {
    if (unit == 2) meta.dpi = std::pair{static_cast<float>(*x), static_cast<float>(*y)};
    if (unit == 3) meta.dpi = std::pair{static_cast<float>(*x * 2.54), static_cast<float>(*y * 2.54)};
  }
  constexpr std::pair<std::uint16_t, const char*> kTexts[] = {
      {270, "Description"}, {271, "Make"},     {272, "Model"},        {305, "Software"},
      {306, "DateTime"},    {315, "Artist"},   {33432, "Copyright"}};
  for (const auto& [tag, name] : kTexts) {
    if (auto text = tiff_text_value(view, entries, tag)) meta.texts.emplace_back(name, std::move(*text));
  }
  find_radozovor_blocks(view, dir, meta);
}

std::vector<std::uint8_t> encode_uint(const TiffView& view, std::uint64_t value, int size) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    out[static_cast<std::size_t>(view.little_endian ? i : size - 1 - i)] = byte;
  }
  return out;
}

}  // namespace
}  // namespace tiff

using namespace tiff;

CodecResult<DecodedImage> read_tiff_pages(std::span<const std::uint8_t> bytes,
                                          std::optional<std::size_t> page_index,
                                          const DecodeLimits& limits) {
  // 1-2. Camera raw, header.
  if (looks_like_camera_raw(bytes)) {
    return core::Err{unsupported(
        "camera raw files (such as CR2, NEF, ARW or DNG) are not flat images; decode them with "
        "ambervale-raw")};
  }
  const auto view_opt = tiff_view(bytes);
  if (!view_opt) return core::Err{malformed("not a TIFF or BigTIFF header")};
  const TiffView& view = *view_opt;

  // 3-4. Pages and the page to read.
  TiffPageList list;
  AV_TRY_ASSIGN(list, list_tiff_pages(view));
  std::size_t index = 0;
  if (page_index) {
    index = *page_index;
  } else if (list.pages.empty()) {
    return core::Err{malformed("no image directory")};
  } else {
    index = tiff_default_page(list.pages);
  }
  if (index >= list.pages.size()) {
    return core::Err{CodecError::invalid_image(fmt::format(
        "TIFF page {} does not exist (the file has {} directories)", index, list.pages.size()))};
  }

  // 5. The chosen directory and the tags the reader relies on.
  const auto dir_opt = read_tiff_directory(view, list.pages[index].directory_offset);
  if (!dir_opt) return core::Err{malformed("image directory cut off")};
  const TiffDirectory& dir = *dir_opt;
  const std::span<const TiffEntry> entries = dir.entries;
  for (const TiffEntry& e : entries) {
    switch (e.tag) {
      case 256: case 257: case 258: case 259: case 262: case 273: case 277: case 278: case 279:
      case 284: case 317: case 322: case 323: case 324: case 325: case 338: case 339: case 347:
      case 530: {
        std::uint64_t len = 0;
        if (__builtin_mul_overflow(e.count, tiff_type_size(e.type), &len) ||
            e.value_pos > bytes.size() || len > bytes.size() - e.value_pos) {
          return core::Err{malformed(fmt::format("tag {} points past the end of the file", e.tag))};
        }
        break;
      }
      default: break;
    }
  }
  auto first_value = [&](std::uint16_t tag) -> std::optional<std::uint64_t> {
    const TiffEntry* e = tiff_find_entry(entries, tag);
    return e ? tiff_entry_value(view, *e, 0) : std::nullopt;
  };

  // 6. Geometry.
  std::uint64_t width64 = 0, height64 = 0;
  AV_TRY_ASSIGN(width64, tiff_required_value(view, entries, 256, "ImageWidth"));
  if (width64 >= (1ull << 32)) return core::Err{malformed("ImageWidth out of range")};
  AV_TRY_ASSIGN(height64, tiff_required_value(view, entries, 257, "ImageLength"));
  if (height64 >= (1ull << 32)) return core::Err{malformed("ImageLength out of range")};
  const auto width = static_cast<std::uint32_t>(width64);
  const auto height = static_cast<std::uint32_t>(height64);
  if (width == 0 || height == 0) {
    return core::Err{CodecError::invalid_image(fmt::format("zero-sized image {}x{}", width, height))};
  }
  const std::uint64_t spp = first_value(277).value_or(1);
  if (spp < 1 || spp > 64) return core::Err{unsupported(fmt::format("{} samples per pixel", spp))};
  std::vector<std::uint64_t> bits_list = tiff_entry_values(view, entries, 258, spp).value_or(std::vector<std::uint64_t>{1});
  if (bits_list.empty()) bits_list = {1};
  for (std::uint64_t b : bits_list) {
    if (b != bits_list[0]) {
      return core::Err{unsupported(fmt::format("mixed bits per sample [{}]", fmt::join(bits_list, ", ")))};
    }
  }
  const std::uint64_t bits = bits_list[0];
  const std::uint64_t sample_format = first_value(339).value_or(1);
  const auto photometric_opt = first_value(262);
  if (!photometric_opt) return core::Err{unsupported("missing PhotometricInterpretation")};
  const std::uint64_t photometric = *photometric_opt;
  const bool planar = first_value(284) == std::optional<std::uint64_t>(2);
  const std::vector<std::uint64_t> extras = tiff_entry_values(view, entries, 338, 64).value_or(std::vector<std::uint64_t>{});
  const bool tiled = tiff_find_entry(entries, 324) != nullptr;
  std::uint64_t chunk_w = 0, chunk_h = 0;
  if (tiled) {
    AV_TRY_ASSIGN(chunk_w, tiff_required_value(view, entries, 322, "TileWidth"));
    AV_TRY_ASSIGN(chunk_h, tiff_required_value(view, entries, 323, "TileLength"));
  } else {
    chunk_w = width;
    chunk_h = std::min<std::uint64_t>(first_value(278).value_or(height), height);
  }
  if (chunk_w == 0 || chunk_h == 0) return core::Err{malformed("zero tile or strip size")};
  const std::uint64_t across = width / chunk_w + (width % chunk_w != 0);
  const std::uint64_t down = height / chunk_h + (height % chunk_h != 0);
  std::uint64_t per_plane = 0, total = 0;
  if (__builtin_mul_overflow(across, down, &per_plane) ||
      __builtin_mul_overflow(per_plane, planar ? spp : 1, &total) || total > 0xFFFFFFFFull) {
    return core::Err{malformed("too many strips or tiles")};
  }
  const TiffEntry* offsets = tiff_find_entry(entries, tiled ? 324 : 273);
  const TiffEntry* byte_counts = tiff_find_entry(entries, tiled ? 325 : 279);
  if (!offsets || !byte_counts || offsets->count != total || byte_counts->count != total) {
    return core::Err{malformed(fmt::format("{} strips or tiles expected, the tables list ({}, {})",
                                           total, table_count(offsets), table_count(byte_counts)))};
  }

  // 7. Sample kind.
  RawSampleKind kind;
  if (sample_format == 1 && (bits == 1 || bits == 2 || bits == 4)) {
    kind = RawSampleKind::Packed;
  } else if (sample_format == 1 && bits == 8) {
    kind = RawSampleKind::U8;
  } else if (sample_format == 1 && bits == 16) {
    kind = RawSampleKind::U16;
  } else if (sample_format == 1 && bits == 32) {
    kind = RawSampleKind::U32;
  } else if (sample_format == 1 && bits == 64) {
    kind = RawSampleKind::U64;
  } else if (sample_format == 2) {
    return core::Err{unsupported("signed integer samples")};
  } else if (sample_format == 3 && bits == 16) {
    kind = RawSampleKind::F16;
  } else if (sample_format == 3 && bits == 32) {
    kind = RawSampleKind::F32;
  } else if (sample_format == 3 && bits == 64) {
    kind = RawSampleKind::F64;
  } else {
    return core::Err{unsupported(fmt::format("{}-bit samples (sample format {})", bits, sample_format))};
  }

  // 8. Palette.
  std::optional<std::vector<std::array<std::uint16_t, 3>>> palette;
  if (photometric == 3) {
    if (sample_format != 1 || spp != 1 ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
      return core::Err{unsupported(fmt::format("palette image with {} samples of {} bits", spp, bits))};
    }
    const std::uint64_t entries_n = 1ull << bits;
    const TiffEntry* map = tiff_find_entry(entries, 320);
    if (!map || map->type != 3 || map->count != 3 * entries_n) {
      return core::Err{malformed("palette image without a valid ColorMap")};
    }
    if (map->value_pos > bytes.size() || 6 * entries_n > bytes.size() - map->value_pos) {
      return core::Err{malformed("palette ColorMap cut off")};
    }
    palette.emplace(static_cast<std::size_t>(entries_n));
    for (std::uint64_t i = 0; i < entries_n; ++i) {
      for (std::uint64_t k = 0; k < 3; ++k) {
        (*palette)[i][k] = tiff_u16(view, map->value_pos + 2 * (k * entries_n + i));
      }
    }
  }

  // 9. Alpha.
  const std::uint64_t color_base = photometric == 2 ? 3 : photometric == 5 ? 4 : 1;
  std::optional<std::uint64_t> alpha_j;
  std::uint64_t alpha_value = 0;
  for (std::size_t j = 0; j < extras.size(); ++j) {
    if (extras[j] == 1 || extras[j] == 2) {
      alpha_j = j;
      alpha_value = extras[j];
      break;
    }
  }
  const bool alpha_usable = alpha_j && color_base + *alpha_j < spp;
  const bool alpha_behind =
      !palette && (photometric == 2 || photometric == 5) && alpha_j && *alpha_j > 0 && alpha_usable;
  const bool unassociate = alpha_usable && alpha_value == 1;

  // 10. Patches, then the library.
  std::vector<FilePatch> patches;
  if (view.big_tiff) {
    patches.push_back({8, encode_uint(view, dir.offset, 8)});
  } else {
    if (dir.offset >= (1ull << 32)) return core::Err{malformed("directory offset out of range")};
    patches.push_back({4, encode_uint(view, dir.offset, 4)});
  }
  patches.push_back({dir.next_pointer_pos, std::vector<std::uint8_t>(view.big_tiff ? 8 : 4, 0)});
  std::uint64_t seen_photometric = photometric;
  if (palette || photometric == 0 || alpha_behind) {
    const TiffEntry* ph = tiff_find_entry(entries, 262);
    if (!ph || ph->count != 1 || (ph->type != 3 && ph->type != 4)) {
      return core::Err{malformed("malformed PhotometricInterpretation")};
    }
    patches.push_back({ph->value_pos, encode_uint(view, 1, ph->type == 3 ? 2 : 4)});
    seen_photometric = 1;
  }
  const PatchedTiffReader reader(bytes, std::move(patches));
  std::unique_ptr<TiffDecoder> decoder;
  AV_TRY_ASSIGN(decoder, TiffDecoder::open(reader, limits.max_alloc));
  TIFF* tif = decoder->handle();
  std::uint32_t lib_w = 0, lib_h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &lib_w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &lib_h);
  if (lib_w != width || lib_h != height || (TIFFIsTiled(tif) != 0) != tiled) {
    return core::Err{malformed("inconsistent image directory")};
  }

  // 11. Layout from the library's colour type.
  std::uint16_t lib_spp = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &lib_spp);
  ChannelLayout layout = ChannelLayout::Gray;
  std::uint64_t chunk_samples = 1;
  if (palette) {
    layout = ChannelLayout::Rgb;
  } else {
    const ColorType type = classify(static_cast<std::uint16_t>(seen_photometric), lib_spp);
    const bool gray_family = photometric == 0 || photometric == 1;
    std::optional<ChannelLayout> chosen;
    switch (type) {
      case ColorType::Gray: chosen = ChannelLayout::Gray; chunk_samples = 1; break;
      case ColorType::Rgb: chosen = ChannelLayout::Rgb; chunk_samples = 3; break;
      case ColorType::Rgba: chosen = ChannelLayout::Rgba; chunk_samples = 4; break;
      case ColorType::Cmyk: chosen = ChannelLayout::Cmyk; chunk_samples = 4; break;
      case ColorType::Cmyka: chosen = ChannelLayout::CmykA; chunk_samples = 5; break;
      case ColorType::Multiband:
        chunk_samples = lib_spp;
        if (alpha_usable) {
          if (alpha_behind) {
            chosen = photometric == 2 ? ChannelLayout::Rgba : ChannelLayout::CmykA;
          } else if (gray_family) {
            chosen = ChannelLayout::GrayA;
          }
        } else if (!extras.empty()) {
          if (gray_family) chosen = ChannelLayout::Gray;
        } else if (gray_family) {
          chosen = spp == 2 ? ChannelLayout::GrayA : ChannelLayout::Gray;
        }
        break;
      default: break;
    }
    if (!chosen) {
      return core::Err{unsupported(
          "colour type " + color_type_name(type, static_cast<std::uint16_t>(seen_photometric),
                                           static_cast<unsigned>(bits), lib_spp))};
    }
    layout = *chosen;
  }
  if (planar) chunk_samples = 1;
  std::uint64_t alpha_index = 0;
  if (has_alpha(layout)) {
    alpha_index = color_channel_count(layout) + alpha_j.value_or(0);
    if (alpha_index >= spp || (!planar && alpha_index >= chunk_samples)) {
      return core::Err{malformed("the alpha sample is past the samples of a pixel")};
    }
  }

  // 12. Checks before decoding.
  if (kind == RawSampleKind::Packed && !palette && !(layout == ChannelLayout::Gray && spp == 1)) {
    return core::Err{unsupported(fmt::format("{}-bit samples with {} samples per pixel", bits, spp))};
  }
  const std::uint64_t channels = channel_count(layout);
  if ((planar && spp < channels) || (!planar && !palette && chunk_samples < channels)) {
    return core::Err{malformed("fewer samples than the colour type needs")};
  }
  SampleFormat sample = SampleFormat::U8;
  if (palette) {
    sample = bits == 16 ? SampleFormat::U16 : SampleFormat::U8;
  } else {
    switch (kind) {
      case RawSampleKind::Packed:
      case RawSampleKind::U8: sample = SampleFormat::U8; break;
      case RawSampleKind::U16:
      case RawSampleKind::U32:
      case RawSampleKind::U64: sample = SampleFormat::U16; break;
      case RawSampleKind::F16: sample = SampleFormat::F16; break;
      case RawSampleKind::F32:
      case RawSampleKind::F64: sample = SampleFormat::F32; break;
    }
  }
  AV_TRY(check_decode_limits_for(limits, width, height, layout, sample));
  {
    const std::uint64_t bits_total = sat_mul(sat_mul(sat_mul(height, width), spp), bits);
    const std::uint64_t needed = bits_total / 8 + (bits_total % 8 != 0);
    const std::uint64_t compression = first_value(259).value_or(1);
    const std::uint64_t factor = compression == 1 ? 4 : compression == 32773 ? 130 : 4096;
    if (needed > sat_add(sat_mul(bytes.size(), factor), 1048576)) {
      return core::Err{malformed(fmt::format("a {} byte file cannot hold a {}x{} image", bytes.size(),
                                             width, height))};
    }
  }
  const std::uint64_t lib_chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (lib_chunks != per_plane * (planar ? spp : 1)) {
    return core::Err{malformed("strip or tile count does not match the image size")};
  }
  std::uint64_t chunk_size = 0;
  const std::uint64_t chunk_pixels_w = std::min<std::uint64_t>(chunk_w, width);
  const std::uint64_t chunk_pixels_h = std::min<std::uint64_t>(chunk_h, height);
  if (__builtin_mul_overflow(chunk_pixels_w, chunk_pixels_h, &chunk_size) ||
      __builtin_mul_overflow(chunk_size, chunk_samples, &chunk_size) ||
      __builtin_mul_overflow(chunk_size, raw_sample_bytes(kind), &chunk_size)) {
    return core::Err{limit_exceeded("tile size")};
  }
  const std::uint64_t scratch_budget = std::min(std::max(sat_mul(2, chunk_size), kScratchFloor), limits.max_alloc);
  std::uint64_t row_bytes = 0, image_bytes = 0, band_size = 0;
  if (__builtin_mul_overflow(channels * width, bytes_per_sample(sample), &row_bytes) ||
      __builtin_mul_overflow(row_bytes, height, &image_bytes)) {
    return core::Err{limit_exceeded("image size")};
  }
  std::vector<std::uint8_t> pixels;
  AV_TRY_ASSIGN(pixels, alloc_image_buffer(image_bytes));
  if (__builtin_mul_overflow(row_bytes, chunk_pixels_h, &band_size)) {
    return core::Err{limit_exceeded("band size")};
  }

  // 13. Decoding.
  TiffBandJob job;
  job.palette = std::move(palette);
  job.width = width;
  job.samples_per_chunk_pixel = job.palette ? 1 : chunk_samples;
  job.planes = planar ? channels : 1;
  job.chunk_width = chunk_w;
  job.chunks_across = across;
  job.chunks_per_plane = per_plane;
  job.alpha_index = alpha_index;
  job.scratch_budget = scratch_budget;
  job.raw_kind = kind;
  job.bits = static_cast<std::uint8_t>(bits);
  job.planar = planar;
  job.tiled = tiled;
  job.invert = photometric == 0 && !job.palette;
  job.unassociate = unassociate;
  job.sample = sample;
  job.layout = layout;
  decoder.reset();  // each band worker opens its own
  BandCounts counts;
  AV_TRY_ASSIGN(counts, decode_tiff_bands(job, pixels, band_size, [&]() {
                  return TiffDecoder::open(reader, limits.max_alloc);
                }));

  // 14. Result and notes.
  if (counts.decoded == 0 && counts.missing > 0) {
    return core::Err{malformed("the image data is missing (cut off or past the end of the file)")};
  }
  DecodedImage image;
  AV_TRY_ASSIGN(image, DecodedImage::from_raw(width, height, layout, sample, std::move(pixels)));
  if (counts.missing > 0) image.notes.push_back(DecodeNote::truncated(ImageFormat::Tiff));
  read_tiff_metadata(view, dir, image);
  std::uint64_t full_pages = 0;
  for (const TiffPageInfo& p : list.pages) {
    if (!p.parent && p.subfile_kind == 0) ++full_pages;
  }
  if (full_pages > 1) {
    image.notes.push_back(DecodeNote::first_page_only(
        list.complete ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(
                            std::min<std::uint64_t>(full_pages, 0xFFFFFFFFull)))
                      : std::nullopt));
  }
  return image;
}

std::uint16_t tiff_orientation(std::span<const std::uint8_t> bytes, bool explicit_page,
                               std::size_t page_index) {
  const auto view = tiff_view(bytes);
  if (!view) return 1;
  auto list = list_tiff_pages(*view);
  if (!list.ok()) return 1;
  const std::size_t index = explicit_page ? page_index : tiff_default_page(list->pages);
  if (index >= list->pages.size()) return 1;
  const auto dir = read_tiff_directory(*view, list->pages[index].directory_offset);
  if (!dir) return 1;
  const TiffEntry* e = tiff_find_entry(dir->entries, 274);
  if (!e || e->count != 1 || (e->type != 3 && e->type != 4)) return 1;
  const auto v = tiff_entry_value(*view, *e, 0);
  return v && *v >= 1 && *v <= 8 ? static_cast<std::uint16_t>(*v) : 1;
}

}  // namespace av::codecs
