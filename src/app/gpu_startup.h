#pragma once
// The GPU start-up plan. Before the window creates its GPU device, a marker
// file "gpu-starting.json" in the settings folder names the back end being
// tried (and later the adapter); it is deleted once the first frames are
// drawn. A marker found at the next start means that start died: the plan
// then falls back (Direct3D 12 after any other back end, the CPU renderer
// after Direct3D 12). A window that fails with a GPU error before the
// application exists relaunches the program in CPU compatibility mode.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/crash_guard.h"
#include "app/options.h"
#include "core/result.h"
#include "engine/prefs/pref_sections.h"
#include "json/value.h"

namespace av::app {

using engine::GpuBackend;
using engine::RenderingMode;

// The GPU interface's own back-end override.
inline constexpr std::string_view kGpuBackendVariable = "AMBERVALE_GPU_BACKEND";
inline constexpr std::string_view kGpuStartupFailureVariable = "AMBERVALE_GPU_STARTUP_FAILURE";
inline constexpr std::string_view kGpuMarkerName = "gpu-starting.json";
inline constexpr std::string_view kSafeGpuReason = "--safe-gpu: CPU renderer for this launch";

// Exactly one of the six lower-case names.
std::optional<GpuBackend> parse_gpu_backend(std::string_view text);

struct Plan {
  GpuBackend backend = GpuBackend::Auto;  // Cpu: CPU renderer, the window still on the GPU
  std::optional<std::string> env;         // the back-end variable's value when it overrides
  std::optional<std::string> reason;      // why the plan differs from the preferences
  bool remember = false;                  // write backend into the preferences once proved good
  bool operator==(const Plan&) const = default;
};
// "Plan { backend: dx12, env: none, reason: \"...\", remember: true }".
std::string plan_debug(const Plan& plan);

// The content of the marker.
struct GpuStartInfo {
  std::string adapter;
  std::string adapter_backend;
  std::string backend;
  std::string driver;
  std::string version;
  bool operator==(const GpuStartInfo&) const = default;
};
// One compact object, keys in sorted order.
std::string gpu_start_info_text(const GpuStartInfo& info);
// The marker's content as the previous record: none when empty (after
// trimming) or not UTF-8; text that is not JSON gives empty fields.
std::optional<GpuStartInfo> previous_record_from_bytes(std::string_view bytes);

// The string at key of an object, cut to 256 characters; else empty.
std::string json_text_field(const json::Value& value, std::string_view key);

struct GpuPreferences {
  GpuBackend preferred = GpuBackend::Auto;
  RenderingMode mode = RenderingMode::Auto;
  bool operator==(const GpuPreferences&) const = default;
};
// From the raw text of "preferences.json"; none means a missing or
// unreadable file.
GpuPreferences gpu_preferences_from_text(const std::optional<std::string>& text);

// The plan from the preferences, "--safe-gpu", the back-end variable and the
// previous start's record.
Plan plan_gpu(const GpuPreferences& prefs, bool safe, const std::optional<std::string>& env_value,
              const std::optional<GpuStartInfo>& previous);

// The open, locked marker file.
class GpuStartupMarker {
 public:
  GpuStartupMarker(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  GpuStartupMarker(GpuStartupMarker&& o) noexcept;
  GpuStartupMarker& operator=(GpuStartupMarker&& o) noexcept;
  ~GpuStartupMarker();

  // Replaces the file's content; "marker closed" once the file was closed.
  [[nodiscard]] core::Result<core::Done, std::string> write(const GpuStartInfo& info);
  // Truncates, closes and deletes the file (failures ignored).
  void finish();
  // Closes the file, leaving its content.
  void close();
  const GpuStartInfo& current() const noexcept { return current_; }
  const std::string& path() const noexcept { return path_; }

 private:
  int fd_;
  std::string path_;
  GpuStartInfo current_;
};

struct GpuMarkerState {
  std::mutex mutex;
  std::optional<GpuStartupMarker> marker;
};
using GpuMarkerSlot = std::shared_ptr<GpuMarkerState>;

struct MarkerAcquired {
  std::optional<GpuStartupMarker> marker;
  std::optional<GpuStartInfo> previous;
};
// Opens and locks <settings_dir>/gpu-starting.json and reads the previous
// record; no marker (silently) when another process holds the lock.
MarkerAcquired acquire_gpu_marker(const std::string& settings_dir);

// The device-description step: the marker gets the adapter's fields.
void describe_gpu_device(const GpuMarkerSlot& slot, const AdapterInfo& adapter);

// What the window's GPU set-up receives.

struct GpuStartup {
  Plan plan;
  RenderingMode mode = RenderingMode::Auto;
  GpuBackend preferred = GpuBackend::Auto;
  GpuMarkerSlot marker = std::make_shared<GpuMarkerState>();
  std::optional<GpuStartInfo> previous;
  AdapterNoteSlot adapter_note = std::make_shared<AdapterNote>();
  double elapsed_ms = 0;
  ui::GpuOptions options;
};
// Reads the preferences, takes the marker, plans, writes the marker and
// builds the toolkit's GPU options; logs the plan.
GpuStartup plan_gpu_startup(const std::optional<std::string>& settings_dir, bool safe_gpu,
                            const EnvLookup& env, std::string_view version_label);

// How the window's run ended.
using RunOutcome = core::Result<core::Done, ui::RunError>;

// Starts the program again; the error's text when it could not start.
using Spawner = std::function<std::optional<std::string>(const std::string& exe,
                                                         const std::vector<std::string>& args,
                                                         const std::vector<std::string>& env)>;
std::optional<std::string> spawn_detached(const std::string& exe,
                                          const std::vector<std::string>& args,
                                          const std::vector<std::string>& env);

// The environment of the relaunch: this one without the back-end variable,
// with the failure text.
std::vector<std::string> relaunch_environment(char** environ_entries, std::string_view failure);

// Settles the marker after the window's run and relaunches in CPU mode when
// the GPU failed before the application existed. True when a relaunch was
// started (the process then ends with status 0).
bool settle_gpu_marker(GpuStartup& startup, const RunOutcome& outcome, bool created,
                       const std::vector<std::string>& args, const Spawner& spawn,
                       const std::function<std::vector<std::string>(std::string_view)>& environment);

// The CPU-recovery callback, run once after the first frames: the start is
// confirmed and a fallback that proved good is remembered through
// "prefs.set".
struct CpuRecovery {
  GpuMarkerSlot marker;
  std::optional<GpuBackend> remember_backend;
  bool persist_cpu = false;
};
using CommandRunner =
    std::function<core::Result<json::Value, std::string>(std::string_view id, json::Value params)>;
void remember_cpu_recovery(const CpuRecovery& recovery, GpuBackend current_backend,
                           const CommandRunner& run);

}  // namespace av::app
