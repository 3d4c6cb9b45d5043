// JPEG writer: baseline JFIF through libjpeg-turbo with the standard tables
// and our own APP segments (Rarev APP14 for CMYK, EXIF, XMP, ICC chunks).

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <jpeglib.h>

#include "codecs/codecs/jpeg_write_internal.h"
#include "codecs/codecs/writers_internal.h"
#include "codecs/metadata.h"
#include "core/saturate.h"

namespace av::codecs {

namespace {

constexpr ImageFormat kJpeg = ImageFormat::Jpeg;
constexpr std::size_t kIccChunk = 65519;
constexpr std::size_t kIccMaxChunks = 254;

core::Err<CodecError> jpeg_failed(std::string text) {
  return core::Err{CodecError::encode_failed(kJpeg, std::move(text))};
}

struct ErrorManager {
  jpeg_error_mgr err;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void on_error_exit(j_common_ptr cinfo) {
  auto* m = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, m->message);
  std::longjmp(m->jump, 1);
}
void on_output_message(j_common_ptr) {}

// DC of all three components, then the AC band of each component.
const jpeg_scan_info kProgressiveScans[4] = {
    {3, {0, 1, 2, 0}, 0, 0, 0, 0},
    {1, {0, 0, 0, 0}, 1, 63, 0, 0},
    {1, {1, 0, 0, 0}, 1, 63, 0, 0},
    {1, {2, 0, 0, 0}, 1, 63, 0, 0},
};

// Runs the library; true on success with the file in *out (malloc'd).
bool run_jpeg(const JpegJob& job, unsigned char** out, unsigned long* out_size, char* message) {
  jpeg_compress_struct cinfo;
  ErrorManager em;
  cinfo.err = jpeg_std_error(&em.err);
  em.err.error_exit = on_error_exit;
  em.err.output_message = on_output_message;
  em.message[0] = 0;
  if (setjmp(em.jump)) {
    std::memcpy(message, em.message, JMSG_LENGTH_MAX);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, out_size);
  cinfo.image_width = job.width;
  cinfo.image_height = job.height;
  cinfo.input_components = job.components;
  cinfo.in_color_space = job.space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, job.quality, TRUE);
  // CMYK carries our own APP14 instead of the Adobe one, and keeps JFIF.
  cinfo.write_Adobe_marker = FALSE;
  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = 2;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const bool luma = job.subsample && c == 0;
    cinfo.comp_info[c].h_samp_factor = luma ? 2 : 1;
    cinfo.comp_info[c].v_samp_factor = luma ? 2 : 1;
  }
  if (job.progressive) {
    cinfo.scan_info = kProgressiveScans;
    cinfo.num_scans = 4;
  }
  cinfo.optimize_coding = job.optimize || job.progressive ? TRUE : FALSE;
  if (job.density) {
    cinfo.density_unit = 1;
    cinfo.X_density = job.density->first;
    cinfo.Y_density = job.density->second;
  } else {
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  for (const JpegSegment& s : *job.segments) {
    jpeg_write_marker(&cinfo, s.marker, s.data.data(), static_cast<unsigned>(s.data.size()));
  }
  const std::size_t stride = std::size_t{job.width} * job.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(job.pixels + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

std::uint16_t density_value(float dpi) {
  return core::saturating_cast<std::uint16_t>(std::round(dpi));
}

}  // namespace

CodecResult<std::vector<JpegSegment>> icc_app2_segments(std::span<const std::uint8_t> icc) {
  const std::size_t chunks = (icc.size() + kIccChunk - 1) / kIccChunk;
  if (chunks > kIccMaxChunks) {
    return jpeg_failed(
        fmt::format("ICC profile exceeds maximum allowed data length: {}", icc.size()));
  }
  std::vector<JpegSegment> segments;
  for (std::size_t k = 0; k < chunks; ++k) {
    constexpr std::string_view kId{"ICC_PROFILE\0", 12};
    std::vector<std::uint8_t> d(kId.begin(), kId.end());
    d.push_back(static_cast<std::uint8_t>(k + 1));
    d.push_back(static_cast<std::uint8_t>(chunks));
    const std::size_t at = k * kIccChunk;
    d.insert(d.end(), icc.begin() + static_cast<std::ptrdiff_t>(at),
             icc.begin() + static_cast<std::ptrdiff_t>(std::min(icc.size(), at + kIccChunk)));
    segments.push_back({JPEG_APP0 + 2, std::move(d)});
  }
  return segments;
}

CodecResult<FileBytes> run_jpeg_job(const JpegJob& job) {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {};
  const bool ok = run_jpeg(job, &buffer, &size, message);
  FileBytes out;
  if (ok) out.assign(buffer, buffer + size);
  std::free(buffer);
  if (!ok) return jpeg_failed(message);
  return out;
}

CodecResult<FileBytes> encode_jpeg(const DecodedImage& image, SampleFormat sample,
                                   ChannelLayout layout, const EncodeOptions& options) {
  std::optional<DecodedImage> copy;
  const DecodedImage& img = image_in_target(image, sample, layout, copy);
  if (img.width > 65535 || img.height > 65535) {
    return jpeg_failed("JPEG dimensions are limited to 65535");
  }
  JpegJob job{};
  switch (img.layout) {
    case ChannelLayout::Gray: job.components = 1, job.space = JCS_GRAYSCALE; break;
    case ChannelLayout::Rgb: job.components = 3, job.space = JCS_RGB; break;
    case ChannelLayout::Cmyk: job.components = 4, job.space = JCS_CMYK; break;
    default:
      return jpeg_failed(fmt::format("unsupported layout {}", channel_layout_name(img.layout)));
  }
  if (img.sample != SampleFormat::U8) {
    return jpeg_failed(fmt::format("unsupported sample {}", sample_format_name(img.sample)));
  }
  job.width = img.width;
  job.height = img.height;
  job.quality = std::clamp<int>(options.quality, 1, 100);
  job.subsample = options.chroma_subsampling == 1 && img.layout == ChannelLayout::Rgb;

  std::vector<JpegSegment> segments;
  std::vector<std::uint8_t> inverted;
  job.pixels = img.pixels.data();
  if (img.layout == ChannelLayout::Cmyk) {
    // CMYK is stored inverted, as the Rarev segment announces.
    inverted.resize(img.pixels.size());
    for (std::size_t i = 0; i < inverted.size(); ++i) inverted[i] = 255 - img.pixels[i];
    job.pixels = inverted.data();
    segments.push_back({JPEG_APP0 + 14, {'R', 'a', 'r', 'e', 'v', 0, 0, 0, 0, 0, 0, 0}});
  }
  if (options.write_metadata) {
    const ImageMetadata& meta = img.metadata;
    if (meta.dpi && meta.dpi->first >= 1.0f && meta.dpi->second >= 1.0f) {
      job.density = std::pair{density_value(meta.dpi->first), density_value(meta.dpi->second)};
    }
    if (meta.exif) {
      if (auto payload = exif_app1_payload(*meta.exif)) {
        segments.push_back({JPEG_APP0 + 1, std::move(*payload)});
      }
    }
    if (meta.xmp) {
      if (auto payload = xmp_app1_payload(*meta.xmp)) {
        segments.push_back({JPEG_APP0 + 1, std::move(*payload)});
      }
    }
  }
  if (options.embed_icc && img.icc_profile && !img.icc_profile->empty()) {
    std::vector<JpegSegment> icc;
    AV_TRY_ASSIGN(icc, icc_app2_segments(*img.icc_profile));
    for (JpegSegment& seg : icc) segments.push_back(std::move(seg));
  }
  job.segments = &segments;
  return run_jpeg_job(job);
}

}  // namespace av::codecs
