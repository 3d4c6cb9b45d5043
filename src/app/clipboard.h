#pragma once
// Images on the desktop's clipboard, as 8-bit RGBA. Reading prefers files
// copied in a file manager over bitmap data, so a copied PNG file pastes at
// full quality. The clipboard itself is reached through a facility (X11
// CLIPBOARD in this program), opened on first use.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/format.h"
#include "core/result.h"

namespace av::app {

struct ClipboardImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  friend bool operator==(const ClipboardImage&, const ClipboardImage&) = default;
};

class ClipboardFacility {
 public:
  virtual ~ClipboardFacility() = default;
  // Replaces the clipboard's content with the image.
  virtual core::Result<core::Done, std::string> set_image(std::uint32_t width,
                                                          std::uint32_t height,
                                                          std::span<const std::uint8_t> rgba) = 0;
  // The files copied in a file manager, as path texts; none when the
  // clipboard holds no file list.
  virtual std::optional<std::vector<std::string>> file_list() = 0;
  // The clipboard's bitmap as RGBA; none when there is none or it fails.
  virtual std::optional<ClipboardImage> image() = 0;
};

// One handle for both services, UI thread only: `busy` guards against
// re-entry, the facility is opened on first use.
struct ClipboardHandle {
  using Opener = std::function<core::Result<std::unique_ptr<ClipboardFacility>, std::string>()>;
  explicit ClipboardHandle(Opener open) : opener(std::move(open)) {}

  int busy = 0;
  bool opened = false;
  Opener opener;
  std::unique_ptr<ClipboardFacility> facility;
  std::optional<std::string> open_error;
};

core::Result<core::Done, std::string> set_clipboard_image(ClipboardHandle& handle,
                                                          std::uint32_t width,
                                                          std::uint32_t height,
                                                          std::span<const std::uint8_t> rgba);
std::optional<ClipboardImage> get_clipboard_image(ClipboardHandle& handle);

// The image of one copied file: sniffed from its first 256 bytes (TGA only
// with a TGA extension), then read whole and decoded; none when it is not
// an image this program reads.
std::optional<ClipboardImage> image_from_copied_file(std::string_view path);

// Image file bytes of a known format as RGBA (the general decode limits);
// none when they do not decode.
std::optional<ClipboardImage> decode_clipboard_image(codecs::ImageFormat format,
                                                     std::span<const std::uint8_t> bytes);

// The X11 CLIPBOARD facility on the named display (none: $DISPLAY).
core::Result<std::unique_ptr<ClipboardFacility>, std::string> open_x11_clipboard(
    std::optional<std::string> display);

}  // namespace av::app
