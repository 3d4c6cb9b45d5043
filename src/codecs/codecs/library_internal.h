#pragma once
// The general image-library route: what each format's library decoder
// hands back, and the allocation budget those decoders run under.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/image.h"

namespace av::codecs {

// An image as a library decoder delivers it, already in the record's
// layout and little-endian sample order.
struct LibraryImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ChannelLayout layout = ChannelLayout::Rgba;
  SampleFormat sample = SampleFormat::U8;
  std::vector<std::uint8_t> pixels;
  std::optional<std::vector<std::uint8_t>> icc_profile;
  std::optional<std::vector<std::uint8_t>> exif;
};

struct LibraryError {
  enum class Kind { Limit, Unsupported, Malformed };
  Kind kind = Kind::Malformed;
  std::string message;
  std::optional<CodecError> check;  // the limit check's own error
};

using LibraryResult = core::Result<LibraryImage, LibraryError>;
// The limit check between reading a header and allocating pixels.
using LibraryCheck = CodecResult<std::uint64_t>;

// stb_image decoders, each compiled with only its own format.
struct StbPixels {
  void* data = nullptr;  // released with budget_free
  int width = 0, height = 0, channels = 0;
  bool is_float = false;
  const char* failure = nullptr;
};
bool stb_probe_bmp(std::span<const std::uint8_t> bytes, int* w, int* h, int* channels);
StbPixels stb_decode_bmp(std::span<const std::uint8_t> bytes);
bool stb_probe_tga(std::span<const std::uint8_t> bytes, int* w, int* h, int* channels);
StbPixels stb_decode_tga(std::span<const std::uint8_t> bytes);
bool stb_probe_hdr(std::span<const std::uint8_t> bytes, int* w, int* h, int* channels);
StbPixels stb_decode_hdr(std::span<const std::uint8_t> bytes);

// Allocations of the C decoders count against the budget of the innermost
// BudgetScope on this thread; a refused one makes the decoder fail.
void* budget_malloc(std::size_t n);
void* budget_realloc(void* p, std::size_t n);
void budget_free(void* p);
class BudgetScope {
 public:
  explicit BudgetScope(std::uint64_t max_alloc);
  ~BudgetScope();
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;
  bool refused() const;

 private:
  std::uint64_t saved_remaining_;
  bool saved_refused_;
};

}  // namespace av::codecs
