#pragma once
// The state that a command family keeps in the session or in an open
// document: one value per type, made (default-constructed) on first use. The
// engine core holds no family's state itself; a family declares its state
// type beside its commands and reaches it through session.state<T>() or
// entry.state<T>() (Session and OpenDocument are StateSlots). The values are
// copied and moved with their owner.

#include <any>
#include <utility>
#include <vector>

namespace av::engine {

class StateSlots {
 public:
  // The value of type T, made on first use.
  template <typename T>
  T& state() {
    for (std::any& slot : slots_) {
      if (T* value = std::any_cast<T>(&slot)) return *value;
    }
    return *std::any_cast<T>(&slots_.emplace_back(std::in_place_type<T>));
  }
  // The value of type T, or T's default when it was never made.
  template <typename T>
  const T& state() const {
    for (const std::any& slot : slots_) {
      if (const T* value = std::any_cast<T>(&slot)) return *value;
    }
    static const T fallback{};
    return fallback;
  }

 private:
  std::vector<std::any> slots_;
};

}  // namespace av::engine
