#pragma once
// Per-pixel compositing of the CPU compositor: the blend function of every
// layer blend mode, straight-alpha source-over with a blend mode and an
// opacity, and the gamma-space variant used for type layers. The GPU
// compositor mirrors these operation for operation.
//
// Pixels are straight (not premultiplied) RGBA, four floats, colour in the
// display encoding. Nothing here clamps a colour unless a formula says so:
// 32-bit float documents carry values above 1.

#include <array>
#include <span>

#include "color/blend.h"

namespace av::compose {

using color::BlendMode;
using Rgba = std::array<float, 4>;
using Rgb = std::array<float, 3>;

// Backdrop values this close to 0 or 1 count as exactly 0 or 1 in
// ColorBurn, ColorDodge and HardMix: composited values that should be 1 come
// out a rounding step below it.
inline constexpr float kBlendEdge = 0.0001f;

// The document facts that change how pixels blend, held per thread so that
// bands of different documents can be composited side by side.
struct BlendFlags {
  bool lab_document = false;    // Normal mixes colours in CIELAB
  bool float_document = false;  // LinearDodge and Divide clip at FLT_MAX, not 1

  friend constexpr bool operator==(const BlendFlags&, const BlendFlags&) = default;
};

// The calling thread's flags (both false outside a composite).
BlendFlags blend_flags() noexcept;

// Installs flags on the calling thread for the scope's lifetime and puts the
// previous ones back when it ends, also on an exception. Tasks nest (a
// composite inside a composite, a pool thread that picks up another task
// while it waits), so the previous state is restored, never simply cleared.
class BlendFlagsScope {
 public:
  explicit BlendFlagsScope(BlendFlags flags) noexcept;
  ~BlendFlagsScope();
  BlendFlagsScope(const BlendFlagsScope&) = delete;
  BlendFlagsScope& operator=(const BlendFlagsScope&) = delete;

 private:
  BlendFlags saved_;
};

// B(Cb, Cs) of the mode on the colour channels, without alpha.
Rgb blend_channels(BlendMode mode, const Rgb& backdrop, const Rgb& source) noexcept;

// The source, its alpha scaled by opacity, composited over the backdrop.
Rgba composite(BlendMode mode, const Rgba& backdrop, const Rgba& source, float opacity) noexcept;

// `composite` of source[i] onto backdrop[i] for each index both spans hold,
// with the mode chosen once for the whole run; pixels whose source alpha is
// not above 0 are left alone.
void composite_run(BlendMode mode, std::span<Rgba> backdrop, std::span<const Rgba> source,
                   float opacity) noexcept;

// The same with the colour mixed in a gamma space (type layers); gamma
// exactly 1 is `composite`.
Rgba composite_gamma(BlendMode mode, const Rgba& backdrop, const Rgba& source, float opacity,
                     float gamma) noexcept;

// The process-wide gamma of type layers (1.45 until colour settings set it).
float text_gamma() noexcept;
// Stores clamp(v, 1, 2.2), or 1.45 when v is not finite.
void set_text_gamma(float v) noexcept;

}  // namespace av::compose
