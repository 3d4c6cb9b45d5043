#include "doc/effects.h"


namespace av::doc {

bool Effect::enabled() const noexcept {
  return std::visit(
      [](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, BevelEmboss>) {
          return v.enabled;
        } else {
          return v.common.enabled;
        }
      },
      fx);
}

Effects effects_clone(const Effects& effects) {
  return effects;
}
Glow glow_clone(const Glow& glow) {
  return glow;
}

}  // namespace av::doc
