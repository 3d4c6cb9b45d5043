#pragma once
// The JSON records of document presets (document_presets.h).

#include <span>

#include "engine/document/document_presets.h"
#include "engine/schema/schema_family.h"
#include "json/record.h"

namespace av::engine {

// The document preset records, for the round-trip fuzz target.
std::span<const SchemaFamily> document_preset_schema_families();

// A short array may end before the background colour (which is optional),
// so a six-element list misses `unit`, the field at index 7.
inline constexpr json::RecordRules kDocumentSettingsRules{false, true};

inline constexpr auto kDocumentSettingsRecord = json::record<DocumentSettings>(
    "DocumentSettings", kDocumentSettingsRules, json::required("width", &DocumentSettings::width),
    json::required("height", &DocumentSettings::height),
    json::required("resolution", &DocumentSettings::resolution),
    json::required("mode", &DocumentSettings::mode),
    json::required("depth", &DocumentSettings::depth),
    json::required("background", &DocumentSettings::background),
    json::optional("backgroundColor", &DocumentSettings::background_color).omitted_when_absent(),
    json::required("unit", &DocumentSettings::unit),
    json::required("resolutionUnit", &DocumentSettings::resolution_unit));

inline constexpr auto kDocumentPresetRecord =
    json::record<DocumentPreset>("DocumentPreset", json::required("name", &DocumentPreset::name),
                                 json::required("settings", &DocumentPreset::settings));

}  // namespace av::engine

template <>
struct av::json::Codec<av::engine::DocumentSettings>
    : av::json::RecordCodec<av::engine::kDocumentSettingsRecord> {};
template <>
struct av::json::Codec<av::engine::DocumentPreset>
    : av::json::RecordCodec<av::engine::kDocumentPresetRecord> {};
