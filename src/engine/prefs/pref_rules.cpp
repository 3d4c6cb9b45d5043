#include "engine/prefs/pref_rules.h"

#include <algorithm>

#include "json/reader.h"
#include "json/value.h"

namespace av::engine {

namespace {
std::size_t recent_limit(const FileHandling& fh) {
  return std::min(fh.recent_file_count, kMaxRecentFiles);
}
}  // namespace

void recent_files_push(FileHandling& fh, std::string_view path) {
  std::vector<std::string>& list = fh.recent_files;
  std::erase_if(list, [&](const std::string& entry) { return entry == path; });
  list.insert(list.begin(), std::string(path));
  if (list.size() > recent_limit(fh)) list.resize(recent_limit(fh));
}

std::span<const std::string> recent_files_offered(const FileHandling& fh) {
  const std::span<const std::string> all(fh.recent_files);
  return all.first(std::min(all.size(), recent_limit(fh)));
}

StartupRenderer startup_renderer(std::string_view file_bytes) {
  StartupRenderer out;
  auto root = json::parse(file_bytes);
  if (!root.ok()) return out;
  const json::Value* perf = root.value().find("performance");
  if (!perf || !perf->is_object()) return out;
  auto word_of = [&](std::string_view key) -> std::optional<std::string_view> {
    const json::Value* v = perf->find(key);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string_view(v->as_string());
  };
  if (auto b = word_of("gpuBackend")) out.backend = json::enum_from_name<GpuBackend>(*b);
  if (auto m = word_of("renderingMode")) {
    if (auto mode = json::enum_from_name<RenderingMode>(*m)) {
      out.renderer = *mode;
      return out;
    }
  }
  const json::Value* use_gpu = perf->find("useGpu");
  const bool gpu_on = !(use_gpu && use_gpu->is_bool() && !use_gpu->as_bool());
  if (!gpu_on || out.backend == GpuBackend::Cpu) out.renderer = RenderingMode::Cpu;
  return out;
}

}  // namespace av::engine
