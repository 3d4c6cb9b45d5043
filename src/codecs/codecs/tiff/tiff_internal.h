#pragma once
// The TIFF reader's internals: the structural layer that reads headers,
// directories and tag values straight from the file bytes, the patched view
// through which libtiff sees one chosen page, and the band decoder that
// fills the output buffer in parallel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codecs/codecs/tiff/tiff.h"
#include "codecs/image.h"

typedef struct tiff TIFF;

namespace av::codecs::tiff {

// Error values of the TIFF format (one place that spells the format).
inline CodecError malformed(std::string message) {
  return CodecError::malformed(ImageFormat::Tiff, std::move(message));
}
inline CodecError unsupported(std::string message) {
  return CodecError::unsupported(ImageFormat::Tiff, std::move(message));
}
inline CodecError limit_exceeded(std::string message) {
  return CodecError::limit_exceeded(std::move(message));
}

// ---- Structure -------------------------------------------------------------

struct TiffView {
  std::span<const std::uint8_t> bytes;
  std::uint64_t first_offset = 0;
  bool little_endian = true;
  bool big_tiff = false;
};

// The header of a classic or BigTIFF file, or nothing.
std::optional<TiffView> tiff_view(std::span<const std::uint8_t> bytes);

struct TiffEntry {
  std::uint64_t count = 0;
  std::uint64_t value_pos = 0;
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
};

struct TiffDirectory {
  std::vector<TiffEntry> entries;  // known field types only, file order
  std::uint64_t offset = 0;
  std::uint64_t next_offset = 0;
  std::uint64_t next_pointer_pos = 0;
  std::uint64_t entry_count = 0;  // as stored, unknown types included
};

struct TiffPageInfo {
  std::optional<std::size_t> parent;
  std::uint64_t directory_offset = 0;
  std::optional<std::uint16_t> photometric;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t samples_per_pixel = 1;
  std::uint16_t bits_per_sample = 1;
  std::uint16_t sample_format = 1;
  std::uint16_t compression = 1;
  bool tiled = false;
  bool planar = false;
  std::uint8_t subfile_kind = 0;  // 0 full image, 1 reduced resolution, 2 mask
};

struct TiffPageList {
  std::vector<TiffPageInfo> pages;
  bool complete = true;
};

// Value size of a known field type; 0 for unknown types (type 14 is known
// with size 0, told apart by tiff_type_known).
bool tiff_type_known(std::uint16_t type);
std::uint64_t tiff_type_size(std::uint16_t type);

std::uint16_t tiff_u16(const TiffView& v, std::uint64_t pos);  // pos + 2 <= size
std::uint32_t tiff_u32(const TiffView& v, std::uint64_t pos);
std::uint64_t tiff_u64(const TiffView& v, std::uint64_t pos);

std::optional<TiffDirectory> read_tiff_directory(const TiffView& view, std::uint64_t offset);
const TiffEntry* tiff_find_entry(std::span<const TiffEntry> entries, std::uint16_t tag);
std::optional<std::uint64_t> tiff_entry_value(const TiffView& view, const TiffEntry& entry,
                                              std::uint64_t index);
std::optional<std::vector<std::uint64_t>> tiff_entry_values(const TiffView& view,
                                                            std::span<const TiffEntry> entries,
                                                            std::uint16_t tag,
                                                            std::uint64_t max_count);
std::optional<double> tiff_entry_number(const TiffView& view, std::span<const TiffEntry> entries,
                                        std::uint16_t tag);
core::Result<std::uint64_t, CodecError> tiff_required_value(const TiffView& view,
                                                            std::span<const TiffEntry> entries,
                                                            std::uint16_t tag,
                                                            std::string_view name);
std::optional<std::string> tiff_text_value(const TiffView& view,
                                           std::span<const TiffEntry> entries, std::uint16_t tag);

// Every directory of the file, main chain and SubIFDs, in pre-order.
core::Result<TiffPageList, CodecError> list_tiff_pages(const TiffView& view);

// The default page: the first main-chain full image with a size, else 0.
std::size_t tiff_default_page(const std::vector<TiffPageInfo>& pages);

// ---- The patched view and libtiff ------------------------------------------

struct FilePatch {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// The file with patches laid over it; no copy of the file is made.
class PatchedTiffReader {
 public:
  PatchedTiffReader(std::span<const std::uint8_t> bytes, std::vector<FilePatch> patches)
      : bytes_(bytes), patches_(std::move(patches)) {}
  std::uint64_t size() const { return bytes_.size(); }
  // Copies up to n bytes from pos; returns how many were available.
  std::size_t read(std::uint64_t pos, std::size_t n, std::uint8_t* out) const;

 private:
  std::span<const std::uint8_t> bytes_;
  std::vector<FilePatch> patches_;
};

// One libtiff decoder opened on the patched view, with its own error
// capture (never the process-wide handlers). Each band worker opens its own.
class TiffDecoder {
 public:
  static core::Result<std::unique_ptr<TiffDecoder>, CodecError> open(
      const PatchedTiffReader& reader, std::uint64_t max_alloc);
  ~TiffDecoder();
  TiffDecoder(const TiffDecoder&) = delete;
  TiffDecoder& operator=(const TiffDecoder&) = delete;

  TIFF* handle() const { return tif_; }
  // Clears the captured error and the short-read flag before a library call.
  void clear_error();
  bool short_read() const { return short_read_; }
  // The captured library error as a codec error.
  CodecError error() const;

 private:
  TiffDecoder() = default;
  friend struct TiffClientProcs;
  const PatchedTiffReader* reader_ = nullptr;
  std::uint64_t pos_ = 0;
  bool short_read_ = false;
  std::string error_;
  TIFF* tif_ = nullptr;
};

// A libtiff message as a codec error: unsupported features, the memory
// limit, everything else malformed.
CodecError tiff_error_to_codec_error(std::string_view text);

// ---- Bands -----------------------------------------------------------------

enum class RawSampleKind : std::uint8_t { Packed, U8, U16, U32, U64, F16, F32, F64 };
std::size_t raw_sample_bytes(RawSampleKind kind);

struct TiffBandJob {
  std::optional<std::vector<std::array<std::uint16_t, 3>>> palette;
  std::uint64_t width = 0;
  std::uint64_t samples_per_chunk_pixel = 1;
  std::uint64_t planes = 1;
  std::uint64_t chunk_width = 0;
  std::uint64_t chunks_across = 0;
  std::uint64_t chunks_per_plane = 0;
  std::uint64_t alpha_index = 0;
  std::uint64_t scratch_budget = 0;
  RawSampleKind raw_kind = RawSampleKind::U8;
  std::uint8_t bits = 8;
  bool planar = false;
  bool tiled = false;
  bool invert = false;
  bool unassociate = false;
  SampleFormat sample = SampleFormat::U8;
  ChannelLayout layout = ChannelLayout::Gray;
};

core::Result<std::vector<std::uint8_t>, CodecError> alloc_image_buffer(std::uint64_t bytes);

struct BandCounts {
  std::uint64_t decoded = 0;
  std::uint64_t missing = 0;
};

using TiffDecoderFactory = std::function<core::Result<std::unique_ptr<TiffDecoder>, CodecError>()>;

core::Result<BandCounts, CodecError> decode_tiff_bands(const TiffBandJob& job,
                                                       std::span<std::uint8_t> buffer,
                                                       std::uint64_t band_size,
                                                       const TiffDecoderFactory& open_decoder);

// Converts one channel of one row: `count` pixels, reading sample
// `offset` of every `stride` samples from `in` and writing one output
// sample every `dst_stride` bytes.
void convert_tiff_samples(std::span<const std::uint8_t> in, RawSampleKind kind, unsigned bits,
                          std::size_t offset, std::size_t stride, std::uint8_t* dst,
                          SampleFormat out, std::size_t dst_stride, std::size_t count);

}  // namespace av::codecs::tiff
