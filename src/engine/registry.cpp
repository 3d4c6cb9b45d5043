#include "engine/registry.h"

#include <atomic>
#include <utility>

#include "engine/document_new.h"
#include "engine/session.h"

namespace av::engine {

CommandRegistry::CommandRegistry(std::vector<CommandRow> rows) : rows_(std::move(rows)) {
  index_.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) index_.try_emplace(rows_[i].id, i);
}

const CommandRow* CommandRegistry::find(std::string_view id) const {
  if (index_.empty()) return nullptr;
  auto it = index_.find(id);
  if (it == index_.end() || it->second >= rows_.size()) return nullptr;
  return &rows_[it->second];
}

namespace {
std::atomic<CommandTableBuilder> g_table_builder{nullptr};
}  // namespace

void set_command_table(CommandTableBuilder builder) {
  g_table_builder.store(builder);
}

const CommandRegistry& command_registry() {
  const CommandTableBuilder build = g_table_builder.load();
  if (!build) {
    static const CommandRegistry empty({});
    return empty;
  }
  static const CommandRegistry registry(build());
  return registry;
}

const CommandRow* find_command(std::string_view id) {
  return command_registry().find(id);
}

std::span<const CommandRow> registry_rows() {
  return command_registry().rows();
}

// ---- predicates ---------------------------------------------------------------

namespace {

bool edits_go_to_channel(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return false;
  const doc::Document& d = *entry->document;
  if (d.quick_mask && entry->channel_target.kind == ChannelTarget::Kind::None) return true;
  return entry->channel_target.kind == ChannelTarget::Kind::Alpha &&
         entry->channel_target.index < d.channels.size();
}

}  // namespace

Refusal pred_always(const Session&) {
  return std::nullopt;
}

Refusal pred_document_open(const Session& s) {
  if (!session_active_document(s)) return std::string("no document open");
  return std::nullopt;
}

Refusal pred_active_layer(const Session& s) {
  auto layer = session_active_layer(s);
  if (!layer.ok()) return std::string(active_layer_error_text(layer.error()));
  return std::nullopt;
}

Refusal pred_selection(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry || !entry->document->selection) return std::string("no selection");
  return std::nullopt;
}

Refusal pred_pixel_layer(const Session& s) {
  auto layer = session_active_layer(s);
  if (!layer.ok()) return std::string(active_layer_error_text(layer.error()));
  if ((*layer)->content.kind() == doc::LayerContent::Kind::Raster) return std::nullopt;
  auto [article, kind] = layer_kind_label((*layer)->content.kind());
  return "active layer is " + std::string(article) + " " + std::string(kind) +
         " layer, not a pixel layer";
}

Refusal pred_pixel_or_channel_target(const Session& s) {
  if (edits_go_to_channel(s)) return std::nullopt;
  return pred_pixel_layer(s);
}

Refusal pred_paintable_layer(const Session& s) {
  if (edits_go_to_channel(s)) return std::nullopt;
  auto layer = session_active_layer(s);
  if (!layer.ok()) return std::string(active_layer_error_text(layer.error()));
  if ((*layer)->content.kind() == doc::LayerContent::Kind::Raster || (*layer)->mask)
    return std::nullopt;
  auto [article, kind] = layer_kind_label((*layer)->content.kind());
  return "active layer is " + std::string(article) + " " + std::string(kind) +
         " layer without a mask";
}

Refusal pred_can_undo(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry || entry->history.undo.empty()) return std::string("nothing to undo");
  return std::nullopt;
}

Refusal pred_can_redo(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry || entry->history.redo.empty()) return std::string("nothing to redo");
  return std::nullopt;
}

// ---- rows ------------------------------------------------------------------------

CommandRow command_row(const CommandSpec& spec, CommandHandler handler) {
  CommandRow r;
  r.id = std::string(spec.id);
  r.label = std::string(spec.label);
  r.menu_path = spec.menu_path;
  r.grammar = std::string(spec.grammar);
  r.predicate = spec.predicate;
  r.handler = std::move(handler);
  if (spec.shortcut) r.shortcut = std::string(*spec.shortcut);
  r.undoable = spec.undoable;
  r.flags = spec.flags;
  r.script_event = spec.script_event;
  return r;
}

CommandRow path_edit_row(std::string_view id, std::string_view label, CommandHandler handler,
                         std::string_view params_text) {
  const std::string grammar =
      "{\"name\":str|\"work\"|\"layer\"=\"work\",\"layer\":id? (with \"layer\": a shape layer's "
      "path or "
      "a vector mask)," +
      std::string(params_text) + "} \u2192 {name,path}";
  return command_row(CommandSpec{.id = id,
                                 .label = label,
                                 .grammar = grammar,
                                 .predicate = pred_document_open,
                                 .undoable = true},
                     std::move(handler));
}

}  // namespace av::engine
