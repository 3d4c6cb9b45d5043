#pragma once
// The toolkit's memory: typed values kept per id from frame to frame.
// Temporary values live as long as the process; persisted values are also
// written to the toolkit's state file and read back at the next start (one
// value per id there: a second type stored under the same id replaces it).
// The memory's own options (the zoom factor) are persisted with it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "json/codec.h"
#include "json/value.h"

namespace av::ui {

using Id = std::uint64_t;

// A stable id for a name (the same in every run and on every machine).
Id make_id(std::string_view name);

struct MemoryOptions {
  // Scales everything the toolkit draws; the state-file check refuses a saved
  // factor outside 0.1..10.
  float zoom_factor = 1.0f;
};

class Memory {
 public:
  MemoryOptions options;

  template <typename T>
  T* get_temp(Id id) {
    auto it = slots_.find({id, std::type_index(typeid(T))});
    return it == slots_.end() ? nullptr : static_cast<T*>(it->second.value.get());
  }
  template <typename T>
  void insert_temp(Id id, T value) {
    slots_[{id, std::type_index(typeid(T))}] = Slot{std::make_shared<T>(std::move(value)), nullptr};
  }

  // The value stored under id, else the one the state file held for id when
  // it reads as a T.
  template <typename T>
  std::optional<T> get_persisted(Id id) {
    if (T* v = get_temp<T>(id)) return *v;
    auto it = saved_.find(id);
    if (it == saved_.end()) return std::nullopt;
    auto read = json::from_value<T>(it->second);
    if (!read.ok()) return std::nullopt;
    insert_persisted<T>(id, read.value());
    return std::move(read).value();
  }
  template <typename T>
  void insert_persisted(Id id, T value) {
    saved_.erase(id);
    slots_[{id, std::type_index(typeid(T))}] =
        Slot{std::make_shared<T>(std::move(value)),
             [](const void* p) { return json::Codec<T>::to_value(*static_cast<const T*>(p)); }};
  }

  // Forgets every value under id, of every type.
  void remove(Id id);

  // {"data": {id in 16 hex digits: value}, "options": {"zoom_factor": f}}
  json::Value to_json() const;
  // Reads the form of to_json; what does not fit is left out.
  static Memory from_json(const json::Value& v);

 private:
  struct Slot {
    std::shared_ptr<void> value;
    json::Value (*to_json)(const void*) = nullptr;  // null: temporary
  };
  std::map<std::pair<Id, std::type_index>, Slot> slots_;
  // Persisted values read from the state file and not yet asked for.
  std::map<Id, json::Value> saved_;
};

}  // namespace av::ui
