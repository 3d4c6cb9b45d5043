#pragma once
// The engine data of PSD type layers: a small PostScript-like text of
// dictionaries, arrays, strings, numbers, names and booleans. The parser
// reads hostile bytes (bounded nesting, positioned error texts); the writer
// produces the text back.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.h"

namespace av::text {

struct EngineValue;
struct EngineEntry;

struct EngineValue {
  struct Dict {
    std::vector<EngineEntry> entries;  // file order; repeated keys kept
    friend bool operator==(const Dict&, const Dict&);
  };
  struct Array {
    std::vector<EngineValue> items;
    friend bool operator==(const Array&, const Array&) = default;
  };
  struct String {
    std::string text;
    friend bool operator==(const String&, const String&) = default;
  };
  struct Name {
    std::string text;
    friend bool operator==(const Name&, const Name&) = default;
  };
  std::variant<Dict, Array, String, std::int64_t, double, bool, Name> v;

  friend bool operator==(const EngineValue&, const EngineValue&) = default;
  // The first entry with this key, when the value is a dictionary.
  const EngineValue* find(std::string_view key) const;
};

// One key and its value in a dictionary.
struct EngineEntry {
  std::string first;
  EngineValue second;
  friend bool operator==(const EngineEntry&, const EngineEntry&) = default;
};

inline bool operator==(const EngineValue::Dict& a, const EngineValue::Dict& b) { return a.entries == b.entries; }

// "<message> at byte <offset>".
struct EngineDataError {
  std::string message;
  std::size_t offset = 0;
  std::string text() const;
  friend bool operator==(const EngineDataError&, const EngineDataError&) = default;
};

inline constexpr unsigned kEngineDataMaxDepth = 64;

struct EngineParser {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

// One value from the cursor (bytes after it are left unread).
core::Result<EngineValue, EngineDataError> engine_data_parse(EngineParser& parser, unsigned depth);
core::Result<EngineValue, EngineDataError> engine_data_parse(std::span<const std::uint8_t> bytes);

// Two line feeds, the value, one line feed.
std::vector<std::uint8_t> engine_data_to_text(const EngineValue& value);
void engine_data_write(const EngineValue& value, unsigned depth, std::vector<std::uint8_t>& out);

// Entries given without the surrounding dictionary brackets.
std::optional<std::vector<EngineEntry>> engine_data_parse_dict_body(std::span<const std::uint8_t> bytes);

// The "Name" of each dictionary of a font-set array.
std::vector<std::string> engine_data_font_names(const EngineValue* value);

// The parent of a style sheet: its "Parent" index, else the position of its
// "Name" among the sheet names; never the sheet itself.
std::optional<std::size_t> engine_data_sheet_parent(const EngineValue* dict,
                                                    const std::vector<std::string>& names,
                                                    std::size_t count, std::size_t own_index);

}  // namespace av::text
