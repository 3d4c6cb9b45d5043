#include "app/ui_state.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/log.h"
#include "core/os_error.h"
#include "json/reader.h"

namespace av::app {
namespace {
constexpr std::string_view kTarget = "quillmere::ui_state";

// Deep enough for the check's own limit to decide, not the reader's.
json::ReadOptions deep_read() {
  json::ReadOptions o;
  o.max_depth = 2 * kMaxSavedDepth;
  return o;
}
}  // namespace

std::string plain_number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::optional<std::string> check_saved_value(const json::Value& value, std::uint32_t depth) {
  if (depth > kMaxSavedDepth) return std::string("nested too deeply");
  if (const json::Object* o = value.object_if()) {
    for (const auto& m : o->members()) {
      if (auto r = check_saved_value(m.value, depth + 1)) return r;
    }
  } else if (const json::Array* a = value.array_if()) {
    for (const json::Value& e : *a) {
      if (auto r = check_saved_value(e, depth + 1)) return r;
    }
  } else if (value.is_f64()) {
    const double f = value.as_f64();
    if (!std::isfinite(f) || std::fabs(f) > 1000000.0) return "value " + plain_number_text(f);
  }
  return std::nullopt;
}

std::optional<std::string> saved_ui_state_problem(std::string_view content) {
  auto parsed = json::parse(content, deep_read());
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  for (const auto& entry : parsed.value().as_object().members()) {
    json::Value decoded;
    const json::Value* value = &entry.value;
    if (const std::string* text = entry.value.string_if()) {
      auto inner = json::parse(*text, deep_read());
      if (!inner.ok()) continue;  // an entry that does not decode is skipped
      decoded = std::move(inner).value();
      value = &decoded;
    }
    if (auto r = check_saved_value(*value, 0)) return entry.key + ": " + *r;
    if (entry.key == kToolkitMemoryKey && value->is_object()) {
      const json::Value* options = value->find(kToolkitOptionsKey);
      const json::Value* zoom =
          options && options->is_object() ? options->find(kToolkitZoomKey) : nullptr;
      if (zoom && zoom->is_f64() && (zoom->as_f64() < 0.1 || zoom->as_f64() > 10.0)) {
        return entry.key + ": zoom factor " + plain_number_text(zoom->as_f64());
      }
    }
  }
  return std::nullopt;
}

void check_saved_ui_state(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (!in.good() && !in.eof()) return;
  const std::optional<std::string> reason = saved_ui_state_problem(ss.str());
  if (!reason) return;
  AV_LOG(core::LogLevel::Warn, kTarget, "ignoring saved window layout {}: {}", path, *reason);
  if (::unlink(path.c_str()) != 0) {
    AV_LOG(core::LogLevel::Warn, kTarget, "could not remove {}: {}", path,
           core::os_error_text(errno));
  }
}

}  // namespace av::app
