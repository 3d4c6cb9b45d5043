#include "engine/prefs/preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/atomic_file.h"
#include "core/os_error.h"
#include "engine/prefs/pref_section_codecs.h"
#include "json/codec.h"
#include "json/reader.h"
#include "json/writer.h"

namespace av::engine {

Interface interface_prefs_default() { return Interface{}; }
ScratchDisks scratch_disks_default() { return ScratchDisks{}; }
TransparencyAndGamut transparency_and_gamut_default() { return TransparencyAndGamut{}; }
GuidesGridAndSlices guides_grid_and_slices_default() { return GuidesGridAndSlices{}; }

Preferences preferences_default() {
  Preferences p;
  p.interface = interface_prefs_default();
  p.scratch_disks = scratch_disks_default();
  p.transparency_and_gamut = transparency_and_gamut_default();
  p.guides_grid_and_slices = guides_grid_and_slices_default();
  return p;
}

core::Result<Preferences, json::Error> preferences_from_json_value(json::Value v) {
  return json::from_value_over<Preferences>(preferences_default(), std::move(v));
}

json::Value prefs_to_json_value(const Preferences& prefs) { return json::to_value(prefs); }

core::Result<Preferences, json::Error> read_preferences(std::string_view bytes) {
  // The nesting limit holds inside skipped keys too, which the typed reader
  // passes over at any depth: the whole text is parsed once for it.
  if (auto parsed = json::parse(bytes); !parsed.ok()) return core::Err{std::move(parsed).error()};
  json::TextReader r(bytes, json::ReadOptions{json::kDefaultMaxDepth});
  Preferences out = preferences_default();
  if (!json::Codec<Preferences>::read(r, out) || !r.end()) return core::Err{r.error()};
  return out;
}

namespace {

std::string preferences_path(const std::string& settings_dir) {
  return (std::filesystem::path(settings_dir) / kPreferencesFileName).string();
}

// A settings file larger than this is not read: no real preferences come
// near it, and reading it would only cost memory.
constexpr std::uintmax_t kMaxPreferencesBytes = std::uintmax_t(64) << 20;

std::optional<std::string> read_whole_file(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxPreferencesBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The first-run content, written directly (there is no old file to keep).
// A file that appeared since the check is never overwritten.
std::optional<std::string> write_first_run(const std::string& settings_dir,
                                           const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(settings_dir, ec);
  if (ec) return core::os_error_text(ec.value());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return core::os_error_text(errno);
  std::string_view rest = kFirstRunPreferences;
  int failure = 0;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) return core::os_error_text(failure);
  return std::nullopt;
}

}  // namespace

Preferences load_startup_preferences(const std::optional<std::string>& settings_dir,
                                     const std::function<void(std::string_view)>& warn) {
  if (!settings_dir) return preferences_default();
  const std::string path = preferences_path(*settings_dir);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (auto failure = write_first_run(*settings_dir, path); failure && warn) {
      warn("couldn't write the first preferences: " + *failure);
    }
  }
  const std::optional<std::string> bytes = read_whole_file(path);
  if (!bytes) return preferences_default();
  auto read = read_preferences(*bytes);
  if (!read.ok()) return preferences_default();  // refused: the file stays as it is
  return std::move(read).value();
}

std::string preferences_document_text(const json::Value& document) {
  std::string out;
  json::write_json_pretty(document, out);
  return out;
}

core::Result<core::Done, PrefsSaveError> save_preferences_document(
    const std::optional<std::string>& settings_dir, const json::Value& document) {
  if (!settings_dir) return core::Err{PrefsSaveError{"no config directory"}};
  const std::string text = preferences_document_text(document);
  auto written = core::write_file_atomic(preferences_path(*settings_dir), text);
  if (!written.ok()) return core::Err{PrefsSaveError{written.error().text()}};
  return core::Done{};
}

}  // namespace av::engine
