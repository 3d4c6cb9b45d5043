#include "app/crash_guard.h"

#include <exception>
#include <typeinfo>

#include <fmt/format.h>

#include "core/log.h"
#include "core/thread_name.h"

namespace av::app {
namespace {

std::terminate_handler g_previous = nullptr;

[[noreturn]] void crash_guard_hook() {
  log_internal_error(describe_internal_error());
  if (g_previous != nullptr) g_previous();
  std::abort();
}

int device_rank(DeviceType t, bool cpu_preferred) {
  int rank = 0;
  switch (t) {
    case DeviceType::DiscreteGpu: rank = 0; break;
    case DeviceType::IntegratedGpu: rank = 1; break;
    case DeviceType::VirtualGpu: rank = 2; break;
    case DeviceType::Other: rank = 3; break;
    case DeviceType::Cpu: return cpu_preferred ? 0 : 4;
  }
  return cpu_preferred ? rank + 1 : rank;
}

int backend_rank(const AdapterInfo& a) {
  switch (a.backend) {
    case AdapterBackend::Vulkan:
    case AdapterBackend::Metal: return 1;
    case AdapterBackend::Dx12: return a.vendor == kIntelVendor ? 0 : 2;
    case AdapterBackend::Gl: return 3;
    case AdapterBackend::Noop:
    case AdapterBackend::BrowserWebGpu: return 4;
  }
  return 4;
}

}  // namespace

std::string describe_internal_error() {
  const std::optional<std::string> name = core::current_thread_name();
  const std::string thread = name ? *name : core::is_main_thread() ? "main" : "<unnamed>";
  std::string what = "terminate called without an active exception";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = fmt::format("uncaught exception of type {}: {}", typeid(ex).name(), ex.what());
    } catch (...) {
      what = "uncaught exception of an unknown type";
    }
  }
  return fmt::format("thread '{}': {}", thread, what);
}

void log_internal_error(std::string_view description) {
  AV_LOG(core::LogLevel::Error, "quillmere::crash_guard", "Quillmere internal error: {}",
         description);
}

void install_crash_guard() {
  std::terminate_handler previous = std::set_terminate(crash_guard_hook);
  if (previous != crash_guard_hook) g_previous = previous;
}

core::Result<std::size_t, std::string> choose_gpu_adapter(std::span<const AdapterInfo> adapters,
                                                          GpuBackend preferred,
                                                          AdapterNote& note) {
  const bool cpu = preferred == GpuBackend::Cpu;
  std::optional<std::size_t> best;
  std::pair<int, int> best_rank{};
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    if (!adapters[i].surface_compatible) continue;
    const std::pair<int, int> rank{device_rank(adapters[i].device_type, cpu), backend_rank(adapters[i])};
    if (!best || rank < best_rank) {
      best = i;
      best_rank = rank;
    }
  }
  if (!best) return core::Err{std::string("no graphics adapter found")};
  const AdapterInfo& w = adapters[*best];
  std::optional<std::string> text;
  if (cpu && w.device_type != DeviceType::Cpu) {
    text = "CPU image rendering; no software graphics adapter is available, so the window uses "
           "hardware graphics";
  } else if (preferred == GpuBackend::Auto && w.vendor == kIntelVendor &&
             w.backend == AdapterBackend::Dx12) {
    for (const AdapterInfo& a : adapters) {
      if (a.vendor == kIntelVendor && a.backend == AdapterBackend::Vulkan) {
        text = "Intel graphics on Windows: using DirectX 12 (the Intel Vulkan driver is known to "
               "crash)";
        break;
      }
    }
  }
  if (text) {
    std::lock_guard lock(note.mutex);
    note.text = std::move(text);
  }
  return *best;
}

}  // namespace av::app
