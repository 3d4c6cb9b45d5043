#pragma once
// Applying colour transforms to interleaved pixel buffers and single colours.
//
// A pixel is a run of `stride` samples whose first samples are the colour
// channels of the transform's source (or destination) space; later samples
// (alpha, spot channels) are extra samples, optionally copied through
// unchanged. Strides count samples, not bytes. Large buffers are converted on
// the global pool; results never depend on how the work is split.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "cms/transform.h"
#include "color/pixel_format.h"

namespace av::cms {

struct IccProfile;

// Buffers of at least this many pixels are converted in parallel, in pieces
// of kParallelPiecePixels.
inline constexpr std::size_t kParallelMinPixels = 16384;
inline constexpr std::size_t kParallelPiecePixels = 8192;

// One colour through the transform's precomputed form (Shaper, Table or
// Stages). Reads in_channels values, writes out_channels values; shorter
// spans or more than 16 channels are fatal ("index out of range").
void transform_pixel(const ColorTransform& t, std::span<const float> in, std::span<float> out);
// The fixed-size forms used for CMYK colours: 4 in, 3 out and 3 in, 4 out.
void transform_pixel(const ColorTransform& t, const std::array<float, 4>& in,
                     std::array<float, 3>& out);
void transform_pixel(const ColorTransform& t, const std::array<float, 3>& in,
                     std::array<float, 4>& out);

// The output step of the Shaper and Table forms: the output tables (or a
// copy) from 16 working values into the first out_channels of `out`.
void apply_output_tables(const ColorTransform& t, std::span<const float, 16> values,
                         std::span<float> out);

// Float buffers: source and destination are distinct. Fatal "pixel stride
// smaller than the channel count" when a stride is below its channel count.
void transform_apply_strided(const ColorTransform& t, std::span<const float> src,
                             std::size_t src_stride, std::span<float> dst, std::size_t dst_stride,
                             bool copy_extra);
// 8-bit buffers, with the same rules.
void transform_apply_strided_u8(const ColorTransform& t, std::span<const std::uint8_t> src,
                                std::size_t src_stride, std::span<std::uint8_t> dst,
                                std::size_t dst_stride, bool copy_extra);

// A (source bytes, destination bytes) pair, such as one tile of a surface.
// 16-bit and float samples are little-endian with no alignment guarantee.
using BufferPair = std::pair<std::span<const std::uint8_t>, std::span<std::uint8_t>>;

// Converts every pair on the pool, one pair per work item.
void transform_apply_buffer_pairs(const ColorTransform& t, color::SampleDepth depth,
                                  std::vector<BufferPair> pairs, std::size_t src_stride,
                                  std::size_t dst_stride, bool copy_extra);

// Float pixels converted in place; samples after the first out_channels of a
// pixel keep their values. Fatal "stride too small" when the stride is below
// the larger channel count.
void transform_apply_in_place(const ColorTransform& t, std::span<float> pixels, std::size_t stride);

// The per-format kernels: one run of whole pixels on the calling thread,
// copying `extra` samples after the colour channels.
void transform_kernel_u8(const ColorTransform& t, std::span<const std::uint8_t> src,
                         std::size_t src_stride, std::span<std::uint8_t> dst,
                         std::size_t dst_stride, std::size_t extra);
void transform_kernel_u16(const ColorTransform& t, std::span<const std::uint16_t> src,
                          std::size_t src_stride, std::span<std::uint16_t> dst,
                          std::size_t dst_stride, std::size_t extra);
void transform_kernel_f32(const ColorTransform& t, std::span<const float> src,
                          std::size_t src_stride, std::span<float> dst, std::size_t dst_stride,
                          std::size_t extra);

}  // namespace av::cms
