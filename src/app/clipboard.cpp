#include "app/clipboard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "codecs/decode.h"
#include "codecs/format.h"
#include "core/utf8.h"
#include "core/whole_file.h"

namespace av::app {

namespace {

constexpr std::size_t kSniffBytes = 256;
// The general limits: what is on the clipboard is what the user chose to
// paste.
constexpr codecs::DecodeLimits kClipboardDecodeLimits = codecs::kDefaultDecodeLimits;

// busy is -1 while a service uses the handle and 0 again on every exit.
struct BusyScope {
  explicit BusyScope(ClipboardHandle& h) : handle(h) { handle.busy = -1; }
  ~BusyScope() { handle.busy = 0; }
  ClipboardHandle& handle;
};

ClipboardFacility* opened_facility(ClipboardHandle& handle) {
  if (!handle.opened) {
    handle.opened = true;
    auto f = handle.opener ? handle.opener()
                           : core::Result<std::unique_ptr<ClipboardFacility>, std::string>(
                                 core::Err{std::string("no clipboard")});
    if (f.ok()) {
      handle.facility = std::move(f).value();
    } else {
      handle.open_error = std::move(f).error();
    }
  }
  return handle.facility.get();
}

std::optional<std::vector<std::uint8_t>> read_head(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> head(kSniffBytes);
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  head.resize(got);
  return head;
}

}  // namespace

std::optional<ClipboardImage> image_from_copied_file(std::string_view path_text) {
  std::string path(path_text);
  if (core::is_valid_utf8(path)) {
    while (!path.empty() && path.back() == '\r') path.pop_back();
  }
  const auto head = read_head(path);
  if (!head) return std::nullopt;
  const std::optional<codecs::ImageFormat> sniffed = codecs::detect_image_format(*head);
  if (!sniffed) return std::nullopt;
  // TGA has no signature at its start: only the name can vouch for it.
  if (*sniffed == codecs::ImageFormat::Tga &&
      codecs::image_format_from_extension(path) != codecs::ImageFormat::Tga) {
    return std::nullopt;
  }
  auto bytes = core::read_whole_file(path);
  if (!bytes.ok()) return std::nullopt;
  const std::optional<codecs::ImageFormat> format = codecs::detect_image_format(bytes.value());
  if (!format) return std::nullopt;
  return decode_clipboard_image(*format, bytes.value());
}

std::optional<ClipboardImage> decode_clipboard_image(codecs::ImageFormat format,
                                                     std::span<const std::uint8_t> bytes) {
  auto decoded = codecs::decode_image(format, bytes, kClipboardDecodeLimits);
  if (!decoded.ok()) return std::nullopt;
  codecs::DecodedImage rgba =
      decoded.value().convert(codecs::ChannelLayout::Rgba, codecs::SampleFormat::U8);
  return ClipboardImage{rgba.width, rgba.height, std::move(rgba.pixels)};
}

core::Result<core::Done, std::string> set_clipboard_image(ClipboardHandle& handle,
                                                          std::uint32_t width,
                                                          std::uint32_t height,
                                                          std::span<const std::uint8_t> rgba) {
  if (handle.busy != 0) return core::Err{std::string("clipboard is busy")};
  BusyScope busy(handle);
  ClipboardFacility* f = opened_facility(handle);
  if (f == nullptr) return core::Err{handle.open_error.value_or("no clipboard")};
  return f->set_image(width, height, rgba);
}

std::optional<ClipboardImage> get_clipboard_image(ClipboardHandle& handle) {
  if (handle.busy != 0) return std::nullopt;
  BusyScope busy(handle);
  ClipboardFacility* f = opened_facility(handle);
  if (f == nullptr) return std::nullopt;
  if (auto files = f->file_list()) {
    for (const std::string& path : *files) {
      if (auto image = image_from_copied_file(path)) return image;
    }
  }
  return f->image();
}

}  // namespace av::app
