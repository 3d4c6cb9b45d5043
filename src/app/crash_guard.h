#pragma once
// Two guards set up before the window opens: the internal-error hook (an
// uncaught exception or any other call of std::terminate is logged before
// the previous handler runs) and the GPU adapter choice.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "engine/prefs/pref_sections.h"
#include "ui/toolkit/shell.h"

namespace av::app {

using engine::GpuBackend;

// Wraps the current terminate handler in the hook; call once, early.
void install_crash_guard();
// The hook's log record: "Quillmere internal error: " and the description.
void log_internal_error(std::string_view description);
// The description of the exception in flight (if any) on this thread.
std::string describe_internal_error();

using ui::AdapterBackend;
using ui::AdapterInfo;
using ui::DeviceType;

inline constexpr std::uint32_t kIntelVendor = 0x8086;

// The note a choice leaves for the user; written by the selector, read once
// by the application creator.
struct AdapterNote {
  std::mutex mutex;
  std::optional<std::string> text;
};
using AdapterNoteSlot = std::shared_ptr<AdapterNote>;

// The index of the chosen adapter, or "no graphics adapter found". preferred
// is the planned back end (Auto or Cpu).
[[nodiscard]] core::Result<std::size_t, std::string> choose_gpu_adapter(
    std::span<const AdapterInfo> adapters, GpuBackend preferred, AdapterNote& note);

}  // namespace av::app

