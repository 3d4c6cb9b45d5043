#pragma once
// A parameter field of the painting commands whose value their own rules
// interpret (a wrong kind is passed over, never refused).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command_params.h"

namespace av::engine {

// A key whose value the painting rules interpret themselves (a wrong kind
// is passed over, never refused): kept as given, null when not given.
template <typename A>
struct LooseField : param::FieldOptions<typename A::record_type, LooseField<A>> {
  using P = typename A::record_type;
  A access;
  ParamType type = ParamType::Json;
  std::optional<ParamRange> range;
  std::string_view default_text;

  LooseField typed(ParamType t, std::optional<ParamRange> r = std::nullopt,
                   std::string_view def = {}) const {
    LooseField f = *this;
    f.type = t;
    f.range = r;
    f.default_text = def;
    return f;
  }
  void describe(std::vector<ParamFieldInfo>& out) const {
    ParamFieldInfo info = this->info(type);
    info.range = range;
    info.default_text = std::string(default_text);
    out.push_back(std::move(info));
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (const json::Value* v = param_given(cx.params, this->key)) access(out) = *v;
    return Done{};
  }
  void write(const P& in, json::Object& o) const {
    if (const json::Value& v = access(in); !v.is_null()) o.insert_or_assign(std::string(this->key), v);
  }
};

template <typename P>
inline auto loose(std::string_view key, json::Value P::*member) {
  return param::make_field<LooseField>(key, member);
}

}  // namespace av::engine
