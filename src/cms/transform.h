#pragma once
// Colour transforms between two profiles for one rendering intent.
//
// A transform keeps two things: the exact stage list from source device
// values to destination device values (`pipeline`), and a precomputed fast
// form of it (curve tables and a matrix, or a sampled lookup table) with
// optional per-channel output tables. Once built it is never changed and is
// shared by reference count between threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cms/clut.h"
#include "cms/icc_error.h"
#include "cms/pipeline.h"
#include "cms/tone_curve.h"
#include "color/cmyk_slot.h"
#include "core/result.h"

namespace av::cms {

struct IccProfile;
class ColorSpace;

// ICC rendering intents, with the ICC numbering.
enum class RenderingIntent : std::uint8_t {
  Perceptual = 0,
  RelativeColorimetric = 1,
  Saturation = 2,
  AbsoluteColorimetric = 3,
};

// "No intent" where an intent value is optional.
inline constexpr std::uint8_t kNoRenderingIntent = 255;

// Parses a user-facing intent name ("Relative Colorimetric", "perceptual",
// "3"...) into an intent value, or kNoRenderingIntent.
std::uint8_t rendering_intent_from_name(std::string_view text);

// The transform flags word: bit 0 black-point compensation, bit 8 exact
// float evaluation of float buffers, bits 16-23 the rendering intent.
inline constexpr std::uint32_t kTransformBpc = 0x1;
inline constexpr std::uint32_t kTransformExactFloat = 0x100;
constexpr std::uint32_t transform_flags(RenderingIntent intent, bool bpc) noexcept {
  return (static_cast<std::uint32_t>(intent) << 16) | kTransformExactFloat |
         (bpc ? kTransformBpc : 0u);
}
// Relative colorimetric, exact float, with and without compensation.
inline constexpr std::uint32_t kTransformFlagsDefault = 0x10101;
inline constexpr std::uint32_t kTransformFlagsNoBpc = 0x10100;

// The precomputed form of a transform.
struct TransformForm {
  enum class Kind : std::uint8_t { Shaper = 0, Table = 1, Stages = 2 };
  Kind kind = Kind::Stages;
  Shaper shaper;  // Shaper: input curve tables and optional matrix
  Clut table;     // Table: the stage list sampled on a fixed grid
};

// One entry of the 8-bit index of a Table form: where the grid cell of an
// input byte starts along one input, and the position inside it.
struct ClutU8Index {
  std::uint32_t offset = 0;
  float fraction = 0.0f;
};

inline constexpr std::size_t kOutputTableSize = 4096;
using OutputTable = std::array<float, kOutputTableSize>;

class ColorTransform final : public color::CmykPixelTransform {
 public:
  Pipeline pipeline;  // the exact definition, after simplification
  TransformForm form;
  // Table form with at least two inputs: per input, 256 entries.
  std::vector<std::array<ClutU8Index, 256>> clut_u8_index;
  // Optional (empty = absent): per output channel, the final curves at
  // (j/4095)^4.
  std::vector<OutputTable> output_tables;
  std::uint32_t in_channels = 0;
  std::uint32_t out_channels = 0;
  bool bpc = false;
  bool exact_float = false;
  std::uint8_t intent = 0;

  // One colour through the precomputed form (see transform_pixel).
  void transform_pixel(const float* in, float* out) const override;
};

using ColorTransformPtr = std::shared_ptr<const ColorTransform>;

// Simplifies the pipeline and builds the fast form: output tables from final
// inverse curves, then a Shaper, a sampled Table or plain Stages.
ColorTransform transform_precompute(Pipeline pipeline, std::uint32_t flags);

// Applies a Shaper matrix to 16 input values; without a matrix the inputs
// are copied (at most 16).
void transform_matrix_apply(const std::optional<ShaperMatrix>& matrix,
                            std::span<const float, 16> input, std::span<float> output);

// Builds the transform between two profiles for the intent and compensation
// of the flags word: joins their stage lists, precomputes the fast form and
// makes white land exactly on white on a lookup-table grid.
core::Result<ColorTransform, IccError> transform_new(const IccProfile& source,
                                                     const IccProfile& destination,
                                                     std::uint32_t flags);

// A soft-proofing transform source -> proof -> destination. The proof leg
// is absolute colorimetric without compensation when `simulate_paper` is
// set, else relative colorimetric with compensation.
core::Result<ColorTransform, IccError> transform_new_proofing(
    const IccProfile& source, const IccProfile& proof, const IccProfile& destination,
    RenderingIntent intent, bool black_point_compensation, bool simulate_paper);

// The joined stage list from source device values to destination device
// values: source half, the absolute-colorimetric white scaling or the
// black-point compensation (or a plain Lab/XYZ junction), destination half.
core::Result<StageList, IccError> build_transform_pipeline(const IccProfile& source,
                                                           const IccProfile& destination,
                                                           std::uint8_t intent, bool bpc);

// Luminance Y (0..0.5) of the profile's black for the intent.
core::Result<double, IccError> detect_black_point(const IccProfile& profile, std::uint8_t intent);

// Y of the given device values through a device-to-PCS stage list.
double black_point_from_device(const IccProfile& profile, const StageList& device_to_pcs,
                               bool pcs_is_lab, std::span<const float> device);

// The device value of white in a colour space, or nullopt where the white
// fix-up does not apply.
std::optional<std::vector<float>> color_space_white(ColorSpace space);

// The data of the gamut warning: a colour's way to Lab directly and through
// a proof profile (both ending in unit-encoded Lab of the built-in Lab
// profile), and the colour difference between them sampled on a grid where
// the source space allows.
struct GamutCheck {
  Pipeline reference_stages;
  Pipeline round_trip_stages;
  std::optional<Clut> difference_table;  // one output
  std::uint32_t channels = 0;            // of the tested colour space
  float threshold = 0.0f;
};

// Builds the gamut check of colours of `source` against `proof` (relative
// colorimetric, no compensation).
core::Result<GamutCheck, IccError> gamut_check_new(const IccProfile& source,
                                                   const IccProfile& proof, float threshold);

// Number of channels a stage list produces from `in_channels` inputs.
std::uint64_t stage_list_output_channels(const StageList& stages, std::uint64_t in_channels);

}  // namespace av::cms
