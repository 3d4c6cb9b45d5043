#pragma once
// Brush presets: a brush configuration under a name, as exported presets
// carry them (BrushPreset, read from values) and as the preset store keeps
// them in its group files (StoredPreset, compact text, with the names of the
// preset's stored tiles).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/schema/brush_settings.h"
#include "json/error.h"
#include "json/value.h"

namespace av::engine {

struct BrushPreset {
  std::string name;
  BrushSettings brush;
  bool builtin = false;
  std::string group;  // empty outside any group
  friend bool operator==(const BrushPreset&, const BrushPreset&) = default;
};

// Names of the stored tiles of a preset: its sampled tip, its dual brush's
// sampled tip, its texture pattern. Absent and null mean no tile.
struct TipRefs {
  std::optional<std::string> tip;
  std::optional<std::string> dual_tip;
  std::optional<std::string> texture;
  friend bool operator==(const TipRefs&, const TipRefs&) = default;
};

struct StoredPreset {
  std::string name;
  BrushSettings brush;
  TipRefs tips;
  friend bool operator==(const StoredPreset&, const StoredPreset&) = default;
};

// A preset that ships with the editor.
BrushPreset brush_preset_new_builtin(std::string name, std::string group, BrushSettings brush);
// The 36 built-in presets in their four groups ("General", "Dry Media", "Wet
// Media", "Special Effects"), their sampled tips generated afresh each call.
std::vector<BrushPreset> builtin_brush_presets();
// Their names in that order, built once on first use (the hidden built-ins
// a preset index lists are those no current preset carries).
const std::vector<std::string>& builtin_brush_preset_names();

// A list of brush presets from a value (an exported preset file's "brushes").
core::Result<std::vector<BrushPreset>, json::Error> brush_presets_from_json_value(json::Value v);

// A list of stored presets from the text of a group file's "presets".
core::Result<std::vector<StoredPreset>, json::Error> stored_presets_from_json_text(
    std::string_view text);

// The compact text of a group file's "presets" array as the group-file
// writer builds it: it has written "[" and keeps `empty` until an element is
// written; each element but the first of the array is preceded by ",".
struct StoredPresetsWriter {
  std::string& out;
  bool empty = true;
};
void write_stored_presets(const std::vector<StoredPreset>& presets, StoredPresetsWriter& writer);

}  // namespace av::engine
