// VP8 macroblock coding: colour conversion, quantiser choice, intra
// prediction, the transforms and the reconstruction a decoder repeats.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "codecs/codecs/vp8/vp8.h"
#include "core/contract.h"
#include "core/saturate.h"

namespace av::codecs {

namespace {

using vp8::kZigzag;

constexpr std::uint8_t kAboveEdge = 127;
constexpr std::uint8_t kLeftEdge = 129;

std::uint8_t clamp255(std::int32_t v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// A flooring shift of a possibly negative value (>> on a negative signed
// integer is arithmetic on every supported compiler since C++20).
constexpr std::int32_t shr(std::int32_t v, int s) {
  return v >> s;
}

std::uint8_t avg2(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint8_t>((a + b + 1) >> 1);
}
std::uint8_t avg3(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  return static_cast<std::uint8_t>((a + 2 * b + c + 2) >> 2);
}

// A reconstruction plane with its stride; positions past the end read 127.
struct PlaneView {
  std::span<const std::uint8_t> data;
  std::uint32_t stride;
  std::uint8_t at(std::uint64_t x, std::uint64_t y) const {
    const std::uint64_t i = y * stride + x;
    return x < stride && i < data.size() ? data[i] : kAboveEdge;
  }
};

std::uint64_t sse(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  std::uint64_t s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::int64_t d = std::int64_t{a[i]} - b[i];
    s += static_cast<std::uint64_t>(d * d);
  }
  return s;
}

// The last coded zigzag index + 1 of the levels (0 when all are zero).
std::uint64_t block_end(const std::array<std::int32_t, 16>& levels) {
  for (std::uint64_t i = 16; i > 0; --i) {
    if (levels[i - 1] != 0) return i;
  }
  return 0;
}

// A block of the input plane, the last column and row repeated past the edge.
std::vector<std::uint8_t> input_block(std::span<const std::uint8_t> plane, std::uint32_t w,
                                      std::uint32_t h, std::uint32_t x0, std::uint32_t y0,
                                      std::uint32_t size) {
  std::vector<std::uint8_t> out(std::size_t{size} * size);
  for (std::uint32_t r = 0; r < size; ++r) {
    const std::uint64_t y = std::min<std::uint64_t>(std::uint64_t{y0} + r, h - 1);
    for (std::uint32_t c = 0; c < size; ++c) {
      const std::uint64_t x = std::min<std::uint64_t>(std::uint64_t{x0} + c, w - 1);
      out[std::size_t{r} * size + c] = plane[y * w + x];
    }
  }
  return out;
}

// Quantises a transformed 4x4 block into zigzag order: position 0 with the
// DC step and rule (unless skipped_dc), the others with the AC step.
struct Quantised {
  std::array<std::int32_t, 16> levels{};   // zigzag order
  std::array<std::int32_t, 16> dequant{};  // transform order
};
Quantised quantise_block(const std::array<std::int32_t, 16>& coeffs, std::int32_t dc_step,
                         std::int32_t ac_step, bool skip_dc) {
  Quantised q;
  for (int zz = skip_dc ? 1 : 0; zz < 16; ++zz) {
    const int pos = kZigzag[zz];
    const std::int32_t level =
        pos == 0 ? vp8_quantize_dc(coeffs[pos], dc_step) : vp8_quantize_ac(coeffs[pos], ac_step);
    q.levels[zz] = level;
    q.dequant[pos] = level * (pos == 0 ? dc_step : ac_step);
  }
  return q;
}

// The 4x4 residual of an input and a prediction, both of the given stride.
std::array<std::int32_t, 16> residual4(const std::uint8_t* in, std::uint32_t in_stride,
                                       const std::uint8_t* pred, std::uint32_t pred_stride) {
  std::array<std::int32_t, 16> r{};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      r[y * 4 + x] = std::int32_t{in[y * in_stride + x]} - pred[y * pred_stride + x];
    }
  }
  return r;
}

// prediction + residual, clamped, into the plane at (x0, y0).
void reconstruct4(std::vector<std::uint8_t>& plane, std::uint32_t stride, std::uint32_t x0,
                  std::uint32_t y0, const std::uint8_t* pred, std::uint32_t pred_stride,
                  const std::array<std::int32_t, 16>& residual) {
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      const std::uint64_t i = std::uint64_t{y0 + y} * stride + x0 + x;
      if (x0 + x >= stride || i >= plane.size()) continue;
      plane[i] = clamp255(std::int32_t{pred[y * pred_stride + x]} + residual[y * 4 + x]);
    }
  }
}

// Chroma (one plane, 8x8) coded with the chosen prediction.
void code_chroma_plane(std::vector<std::uint8_t>& recon, std::uint32_t stride, std::uint32_t x0,
                       std::uint32_t y0, const std::vector<std::uint8_t>& input,
                       const std::vector<std::uint8_t>& pred, const Vp8QuantSteps& s,
                       std::array<CoeffBlock, 4>& blocks) {
  for (std::uint32_t b = 0; b < 4; ++b) {
    const std::uint32_t bx = (b % 2) * 4, by = (b / 2) * 4;
    const auto res = residual4(&input[by * 8 + bx], 8, &pred[by * 8 + bx], 8);
    const Quantised q = quantise_block(vp8_forward_dct(res), s.uv_dc, s.uv_ac, false);
    blocks[b].coeffs = q.levels;
    blocks[b].first = 0;
    blocks[b].end = block_end(q.levels);
    reconstruct4(recon, stride, x0 + bx, y0 + by, &pred[by * 8 + bx], 8,
                 vp8_inverse_dct(q.dequant));
  }
}

}  // namespace

YuvPlanes rgb_to_yuv420(std::span<const std::uint8_t> pixels, std::uint32_t bytes_per_pixel,
                        std::uint32_t width, std::uint32_t height) {
  if ((bytes_per_pixel != 3 && bytes_per_pixel != 4) ||
      pixels.size() != std::uint64_t{width} * height * bytes_per_pixel) {
    core::contract_violation("rgb_to_yuv420: pixel buffer does not match the size");
  }
  YuvPlanes p;
  p.width = width;
  p.height = height;
  const std::uint32_t cw = width - width / 2, ch = height - height / 2;
  p.y.resize(std::size_t{width} * height);
  p.u.resize(std::size_t{cw} * ch);
  p.v.resize(std::size_t{cw} * ch);
  auto px = [&](std::uint64_t x, std::uint64_t y) {
    return &pixels[(y * width + x) * bytes_per_pixel];
  };
  for (std::uint64_t y = 0; y < height; ++y) {
    for (std::uint64_t x = 0; x < width; ++x) {
      const std::uint8_t* q = px(x, y);
      p.y[y * width + x] =
          static_cast<std::uint8_t>(((66 * q[0] + 129 * q[1] + 25 * q[2] + 128) >> 8) + 16);
    }
  }
  for (std::uint64_t cy = 0; cy < ch; ++cy) {
    const std::uint64_t r0 = std::min<std::uint64_t>(2 * cy, height - 1);
    const std::uint64_t r1 = std::min<std::uint64_t>(2 * cy + 1, height - 1);
    for (std::uint64_t cx = 0; cx < cw; ++cx) {
      const std::uint64_t c0 = std::min<std::uint64_t>(2 * cx, width - 1);
      const std::uint64_t c1 = std::min<std::uint64_t>(2 * cx + 1, width - 1);
      std::int32_t avg[3];
      for (int k = 0; k < 3; ++k) {
        avg[k] = (px(c0, r0)[k] + px(c1, r0)[k] + px(c0, r1)[k] + px(c1, r1)[k] + 2) >> 2;
      }
      const std::int32_t r = avg[0], g = avg[1], b = avg[2];
      p.u[cy * cw + cx] = static_cast<std::uint8_t>(shr(112 * b - 38 * r - 74 * g + 128, 8) + 128);
      p.v[cy * cw + cx] = static_cast<std::uint8_t>(shr(112 * r - 94 * g - 18 * b + 128, 8) + 128);
    }
  }
  return p;
}

std::uint8_t vp8_quality_to_qi(std::uint8_t quality) {
  const double q = std::min<std::uint8_t>(quality, 100);
  const double qi = std::round(127.0 * std::pow((100.0 - q) / 100.0, 1.1));
  return static_cast<std::uint8_t>(std::clamp(core::saturating_cast<int>(qi), 0, 127));
}

Vp8QuantSteps vp8_quant_steps(std::uint8_t qi) {
  if (qi > 127) core::contract_violation("vp8_quant_steps: quantiser index above 127");
  Vp8QuantSteps s;
  s.y1_dc = vp8::kDcQLookup[qi];
  s.y1_ac = vp8::kAcQLookup[qi];
  s.y2_dc = 2 * vp8::kDcQLookup[qi];
  s.y2_ac = std::max(vp8::kAcQLookup[qi] * 155 / 100, 8);
  s.uv_dc = std::min<std::int32_t>(vp8::kDcQLookup[qi], 132);
  s.uv_ac = vp8::kAcQLookup[qi];
  return s;
}

std::int32_t vp8_quantize_dc(std::int32_t c, std::int32_t q) {
  const std::int32_t m = std::min((std::abs(c) + q / 2) / q, 2048);
  return c < 0 ? -m : m;
}

std::int32_t vp8_quantize_ac(std::int32_t c, std::int32_t q) {
  const std::int32_t m = std::min((std::abs(c) + ((7 * q) >> 4)) / q, 2048);
  return c < 0 ? -m : m;
}

std::array<std::int32_t, 16> vp8_forward_dct(const std::array<std::int32_t, 16>& in) {
  std::array<std::int32_t, 16> t{};
  for (int c = 0; c < 4; ++c) {
    const std::int32_t x0 = in[c], x1 = in[4 + c], x2 = in[8 + c], x3 = in[12 + c];
    t[c] = x0 + x1 + x2 + x3;
    t[8 + c] = (x0 + x3) - (x1 + x2);
    t[4 + c] = shr((x0 - x3) * 85627 + (x1 - x2) * 35468 + 32768, 16);
    t[12 + c] = shr((x0 - x3) * 35468 - (x1 - x2) * 85627 + 32768, 16);
  }
  std::array<std::int32_t, 16> out{};
  for (int k = 0; k < 4; ++k) {
    const std::int32_t s0 = t[4 * k], s1 = t[4 * k + 1], s2 = t[4 * k + 2], s3 = t[4 * k + 3];
    out[4 * k] = shr(s0 + s1 + s2 + s3 + 1, 1);
    out[4 * k + 2] = shr((s0 + s3) - (s1 + s2) + 1, 1);
    out[4 * k + 1] = shr((s0 - s3) * 85627 + (s1 - s2) * 35468 + 65536, 17);
    out[4 * k + 3] = shr((s0 - s3) * 35468 - (s1 - s2) * 85627 + 65536, 17);
  }
  return out;
}

std::array<std::int32_t, 16> vp8_inverse_dct(const std::array<std::int32_t, 16>& in) {
  constexpr std::int32_t kC = 20091, kS = 35468;
  std::array<std::int32_t, 16> t{};
  for (int i = 0; i < 4; ++i) {
    const std::int32_t a1 = in[i] + in[8 + i];
    const std::int32_t b1 = in[i] - in[8 + i];
    std::int32_t temp1 = shr(in[4 + i] * kS, 16);
    std::int32_t temp2 = in[12 + i] + shr(in[12 + i] * kC, 16);
    const std::int32_t c1 = temp1 - temp2;
    temp1 = in[4 + i] + shr(in[4 + i] * kC, 16);
    temp2 = shr(in[12 + i] * kS, 16);
    const std::int32_t d1 = temp1 + temp2;
    t[i] = a1 + d1;
    t[12 + i] = a1 - d1;
    t[4 + i] = b1 + c1;
    t[8 + i] = b1 - c1;
  }
  std::array<std::int32_t, 16> out{};
  for (int i = 0; i < 4; ++i) {
    const std::int32_t* ip = &t[4 * i];
    const std::int32_t a1 = ip[0] + ip[2];
    const std::int32_t b1 = ip[0] - ip[2];
    std::int32_t temp1 = shr(ip[1] * kS, 16);
    std::int32_t temp2 = ip[3] + shr(ip[3] * kC, 16);
    const std::int32_t c1 = temp1 - temp2;
    temp1 = ip[1] + shr(ip[1] * kC, 16);
    temp2 = shr(ip[3] * kS, 16);
    const std::int32_t d1 = temp1 + temp2;
    out[4 * i] = shr(a1 + d1 + 4, 3);
    out[4 * i + 3] = shr(a1 - d1 + 4, 3);
    out[4 * i + 1] = shr(b1 + c1 + 4, 3);
    out[4 * i + 2] = shr(b1 - c1 + 4, 3);
  }
  return out;
}

std::array<std::int32_t, 16> vp8_forward_wht(const std::array<std::int32_t, 16>& d) {
  // Vertical pass over the columns, then horizontal over the rows, with the
  // rows of H: (1,1,1,1), (1,1,-1,-1), (1,-1,-1,1), (1,-1,1,-1).
  std::array<std::int32_t, 16> t{};
  for (int c = 0; c < 4; ++c) {
    const std::int32_t x0 = d[c], x1 = d[4 + c], x2 = d[8 + c], x3 = d[12 + c];
    t[c] = x0 + x1 + x2 + x3;
    t[4 + c] = x0 + x1 - x2 - x3;
    t[8 + c] = x0 - x1 - x2 + x3;
    t[12 + c] = x0 - x1 + x2 - x3;
  }
  std::array<std::int32_t, 16> out{};
  for (int r = 0; r < 4; ++r) {
    const std::int32_t x0 = t[4 * r], x1 = t[4 * r + 1], x2 = t[4 * r + 2], x3 = t[4 * r + 3];
    const std::int32_t w[4] = {x0 + x1 + x2 + x3, x0 + x1 - x2 - x3, x0 - x1 - x2 + x3,
                               x0 - x1 + x2 - x3};
    for (int u = 0; u < 4; ++u) {
      // Halved, rounding half away from zero.
      out[4 * r + u] = (w[u] + (w[u] > 0) - (w[u] < 0)) / 2;
    }
  }
  return out;
}

std::array<std::int32_t, 16> vp8_inverse_wht(const std::array<std::int32_t, 16>& in) {
  std::array<std::int32_t, 16> t{};
  for (int i = 0; i < 4; ++i) {
    const std::int32_t a1 = in[i] + in[12 + i];
    const std::int32_t b1 = in[4 + i] + in[8 + i];
    const std::int32_t c1 = in[4 + i] - in[8 + i];
    const std::int32_t d1 = in[i] - in[12 + i];
    t[i] = a1 + b1;
    t[4 + i] = c1 + d1;
    t[8 + i] = a1 - b1;
    t[12 + i] = d1 - c1;
  }
  std::array<std::int32_t, 16> out{};
  for (int i = 0; i < 4; ++i) {
    const std::int32_t* ip = &t[4 * i];
    const std::int32_t a1 = ip[0] + ip[3];
    const std::int32_t b1 = ip[1] + ip[2];
    const std::int32_t c1 = ip[1] - ip[2];
    const std::int32_t d1 = ip[0] - ip[3];
    out[4 * i] = shr(a1 + b1 + 3, 3);
    out[4 * i + 1] = shr(c1 + d1 + 3, 3);
    out[4 * i + 2] = shr(a1 - b1 + 3, 3);
    out[4 * i + 3] = shr(d1 - c1 + 3, 3);
  }
  return out;
}

std::vector<std::uint8_t> vp8_predict_block(std::span<const std::uint8_t> plane,
                                            std::uint32_t stride, std::uint32_t x, std::uint32_t y,
                                            std::uint32_t size, std::uint8_t mode) {
  if ((size != 16 && size != 8) || mode > 3) {
    core::contract_violation("vp8_predict_block: size 16 or 8 and mode 0..3");
  }
  const PlaneView pv{plane, stride};
  const bool has_above = y > 0, has_left = x > 0;
  std::array<std::uint8_t, 16> above{}, left{};
  for (std::uint32_t i = 0; i < size; ++i) {
    above[i] = has_above ? pv.at(std::uint64_t{x} + i, y - 1) : kAboveEdge;
    left[i] = has_left ? pv.at(x - 1, std::uint64_t{y} + i) : kLeftEdge;
  }
  const std::uint8_t corner = !has_above ? kAboveEdge : !has_left ? kLeftEdge : pv.at(x - 1, y - 1);
  std::vector<std::uint8_t> out(std::size_t{size} * size);
  const int shift = size == 16 ? 4 : 3;
  switch (mode) {
    case kDcPred: {
      std::uint32_t v = 128;
      std::uint32_t sa = 0, sl = 0;
      for (std::uint32_t i = 0; i < size; ++i) sa += above[i], sl += left[i];
      if (has_above && has_left) {
        v = (sa + sl + size) >> (shift + 1);
      } else if (has_above) {
        v = (sa + size / 2) >> shift;
      } else if (has_left) {
        v = (sl + size / 2) >> shift;
      }
      std::fill(out.begin(), out.end(), static_cast<std::uint8_t>(v));
      break;
    }
    case kVPred:
      for (std::uint32_t r = 0; r < size; ++r) {
        std::memcpy(&out[r * size], above.data(), size);
      }
      break;
    case kHPred:
      for (std::uint32_t r = 0; r < size; ++r) {
        std::fill_n(&out[r * size], size, left[r]);
      }
      break;
    default:
      for (std::uint32_t r = 0; r < size; ++r) {
        for (std::uint32_t c = 0; c < size; ++c) {
          out[r * size + c] = clamp255(std::int32_t{left[r]} + above[c] - corner);
        }
      }
      break;
  }
  return out;
}

std::array<std::uint8_t, 16> vp8_predict_subblock(const std::array<std::uint8_t, 8>& A,
                                                  const std::array<std::uint8_t, 4>& L,
                                                  std::uint8_t P, std::uint8_t mode) {
  std::array<std::uint8_t, 16> b{};
  auto at = [&](int r, int c) -> std::uint8_t& { return b[r * 4 + c]; };
  // The edge from the bottom-left to the top-right corner.
  const std::uint8_t E[9] = {L[3], L[2], L[1], L[0], P, A[0], A[1], A[2], A[3]};
  switch (mode) {
    case 0: {  // B_DC_PRED
      std::uint32_t v = 4;
      for (int i = 0; i < 4; ++i) v += A[i] + L[i];
      b.fill(static_cast<std::uint8_t>(v >> 3));
      break;
    }
    case 1:  // B_TM_PRED
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) at(r, c) = clamp255(std::int32_t{L[r]} + A[c] - P);
      }
      break;
    case 2:  // B_VE_PRED
      for (int c = 0; c < 4; ++c) {
        const std::uint8_t v = avg3(c == 0 ? P : A[c - 1], A[c], A[c + 1]);
        for (int r = 0; r < 4; ++r) at(r, c) = v;
      }
      break;
    case 3: {  // B_HE_PRED
      const std::uint8_t rows[4] = {avg3(P, L[0], L[1]), avg3(L[0], L[1], L[2]),
                                    avg3(L[1], L[2], L[3]), avg3(L[2], L[3], L[3])};
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) at(r, c) = rows[r];
      }
      break;
    }
    case 4:  // B_LD_PRED
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
          const int i = r + c;
          at(r, c) = i < 6 ? avg3(A[i], A[i + 1], A[i + 2]) : avg3(A[6], A[7], A[7]);
        }
      }
      break;
    case 5:  // B_RD_PRED
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) at(r, c) = avg3(E[3 - r + c], E[4 - r + c], E[5 - r + c]);
      }
      break;
    case 6:  // B_VR_PRED
      at(3, 0) = avg3(E[1], E[2], E[3]);
      at(2, 0) = avg3(E[2], E[3], E[4]);
      at(3, 1) = at(1, 0) = avg3(E[3], E[4], E[5]);
      at(2, 1) = at(0, 0) = avg2(E[4], E[5]);
      at(3, 2) = at(1, 1) = avg3(E[4], E[5], E[6]);
      at(2, 2) = at(0, 1) = avg2(E[5], E[6]);
      at(3, 3) = at(1, 2) = avg3(E[5], E[6], E[7]);
      at(2, 3) = at(0, 2) = avg2(E[6], E[7]);
      at(1, 3) = avg3(E[6], E[7], E[8]);
      at(0, 3) = avg2(E[7], E[8]);
      break;
    case 7:  // B_VL_PRED
      at(0, 0) = avg2(A[0], A[1]);
      at(1, 0) = avg3(A[0], A[1], A[2]);
      at(2, 0) = at(0, 1) = avg2(A[1], A[2]);
      at(1, 1) = at(3, 0) = avg3(A[1], A[2], A[3]);
      at(2, 1) = at(0, 2) = avg2(A[2], A[3]);
      at(3, 1) = at(1, 2) = avg3(A[2], A[3], A[4]);
      at(2, 2) = at(0, 3) = avg2(A[3], A[4]);
      at(3, 2) = at(1, 3) = avg3(A[3], A[4], A[5]);
      at(2, 3) = avg3(A[4], A[5], A[6]);
      at(3, 3) = avg3(A[5], A[6], A[7]);
      break;
    case 8:  // B_HD_PRED
      at(3, 0) = avg2(E[0], E[1]);
      at(3, 1) = avg3(E[0], E[1], E[2]);
      at(2, 0) = at(3, 2) = avg2(E[1], E[2]);
      at(2, 1) = at(3, 3) = avg3(E[1], E[2], E[3]);
      at(2, 2) = at(1, 0) = avg2(E[2], E[3]);
      at(2, 3) = at(1, 1) = avg3(E[2], E[3], E[4]);
      at(1, 2) = at(0, 0) = avg2(E[3], E[4]);
      at(1, 3) = at(0, 1) = avg3(E[3], E[4], E[5]);
      at(0, 2) = avg3(E[4], E[5], E[6]);
      at(0, 3) = avg3(E[5], E[6], E[7]);
      break;
    case 9:  // B_HU_PRED
      at(0, 0) = avg2(L[0], L[1]);
      at(0, 1) = avg3(L[0], L[1], L[2]);
      at(0, 2) = at(1, 0) = avg2(L[1], L[2]);
      at(0, 3) = at(1, 1) = avg3(L[1], L[2], L[3]);
      at(1, 2) = at(2, 0) = avg2(L[2], L[3]);
      at(1, 3) = at(2, 1) = avg3(L[2], L[3], L[3]);
      at(2, 2) = at(2, 3) = L[3];
      for (int c = 0; c < 4; ++c) at(3, c) = L[3];
      break;
    default:
      core::contract_violation("vp8_predict_subblock: mode 0..9");
  }
  return b;
}

Vp8Encoder::Vp8Encoder(const YuvPlanes& planes, std::uint8_t qi)
    : planes_(&planes),
      mb_width_((planes.width + 15) / 16),
      mb_height_((planes.height + 15) / 16),
      qi_(qi),
      steps_(vp8_quant_steps(qi)) {
  const std::uint32_t cw = planes.width - planes.width / 2;
  const std::uint32_t ch = planes.height - planes.height / 2;
  if (planes.width == 0 || planes.height == 0 || planes.width > kVp8MaxSide ||
      planes.height > kVp8MaxSide ||
      planes.y.size() != std::uint64_t{planes.width} * planes.height ||
      planes.u.size() != std::uint64_t{cw} * ch || planes.v.size() != std::uint64_t{cw} * ch) {
    core::contract_violation("Vp8Encoder: planes do not match their dimensions");
  }
  recon_y_.assign(std::size_t{16} * mb_width_ * 16 * mb_height_, 0);
  recon_u_.assign(std::size_t{8} * mb_width_ * 8 * mb_height_, 0);
  recon_v_.assign(recon_u_.size(), 0);
  macroblocks_.reserve(std::size_t{mb_width_} * mb_height_);
}

void vp8_encode_macroblock(Vp8Encoder& enc, std::uint32_t mbx, std::uint32_t mby) {
  if (mbx >= enc.mb_width_ || mby >= enc.mb_height_ ||
      enc.macroblocks_.size() != std::size_t{mby} * enc.mb_width_ + mbx) {
    core::contract_violation("vp8_encode_macroblock: macroblocks are coded in raster order");
  }
  const YuvPlanes& in = *enc.planes_;
  const Vp8QuantSteps& s = enc.steps_;
  const std::uint32_t ystride = 16 * enc.mb_width_;
  const std::uint32_t cstride = 8 * enc.mb_width_;
  const std::uint32_t cw = in.width - in.width / 2, ch = in.height - in.height / 2;
  const std::uint32_t x0 = 16 * mbx, y0 = 16 * mby;
  EncodedMacroblock mb;

  // 16x16 luma: the best of the four whole-block modes by SSE.
  const std::vector<std::uint8_t> yin = input_block(in.y, in.width, in.height, x0, y0, 16);
  std::vector<std::uint8_t> best16;
  std::uint64_t sse16 = 0;
  std::uint8_t mode16 = 0;
  for (std::uint8_t m = 0; m < 4; ++m) {
    auto pred = vp8_predict_block(enc.recon_y_, ystride, x0, y0, 16, m);
    const std::uint64_t e = sse(pred, yin);
    if (m == 0 || e < sse16) best16 = std::move(pred), sse16 = e, mode16 = m;
  }

  // The 4x4 trial codes into the reconstruction as it goes; a rejected
  // trial puts the macroblock's area back.
  std::array<std::uint8_t, 256> snapshot{};
  for (std::uint32_t r = 0; r < 16; ++r) {
    std::memcpy(&snapshot[r * 16], &enc.recon_y_[std::size_t{y0 + r} * ystride + x0], 16);
  }
  const PlaneView rv{enc.recon_y_, ystride};
  std::uint64_t sum4 = 0;
  std::array<CoeffBlock, 16> trial{};
  for (std::uint32_t i = 0; i < 16; ++i) {
    const std::uint32_t x = x0 + 4 * (i % 4), y = y0 + 4 * (i / 4);
    std::array<std::uint8_t, 8> A{};
    std::array<std::uint8_t, 4> L{};
    for (std::uint32_t k = 0; k < 4; ++k) {
      A[k] = y == 0 ? kAboveEdge : rv.at(x + k, y - 1);
      L[k] = x == 0 ? kLeftEdge : rv.at(x - 1, y + k);
    }
    const std::uint8_t P = y == 0 ? kAboveEdge : x == 0 ? kLeftEdge : rv.at(x - 1, y - 1);
    for (std::uint32_t k = 0; k < 4; ++k) {
      if (i % 4 != 3) {
        A[4 + k] = y == 0 ? kAboveEdge : rv.at(x + 4 + k, y - 1);
      } else if (mby == 0) {
        A[4 + k] = kAboveEdge;
      } else if (mbx + 1 == enc.mb_width_) {
        A[4 + k] = rv.at(x0 + 15, y0 - 1);
      } else {
        A[4 + k] = rv.at(x0 + 16 + k, y0 - 1);
      }
    }
    std::array<std::uint8_t, 16> input4{};
    for (int r = 0; r < 4; ++r) {
      std::memcpy(&input4[r * 4], &yin[(4 * (i / 4) + r) * 16 + 4 * (i % 4)], 4);
    }
    std::array<std::uint8_t, 16> best{};
    std::uint64_t best_sse = 0;
    std::uint8_t best_mode = 0;
    for (std::uint8_t m = 0; m < 10; ++m) {
      const auto pred = vp8_predict_subblock(A, L, P, m);
      const std::uint64_t e = sse(pred, input4);
      if (m == 0 || e < best_sse) best = pred, best_sse = e, best_mode = m;
    }
    mb.sub_modes[i] = best_mode;
    sum4 += best_sse;
    const auto res = residual4(input4.data(), 4, best.data(), 4);
    const Quantised q = quantise_block(vp8_forward_dct(res), s.y1_dc, s.y1_ac, false);
    trial[i].coeffs = q.levels;
    trial[i].first = 0;
    trial[i].end = block_end(q.levels);
    reconstruct4(enc.recon_y_, ystride, x, y, best.data(), 4, vp8_inverse_dct(q.dequant));
  }

  const std::uint32_t lambda = static_cast<std::uint32_t>(s.y1_ac * s.y1_ac) >> 3;
  if (sum4 + 50ull * lambda < sse16 + 3ull * lambda) {
    mb.luma_mode = kBPred;
    mb.y = trial;
  } else {
    for (std::uint32_t r = 0; r < 16; ++r) {
      std::memcpy(&enc.recon_y_[std::size_t{y0 + r} * ystride + x0], &snapshot[r * 16], 16);
    }
    mb.sub_modes.fill(0);
    mb.luma_mode = mode16;
    std::array<std::int32_t, 16> dc{};
    std::array<Quantised, 16> ac{};
    for (std::uint32_t i = 0; i < 16; ++i) {
      const std::uint32_t bx = 4 * (i % 4), by = 4 * (i / 4);
      const auto coeffs =
          vp8_forward_dct(residual4(&yin[by * 16 + bx], 16, &best16[by * 16 + bx], 16));
      dc[i] = coeffs[0];
      ac[i] = quantise_block(coeffs, s.y1_dc, s.y1_ac, true);
      mb.y[i].coeffs = ac[i].levels;
      mb.y[i].first = 1;
      mb.y[i].end = std::max<std::uint64_t>(block_end(ac[i].levels), 1);
    }
    const Quantised y2 = quantise_block(vp8_forward_wht(dc), s.y2_dc, s.y2_ac, false);
    mb.y2 = CoeffBlock{y2.levels, 0, block_end(y2.levels)};
    const auto dcs = vp8_inverse_wht(y2.dequant);
    for (std::uint32_t i = 0; i < 16; ++i) {
      const std::uint32_t bx = 4 * (i % 4), by = 4 * (i / 4);
      auto deq = ac[i].dequant;
      deq[0] = dcs[i];
      reconstruct4(enc.recon_y_, ystride, x0 + bx, y0 + by, &best16[by * 16 + bx], 16,
                   vp8_inverse_dct(deq));
    }
  }

  // Chroma: one mode for both planes, by the summed SSE.
  const std::uint32_t cx0 = 8 * mbx, cy0 = 8 * mby;
  const auto uin = input_block(in.u, cw, ch, cx0, cy0, 8);
  const auto vin = input_block(in.v, cw, ch, cx0, cy0, 8);
  std::vector<std::uint8_t> best_u, best_v;
  std::uint64_t best_cost = 0;
  for (std::uint8_t m = 0; m < 4; ++m) {
    auto pu = vp8_predict_block(enc.recon_u_, cstride, cx0, cy0, 8, m);
    auto pv = vp8_predict_block(enc.recon_v_, cstride, cx0, cy0, 8, m);
    const std::uint64_t cost = sse(pu, uin) + sse(pv, vin);
    if (m == 0 || cost < best_cost) {
      best_u = std::move(pu), best_v = std::move(pv), best_cost = cost, mb.chroma_mode = m;
    }
  }
  code_chroma_plane(enc.recon_u_, cstride, cx0, cy0, uin, best_u, s, mb.u);
  code_chroma_plane(enc.recon_v_, cstride, cx0, cy0, vin, best_v, s, mb.v);

  bool coded = mb.y2 && mb.y2->end > 0;
  for (const auto& b : mb.y) coded = coded || b.first < b.end;
  for (const auto& b : mb.u) coded = coded || b.first < b.end;
  for (const auto& b : mb.v) coded = coded || b.first < b.end;
  mb.skip = !coded;
  enc.macroblocks_.push_back(std::move(mb));
}

}  // namespace av::codecs
