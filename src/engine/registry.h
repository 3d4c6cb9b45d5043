#pragma once
// The command registry: one process-wide table of command rows, built once
// in a fixed order and never changed, with a lazy id index and the standard
// availability predicates of the rows.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/command_error.h"
#include "json/fwd.h"

namespace av::engine {

struct Session;
struct ParamSchema;

// Available (nullopt) or the reason why not.
using Refusal = std::optional<std::string>;
using CommandPredicate = Refusal (*)(const Session&);
// A handler may carry what its row binds (e.g. the adjustment kind of a
// generated row), so it is a callable, not a plain function.
using CommandHandler =
    std::function<CommandResult<json::Value>(Session&, const json::Value& params)>;

// How the runner treats a row beyond its availability predicate. The runner
// reads these flags; it never tests command ids.
enum class CommandFlag : std::uint32_t {
  None = 0,
  // Fade may act on the edit the command makes.
  Fadeable = 1u << 0,
  // Runs while a background job works on the active document.
  BusyExempt = 1u << 1,
  // Leaves a floating selection floating for the command to handle (view and
  // preference commands, floating and dropping a selection).
  KeepsFloating = 1u << 2,
  // Puts a floating selection back instead of running (Undo).
  ReturnsFloating = 1u << 3,
  // With "target": "mask" the command works on the active layer's mask, which
  // replaces the row's predicate (in-place adjustments and filters).
  MaskTarget = 1u << 4,
  // The predicate is checked against the layer named by the "layer"
  // parameter instead of the active layer (smart filters).
  LayerParamTarget = 1u << 5,
};
using CommandFlags = std::uint32_t;
constexpr CommandFlags operator|(CommandFlag a, CommandFlag b) {
  return static_cast<CommandFlags>(a) | static_cast<CommandFlags>(b);
}
constexpr CommandFlags operator|(CommandFlags a, CommandFlag b) {
  return a | static_cast<CommandFlags>(b);
}
constexpr bool has_flag(CommandFlags flags, CommandFlag f) {
  return (flags & static_cast<CommandFlags>(f)) != 0;
}

struct CommandRow {
  std::string id;
  std::string label;
  std::vector<std::string> menu_path;  // 0 to 3 entries
  std::string grammar;
  CommandPredicate predicate = nullptr;
  CommandHandler handler;
  std::optional<std::string> shortcut;
  bool undoable = false;
  CommandFlags flags = 0;
  // The script event fired after the command succeeds ("newDocument",
  // "closeDocument"), or empty.
  std::string_view script_event;
  // The declared parameters of the handler, when it reads a typed record.
  const ParamSchema* params = nullptr;

  bool has(CommandFlag f) const { return has_flag(flags, f); }
};

// A command's declaration apart from its handler: what the table shows and
// how the runner treats it. Declarations name only the members they set
// (designated initializers); every member has its default here.
struct CommandSpec {
  std::string_view id = {};
  std::string_view label = {};
  std::vector<std::string> menu_path = {};  // 0 to 3 entries
  std::string_view grammar = {};
  CommandPredicate predicate = nullptr;
  std::optional<std::string_view> shortcut = {};
  bool undoable = false;
  CommandFlags flags = 0;
  std::string_view script_event = {};
};

// The row of a declaration whose handler reads its parameters itself.
CommandRow command_row(const CommandSpec& spec, CommandHandler handler);

class CommandRegistry {
 public:
  // Indexes the rows; of rows with one id the first wins.
  explicit CommandRegistry(std::vector<CommandRow> rows);
  CommandRegistry(const CommandRegistry&) = delete;
  CommandRegistry& operator=(const CommandRegistry&) = delete;
  // Exact, case-sensitive look-up.
  const CommandRow* find(std::string_view id) const;
  std::span<const CommandRow> rows() const noexcept { return rows_; }

 private:
  std::vector<CommandRow> rows_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

// The process-wide table. The engine core holds no command family: the table
// is built by a library above every family, which the program's start-up
// installs once, before the first command runs (tests and fuzz targets
// install it too). Until then the table is empty.
using CommandTableBuilder = std::vector<CommandRow> (*)();
void set_command_table(CommandTableBuilder builder);
// The process-wide registry, built by the first caller after the table is
// installed.
const CommandRegistry& command_registry();
const CommandRow* find_command(std::string_view id);
std::span<const CommandRow> registry_rows();

// ---- standard predicates ------------------------------------------------------

Refusal pred_always(const Session&);
Refusal pred_document_open(const Session&);
Refusal pred_active_layer(const Session&);
Refusal pred_selection(const Session&);
Refusal pred_pixel_layer(const Session&);
Refusal pred_pixel_or_channel_target(const Session&);
Refusal pred_paintable_layer(const Session&);
Refusal pred_can_undo(const Session&);
Refusal pred_can_redo(const Session&);

// ---- shared row helpers ---------------------------------------------------------

// A path-editing row: empty menu path, no shortcut, pred_document_open,
// undoable, and the shared path grammar around `params_text`.
CommandRow path_edit_row(std::string_view id, std::string_view label, CommandHandler handler,
                         std::string_view params_text);

}  // namespace av::engine
