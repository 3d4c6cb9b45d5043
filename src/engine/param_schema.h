#pragma once
// The declared parameters of a command row (row.params): key, type, range,
// default and choices of each field, in declaration order. Derived from the
// command's parameter record (command_params.h); read by whatever shows or
// checks a row's parameters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace av::engine {

enum class ParamType : std::uint8_t {
  Bool,
  Number,
  Text,
  Choice,
  Color,    // "#rrggbb" or [r, g, b]
  Numbers,  // a fixed number of numbers
  Object,   // a nested record
  Json,     // any value, read by the command's own code
};

struct ParamRange {
  double min = 0.0;
  double max = 0.0;
  friend bool operator==(const ParamRange&, const ParamRange&) = default;
};

struct ParamFieldInfo {
  std::string_view key;
  ParamType type = ParamType::Json;
  // Numbers (and the elements of number lists) are clamped into this range.
  std::optional<ParamRange> range;
  // The range that another setting of the same record switches to (the
  // contrast of legacy Brightness/Contrast, the hue of colorize).
  std::optional<ParamRange> alternate_range;
  // The default as the grammar writes it ("0", "false", "relative"); empty
  // when a key not given means "unchanged" or "none".
  std::string default_text;
  // The names of a choice, in order.
  std::vector<std::string_view> choices;
  // A key not given is an error.
  bool required = false;
};

// The declared parameters of a command, in declaration order.
struct ParamSchema {
  std::vector<ParamFieldInfo> fields;
  const ParamFieldInfo* find(std::string_view key) const;
};

}  // namespace av::engine
