#include <gtest/gtest.h>

#include <webp/decode.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "codecs/codecs/vp8/vp8.h"
#include "encode_fixtures.h"

using namespace av::codecs;

namespace {

// A photo-like test image: texture and edges on the left, a smooth
// gradient on the right (so both luma routes occur).
YuvPlanes test_planes(std::uint32_t w, std::uint32_t h, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> rgb(std::size_t{w} * h * 3);
  std::uint32_t state = seed * 2654435761u;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      std::uint8_t* p = &rgb[(std::size_t{y} * w + x) * 3];
      if (x >= w / 2) {
        p[0] = static_cast<std::uint8_t>(x + y);
        p[1] = static_cast<std::uint8_t>(100 + y / 2);
        p[2] = static_cast<std::uint8_t>(200 - x / 2);
        continue;
      }
      const std::uint8_t noise = static_cast<std::uint8_t>(state >> 27);
      const bool edge = ((x / 11) + (y / 7)) % 3 == 0;
      p[0] = static_cast<std::uint8_t>((x * 255 / std::max(1u, w - 1) + noise) & 0xFF);
      p[1] = static_cast<std::uint8_t>(edge ? 220 : (y * 3 + noise) & 0xFF);
      p[2] = static_cast<std::uint8_t>(((x ^ y) * 5) & 0xFF);
    }
  }
  return rgb_to_yuv420(rgb, 3, w, h);
}

// The bare VP8 frame wrapped as a simple WebP file.
std::vector<std::uint8_t> wrap_frame(const std::vector<std::uint8_t>& frame) {
  std::vector<std::uint8_t> f = {'R', 'I', 'F', 'F', 0,   0,   0,   0,
                                 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '};
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  u32(static_cast<std::uint32_t>(frame.size()));
  f.insert(f.end(), frame.begin(), frame.end());
  if (frame.size() % 2) f.push_back(0);
  const std::uint32_t riff = static_cast<std::uint32_t>(f.size() - 8);
  for (int i = 0; i < 4; ++i) f[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  return f;
}

struct DecodedYuv {
  std::vector<std::uint8_t> y, u, v;
};
// libwebp's decoding of a frame to YUV without its loop filter: exactly the
// reconstruction the encoder predicted from.
DecodedYuv decode_unfiltered(const std::vector<std::uint8_t>& file, std::uint32_t w,
                             std::uint32_t h) {
  WebPDecoderConfig config;
  EXPECT_TRUE(WebPInitDecoderConfig(&config));
  config.options.bypass_filtering = 1;
  config.output.colorspace = MODE_YUV;
  DecodedYuv out;
  if (WebPDecode(file.data(), file.size(), &config) != VP8_STATUS_OK) {
    ADD_FAILURE() << "libwebp refused the frame";
    return out;
  }
  const WebPYUVABuffer& b = config.output.u.YUVA;
  const std::uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (std::uint32_t r = 0; r < h; ++r)
    out.y.insert(out.y.end(), b.y + r * b.y_stride, b.y + r * b.y_stride + w);
  for (std::uint32_t r = 0; r < ch; ++r) {
    out.u.insert(out.u.end(), b.u + r * b.u_stride, b.u + r * b.u_stride + cw);
    out.v.insert(out.v.end(), b.v + r * b.v_stride, b.v + r * b.v_stride + cw);
  }
  WebPFreeDecBuffer(&config.output);
  return out;
}

// The encoder's reconstruction cropped to the image.
DecodedYuv reconstruction(const Vp8Encoder& enc) {
  const YuvPlanes& p = enc.planes();
  const std::uint32_t cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
  DecodedYuv out;
  for (std::uint32_t r = 0; r < p.height; ++r) {
    const auto* row = &enc.recon_y()[std::size_t{r} * 16 * enc.mb_width()];
    out.y.insert(out.y.end(), row, row + p.width);
  }
  for (std::uint32_t r = 0; r < ch; ++r) {
    const auto* u = &enc.recon_u()[std::size_t{r} * 8 * enc.mb_width()];
    const auto* v = &enc.recon_v()[std::size_t{r} * 8 * enc.mb_width()];
    out.u.insert(out.u.end(), u, u + cw);
    out.v.insert(out.v.end(), v, v + cw);
  }
  return out;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double se = 0;
  for (std::size_t i = 0; i < a.size(); ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (se == 0) return 99.0;
  return 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

// The frame as vp8_encode_frame builds it, with the encoder kept for its
// reconstruction.
struct EncodedFrame {
  std::vector<std::uint8_t> file;
  DecodedYuv recon;
  std::vector<EncodedMacroblock> mbs;
};
EncodedFrame encode_keeping_state(const YuvPlanes& planes, std::uint8_t quality) {
  Vp8Encoder enc(planes, vp8_quality_to_qi(quality));
  for (std::uint32_t y = 0; y < enc.mb_height(); ++y) {
    for (std::uint32_t x = 0; x < enc.mb_width(); ++x) vp8_encode_macroblock(enc, x, y);
  }
  EncodedFrame out;
  out.recon = reconstruction(enc);
  out.mbs = enc.macroblocks();
  auto frame = vp8_encode_frame(planes, quality);
  EXPECT_TRUE(frame.ok());
  out.file = wrap_frame(frame.value());
  return out;
}

}  // namespace

// The decoder reconstructs exactly what the encoder predicted from: any
// difference in prediction edges, transforms, quantisers, modes or tokens
// shows up here, at every quality and with sides that are not multiples of 16.
TEST(Vp8Encoder, LibwebpReconstructsExactlyTheEncodersPlanes) {
  struct Case {
    std::uint32_t w, h;
    std::uint8_t quality;
  };
  for (const Case c : {Case{1, 1, 80}, Case{17, 33, 0}, Case{64, 48, 50}, Case{37, 21, 75},
                       Case{80, 80, 90}, Case{48, 40, 100}, Case{33, 17, 255}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " q" << int(c.quality));
    const YuvPlanes planes = test_planes(c.w, c.h, c.w + c.h);
    const EncodedFrame f = encode_keeping_state(planes, c.quality);
    const DecodedYuv d = decode_unfiltered(f.file, c.w, c.h);
    EXPECT_EQ(d.y, f.recon.y);
    EXPECT_EQ(d.u, f.recon.u);
    EXPECT_EQ(d.v, f.recon.v);
  }
}

TEST(Vp8Encoder, BothLumaRoutesAndSkipsOccurAndQualityRaisesFidelity) {
  // The photo-like image needs 4x4 modes somewhere; a flat area skips.
  const YuvPlanes planes = test_planes(96, 64);
  const EncodedFrame f = encode_keeping_state(planes, 75);
  int bpred = 0, whole = 0;
  for (const auto& mb : f.mbs) (mb.luma_mode == kBPred ? bpred : whole) += 1;
  EXPECT_GT(bpred, 0);
  EXPECT_GT(whole, 0);

  YuvPlanes flat = planes;
  std::fill(flat.y.begin(), flat.y.end(), 90);
  std::fill(flat.u.begin(), flat.u.end(), 128);
  std::fill(flat.v.begin(), flat.v.end(), 128);
  const EncodedFrame ff = encode_keeping_state(flat, 75);
  int skipped = 0;
  for (const auto& mb : ff.mbs) skipped += mb.skip;
  EXPECT_GT(skipped, 0);

  double last = 0;
  for (std::uint8_t q : {10, 50, 90, 100}) {
    const EncodedFrame g = encode_keeping_state(planes, q);
    const double p = psnr(g.recon.y, planes.y);
    EXPECT_GT(p, last) << "quality " << int(q);
    last = p;
  }
  EXPECT_GT(last, 45.0);
}

TEST(Vp8Encoder, QualityToQuantiserIndexAndSteps) {
  struct Case {
    std::uint8_t quality, qi;
  };
  for (const Case c :
       {Case{100, 0}, Case{255, 0}, Case{0, 127}, Case{50, 59}, Case{75, 28}, Case{90, 10}}) {
    EXPECT_EQ(vp8_quality_to_qi(c.quality), c.qi) << int(c.quality);
  }
  EXPECT_EQ(vp8_quant_steps(0), (Vp8QuantSteps{4, 4, 8, 8, 4, 4}));
  EXPECT_EQ(vp8_quant_steps(127), (Vp8QuantSteps{157, 284, 314, 440, 132, 284}));
  struct Level {
    std::uint8_t qi, level;
  };
  for (const Level l : {Level{0, 0}, Level{1, 4}, Level{117, 62}, Level{118, 63}, Level{127, 63}}) {
    EXPECT_EQ(vp8_loop_filter_level(l.qi), l.level) << int(l.qi);
  }
}

TEST(Vp8Encoder, ColourConversionAndEdgePadding) {
  // One pixel: Y from the Rec. 601 studio-swing formula, chroma from itself.
  const std::vector<std::uint8_t> px = {255, 0, 0};
  const YuvPlanes p = rgb_to_yuv420(px, 3, 1, 1);
  EXPECT_EQ(p.y, std::vector<std::uint8_t>{82});
  EXPECT_EQ(p.u, std::vector<std::uint8_t>{90});
  EXPECT_EQ(p.v, std::vector<std::uint8_t>{240});
  // An odd last column pairs with itself: a 3x1 RGBA image's second chroma
  // sample is the third pixel alone; alpha is ignored.
  const std::vector<std::uint8_t> rgba = {0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 255, 0};
  const YuvPlanes q = rgb_to_yuv420(rgba, 4, 3, 1);
  ASSERT_EQ(q.u.size(), 2u);
  EXPECT_EQ(q.u[0], 128);
  EXPECT_EQ(q.u[1], 240);
  EXPECT_EQ(q.v[1], 110);
}

TEST(Vp8Encoder, WholeBlockPredictionEdges) {
  // The top-left macroblock has no edges: DC is 128; V uses the 127 row,
  // H the 129 column, TM clamps left + above - corner (129 + 127 - 127).
  const std::vector<std::uint8_t> plane(32 * 32, 0);
  EXPECT_EQ(vp8_predict_block(plane, 32, 0, 0, 16, 0), std::vector<std::uint8_t>(256, 128));
  EXPECT_EQ(vp8_predict_block(plane, 32, 0, 0, 16, 1), std::vector<std::uint8_t>(256, 127));
  EXPECT_EQ(vp8_predict_block(plane, 32, 0, 0, 16, 2), std::vector<std::uint8_t>(256, 129));
  EXPECT_EQ(vp8_predict_block(plane, 32, 0, 0, 8, 3), std::vector<std::uint8_t>(64, 129));
  // Only the left edge: its rounded mean. Below the top row the corner of
  // the leftmost column is 129.
  std::vector<std::uint8_t> p2(32 * 32, 0);
  for (int r = 0; r < 8; ++r) p2[r * 32 + 7] = static_cast<std::uint8_t>(10 + r);
  EXPECT_EQ(vp8_predict_block(p2, 32, 8, 0, 8, 0)[0], (8 * 10 + 28 + 4) >> 3);
  for (int c = 0; c < 8; ++c) p2[7 * 32 + c] = 200;
  EXPECT_EQ(vp8_predict_block(p2, 32, 0, 8, 8, 3)[0], 200);  // 129 + 200 - 129
}

TEST(Vp8Encoder, TopRowOf127IsPredictedExactlyByVerticalMode) {
  YuvPlanes p;
  p.width = p.height = 16;
  p.y.assign(256, 127);
  p.u.assign(64, 128);
  p.v.assign(64, 128);
  Vp8Encoder enc(p, 28);
  vp8_encode_macroblock(enc, 0, 0);
  const auto& mb = enc.macroblocks()[0];
  EXPECT_EQ(mb.luma_mode, kVPred);
  EXPECT_TRUE(mb.skip);
  EXPECT_EQ(mb.chroma_mode, kDcPred);  // DC 128 is exact and the lowest mode
}

TEST(Vp8Encoder, TransformsAndQuantisers) {
  // The DCT pair returns a residual up to rounding.
  std::array<std::int32_t, 16> r{};
  for (int i = 0; i < 16; ++i) r[i] = (i * 37) % 61 - 30;
  const auto back = vp8_inverse_dct(vp8_forward_dct(r));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], r[i], 1) << i;
  // A flat residual has only a DC coefficient.
  std::array<std::int32_t, 16> flat;
  flat.fill(10);
  const auto f = vp8_forward_dct(flat);
  EXPECT_EQ(f[0], 80);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(f[i], 0);
  // Walsh-Hadamard: halves round away from zero, the inverse restores DCs.
  std::array<std::int32_t, 16> d{};
  d[0] = -1;
  EXPECT_EQ(vp8_forward_wht(d)[0], -1);
  for (int i = 0; i < 16; ++i) d[i] = 40 * i - 300;
  const auto w = vp8_inverse_wht(vp8_forward_wht(d));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(w[i], d[i], 1) << i;
  struct Q {
    std::int32_t c, q, dc, ac;
  };
  for (const Q t : {Q{0, 4, 0, 0}, Q{2, 4, 1, 0}, Q{-2, 4, -1, 0}, Q{-3, 4, -1, -1}, Q{9, 16, 1, 1},
                    Q{8, 16, 1, 0}, Q{1000000, 4, 2048, 2048}}) {
    EXPECT_EQ(vp8_quantize_dc(t.c, t.q), t.dc) << t.c << "/" << t.q;
    EXPECT_EQ(vp8_quantize_ac(t.c, t.q), t.ac) << t.c << "/" << t.q;
  }
}

TEST(Vp8Encoder, SubblockPredictorsFollowTheirDirection) {
  const std::array<std::uint8_t, 8> A = {10, 20, 30, 40, 50, 60, 70, 80};
  const std::array<std::uint8_t, 4> L = {100, 110, 120, 130};
  const std::uint8_t P = 5;
  // B_VE_PRED smooths the above row; B_HU_PRED ends in the last left pixel;
  // B_LD_PRED runs along the anti-diagonal; B_RD_PRED along the diagonal.
  const auto ve = vp8_predict_subblock(A, L, P, 2);
  EXPECT_EQ(ve[0], (5 + 2 * 10 + 20 + 2) >> 2);
  EXPECT_EQ(ve[12 + 3], (30 + 2 * 40 + 50 + 2) >> 2);
  const auto hu = vp8_predict_subblock(A, L, P, 9);
  EXPECT_EQ(hu[15], 130);
  EXPECT_EQ(hu[0], (100 + 110 + 1) >> 1);
  const auto ld = vp8_predict_subblock(A, L, P, 4);
  EXPECT_EQ(ld[1], ld[4]);
  EXPECT_EQ(ld[15], (70 + 2 * 80 + 80 + 2) >> 2);
  const auto rd = vp8_predict_subblock(A, L, P, 5);
  EXPECT_EQ(rd[0], rd[5]);
  EXPECT_EQ(rd[0], (100 + 2 * 5 + 10 + 2) >> 2);
}

TEST(Vp8BoolEncoder, CarryRunsThroughBytesOf255) {
  BoolEncoder e;
  e.output = {0x12, 0xFF, 0xFF};
  e.bottom = 0x80000000;
  e.range = 255;
  e.bit_count = 8;
  // A zero at probability 1 renormalises while bit 31 of bottom is set.
  write_bool(e, 1, false);
  ASSERT_GE(e.output.size(), 3u);
  EXPECT_EQ(e.output[0], 0x13);
  EXPECT_EQ(e.output[1], 0x00);
  EXPECT_EQ(e.output[2], 0x00);
}

TEST(Vp8BoolEncoder, RoundTripsThroughAReferenceBoolDecoder) {
  // The RFC's boolean decoder, read back over the written bytes.
  BoolEncoder e;
  std::vector<std::pair<std::uint8_t, bool>> bits;
  std::uint32_t s = 7;
  for (int i = 0; i < 5000; ++i) {
    s = s * 1103515245u + 12345u;
    const std::uint8_t p = static_cast<std::uint8_t>(1 + (s >> 24) % 255);
    const bool b = ((s >> 8) & 0xFF) >= p;
    bits.push_back({p, b});
    write_bool(e, p, b);
  }
  const std::vector<std::uint8_t> out = flush_bool_encoder(e);
  std::size_t pos = 0;
  std::uint32_t value = 0, range = 255;
  int bit_count = 0;
  for (int i = 0; i < 2; ++i) value = (value << 8) | (pos < out.size() ? out[pos++] : 0);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const std::uint32_t split = 1 + (((range - 1) * bits[i].first) >> 8);
    const std::uint32_t big = split << 8;
    bool b;
    if (value >= big) {
      b = true;
      range -= split;
      value -= big;
    } else {
      b = false;
      range = split;
    }
    while (range < 128) {
      value <<= 1;
      range <<= 1;
      if (++bit_count == 8) {
        bit_count = 0;
        value |= pos < out.size() ? out[pos++] : 0;
      }
    }
    ASSERT_EQ(b, bits[i].second) << "bit " << i;
  }
}

TEST(Vp8Tokens, TreePathsAndBlockWalk) {
  // EOB is the first zero branch; after a zero token the walk starts at node 2.
  EXPECT_EQ(coeff_tree_path(0, 11), (std::vector<TreeStep>{{0, false}}));
  EXPECT_EQ(coeff_tree_path(0, 0), (std::vector<TreeStep>{{0, true}, {2, false}}));
  EXPECT_EQ(coeff_tree_path(2, 1), (std::vector<TreeStep>{{2, true}, {4, false}}));
  EXPECT_EQ(coeff_tree_path(0, 10).size(), 7u);

  // A block ending at index 15 has no EOB; one with first == end is just an EOB.
  CoeffBlock full;
  full.coeffs.fill(0);
  full.coeffs[15] = 1;
  full.end = 16;
  TokenCounts counts{};
  count_block_tokens(counts, 3, 0, full);
  EXPECT_EQ(counts[3][0][0][0][1], 1u);  // index 0: "not EOB"
  EXPECT_EQ(counts[3][7][0][0][0], 0u);  // no EOB at index 15's band
  EXPECT_EQ(counts[3][7][0][1][1], 1u);  // index 15: nonzero, from node 2
  TokenCounts eob{};
  CoeffBlock empty;
  empty.first = empty.end = 1;
  count_block_tokens(eob, 0, 2, empty);
  EXPECT_EQ(eob[0][1][2][0][0], 1u);

  // A level of 2048 is CAT6 with extra value 1981: 11 extra bits and a sign.
  CoeffBlock big;
  big.coeffs[0] = -2048;
  big.end = 1;
  BoolEncoder a, b;
  write_block_tokens(a, vp8::kDefaultCoeffProbs, 1, 0, big);
  for (const auto& s : coeff_tree_path(0, 10))
    write_bool(b, vp8::kDefaultCoeffProbs[1][0][0][s.node / 2], s.bit);
  for (int k = 10; k >= 0; --k) write_bool(b, vp8::kPcat6[10 - k], (1981 >> k) & 1);
  write_bool(b, 128, true);
  for (const auto& s : coeff_tree_path(0, 11))
    write_bool(b, vp8::kDefaultCoeffProbs[1][1][2][s.node / 2], s.bit);
  EXPECT_EQ(flush_bool_encoder(a), flush_bool_encoder(b));
}

TEST(Vp8Tokens, ProbabilityAdaptationThresholds) {
  // [type 1][band 0][ctx 0][node 1] defaults to the table's value; all-zero
  // branches favour a probability near 255.
  TokenCounts c{};
  const std::uint8_t def = vp8::kDefaultCoeffProbs[1][0][0][1];
  c[1][0][0][1][0] = 23;
  EXPECT_EQ(adapt_coeff_probs(c)[1][0][0][1], def) << "23 samples never adapt";
  c[1][0][0][1][0] = 24;
  const std::uint8_t adapted = adapt_coeff_probs(c)[1][0][0][1];
  const double saving = 24 * std::log2(255 / 256.0) - 24 * std::log2(def / 256.0);
  EXPECT_EQ(adapted, saving > 18.0 ? 255 : def);
  // Counts that already match the default gain nothing.
  TokenCounts same{};
  same[0][1][0][0][0] = 1000ull * vp8::kDefaultCoeffProbs[0][1][0][0] / 256;
  same[0][1][0][0][1] = 1000 - same[0][1][0][0][0];
  EXPECT_EQ(adapt_coeff_probs(same), vp8::kDefaultCoeffProbs);
}

TEST(Vp8Frame, SkipProbabilityAndAllSkippedFrame) {
  std::vector<EncodedMacroblock> mbs(4);
  for (auto& m : mbs) m.skip = true;
  EXPECT_EQ(vp8_skip_probability(mbs), 1);
  for (auto& m : mbs) m.skip = false;
  EXPECT_EQ(vp8_skip_probability(mbs), 255);
  mbs[0].skip = true;
  EXPECT_EQ(vp8_skip_probability(mbs), (3 * 256 + 2) / 4);

  // A flat grey frame: every macroblock skips, so the token partition is
  // only the four flush bytes and no probability is updated.
  YuvPlanes p;
  p.width = 40;
  p.height = 24;
  p.y.assign(40 * 24, 128);
  p.u.assign(20 * 12, 128);
  p.v.assign(20 * 12, 128);
  const auto frame = vp8_encode_frame(p, 80);
  ASSERT_TRUE(frame.ok());
  const auto& f = frame.value();
  const std::uint32_t tag = f[0] | (f[1] << 8) | (f[2] << 16);
  EXPECT_EQ(tag & 0x1F, 0x10u);  // key frame, version 0, shown
  const std::uint32_t first = tag >> 5;
  EXPECT_EQ(f.size(), 10 + first + 4);
  EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 3, f.begin() + 10),
            (std::vector<std::uint8_t>{0x9D, 0x01, 0x2A, 40, 0, 24, 0}));
}

TEST(Vp8Frame, RefusesWhatTheFrameCannotHold) {
  YuvPlanes p;
  p.width = 16384;
  p.height = 1;
  auto r = vp8_encode_frame(p, 80);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), CodecError::encode_failed(ImageFormat::WebP,
                                                 "VP8 frames are 1 to 16383 pixels per side"));
  p.width = 2;
  p.y.assign(2, 0);
  p.u.assign(2, 0);  // one chroma sample expected
  p.v.assign(1, 0);
  r = vp8_encode_frame(p, 80);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "plane sizes do not match the dimensions");

  // The frame tag holds the first partition's length in 19 bits.
  const std::vector<std::uint8_t> first(524288, 0), tokens(4, 0);
  auto big = vp8_assemble_frame(16, 16, first, tokens);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error(),
            CodecError::encode_failed(ImageFormat::WebP, "first partition exceeds 524287 bytes"));
  auto fits = vp8_assemble_frame(16, 16, std::span(first).first(524287), tokens);
  ASSERT_TRUE(fits.ok());
  EXPECT_EQ(fits.value()[2], 0xFF);  // 524287 << 5 | 0x10, top byte
}
