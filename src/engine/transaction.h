#pragma once
// The command transaction: how every document-changing command changes the
// active document. The edit runs on a private copy; only when it succeeds is
// the copy installed, the targeting tidied and exactly one undo step recorded
// (or the change folded into the previous step when the command repeats its
// merge key). A failed edit leaves no trace.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "doc/document.h"
#include "engine/command_error.h"
#include "engine/session.h"

namespace av::engine {

namespace detail {

// The state between copying the active document and installing the copy.
struct PreparedEdit {
  std::size_t index = 0;
  DocumentPtr previous;
  LayerSelectionState before;
  doc::Document copy;
  std::optional<LayerId> active_layer;
};

CommandResult<PreparedEdit> transaction_prepare(Session& session);
// Checks every edit's result must pass, whatever the command: a layer tree
// that grew deeper than doc::kMaxGroupDepth is refused, named after the
// running command (`label` outside run_command).
CommandResult<Done> transaction_check(const Session& session, const PreparedEdit& prepared,
                                      std::string_view label);
void transaction_commit(Session& session, PreparedEdit prepared, std::string_view label);

}  // namespace detail

// Runs edit(document copy, active layer) -> CommandResult<T> as one undoable
// change of the active document and returns the edit's value.
template <typename Edit>
auto edit_active_document(Session& session, std::string_view label, Edit&& edit)
    -> std::decay_t<std::invoke_result_t<Edit&, doc::Document&, std::optional<LayerId>&>> {
  detail::PreparedEdit p;
  AV_TRY_ASSIGN(p, detail::transaction_prepare(session));
  auto value = edit(p.copy, p.active_layer);
  if (!value.ok()) return value;
  if (auto checked = detail::transaction_check(session, p, label); !checked.ok())
    return core::Err{std::move(checked).error()};
  detail::transaction_commit(session, std::move(p), label);
  return value;
}

// Restores, in the tiles of the layer that the edit changed, every sample
// but the targeted colour component from the old version.
void doc_keep_edit_in_target_channel(const doc::Document& old_doc, doc::Document& edited,
                                     LayerId layer, std::uint32_t component);

}  // namespace av::engine
