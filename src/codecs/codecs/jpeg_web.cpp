// The web JPEG: libjpeg-turbo with the save-for-web settings (quality,
// chroma sampling by quality, baseline or a four-scan progressive script,
// density, XMP and ICC). libjpeg's exit-on-error is a longjmp back into one
// frame that owns no C++ object with a destructor.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <jpeglib.h>

#include "codecs/web.h"
#include "core/saturate.h"

namespace av::codecs {

namespace {

constexpr std::uint32_t kMaxJpegSide = 65535;
constexpr std::string_view kXmpNamespace = "http://ns.adobe.com/xap/1.0/";
// An APP2 segment carries 65519 profile bytes and its one-byte sequence
// count allows 255 of them; the library does not check that count.
constexpr std::uint64_t kMaxIccBytes = std::uint64_t{255} * 65519;

// DC of all three components, then the AC band of each component.
const jpeg_scan_info kProgressiveScans[4] = {
    {3, {0, 1, 2, 0}, 0, 0, 0, 0},
    {1, {0, 0, 0, 0}, 1, 63, 0, 0},
    {1, {1, 0, 0, 0}, 1, 63, 0, 0},
    {1, {2, 0, 0, 0}, 1, 63, 0, 0},
};

struct WebJpegSettings {
  std::uint32_t width, height;
  const std::uint8_t* rgb;
  int quality;  // 1..100
  bool four_four_four;
  bool progressive;
  bool optimize;
  std::uint16_t dpi;  // 0: the library's default density
  const std::uint8_t* xmp;
  std::size_t xmp_size;  // 0: none
  const std::uint8_t* icc;
  std::size_t icc_size;
  bool has_icc;
};

struct JpegWrite {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  std::jmp_buf jump;
  bool created = false;
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  char message[JMSG_LENGTH_MAX] = {};
};

void on_error_exit(j_common_ptr cinfo) {
  auto* w = static_cast<JpegWrite*>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, w->message);
  std::longjmp(w->jump, 1);
}
void on_emit_message(j_common_ptr, int) {}
void on_output_message(j_common_ptr) {}

bool jpeg_stage_compress(JpegWrite* w, const WebJpegSettings* s) {
  w->cinfo.err = jpeg_std_error(&w->err);
  w->cinfo.client_data = w;
  w->err.error_exit = on_error_exit;
  w->err.emit_message = on_emit_message;
  w->err.output_message = on_output_message;
  if (setjmp(w->jump)) return false;
  jpeg_create_compress(&w->cinfo);
  w->created = true;
  jpeg_mem_dest(&w->cinfo, &w->out, &w->out_size);
  w->cinfo.image_width = s->width;
  w->cinfo.image_height = s->height;
  w->cinfo.input_components = 3;
  w->cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&w->cinfo);
  jpeg_set_quality(&w->cinfo, s->quality, TRUE);
  const int luma_sampling = s->four_four_four ? 1 : 2;
  w->cinfo.comp_info[0].h_samp_factor = w->cinfo.comp_info[0].v_samp_factor = luma_sampling;
  for (int c = 1; c < 3; ++c) {
    w->cinfo.comp_info[c].h_samp_factor = w->cinfo.comp_info[c].v_samp_factor = 1;
  }
  if (s->progressive) {
    w->cinfo.scan_info = kProgressiveScans;
    w->cinfo.num_scans = 4;
  }
  w->cinfo.optimize_coding = s->optimize ? TRUE : FALSE;
  if (s->dpi != 0) {
    w->cinfo.density_unit = 1;
    w->cinfo.X_density = w->cinfo.Y_density = s->dpi;
  }
  jpeg_start_compress(&w->cinfo, TRUE);
  if (s->xmp_size != 0) {
    // An oversized payload reaches the library, which refuses it; the cap
    // only keeps the length from wrapping on the way.
    jpeg_write_marker(&w->cinfo, JPEG_APP0 + 1, s->xmp,
                      static_cast<unsigned>(std::min<std::size_t>(s->xmp_size, 65534)));
  }
  if (s->has_icc) jpeg_write_icc_profile(&w->cinfo, s->icc, static_cast<unsigned>(s->icc_size));
  const std::size_t stride = std::size_t{s->width} * 3;
  while (w->cinfo.next_scanline < w->cinfo.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(s->rgb + w->cinfo.next_scanline * stride);
    jpeg_write_scanlines(&w->cinfo, &row, 1);
  }
  jpeg_finish_compress(&w->cinfo);
  return true;
}

}  // namespace

CodecResult<std::vector<std::uint8_t>> encode_web_jpeg(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb,
    std::uint8_t quality, bool progressive, bool optimized,
    std::optional<std::span<const std::uint8_t>> icc, std::optional<float> dpi,
    std::optional<std::span<const std::uint8_t>> xmp) {
  if (width > kMaxJpegSide || height > kMaxJpegSide) {
    return core::Err{
        CodecError::encode_failed(ImageFormat::Jpeg, "JPEG dimensions are limited to 65535")};
  }
  if (rgb.size() != std::uint64_t{width} * height * 3) {
    return core::Err{CodecError::invalid_image("RGB data does not match the size")};
  }
  if (icc && icc->size() > kMaxIccBytes) {
    return core::Err{CodecError::encode_failed(ImageFormat::Jpeg,
                                               "ICC profile too large for 255 APP2 segments")};
  }
  std::vector<std::uint8_t> xmp_payload;
  if (xmp) {
    xmp_payload.assign(kXmpNamespace.begin(), kXmpNamespace.end());
    xmp_payload.push_back(0);
    xmp_payload.insert(xmp_payload.end(), xmp->begin(), xmp->end());
  }
  WebJpegSettings s{};
  s.width = width;
  s.height = height;
  s.rgb = rgb.data();
  s.quality = std::clamp<int>(quality, 1, 100);
  s.four_four_four = quality >= 90;
  s.progressive = progressive;
  s.optimize = progressive || (optimized && quality >= 90);
  if (dpi && *dpi >= 1.0f) {
    s.dpi = static_cast<std::uint16_t>(
        std::min<std::int64_t>(core::saturating_cast<std::int64_t>(std::round(*dpi)), 65535));
  }
  s.xmp = xmp_payload.data();
  s.xmp_size = xmp_payload.size();
  s.has_icc = icc.has_value();
  if (icc) {
    s.icc = icc->data();
    s.icc_size = icc->size();
  }
  JpegWrite w;
  std::memset(&w.cinfo, 0, sizeof w.cinfo);
  const bool ok = jpeg_stage_compress(&w, &s);
  if (w.created) jpeg_destroy_compress(&w.cinfo);
  std::vector<std::uint8_t> out;
  if (ok && w.out) out.assign(w.out, w.out + w.out_size);
  std::free(w.out);
  if (!ok) return core::Err{CodecError::encode_failed(ImageFormat::Jpeg, w.message)};
  return out;
}

}  // namespace av::codecs
