#pragma once
// Parameter fields that the layer commands share with the other families
// acting on layers: the target "layer" (an id, else the active layer; see
// TargetLayer) and the "path" a new fill or adjustment layer takes its mask
// from (kept as given: it names a path of the document the command edits).
//
//   struct LayerParams { TargetLayer layer; };   (below, for {"layer":id?})
//   command_row(spec, kLayerParams, cmd) ... cmd resolves the layer with
//   target_layer_id(session, p.layer).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/command_params.h"
#include "engine/layer_helpers.h"

namespace av::engine::param {

// A TargetLayer member: never refused (a value that is no id means "the
// active layer"), so it has no lenient() of its own to take.
template <typename A>
struct TargetLayerField : FieldOptions<typename A::record_type, TargetLayerField<A>> {
  using P = typename A::record_type;
  A access;

  void describe(std::vector<ParamFieldInfo>& out) const {
    out.push_back(this->info(ParamType::Number));
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    access(out) = read_target_layer(cx.params, this->key);
    return Done{};
  }
  void write(const P& in, json::Object& o) const {
    if (!this->writes(in)) return;
    if (const auto& id = access(in).id)
      o.insert_or_assign(std::string(this->key), json::Value(*id));
  }
};

template <typename Acc>
auto target_layer(std::string_view key, Acc acc) {
  auto a = access(acc);
  TargetLayerField<decltype(a)> f;
  f.key = key;
  f.access = a;
  return f;
}

// An optional<json::Value> member holding the value as given (none when the
// key is absent or null), for a command that reads it against the document.
template <typename A>
struct KeptValueField : FieldOptions<typename A::record_type, KeptValueField<A>> {
  using P = typename A::record_type;
  A access;

  void describe(std::vector<ParamFieldInfo>& out) const {
    out.push_back(this->info(ParamType::Json));
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    if (const json::Value* v = param_given(cx.params, this->key)) access(out) = *v;
    return Done{};
  }
  void write(const P& in, json::Object& o) const {
    if (!this->writes(in)) return;
    if (const auto& v = access(in)) o.insert_or_assign(std::string(this->key), *v);
  }
};

// The "path" of a new fill or adjustment layer (apply_fill_layer_shape_or_mask).
template <typename Acc>
auto layer_shape_path(std::string_view key, Acc acc) {
  auto a = access(acc);
  KeptValueField<decltype(a)> f;
  f.key = key;
  f.access = a;
  return f;
}

}  // namespace av::engine::param

namespace av::engine {

// The parameters of a command on one layer: {"layer":id?}.
struct LayerParams {
  TargetLayer layer;
};
inline const auto kLayerParams =
    param_record<LayerParams>(param::target_layer("layer", &LayerParams::layer));

}  // namespace av::engine
