#pragma once
// The state of one byte-order conversion and its field copiers. Nested
// sections (a block's payload, a pattern, a descriptor's sub-structure...)
// convert through a converter of their own over their input bytes, but all
// of them append to the one output buffer and the one warning list of the
// outermost call: a section that fails is cut back to the marks taken when
// it began, so no level allocates a buffer of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "psd/byte_order.h"

namespace av::psd {

class BlockConverter {
 public:
  BlockConverter(ByteView input, Bytes& output, std::vector<std::string>& warnings,
                 bool input_little_endian, bool target_little_endian, bool is_psb,
                 std::uint64_t depth)
      : input_(input),
        output_(&output),
        warnings_(&warnings),
        numbers_little_endian(input_little_endian),
        input_little_endian(input_little_endian),
        target_little_endian(target_little_endian),
        is_psb(is_psb),
        depth(depth) {}

  // A converter over `section` sharing this one's output and warnings.
  BlockConverter nested(ByteView section, std::uint64_t nested_depth) const {
    return BlockConverter(section, *output_, *warnings_, input_little_endian,
                          target_little_endian, is_psb, nested_depth);
  }

  ByteView input() const noexcept { return input_; }
  std::uint64_t position() const noexcept { return position_; }
  void set_position(std::uint64_t p) noexcept { position_ = p; }
  std::uint64_t remaining() const noexcept { return input_.size() - position_; }
  Bytes& output() noexcept { return *output_; }
  std::vector<std::string>& warnings() noexcept { return *warnings_; }

  // Reads a number in the numbers' order without copying it.
  PsdResult<std::uint64_t> read_uint(unsigned size);
  // Looks at a number without moving (absent when too few bytes remain).
  std::optional<std::uint64_t> peek_uint(unsigned size) const;
  PsdResult<ByteView> take(std::uint64_t n);
  void write_uint(std::uint64_t v, unsigned size);
  // A zero placeholder of `size` bytes; returns its place in the output.
  std::size_t placeholder(unsigned size);
  // Writes `value` into a placeholder; a 4-byte field over 32 bits fails.
  PsdResult<core::Done> patch(std::size_t at, unsigned size, std::uint64_t value);

  // ---- field copiers: read in one order, append in the target order
  PsdResult<std::uint8_t> copy_u8();
  PsdResult<std::uint16_t> copy_u16();
  PsdResult<std::uint32_t> copy_u32();
  PsdResult<std::uint32_t> copy_u32_input_order();
  PsdResult<std::uint64_t> copy_u64();
  PsdResult<core::Done> copy_u16s(std::uint64_t n);
  void copy_u16s_up_to(std::uint64_t n);
  PsdResult<core::Done> copy_u32s(std::uint64_t n);
  PsdResult<core::Done> copy_u64s(std::uint64_t n);
  // Returns the code as a big-endian file stores it.
  PsdResult<FourCC> copy_code();
  PsdResult<core::Done> copy_raw(std::uint64_t n);
  void copy_rest();
  PsdResult<core::Done> copy_pascal_string(std::uint32_t align);
  PsdResult<core::Done> copy_unicode_string();
  PsdResult<core::Done> copy_class();
  void copy_row_counts(std::uint64_t rows, unsigned width);
  PsdResult<core::Done> copy_channel_data(std::uint64_t rows, bool force_wide);
  PsdResult<core::Done> copy_length_prefixed_bytes();
  // The real-mask part of layer mask data; yields its row count.
  PsdResult<std::uint64_t> copy_real_mask();
  void copy_rest_u16s();
  void copy_rest_u32s();

  // A sub-structure of `length` input bytes converted by `body` in a nested
  // converter (same depth); the nested output's size plus `extra` goes into
  // the placeholder at `at` (`width` bytes).
  template <typename F>
  PsdResult<core::Done> section(std::uint64_t length, std::size_t at, unsigned width,
                                std::uint64_t extra, F&& body) {
    if (length > remaining())
      return core::Err{PsdError::unexpected_end(position_, length - remaining())};
    BlockConverter child = nested(input_.subspan(position_, length), depth);
    position_ += length;
    const std::size_t start = output_->size();
    AV_TRY(body(child));
    child.copy_rest();
    return patch(at, width, output_->size() - start + extra);
  }
  // A length field of `width` bytes read and replaced by a placeholder,
  // then the section it announces.
  template <typename F>
  PsdResult<core::Done> length_section(unsigned width, F&& body) {
    std::uint64_t length = 0;
    AV_TRY_ASSIGN(length, read_uint(width));
    const std::size_t at = placeholder(width);
    return section(length, at, width, 0, static_cast<F&&>(body));
  }

 private:
  ByteView input_;
  std::uint64_t position_ = 0;
  Bytes* output_;
  std::vector<std::string>* warnings_;

 public:
  bool numbers_little_endian;
  bool input_little_endian;
  bool target_little_endian;
  bool is_psb;
  std::uint64_t depth;
};

// bottom - top as a row count: 0 when negative, at most 2^31 - 1.
std::uint64_t rect_rows(std::int32_t top, std::int32_t bottom);

// Runs of tagged blocks from the converter's position to its end.
PsdResult<core::Done> convert_tagged_blocks(BlockConverter& c);
PsdResult<core::Done> convert_layer_info(BlockConverter& c);

// Payload routines of the keys that need more than a few fields.
PsdResult<core::Done> copy_versioned_descriptor(BlockConverter& c);
PsdResult<core::Done> copy_descriptor(BlockConverter& c);
PsdResult<core::Done> copy_desc_key(BlockConverter& c);
PsdResult<core::Done> copy_desc_value(BlockConverter& c);
PsdResult<core::Done> copy_reference_item(BlockConverter& c);
bool guess_unknown_block(BlockConverter& c);
PsdResult<core::Done> copy_annotations(BlockConverter& c);
PsdResult<core::Done> copy_annotation_data(BlockConverter& c);
PsdResult<core::Done> copy_gradient_map(BlockConverter& c);
PsdResult<core::Done> copy_path_records(BlockConverter& c);
PsdResult<core::Done> copy_linked_files(BlockConverter& c);
PsdResult<core::Done> copy_old_effects(BlockConverter& c);
PsdResult<core::Done> copy_metadata(BlockConverter& c);
PsdResult<core::Done> copy_vma_list(BlockConverter& c);
PsdResult<core::Done> copy_curves(BlockConverter& c);
PsdResult<core::Done> copy_patterns(BlockConverter& c);

// Smart-filter effects data ("FEid", "FXid"), in filter_effects.cpp.
PsdResult<core::Done> copy_filter_effects(BlockConverter& c);
PsdResult<core::Done> copy_filter_effect_plane(BlockConverter& c, std::uint64_t rows);

}  // namespace av::psd
