// Runs the core document, layer, selection and adjustment commands with
// hostile parameters, as scripts and the control server may send them: the
// input is a JSON array of [command id, params] pairs applied in order to a
// small document. Every command must answer a value or an error, never
// crash, and leave the session consistent (the active document and layer
// resolve, undo and redo keep working).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doc/document.h"
#include "engine/runner.h"
#include "engine/session.h"
#include "engine/table/command_table.h"
#include "json/reader.h"
#include "json/value.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Commands that only create documents could ask for canvases of any size;
// the harness keeps to the one small document it made.
bool allowed(std::string_view id) {
  return id != "file.new" && id.substr(0, 5) != "jobs.";
}

void check_session(const av::engine::Session& s) {
  if (!s.active) {
    check(s.documents.empty());
    return;
  }
  check(*s.active < s.documents.size());
  const av::engine::OpenDocument& e = s.documents[*s.active];
  check(e.document != nullptr);
  if (e.active_layer) check(av::doc::layer_by_id(*e.document, *e.active_layer) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  av::engine::install_command_table();
  auto parsed = av::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok() || !parsed.value().is_array()) return 0;
  av::engine::Session s;
  check(
      av::engine::run_command(s, "file.new", *av::json::parse(R"({"width":40,"height":30})"), false)
          .ok());
  check(av::engine::run_command(s, "layer.new.layer", av::json::Value::object(), false).ok());
  std::size_t count = 0;
  for (const av::json::Value& step : parsed.value().as_array()) {
    if (++count > 32) break;
    const av::json::Array* pair = step.array_if();
    if (!pair || pair->empty() || !(*pair)[0].is_string()) continue;
    const std::string id = (*pair)[0].as_string();
    if (!allowed(id)) continue;
    av::json::Value params = pair->size() > 1 ? (*pair)[1] : av::json::Value::object();
    (void)av::engine::run_command(s, id, std::move(params), false);
    check_session(s);
  }
  // History still walks both ways.
  while (av::engine::session_undo_step(s)) check_session(s);
  while (av::engine::session_redo_step(s)) check_session(s);
  return 0;
}
