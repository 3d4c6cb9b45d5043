#pragma once
// Vectorised forms of the common 8- and 16-bit kernels (internal to the
// transform appliers). They compute bit for bit what the scalar kernels
// compute: the same single-precision operations in the same order, four
// lanes at a time (four pixels, or the output channels of one pixel).

#include <cstddef>
#include <cstdint>

namespace av::cms {
class ColorTransform;
}

namespace av::cms::detail {

// Each converts `count` pixels and copies `extra` samples after the colour
// channels; false (nothing done) when the transform's shape has no fast form.
bool fast_kernel_u8(const ColorTransform& t, const std::uint8_t* src, std::size_t src_stride,
                    std::uint8_t* dst, std::size_t dst_stride, std::size_t extra,
                    std::size_t count);
bool fast_kernel_u16(const ColorTransform& t, const std::uint16_t* src, std::size_t src_stride,
                     std::uint16_t* dst, std::size_t dst_stride, std::size_t extra,
                     std::size_t count);

}  // namespace av::cms::detail
