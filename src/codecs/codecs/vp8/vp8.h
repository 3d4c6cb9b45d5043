#pragma once
// Our lossy VP8 encoder: one key frame from YUV 4:2:0 planes. The
// macroblock coder (prediction, transforms, quantisation, reconstruction)
// mirrors a VP8 decoder exactly, because every prediction reads pixels the
// decoder will also have reconstructed; the frame writer adapts the
// coefficient probabilities to the frame and writes both partitions with
// the boolean entropy coder.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/codecs/vp8/vp8_tables.h"
#include "codecs/errors.h"

namespace av::codecs {

// The largest side of a VP8 frame this encoder writes.
inline constexpr std::uint32_t kVp8MaxSide = 16383;

struct YuvPlanes {
  std::vector<std::uint8_t> y;  // width x height
  std::vector<std::uint8_t> u;  // ceil(width / 2) x ceil(height / 2)
  std::vector<std::uint8_t> v;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One quantised 4x4 block, levels in zigzag order. Coded positions are
// first..end-1; the block has coded coefficients exactly when first < end.
struct CoeffBlock {
  std::array<std::int32_t, 16> coeffs{};
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  bool operator==(const CoeffBlock&) const = default;
};

enum Vp8LumaMode : std::uint8_t { kDcPred = 0, kVPred = 1, kHPred = 2, kTmPred = 3, kBPred = 4 };

struct EncodedMacroblock {
  std::optional<CoeffBlock> y2;  // present exactly for the 16x16 luma modes
  std::array<CoeffBlock, 16> y;
  std::array<CoeffBlock, 4> u;
  std::array<CoeffBlock, 4> v;
  std::array<std::uint8_t, 16> sub_modes{};
  bool skip = false;
  std::uint8_t luma_mode = kDcPred;
  std::uint8_t chroma_mode = kDcPred;
};

struct Vp8QuantSteps {
  std::int32_t y1_dc = 0, y1_ac = 0, y2_dc = 0, y2_ac = 0, uv_dc = 0, uv_ac = 0;
  bool operator==(const Vp8QuantSteps&) const = default;
};

// Interleaved 8-bit RGB (3 bytes a pixel) or RGBA (4, alpha ignored).
YuvPlanes rgb_to_yuv420(std::span<const std::uint8_t> pixels, std::uint32_t bytes_per_pixel,
                        std::uint32_t width, std::uint32_t height);
// Quality 0..100 (larger counts as 100) to the quantiser index 0..127.
std::uint8_t vp8_quality_to_qi(std::uint8_t quality);
Vp8QuantSteps vp8_quant_steps(std::uint8_t qi);

// The per-frame state of the macroblock coder.
class Vp8Encoder {
 public:
  Vp8Encoder(const YuvPlanes& planes, std::uint8_t qi);

  const YuvPlanes& planes() const { return *planes_; }
  std::uint32_t mb_width() const { return mb_width_; }
  std::uint32_t mb_height() const { return mb_height_; }
  const Vp8QuantSteps& steps() const { return steps_; }
  std::uint8_t qi() const { return qi_; }
  const std::vector<EncodedMacroblock>& macroblocks() const { return macroblocks_; }
  std::vector<EncodedMacroblock> take_macroblocks() { return std::move(macroblocks_); }
  // The reconstruction planes (padded to whole macroblocks).
  const std::vector<std::uint8_t>& recon_y() const { return recon_y_; }
  const std::vector<std::uint8_t>& recon_u() const { return recon_u_; }
  const std::vector<std::uint8_t>& recon_v() const { return recon_v_; }

 private:
  friend void vp8_encode_macroblock(Vp8Encoder& enc, std::uint32_t mbx, std::uint32_t mby);

  const YuvPlanes* planes_;
  std::uint32_t mb_width_;
  std::uint32_t mb_height_;
  std::uint8_t qi_;
  Vp8QuantSteps steps_;
  std::vector<std::uint8_t> recon_y_;
  std::vector<std::uint8_t> recon_u_;
  std::vector<std::uint8_t> recon_v_;
  std::vector<EncodedMacroblock> macroblocks_;
};

// Codes one macroblock; called in raster order, once per macroblock.
void vp8_encode_macroblock(Vp8Encoder& enc, std::uint32_t mbx, std::uint32_t mby);

// Whole-block prediction (size 16 or 8, mode 0..3) from a reconstruction
// plane of the given stride and row count.
std::vector<std::uint8_t> vp8_predict_block(std::span<const std::uint8_t> plane,
                                            std::uint32_t stride, std::uint32_t x, std::uint32_t y,
                                            std::uint32_t size, std::uint8_t mode);
// The ten 4x4 sub-block predictors from the above row with its above-right
// extension (above[0..7]), the left column and the above-left pixel.
std::array<std::uint8_t, 16> vp8_predict_subblock(const std::array<std::uint8_t, 8>& above,
                                                  const std::array<std::uint8_t, 4>& left,
                                                  std::uint8_t above_left, std::uint8_t mode);

std::array<std::int32_t, 16> vp8_forward_dct(const std::array<std::int32_t, 16>& residual);
std::array<std::int32_t, 16> vp8_inverse_dct(const std::array<std::int32_t, 16>& coeffs);
std::array<std::int32_t, 16> vp8_forward_wht(const std::array<std::int32_t, 16>& dc);
std::array<std::int32_t, 16> vp8_inverse_wht(const std::array<std::int32_t, 16>& coeffs);
std::int32_t vp8_quantize_dc(std::int32_t c, std::int32_t q);
std::int32_t vp8_quantize_ac(std::int32_t c, std::int32_t q);

// ---- the frame writer ----

struct BoolEncoder {
  std::vector<std::uint8_t> output;
  std::uint32_t range = 255;
  std::uint32_t bottom = 0;
  std::int32_t bit_count = 24;
};
void write_bool(BoolEncoder& e, std::uint8_t probability, bool bit);
void write_literal(BoolEncoder& e, std::uint32_t value, int bits);
std::vector<std::uint8_t> flush_bool_encoder(BoolEncoder& e);

struct TreeStep {
  std::uint8_t node;
  bool bit;
  bool operator==(const TreeStep&) const = default;
};
std::vector<TreeStep> tree_path(std::span<const std::int8_t> tree, std::uint8_t value,
                                std::uint8_t start = 0);
void write_tree(BoolEncoder& e, std::span<const std::int8_t> tree,
                std::span<const std::uint8_t> probs, std::uint8_t value);
std::vector<TreeStep> coeff_tree_path(std::uint8_t start_node, std::uint8_t token);

using TokenCounts =
    std::array<std::array<std::array<std::array<std::array<std::uint32_t, 2>, 11>, 3>, 8>, 4>;
void count_block_tokens(TokenCounts& counts, int type, int ctx, const CoeffBlock& block);
void write_block_tokens(BoolEncoder& e, const vp8::CoeffProbs& probs, int type, int ctx,
                        const CoeffBlock& block);
vp8::CoeffProbs adapt_coeff_probs(const TokenCounts& counts);

// The number of each macroblock's tokens in the frame, then the two
// partitions and the frame bytes.
std::uint8_t vp8_loop_filter_level(std::uint8_t qi);
std::uint8_t vp8_skip_probability(std::span<const EncodedMacroblock> macroblocks);
std::vector<std::uint8_t> vp8_first_partition(std::span<const EncodedMacroblock> macroblocks,
                                              std::uint32_t mb_width, std::uint8_t qi,
                                              const vp8::CoeffProbs& probs);
std::vector<std::uint8_t> vp8_token_partition(std::span<const EncodedMacroblock> macroblocks,
                                              std::uint32_t mb_width, const vp8::CoeffProbs& probs);
// The 10-byte frame header and both partitions; fails when the first
// partition does not fit the header's 19-bit size field.
// Failures are encode failures of the WebP format, which is the only one that
// carries VP8 frames here.
CodecResult<std::vector<std::uint8_t>> vp8_assemble_frame(std::uint32_t width, std::uint32_t height,
                                                          std::span<const std::uint8_t> first,
                                                          std::span<const std::uint8_t> tokens);
// One key frame of the planes at the quality (0..100).
CodecResult<std::vector<std::uint8_t>> vp8_encode_frame(const YuvPlanes& planes,
                                                        std::uint8_t quality);

}  // namespace av::codecs
