#pragma once
// Walks over the text of chosen type layers: where a word stands in each (the
// spelling check's "change all"), and the first layer in which a search term
// occurs (find and replace). Ids that name no layer, and layers that are not
// type layers, are passed over.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/document.h"

namespace av::engine {

using ByteRanges = std::vector<std::pair<std::size_t, std::size_t>>;

struct LayerTextRanges {
  doc::LayerId layer = 0;
  ByteRanges ranges;
  friend bool operator==(const LayerTextRanges&, const LayerTextRanges&) = default;
};

// For each type layer among the ids (in their order), the byte ranges of the
// spell checker's words that are exactly `word` (byte for byte, so case
// counts); layers where it does not occur are left out.
std::vector<LayerTextRanges> word_ranges_in_text_layers(const doc::Document& document,
                                                        std::span<const doc::LayerId> ids,
                                                        std::string_view word);

// The first type layer among the ids whose text holds the term, with all its
// matches (the text search of find and replace); none when no layer does.
std::optional<LayerTextRanges> find_text_layer_match(const doc::Document& document,
                                                     std::span<const doc::LayerId> ids,
                                                     std::string_view term, bool case_sensitive,
                                                     bool whole_word);

}  // namespace av::engine
