#include "engine/command_error.h"

#include <utility>

#include <fmt/format.h>

#include "engine/debug_names.h"

namespace av::engine {

CommandError CommandError::unknown_command(std::string_view id) {
  return CommandError{CommandErrorKind::UnknownCommand, std::string(id), {}, 0};
}
CommandError CommandError::not_available(std::string_view id, std::string_view reason) {
  return CommandError{CommandErrorKind::NotAvailable, std::string(id), std::string(reason), 0};
}
CommandError CommandError::invalid_params(std::string_view id, std::string_view message) {
  return CommandError{CommandErrorKind::InvalidParams, std::string(id), std::string(message), 0};
}
CommandError CommandError::no_active_document() {
  return CommandError{CommandErrorKind::NoActiveDocument, {}, {}, 0};
}
CommandError CommandError::no_such_layer(LayerId layer) {
  return CommandError{CommandErrorKind::NoSuchLayer, {}, {}, layer};
}
CommandError CommandError::failed(std::string text) {
  return CommandError{CommandErrorKind::Failed, {}, std::move(text), 0};
}
CommandError CommandError::cancelled() {
  return CommandError{CommandErrorKind::Cancelled, {}, {}, 0};
}

std::string command_error_fmt(const CommandError& e) {
  switch (e.kind) {
    case CommandErrorKind::UnknownCommand:
      return fmt::format("unknown command `{}`", e.id);
    case CommandErrorKind::NotAvailable:
      return fmt::format("command `{}` is not available right now: {}", e.id, e.text);
    case CommandErrorKind::InvalidParams:
      return fmt::format("invalid parameters for `{}`: {}", e.id, e.text);
    case CommandErrorKind::NoActiveDocument:
      return "no active document";
    case CommandErrorKind::NoSuchLayer:
      return "no such layer " + layer_id_debug_text(e.layer);
    case CommandErrorKind::Failed:
      return e.text;
    case CommandErrorKind::Cancelled:
      return "cancelled";
  }
  return e.text;
}

CommandError failed_no_active_layer() {
  return CommandError::failed("no active layer");
}

CommandError command_panic_error(std::string_view id) {
  return CommandError::failed(
      fmt::format("`{}` failed with an internal error (logged); the document is unchanged", id));
}

}  // namespace av::engine
