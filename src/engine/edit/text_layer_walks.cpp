#include "engine/edit/text_layer_walks.h"

#include <variant>

#include "text/spell.h"
#include "text/text_search.h"

namespace av::engine {

namespace {

const doc::TextContent* text_of(const doc::Document& document, doc::LayerId id) {
  const doc::Layer* layer = doc::layer_by_id(document, id);
  return layer ? std::get_if<doc::TextContent>(&layer->content.value) : nullptr;
}

}  // namespace

std::vector<LayerTextRanges> word_ranges_in_text_layers(const doc::Document& document,
                                                        std::span<const doc::LayerId> ids,
                                                        std::string_view word) {
  std::vector<LayerTextRanges> out;
  for (const doc::LayerId id : ids) {
    const doc::TextContent* content = text_of(document, id);
    if (!content) continue;
    const std::string_view text = content->text;
    LayerTextRanges found{id, {}};
    for (const auto& [start, end] : text::word_ranges(text)) {
      if (text.substr(start, end - start) == word) found.ranges.emplace_back(start, end);
    }
    if (!found.ranges.empty()) out.push_back(std::move(found));
  }
  return out;
}

std::optional<LayerTextRanges> find_text_layer_match(const doc::Document& document,
                                                     std::span<const doc::LayerId> ids,
                                                     std::string_view term, bool case_sensitive,
                                                     bool whole_word) {
  for (const doc::LayerId id : ids) {
    const doc::TextContent* content = text_of(document, id);
    if (!content) continue;
    ByteRanges matches = text::find_text_matches(content->text, term, case_sensitive, whole_word);
    if (!matches.empty()) return LayerTextRanges{id, std::move(matches)};
  }
  return std::nullopt;
}

}  // namespace av::engine
