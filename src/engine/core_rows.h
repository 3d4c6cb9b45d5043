#pragma once
// The core command rows in their fixed order, the generated adjustment rows
// with their handlers, and the few rows of other places in the table whose
// handlers live beside the core ones.

#include <vector>

#include "engine/registry.h"

namespace av::engine {

// The core rows (file.new ... document.pixel) that have handlers, in table
// order.
std::vector<CommandRow> core_rows();
// layer.copyToDocument, which the table places after the multi-layer rows.
std::vector<CommandRow> copy_to_document_rows();
// file.import.wiaSupport, which follows the job rows.
std::vector<CommandRow> wia_support_rows();

}  // namespace av::engine
