#pragma once
// Rows of the listing commands and the filters the preset families apply to
// one list against another. Each walks its input in order and keeps what
// qualifies.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/document.h"
#include "json/value.h"

namespace av::engine {

// {"comp", "name", "missingLayers"} of every comp that names a layer the
// document no longer holds.
std::vector<json::Value> comp_warning_rows(const doc::Document& document);
// {"channel", "thisLayer", "underlying"} of every blend-if range that is not
// the default; "channel" counts every range from 0.
std::vector<json::Value> blend_if_rows(const doc::BlendIf& blend_if);
// {"id", "name" (its display text), "width", "height"} of each id a pattern
// carries.
std::vector<json::Value> pattern_rows(std::span<const std::string> ids,
                                      std::span<const doc::Pattern> patterns);
// The id of the pattern named each name (names without one are skipped).
std::vector<std::string> pattern_ids_for_names(std::span<const std::string> names,
                                               std::span<const doc::Pattern> patterns);
// Copies of the source patterns whose id no destination pattern carries.
std::vector<doc::Pattern> patterns_missing_in_document(std::span<const doc::Pattern> source,
                                                       std::span<const doc::Pattern> destination);
// The built-in names that none of the current names matches, ASCII letters
// compared without case.
std::vector<std::string> builtin_names_not_present(std::span<const std::string> builtin,
                                                   std::span<const std::string_view> current);
// "Miter", "Round" or "Bevel".
std::string_view line_join_name(doc::LineJoin join);

}  // namespace av::engine
