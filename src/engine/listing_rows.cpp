#include "engine/listing_rows.h"

#include <algorithm>

#include "core/ascii.h"
#include "doc/document_records.h"
#include "json/enum_traits.h"

namespace av::engine {

namespace {

json::Value range_values(const doc::BlendRange& r) {
  return json::Value(json::Array{json::Value(std::uint64_t{r.black[0]}),
                                 json::Value(std::uint64_t{r.black[1]}),
                                 json::Value(std::uint64_t{r.white[0]}),
                                 json::Value(std::uint64_t{r.white[1]})});
}

const doc::Pattern* pattern_with_id(std::span<const doc::Pattern> patterns, std::string_view id) {
  for (const doc::Pattern& p : patterns) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

}  // namespace

std::vector<json::Value> comp_warning_rows(const doc::Document& document) {
  std::vector<json::Value> rows;
  for (const doc::LayerComp& comp : document.layer_comps) {
    const std::vector<doc::LayerId> missing = doc::layer_comp_missing_layers(document, comp);
    if (missing.empty()) continue;
    json::Array ids;
    for (doc::LayerId id : missing) ids.emplace_back(id);
    rows.emplace_back(json::Object{{"comp", json::Value(std::uint64_t{comp.id})},
                                   {"missingLayers", json::Value(std::move(ids))},
                                   {"name", json::Value(comp.name)}});
  }
  return rows;
}

std::vector<json::Value> blend_if_rows(const doc::BlendIf& blend_if) {
  std::vector<json::Value> rows;
  for (std::size_t i = 0; i < blend_if.ranges.size(); ++i) {
    const auto& [own, under] = blend_if.ranges[i];
    if (own == doc::BlendRange{} && under == doc::BlendRange{}) continue;
    rows.emplace_back(json::Object{{"channel", json::Value(std::uint64_t{i})},
                                   {"thisLayer", range_values(own)},
                                   {"underlying", range_values(under)}});
  }
  return rows;
}

std::vector<json::Value> pattern_rows(std::span<const std::string> ids,
                                      std::span<const doc::Pattern> patterns) {
  std::vector<json::Value> rows;
  for (const std::string& id : ids) {
    const doc::Pattern* p = pattern_with_id(patterns, id);
    if (!p) continue;
    rows.emplace_back(json::Object{{"height", json::Value(std::uint64_t{p->height})},
                                   {"id", json::Value(p->id)},
                                   {"name", json::Value(doc::strip_localized_key(p->name))},
                                   {"width", json::Value(std::uint64_t{p->width})}});
  }
  return rows;
}

std::vector<std::string> pattern_ids_for_names(std::span<const std::string> names,
                                               std::span<const doc::Pattern> patterns) {
  std::vector<std::string> ids;
  for (const std::string& name : names) {
    const auto it = std::find_if(patterns.begin(), patterns.end(),
                                 [&](const doc::Pattern& p) { return p.name == name; });
    if (it != patterns.end()) ids.push_back(it->id);
  }
  return ids;
}

std::vector<doc::Pattern> patterns_missing_in_document(std::span<const doc::Pattern> source,
                                                       std::span<const doc::Pattern> destination) {
  std::vector<doc::Pattern> out;
  for (const doc::Pattern& p : source) {
    if (!pattern_with_id(destination, p.id)) out.push_back(p);
  }
  return out;
}

std::vector<std::string> builtin_names_not_present(std::span<const std::string> builtin,
                                                   std::span<const std::string_view> current) {
  std::vector<std::string> out;
  for (const std::string& name : builtin) {
    const bool present = std::any_of(current.begin(), current.end(), [&](std::string_view c) {
      return core::ascii_iequals(name, c);
    });
    if (!present) out.push_back(name);
  }
  return out;
}

std::string_view line_join_name(doc::LineJoin join) {
  return json::enum_name(join);
}

}  // namespace av::engine
