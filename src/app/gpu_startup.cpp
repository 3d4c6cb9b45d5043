#include "app/gpu_startup.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "app/app_dirs.h"
#include "core/log.h"
#include "core/os_error.h"
#include "core/utf8.h"
#include "json/reader.h"
#include "json/record.h"
#include "json/writer.h"

namespace av::app {
namespace {
constexpr std::string_view kEntry = "quillmere";
constexpr std::string_view kMarkerTarget = "quillmere::gpu_startup";
constexpr std::size_t kMaxMarkerBytes = 65536;
}  // namespace
}  // namespace av::app

namespace av::app {
inline constexpr auto kGpuStartInfoRecord = json::record<GpuStartInfo>(
    "GpuStartInfo", json::required("adapter", &GpuStartInfo::adapter),
    json::required("adapterBackend", &GpuStartInfo::adapter_backend),
    json::required("backend", &GpuStartInfo::backend),
    json::required("driver", &GpuStartInfo::driver),
    json::required("version", &GpuStartInfo::version));
}  // namespace av::app
template <>
struct av::json::Codec<av::app::GpuStartInfo> : av::json::RecordCodec<av::app::kGpuStartInfoRecord> {};

namespace av::app {
namespace {

std::string name_of(GpuBackend b) { return std::string(json::enum_name(b)); }

std::string quoted_or_none(const std::optional<std::string>& s) {
  if (!s) return "none";
  std::string out;
  json::write_escaped(out, *s);
  return out;
}

}  // namespace

std::optional<GpuBackend> parse_gpu_backend(std::string_view text) {
  return json::enum_from_name<GpuBackend>(text);
}

std::string plan_debug(const Plan& p) {
  return fmt::format("Plan {{ backend: {}, env: {}, reason: {}, remember: {} }}", name_of(p.backend),
                     quoted_or_none(p.env), quoted_or_none(p.reason), p.remember);
}

std::string gpu_start_info_text(const GpuStartInfo& info) {
  std::string out;
  json::write_json_compact(json::Codec<GpuStartInfo>::to_value(info), out);
  return out;
}

std::string json_text_field(const json::Value& value, std::string_view key) {
  const json::Value* v = value.is_object() ? value.find(key) : nullptr;
  if (v == nullptr || !v->is_string()) return {};
  const std::string& s = v->as_string();
  std::size_t end = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (int chars = 0; end < s.size() && chars < 256; ++chars) {
    end += core::utf8_step(p + end, p + s.size()).length;
  }
  return s.substr(0, end);
}

std::optional<GpuStartInfo> previous_record_from_bytes(std::string_view bytes) {
  if (!core::is_valid_utf8(bytes)) return std::nullopt;
  const std::string_view text = core::trim_unicode_space(bytes);
  if (text.empty()) return std::nullopt;
  auto parsed = json::parse(text);
  const json::Value value = parsed.ok() ? std::move(parsed).value() : json::Value();
  return GpuStartInfo{json_text_field(value, "adapter"), json_text_field(value, "adapterBackend"),
                      json_text_field(value, "backend"), json_text_field(value, "driver"),
                      json_text_field(value, "version")};
}

GpuPreferences gpu_preferences_from_text(const std::optional<std::string>& text) {
  json::Value doc;
  if (text && core::is_valid_utf8(*text)) {
    if (auto parsed = json::parse(*text); parsed.ok()) doc = std::move(parsed).value();
  }
  const json::Value* perf = doc.is_object() ? doc.find("performance") : nullptr;
  if (perf != nullptr && !perf->is_object()) perf = nullptr;
  auto member = [&](std::string_view key) { return perf ? perf->find(key) : nullptr; };
  GpuPreferences out;
  if (const json::Value* b = member("gpuBackend"); b && b->is_string()) {
    out.preferred = parse_gpu_backend(b->as_string()).value_or(GpuBackend::Auto);
  }
  bool use_gpu = true;
  if (const json::Value* u = member("useGpu"); u && u->is_bool()) use_gpu = u->as_bool();
  const json::Value* m = member("renderingMode");
  std::optional<RenderingMode> mode;
  if (m && m->is_string()) mode = json::enum_from_name<RenderingMode>(m->as_string());
  out.mode = mode ? *mode
                  : (!use_gpu || out.preferred == GpuBackend::Cpu ? RenderingMode::Cpu
                                                                  : RenderingMode::Auto);
  return out;
}

Plan plan_gpu(const GpuPreferences& prefs, bool safe, const std::optional<std::string>& env_value,
              const std::optional<GpuStartInfo>& previous) {
  Plan plan;
  if (prefs.mode == RenderingMode::Cpu) {
    plan.backend = GpuBackend::Cpu;
    if (safe) plan.reason = std::string(kSafeGpuReason);
    return plan;
  }
  GpuBackend preferred = prefs.preferred == GpuBackend::Cpu ? GpuBackend::Auto : prefs.preferred;
  if (safe) {
    plan.backend = GpuBackend::Cpu;
    plan.reason = std::string(kSafeGpuReason);
    return plan;
  }
  if (env_value && core::is_valid_utf8(*env_value)) {
    const std::string_view trimmed = core::trim_unicode_space(*env_value);
    if (!trimmed.empty()) {
      plan.backend = GpuBackend::Auto;
      plan.env = std::string(trimmed);
      plan.reason = fmt::format("{}={} overrides the backend", kGpuBackendVariable, trimmed);
      return plan;
    }
  }
  if (preferred == GpuBackend::Metal) preferred = GpuBackend::Auto;
  plan.backend = preferred;
  if (!previous) return plan;
  std::optional<GpuBackend> failed =
      previous->backend.empty() ? GpuBackend::Auto : parse_gpu_backend(previous->backend);
  if (!failed) return plan;
  if (*failed == GpuBackend::Auto) {
    failed = parse_gpu_backend(previous->adapter_backend).value_or(GpuBackend::Auto);
  }
  const GpuBackend fallback =
      *failed == GpuBackend::Dx12 || *failed == GpuBackend::Cpu ? GpuBackend::Cpu : GpuBackend::Dx12;
  plan.backend = fallback;
  plan.reason = fmt::format("the previous start didn't finish on {}{}; using {}", name_of(*failed),
                            previous->adapter.empty() ? "" : " (" + previous->adapter + ")",
                            name_of(fallback));
  plan.remember = preferred != fallback;
  return plan;
}

// ---- the marker file ----

GpuStartupMarker::GpuStartupMarker(GpuStartupMarker&& o) noexcept
    : fd_(o.fd_), path_(std::move(o.path_)), current_(std::move(o.current_)) {
  o.fd_ = -1;
}

GpuStartupMarker& GpuStartupMarker::operator=(GpuStartupMarker&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    current_ = std::move(o.current_);
    o.fd_ = -1;
  }
  return *this;
}

GpuStartupMarker::~GpuStartupMarker() { close(); }

core::Result<core::Done, std::string> GpuStartupMarker::write(const GpuStartInfo& info) {
  if (fd_ < 0) return core::Err{std::string("marker closed")};
  const std::string text = gpu_start_info_text(info);
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
    return core::Err{core::os_error_text(errno)};
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::Err{core::os_error_text(errno)};
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  current_ = info;
  return core::Done{};
}

void GpuStartupMarker::finish() {
  if (fd_ < 0) return;
  // Emptied first: a file that cannot be deleted then reads as no marker.
  (void)::ftruncate(fd_, 0);
  close();
  ::unlink(path_.c_str());
}

void GpuStartupMarker::close() {
  if (fd_ >= 0) ::close(fd_);  // also releases the lock
  fd_ = -1;
}

MarkerAcquired acquire_gpu_marker(const std::string& settings_dir) {
  MarkerAcquired out;
  std::error_code ec;
  std::filesystem::create_directories(settings_dir, ec);
  if (ec) {
    AV_LOG(core::LogLevel::Warn, kMarkerTarget, "GPU startup marker: {}",
           core::os_error_text(ec.value()));
    return out;
  }
  const std::string path = (std::filesystem::path(settings_dir) / kGpuMarkerName).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    AV_LOG(core::LogLevel::Warn, kMarkerTarget, "GPU startup marker {}: {}", path,
           core::os_error_text(errno));
    return out;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err != EWOULDBLOCK) {
      AV_LOG(core::LogLevel::Warn, kMarkerTarget, "GPU startup marker lock: {}",
             core::os_error_text(err));
    }
    ::close(fd);  // another start holds it: no marker, silently
    return out;
  }
  std::string content;
  char buf[4096];
  while (content.size() < kMaxMarkerBytes) {
    const ssize_t n =
        ::read(fd, buf, std::min(sizeof buf, kMaxMarkerBytes - content.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a read error ends the reading
    content.append(buf, static_cast<std::size_t>(n));
  }
  out.previous = previous_record_from_bytes(content);
  out.marker.emplace(fd, path);
  return out;
}

void describe_gpu_device(const GpuMarkerSlot& slot, const AdapterInfo& adapter) {
  std::lock_guard lock(slot->mutex);
  if (!slot->marker) return;
  GpuStartInfo info = slot->marker->current();
  info.adapter = adapter.name;
  info.adapter_backend = std::string(ui::adapter_backend_name(adapter.backend));
  info.driver = adapter.driver;
  if (!adapter.driver_info.empty()) {
    info.driver += (info.driver.empty() ? "" : " ") + adapter.driver_info;
  }
  if (auto w = slot->marker->write(info); !w.ok()) {
    AV_LOG(core::LogLevel::Warn, kMarkerTarget, "GPU startup marker: {}", w.error());
  }
}

GpuStartup plan_gpu_startup(const std::optional<std::string>& settings_dir, bool safe_gpu,
                            const EnvLookup& env, std::string_view version_label) {
  const auto started = std::chrono::steady_clock::now();
  GpuStartup s;
  std::optional<std::string> prefs_text;
  if (settings_dir) {
    std::ifstream in(std::filesystem::path(*settings_dir) / "preferences.json", std::ios::binary);
    if (in) {
      std::ostringstream ss;
      ss << in.rdbuf();
      prefs_text = ss.str();
    }
  }
  const GpuPreferences prefs = gpu_preferences_from_text(prefs_text);
  s.mode = prefs.mode;
  s.preferred = prefs.preferred;

  std::optional<GpuStartupMarker> marker;
  if (settings_dir) {
    MarkerAcquired acquired = acquire_gpu_marker(*settings_dir);
    marker = std::move(acquired.marker);
    s.previous = std::move(acquired.previous);
  }
  s.plan = plan_gpu(prefs, safe_gpu, env(kGpuBackendVariable), s.previous);
  if (s.previous) {
    AV_LOG(core::LogLevel::Warn, kEntry,
           "the previous start didn't finish (GPU backend {}, adapter {}); {}", s.previous->backend,
           s.previous->adapter, s.plan.reason.value_or(""));
  }
  {
    std::lock_guard lock(s.marker->mutex);
    if (marker) s.marker->marker.emplace(std::move(*marker));
    if (s.marker->marker) {
      GpuStartInfo info;
      info.backend = s.plan.env ? "env:" + *s.plan.env : name_of(s.plan.backend);
      info.version = std::string(version_label);
      if (auto w = s.marker->marker->write(info); !w.ok()) {
        AV_LOG(core::LogLevel::Warn, kEntry, "GPU startup marker: {}", w.error());
      }
    }
  }
  switch (s.plan.backend) {
    case GpuBackend::Vulkan: s.options.backends = {ui::AdapterBackend::Vulkan}; break;
    case GpuBackend::Dx12:
    case GpuBackend::Cpu:  // the window still presents through the GPU
      s.options.backends = {ui::AdapterBackend::Dx12};
      break;
    case GpuBackend::Metal: s.options.backends = {ui::AdapterBackend::Metal}; break;
    case GpuBackend::Gl: s.options.backends = {ui::AdapterBackend::Gl}; break;
    case GpuBackend::Auto: break;
  }
  if (!s.plan.env && (s.plan.backend == GpuBackend::Auto || s.plan.backend == GpuBackend::Cpu)) {
    s.options.select_adapter = [note = s.adapter_note, backend = s.plan.backend](
                                   std::span<const ui::AdapterInfo> adapters)
        -> core::Result<std::size_t, ui::GpuError> {
      auto chosen = choose_gpu_adapter(adapters, backend, *note);
      if (!chosen.ok()) return core::Err{ui::GpuError{chosen.error()}};
      return chosen.value();
    };
  }
  s.options.describe_device = [slot = s.marker](const AdapterInfo& a) {
    describe_gpu_device(slot, a);
  };
  s.elapsed_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           started).count();
  AV_LOG(core::LogLevel::Info, kEntry, "GPU startup: {} ({:.2f} ms)", plan_debug(s.plan),
         s.elapsed_ms);
  return s;
}

// ---- after the run ----

std::optional<std::string> spawn_detached(const std::string& exe,
                                          const std::vector<std::string>& args,
                                          const std::vector<std::string>& env) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int err = ::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data());
  if (err != 0) return core::os_error_text(err);
  return std::nullopt;  // not waited for
}

std::vector<std::string> relaunch_environment(char** environ_entries, std::string_view failure) {
  std::vector<std::string> out;
  const std::string drop1 = std::string(kGpuBackendVariable) + "=";
  const std::string drop2 = std::string(kGpuStartupFailureVariable) + "=";
  for (char** e = environ_entries; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    if (entry.starts_with(drop1) || entry.starts_with(drop2)) continue;
    out.emplace_back(entry);
  }
  out.push_back(drop2 + std::string(failure));
  return out;
}

bool settle_gpu_marker(GpuStartup& s, const RunOutcome& outcome, bool created,
                       const std::vector<std::string>& args, const Spawner& spawn,
                       const std::function<std::vector<std::string>(std::string_view)>& environment) {
  const bool gpu_failure = !outcome.ok() && outcome.error().kind == ui::RunError::Kind::Gpu;
  const bool fallback_left = !s.plan.env && s.plan.backend != GpuBackend::Cpu;
  if (!(gpu_failure && fallback_left)) {
    std::lock_guard lock(s.marker->mutex);
    if (std::optional<GpuStartupMarker> m = std::move(s.marker->marker)) {
      s.marker->marker.reset();
      if (outcome.ok() || gpu_failure || !s.previous) {
        m->finish();
      } else {
        if (auto w = m->write(*s.previous); !w.ok()) {
          AV_LOG(core::LogLevel::Warn, kEntry, "couldn't restore previous GPU startup marker: {}",
                 w.error());
        }
        m->close();
      }
    }
  }
  if (s.plan.backend == GpuBackend::Cpu || created || !gpu_failure) return false;
  const std::string failure = outcome.error().text();
  {
    std::lock_guard lock(s.marker->mutex);
    if (s.marker->marker) {
      s.marker->marker->finish();
      s.marker->marker.reset();
    }
  }
  const std::optional<std::string> exe = executable_path();
  if (!exe) return false;
  std::vector<std::string> argv;
  argv.push_back(*exe);
  for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(args[i]);
  argv.push_back("--safe-gpu");
  if (auto err = spawn(*exe, argv, environment(failure))) {
    AV_LOG(core::LogLevel::Error, kEntry, "could not start CPU compatibility mode: {}", *err);
    return false;
  }
  return true;
}

void remember_cpu_recovery(const CpuRecovery& r, GpuBackend current_backend,
                           const CommandRunner& run) {
  {
    std::lock_guard lock(r.marker->mutex);
    if (r.marker->marker) {
      r.marker->marker->finish();
      r.marker->marker.reset();
    }
  }
  if (r.persist_cpu) {
    json::Object values;
    values.insert_or_assign("performance.renderingMode", json::Value("cpu"));
    values.insert_or_assign("performance.useGpu", json::Value(false));
    json::Object params;
    params.insert_or_assign("values", json::Value(std::move(values)));
    if (auto done = run("prefs.set", json::Value(std::move(params))); !done.ok()) {
      AV_LOG(core::LogLevel::Warn, kEntry, "couldn't remember CPU recovery: {}", done.error());
    }
  }
  if (r.remember_backend && *r.remember_backend != current_backend) {
    const std::string name = name_of(*r.remember_backend);
    json::Object params;
    params.insert_or_assign("path", json::Value("performance.gpuBackend"));
    params.insert_or_assign("value", json::Value(name));
    if (auto done = run("prefs.set", json::Value(std::move(params))); !done.ok()) {
      AV_LOG(core::LogLevel::Warn, kEntry, "couldn't remember GPU backend {}: {}", name,
             done.error());
    }
  }
}

}  // namespace av::app
