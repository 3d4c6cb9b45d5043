#pragma once
// The layer selection of an open document as the layer commands read and set
// it: the active layer, the selected ids and the range anchor. Changing it
// changes no pixel and pushes no undo step.

#include <optional>
#include <vector>

#include "doc/document.h"
#include "engine/command_error.h"
#include "engine/registry.h"

namespace av::engine {

struct Session;

// Replaces the active document's selection: every listed id (and the given
// active layer) must be in the tree, else NoSuchLayer with the first missing
// one. The active layer is the given one, else the list's last id; the anchor
// the given one, else the active layer. Raises the revision (an unmodified
// document stays unmodified) and marks no pixel changed; no undo step.
CommandResult<Done> set_layer_selection(Session& session, std::vector<LayerId> layers,
                                        std::optional<LayerId> active,
                                        std::optional<LayerId> anchor);
// The selection a command chooses after committing its edit: also recorded as
// the history's current selection. Ids are not checked; the revision stays.
void set_layer_selection_after_edit(Session& session, std::vector<LayerId> layers,
                                    std::optional<LayerId> active);
// The selected layers of the active document in tree order; empty without one.
std::vector<LayerId> session_selected_layers(const Session& session);
// Availability: at least one selected layer, else "no layer selected", also
// without a document; the same after "no document open" without one.
Availability pred_selected_layers(const Session& session);
Availability pred_selected_layers_in_document(const Session& session);

// (outermost_layers_in_tree_order, which reduces a list to its outermost
// layers, is in layer_ops.h.)
// The distinct link groups of the listed layers, ascending.
std::vector<std::uint64_t> link_group_ids(const doc::Document& document,
                                          const std::vector<LayerId>& layers);
// (expand_with_linked_layers is in engine/layer_lookups.h.)

}  // namespace av::engine
