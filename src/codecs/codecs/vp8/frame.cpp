// The VP8 key-frame writer: boolean entropy coder, coefficient tokens,
// probability adaptation, both partitions and the frame header.

#include <algorithm>
#include <cmath>

#include "codecs/codecs/vp8/vp8.h"
#include "core/contract.h"

namespace av::codecs {

namespace {

constexpr std::uint32_t kMaxFirstPartition = (1u << 19) - 1;
constexpr std::uint8_t kEobToken = 11;

void add_one_to_output(std::vector<std::uint8_t>& out) {
  std::size_t i = out.size();
  while (i > 0 && out[i - 1] == 255) out[--i] = 0;
  if (i > 0) ++out[i - 1];
}

// Token and extra bits of a level's magnitude.
struct TokenValue {
  std::uint8_t token;
  std::uint32_t extra;
  std::span<const std::uint8_t> extra_probs;
};
TokenValue token_of(std::uint32_t m) {
  using namespace vp8;
  if (m <= 4) return {static_cast<std::uint8_t>(m), 0, {}};
  if (m <= 6) return {5, m - 5, kPcat1};
  if (m <= 10) return {6, m - 7, kPcat2};
  if (m <= 18) return {7, m - 11, kPcat3};
  if (m <= 34) return {8, m - 19, kPcat4};
  if (m <= 66) return {9, m - 35, kPcat5};
  return {10, m - 67, kPcat6};
}

// The one walk over a block's tokens. on_branch(band, ctx, node, bit) sees
// every tree branch; on_bit(prob, bit) every extra and sign bit.
template <typename Branch, typename Bit>
void walk_block_tokens(int ctx, const CoeffBlock& block, Branch&& on_branch, Bit&& on_bit) {
  if (block.first > 16 || block.end > 16) {
    core::contract_violation("CoeffBlock: first and end lie in 0..16");
  }
  bool previous_zero = false;
  for (std::uint64_t i = block.first; i < block.end; ++i) {
    const std::int32_t c = block.coeffs[i];
    const std::uint32_t m = static_cast<std::uint32_t>(c < 0 ? -std::int64_t{c} : c);
    const TokenValue t = token_of(m);
    const int band = vp8::kCoeffBands[i];
    const std::uint8_t start = i > block.first && previous_zero ? 2 : 0;
    for (const TreeStep& step : coeff_tree_path(start, t.token)) {
      on_branch(band, ctx, step.node, step.bit);
    }
    const int n = static_cast<int>(t.extra_probs.size());
    for (int b = 0; b < n; ++b) on_bit(t.extra_probs[b], ((t.extra >> (n - 1 - b)) & 1) != 0);
    if (c != 0) on_bit(std::uint8_t{128}, c < 0);
    ctx = m == 0 ? 0 : m == 1 ? 1 : 2;
    previous_zero = m == 0;
  }
  if (block.end < 16) {
    for (const TreeStep& step : coeff_tree_path(0, kEobToken)) {
      on_branch(vp8::kCoeffBands[block.end], ctx, step.node, step.bit);
    }
  }
}

// The context walk over every macroblock's blocks: visit(type, ctx, block).
template <typename Visit>
void walk_macroblocks(std::span<const EncodedMacroblock> mbs, std::uint32_t mb_width,
                      Visit&& visit) {
  std::vector<std::array<std::uint8_t, 9>> above(std::max<std::uint32_t>(mb_width, 1));
  std::array<std::uint8_t, 9> left{};
  for (std::size_t k = 0; k < mbs.size(); ++k) {
    const EncodedMacroblock& mb = mbs[k];
    const std::size_t col = k % mb_width;
    if (col == 0) left.fill(0);
    auto& a = above[col];
    if (mb.skip) {
      for (int f = 0; f < 8; ++f) a[f] = left[f] = 0;
      if (mb.luma_mode != kBPred) a[8] = left[8] = 0;
      continue;
    }
    auto code = [&](int type, std::uint8_t& fa, std::uint8_t& fl, const CoeffBlock& b) {
      visit(type, fa + fl, b);
      fa = fl = b.first < b.end ? 1 : 0;
    };
    if (mb.y2) code(1, a[8], left[8], *mb.y2);
    const int ytype = mb.y2 ? 0 : 3;
    for (int n = 0; n < 16; ++n) code(ytype, a[n % 4], left[n / 4], mb.y[n]);
    for (int n = 0; n < 4; ++n) code(2, a[4 + n % 2], left[4 + n / 2], mb.u[n]);
    for (int n = 0; n < 4; ++n) code(2, a[6 + n % 2], left[6 + n / 2], mb.v[n]);
  }
}

// The sub-block mode a neighbour macroblock implies at its edge.
std::uint8_t implied_sub_mode(const EncodedMacroblock& mb, int sub) {
  if (mb.luma_mode == kBPred) return mb.sub_modes[sub];
  constexpr std::uint8_t kImplied[4] = {0 /*B_DC*/, 2 /*B_VE*/, 3 /*B_HE*/, 1 /*B_TM*/};
  return kImplied[mb.luma_mode];
}

}  // namespace

void write_bool(BoolEncoder& e, std::uint8_t probability, bool bit) {
  const std::uint32_t split = 1 + (((e.range - 1) * probability) >> 8);
  if (bit) {
    e.bottom += split;
    e.range -= split;
  } else {
    e.range = split;
  }
  while (e.range < 128) {
    e.range <<= 1;
    if (e.bottom & (1u << 31)) add_one_to_output(e.output);
    e.bottom <<= 1;
    if (--e.bit_count == 0) {
      e.output.push_back(static_cast<std::uint8_t>(e.bottom >> 24));
      e.bottom &= (1u << 24) - 1;
      e.bit_count = 8;
    }
  }
}

void write_literal(BoolEncoder& e, std::uint32_t value, int bits) {
  for (int b = bits - 1; b >= 0; --b) write_bool(e, 128, ((value >> b) & 1) != 0);
}

std::vector<std::uint8_t> flush_bool_encoder(BoolEncoder& e) {
  int c = e.bit_count;
  std::uint32_t v = e.bottom;
  if (c >= 1 && c <= 32 && (v & (1u << (32 - c))) != 0) add_one_to_output(e.output);
  v <<= c & 7;
  for (c >>= 3; c > 0; --c) v <<= 8;
  for (int k = 0; k < 4; ++k) {
    e.output.push_back(static_cast<std::uint8_t>(v >> 24));
    v <<= 8;
  }
  std::vector<std::uint8_t> out = std::move(e.output);
  e = BoolEncoder{};
  return out;
}

std::vector<TreeStep> tree_path(std::span<const std::int8_t> tree, std::uint8_t value,
                                std::uint8_t start) {
  // Depth-first, zero branch first; the trees are tiny.
  std::vector<TreeStep> path;
  auto search = [&](auto&& self, std::uint8_t node) -> bool {
    for (std::uint8_t bit = 0; bit < 2; ++bit) {
      const std::int8_t entry = tree[node + bit];
      path.push_back({node, bit != 0});
      if (entry > 0 ? self(self, static_cast<std::uint8_t>(entry)) : -entry == value) {
        return true;
      }
      path.pop_back();
    }
    return false;
  };
  if (!search(search, start)) core::contract_violation("tree_path: value not in the tree");
  return path;
}

void write_tree(BoolEncoder& e, std::span<const std::int8_t> tree,
                std::span<const std::uint8_t> probs, std::uint8_t value) {
  for (const TreeStep& s : tree_path(tree, value)) write_bool(e, probs[s.node / 2], s.bit);
}

std::vector<TreeStep> coeff_tree_path(std::uint8_t start_node, std::uint8_t token) {
  // Computed once per (start, token): the walk asks for every coefficient.
  static const auto kPaths = [] {
    std::array<std::array<std::vector<TreeStep>, 12>, 2> paths;
    for (std::uint8_t t = 0; t < 12; ++t) {
      paths[0][t] = tree_path(vp8::kCoeffTree, t, 0);
      if (t != kEobToken) paths[1][t] = tree_path(vp8::kCoeffTree, t, 2);
    }
    return paths;
  }();
  if ((start_node != 0 && start_node != 2) || token > 11 || (start_node == 2 && token == 11)) {
    core::contract_violation("coeff_tree_path: start node 0 or 2 and a token it reaches");
  }
  return kPaths[start_node / 2][token];
}

void count_block_tokens(TokenCounts& counts, int type, int ctx, const CoeffBlock& block) {
  walk_block_tokens(
      ctx, block,
      [&](int band, int c, std::uint8_t node, bool bit) { ++counts[type][band][c][node / 2][bit]; },
      [](std::uint8_t, bool) {});
}

void write_block_tokens(BoolEncoder& e, const vp8::CoeffProbs& probs, int type, int ctx,
                        const CoeffBlock& block) {
  walk_block_tokens(
      ctx, block,
      [&](int band, int c, std::uint8_t node, bool bit) {
        write_bool(e, probs[type][band][c][node / 2], bit);
      },
      [&](std::uint8_t p, bool bit) { write_bool(e, p, bit); });
}

vp8::CoeffProbs adapt_coeff_probs(const TokenCounts& counts) {
  vp8::CoeffProbs probs = vp8::kDefaultCoeffProbs;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 8; ++j) {
      for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 11; ++l) {
          const std::uint64_t c0 = counts[i][j][k][l][0], c1 = counts[i][j][k][l][1];
          const std::uint64_t t = c0 + c1;
          if (t < 24) continue;
          const std::uint64_t num = 256 * c0 + t / 2;
          const std::uint64_t p = num < t ? 1 : std::min<std::uint64_t>(num / t, 255);
          const double old_p = probs[i][j][k][l] / 256.0, new_p = static_cast<double>(p) / 256.0;
          auto bits = [&](double q) {
            return static_cast<double>(c0) * std::log2(q) +
                   static_cast<double>(c1) * std::log2(1.0 - q);
          };
          if (bits(new_p) - bits(old_p) > 18.0) probs[i][j][k][l] = static_cast<std::uint8_t>(p);
        }
      }
    }
  }
  return probs;
}

std::uint8_t vp8_loop_filter_level(std::uint8_t qi) {
  return qi == 0 ? 0 : static_cast<std::uint8_t>(std::min(qi / 2, 59) + 4);
}

std::uint8_t vp8_skip_probability(std::span<const EncodedMacroblock> mbs) {
  const std::uint64_t n = std::max<std::uint64_t>(1, mbs.size());
  const std::uint64_t s = static_cast<std::uint64_t>(
      std::count_if(mbs.begin(), mbs.end(), [](const EncodedMacroblock& m) { return m.skip; }));
  const std::uint64_t num = (n - s) * 256 + n / 2;
  return num < n ? 1 : static_cast<std::uint8_t>(std::min<std::uint64_t>(num / n, 255));
}

std::vector<std::uint8_t> vp8_first_partition(std::span<const EncodedMacroblock> mbs,
                                              std::uint32_t mb_width, std::uint8_t qi,
                                              const vp8::CoeffProbs& probs) {
  BoolEncoder e;
  write_literal(e, 0, 1);  // colour space
  write_literal(e, 0, 1);  // clamping type
  write_literal(e, 0, 1);  // segmentation
  write_literal(e, 0, 1);  // normal loop filter
  write_literal(e, vp8_loop_filter_level(qi), 6);
  write_literal(e, 0, 3);  // sharpness
  write_literal(e, 0, 1);  // no loop-filter deltas
  write_literal(e, 0, 2);  // one token partition
  write_literal(e, qi, 7);
  for (int d = 0; d < 5; ++d) write_literal(e, 0, 1);  // no quantiser deltas
  write_literal(e, 1, 1);                              // refresh entropy probabilities
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 8; ++j) {
      for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 11; ++l) {
          const bool changed = probs[i][j][k][l] != vp8::kDefaultCoeffProbs[i][j][k][l];
          write_bool(e, vp8::kCoeffUpdateProbs[i][j][k][l], changed);
          if (changed) write_literal(e, probs[i][j][k][l], 8);
        }
      }
    }
  }
  write_literal(e, 1, 1);  // mb_no_coeff_skip
  const std::uint8_t skip_prob = vp8_skip_probability(mbs);
  write_literal(e, skip_prob, 8);
  for (std::size_t k = 0; k < mbs.size(); ++k) {
    const EncodedMacroblock& mb = mbs[k];
    write_bool(e, skip_prob, mb.skip);
    write_tree(e, vp8::kKfYmodeTree, vp8::kKfYmodeProbs, mb.luma_mode);
    if (mb.luma_mode == kBPred) {
      const EncodedMacroblock* up = k >= mb_width ? &mbs[k - mb_width] : nullptr;
      const EncodedMacroblock* lf = k % mb_width != 0 ? &mbs[k - 1] : nullptr;
      for (int i = 0; i < 16; ++i) {
        const std::uint8_t a = i >= 4 ? mb.sub_modes[i - 4]
                               : up   ? implied_sub_mode(*up, 12 + i)
                                      : 0;
        const std::uint8_t l = i % 4 != 0 ? mb.sub_modes[i - 1]
                               : lf       ? implied_sub_mode(*lf, 4 * (i / 4) + 3)
                                          : 0;
        write_tree(e, vp8::kBmodeTree, vp8::kKfBmodeProbs[a][l], mb.sub_modes[i]);
      }
    }
    write_tree(e, vp8::kUvModeTree, vp8::kKfUvModeProbs, mb.chroma_mode);
  }
  return flush_bool_encoder(e);
}

std::vector<std::uint8_t> vp8_token_partition(std::span<const EncodedMacroblock> mbs,
                                              std::uint32_t mb_width,
                                              const vp8::CoeffProbs& probs) {
  BoolEncoder e;
  walk_macroblocks(mbs, mb_width, [&](int type, int ctx, const CoeffBlock& b) {
    write_block_tokens(e, probs, type, ctx, b);
  });
  return flush_bool_encoder(e);
}

CodecResult<std::vector<std::uint8_t>> vp8_assemble_frame(std::uint32_t width, std::uint32_t height,
                                                          std::span<const std::uint8_t> first,
                                                          std::span<const std::uint8_t> tokens) {
  if (first.size() > kMaxFirstPartition) {
    return core::Err{
        CodecError::encode_failed(ImageFormat::WebP, "first partition exceeds 524287 bytes")};
  }
  std::vector<std::uint8_t> out;
  out.reserve(10 + first.size() + tokens.size());
  const std::uint32_t tag = (static_cast<std::uint32_t>(first.size()) << 5) | 0x10;
  out.insert(out.end(),
             {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
              static_cast<std::uint8_t>(tag >> 16), 0x9D, 0x01, 0x2A,
              static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
              static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8)});
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), tokens.begin(), tokens.end());
  return out;
}

CodecResult<std::vector<std::uint8_t>> vp8_encode_frame(const YuvPlanes& planes,
                                                        std::uint8_t quality) {
  if (planes.width == 0 || planes.height == 0 || planes.width > kVp8MaxSide ||
      planes.height > kVp8MaxSide) {
    return core::Err{
        CodecError::encode_failed(ImageFormat::WebP, "VP8 frames are 1 to 16383 pixels per side")};
  }
  const std::uint64_t cw = planes.width - planes.width / 2, ch = planes.height - planes.height / 2;
  if (planes.y.size() != std::uint64_t{planes.width} * planes.height ||
      planes.u.size() != cw * ch || planes.v.size() != cw * ch) {
    return core::Err{
        CodecError::encode_failed(ImageFormat::WebP, "plane sizes do not match the dimensions")};
  }
  Vp8Encoder enc(planes, vp8_quality_to_qi(quality));
  for (std::uint32_t y = 0; y < enc.mb_height(); ++y) {
    for (std::uint32_t x = 0; x < enc.mb_width(); ++x) vp8_encode_macroblock(enc, x, y);
  }
  const std::vector<EncodedMacroblock> mbs = enc.take_macroblocks();
  TokenCounts counts{};
  walk_macroblocks(mbs, enc.mb_width(), [&](int type, int ctx, const CoeffBlock& b) {
    count_block_tokens(counts, type, ctx, b);
  });
  const vp8::CoeffProbs probs = adapt_coeff_probs(counts);
  const auto first = vp8_first_partition(mbs, enc.mb_width(), enc.qi(), probs);
  const auto tokens = vp8_token_partition(mbs, enc.mb_width(), probs);
  return vp8_assemble_frame(planes.width, planes.height, first, tokens);
}

}  // namespace av::codecs
