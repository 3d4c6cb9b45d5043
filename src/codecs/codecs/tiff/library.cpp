// libtiff opened on the patched in-memory view of the file. Every open has
// its own error and warning handlers, so nothing reaches the process-wide
// handlers (which print to stderr) and concurrent decodes never share state.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "codecs/codecs/tiff/tiff_internal.h"

namespace av::codecs::tiff {

std::size_t PatchedTiffReader::read(std::uint64_t pos, std::size_t n, std::uint8_t* out) const {
  if (pos >= bytes_.size()) return 0;
  const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_.size() - pos));
  std::memcpy(out, bytes_.data() + pos, len);
  for (const FilePatch& p : patches_) {
    const std::uint64_t lo = std::max(p.offset, pos);
    const std::uint64_t hi = std::min(p.offset + p.bytes.size(), pos + len);
    if (lo < hi) {
      std::memcpy(out + (lo - pos), p.bytes.data() + (lo - p.offset), static_cast<std::size_t>(hi - lo));
    }
  }
  return len;
}

struct TiffClientProcs {
  static tmsize_t read(thandle_t h, void* buf, tmsize_t size) {
    auto* d = static_cast<TiffDecoder*>(h);
    if (size <= 0) return 0;
    const std::size_t want = static_cast<std::size_t>(size);
    const std::size_t got = d->reader_->read(d->pos_, want, static_cast<std::uint8_t*>(buf));
    if (got < want) d->short_read_ = true;
    d->pos_ += got;
    return static_cast<tmsize_t>(got);
  }
  static tmsize_t write(thandle_t, void*, tmsize_t) { return 0; }
  static toff_t seek(thandle_t h, toff_t off, int whence) {
    auto* d = static_cast<TiffDecoder*>(h);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = d->pos_;
    if (whence == SEEK_END) base = d->reader_->size();
    std::uint64_t target = 0;
    if (__builtin_add_overflow(base, static_cast<std::uint64_t>(off), &target)) {
      return static_cast<toff_t>(-1);
    }
    d->pos_ = target;
    return target;
  }
  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t h) { return static_cast<TiffDecoder*>(h)->reader_->size(); }
  static int map(thandle_t, void**, toff_t*) { return 0; }
  static void unmap(thandle_t, void*, toff_t) {}
  static int on_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* d = static_cast<TiffDecoder*>(user);
    // The first message names the cause; later ones only repeat that a
    // read failed.
    if (d->error_.empty()) {
      char text[512];
      std::vsnprintf(text, sizeof text, fmt, ap);
      d->error_ = text;
      (void)module;
    }
    return 1;
  }
  static int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

core::Result<std::unique_ptr<TiffDecoder>, CodecError> TiffDecoder::open(
    const PatchedTiffReader& reader, std::uint64_t max_alloc) {
  std::unique_ptr<TiffDecoder> d(new TiffDecoder());
  d->reader_ = &reader;
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (opts == nullptr) return core::Err{malformed("cannot create a TIFF decoder")};
  // libtiff has one limit for every single allocation: it serves both as
  // the decoding buffer limit (max_alloc) and as the directory value limit
  // (1 MiB), so it is the larger of the two.
  const std::uint64_t wanted = std::max<std::uint64_t>(max_alloc, 1u << 20);
  const auto limit = static_cast<tmsize_t>(
      std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(std::numeric_limits<tmsize_t>::max())));
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, limit);
  TIFFOpenOptionsSetErrorHandlerExtR(opts, &TiffClientProcs::on_error, d.get());
  TIFFOpenOptionsSetWarningHandlerExtR(opts, &TiffClientProcs::on_warning, d.get());
  // "c": strips stay as stored (no chopping), so chunk numbers match the
  // file's tables; "m": no memory mapping, everything goes through read.
  d->tif_ = TIFFClientOpenExt("tiff", "rcm", d.get(), &TiffClientProcs::read,
                              &TiffClientProcs::write, &TiffClientProcs::seek,
                              &TiffClientProcs::close, &TiffClientProcs::size,
                              &TiffClientProcs::map, &TiffClientProcs::unmap, opts);
  TIFFOpenOptionsFree(opts);
  if (d->tif_ == nullptr) return core::Err{d->error()};
  return d;
}

TiffDecoder::~TiffDecoder() {
  if (tif_ != nullptr) TIFFClose(tif_);
}

void TiffDecoder::clear_error() {
  error_.clear();
  short_read_ = false;
}

CodecError TiffDecoder::error() const {
  return tiff_error_to_codec_error(error_.empty() ? std::string_view("the TIFF decoder failed")
                                                  : std::string_view(error_));
}

CodecError tiff_error_to_codec_error(std::string_view text) {
  auto has = [&](std::string_view word) { return text.find(word) != std::string_view::npos; };
  if (has("Memory allocation") || has("max_single_mem_alloc") || has("MaxSingleMemAlloc") ||
      has("Out of memory") || has("Not enough memory")) {
    return limit_exceeded("TIFF decoder limit");
  }
  if (has("not supported") || has("Not supported") || has("Sorry") || has("unsupported") ||
      has("not implemented") || has("not configured")) {
    return unsupported(std::string(text));
  }
  return malformed(std::string(text));
}

}  // namespace av::codecs::tiff
