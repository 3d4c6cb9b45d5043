#include "engine/folder_files.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "core/ascii.h"
#include "core/utf8.h"

namespace av::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 36> kOpenable = {
    "qlmr", "psd",  "psb",  "amvale", "png",  "jpg", "jpeg", "tif", "tiff",
    "webp", "gif",  "bmp",  "tga",    "exr",  "hdr", "qoi",  "ico", "pnm",
    "ppm",  "pgm",  "heic", "heif",   "hif",  "dng", "cr2",  "nef", "nrw",
    "arw",  "pef",  "svg",  "svgz",   "pdf",  "af",  "afdesign", "afphoto", "afpub"};
constexpr std::array<std::string_view, 13> kFrames = {"png", "jpg", "jpeg", "tif", "tiff",
                                                      "bmp", "gif", "tga",  "exr", "psd",
                                                      "webp", "qlmr", "amvale"};
constexpr std::array<std::string_view, 2> kProfiles = {"icc", "icm"};

// Whether the entry's name is text whose extension is in the table.
bool extension_in(const fs::directory_entry& entry, std::span<const std::string_view> table) {
  const std::string name = entry.path().filename().string();
  if (name.empty() || !core::is_valid_utf8(name)) return false;
  const std::string ext = core::ascii_lower(file_name_extension(name));
  if (ext.empty()) return false;
  return std::find(table.begin(), table.end(), ext) != table.end();
}

// Visits every entry of the folder that can be read.
template <typename Visit>
void walk(const fs::path& dir, std::error_code& error, Visit visit) {
  error.clear();
  fs::directory_iterator it(dir, error);
  if (error) return;
  const fs::directory_iterator end;
  while (it != end) {
    visit(*it);
    std::error_code step;
    it.increment(step);
    if (step) break;  // the listing cannot go on: what was read stays
  }
}

}  // namespace

std::string file_name_extension(std::string_view name) {
  if (name == "..") return {};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

std::vector<std::string> openable_files_in_dir(const fs::path& dir, std::error_code& error) {
  std::vector<std::string> out;
  walk(dir, error, [&](const fs::directory_entry& entry) {
    std::error_code ec;
    const fs::file_status status = entry.symlink_status(ec);
    if (ec || fs::is_directory(status) || fs::is_symlink(status)) return;
    if (extension_in(entry, kOpenable)) out.push_back(entry.path().string());
  });
  return out;
}

std::vector<fs::path> image_frames_in_folder(const fs::path& dir, std::error_code& error) {
  std::vector<fs::path> out;
  walk(dir, error, [&](const fs::directory_entry& entry) {
    if (extension_in(entry, kFrames)) out.push_back(entry.path());
  });
  return out;
}

std::vector<fs::path> icc_profiles_in_folder(const fs::path& dir, std::error_code& error) {
  std::vector<fs::path> out;
  walk(dir, error, [&](const fs::directory_entry& entry) {
    if (extension_in(entry, kProfiles)) out.push_back(entry.path());
  });
  return out;
}

}  // namespace av::engine
