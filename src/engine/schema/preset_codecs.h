#pragma once
// JSON forms of the preset records, the preset store's files and stored
// actions (declarations for the JSON layer). Heavy: include in .cpp files and
// tests.

#include "engine/schema/brush_codecs.h"
#include "engine/schema/brush_presets.h"
#include "engine/schema/persisted_presets.h"
#include "engine/schema/stored_actions.h"
#include "engine/schema/style_record_codecs.h"
#include "engine/schema/tool_presets.h"
#include "json/record.h"

namespace av::engine::schema_codec {

inline constexpr auto kToolPresetRecord = json::record<ToolPreset>(
    "ToolPreset", required("name", &ToolPreset::name), required("tool", &ToolPreset::tool),
    defaulted("options", &ToolPreset::options));

template <typename T>
inline constexpr auto kGroupRecord =
    json::record<Group<T>>("Group", required("name", &Group<T>::name),
                           required("items", &Group<T>::items));

inline constexpr auto kIndexFileRecord = json::record<IndexFile>(
    "IndexFile", defaulted("version", &IndexFile::version),
    defaulted("groups", &IndexFile::groups),
    defaulted("hiddenBuiltins", &IndexFile::hidden_builtins),
    defaulted("order", &IndexFile::order));

inline constexpr auto kBrushPresetRecord = json::record<BrushPreset>(
    "BrushPreset", required("name", &BrushPreset::name), required("brush", &BrushPreset::brush),
    defaulted("builtin", &BrushPreset::builtin), defaulted("group", &BrushPreset::group));

// A short array leaves the trailing names absent; writers leave absent names
// out.
inline constexpr auto kTipRefsRecord = json::record<TipRefs>(
    "TipRefs", json::kSchemaRules, json::optional("tip", &TipRefs::tip).omitted_when_absent(),
    json::optional("dualTip", &TipRefs::dual_tip).omitted_when_absent(),
    json::optional("texture", &TipRefs::texture).omitted_when_absent());

inline constexpr auto kStoredPresetRecord = json::record<StoredPreset>(
    "StoredPreset", required("name", &StoredPreset::name),
    required("brush", &StoredPreset::brush), defaulted("tips", &StoredPreset::tips));

// [command, params]: "a tuple of size 2".
inline constexpr auto kActionStepTuple =
    json::tuple_record<ActionStep>(&ActionStep::command, &ActionStep::params);

inline constexpr auto kActionRecord = json::record<Action>(
    "Action", required("name", &Action::name), defaulted("steps", &Action::steps));

inline constexpr auto kActionsFileRecord = json::record<ActionsFile>(
    "ActionsFile", defaulted("version", &ActionsFile::version),
    defaulted("actions", &ActionsFile::actions));

}  // namespace av::engine::schema_codec

template <>
struct av::json::Codec<av::engine::ToolPreset>
    : av::json::RecordCodec<av::engine::schema_codec::kToolPresetRecord> {};
template <typename T>
struct av::json::Codec<av::engine::Group<T>>
    : av::json::RecordCodec<av::engine::schema_codec::kGroupRecord<T>> {};
template <>
struct av::json::Codec<av::engine::IndexFile>
    : av::json::RecordCodec<av::engine::schema_codec::kIndexFileRecord> {};
template <>
struct av::json::Codec<av::engine::BrushPreset>
    : av::json::RecordCodec<av::engine::schema_codec::kBrushPresetRecord> {};
template <>
struct av::json::Codec<av::engine::TipRefs>
    : av::json::RecordCodec<av::engine::schema_codec::kTipRefsRecord> {};
template <>
struct av::json::Codec<av::engine::StoredPreset>
    : av::json::RecordCodec<av::engine::schema_codec::kStoredPresetRecord> {};
template <>
struct av::json::Codec<av::engine::ActionStep>
    : av::json::TupleRecordCodec<av::engine::schema_codec::kActionStepTuple> {};
template <>
struct av::json::Codec<av::engine::Action>
    : av::json::RecordCodec<av::engine::schema_codec::kActionRecord> {};
template <>
struct av::json::Codec<av::engine::ActionsFile>
    : av::json::RecordCodec<av::engine::schema_codec::kActionsFileRecord> {};

namespace av::engine::schema_codec {

// A short list leaves the trailing members absent.
inline constexpr auto kPersistedRecord = json::record<Persisted>(
    "Persisted", json::kSchemaRules, json::optional("gradients", &Persisted::gradients),
    json::optional("gradient", &Persisted::gradient), json::optional("styles", &Persisted::styles),
    json::optional("shapes", &Persisted::shapes),
    json::optional("pattern_groups", &Persisted::pattern_groups),
    json::optional("tool_presets", &Persisted::tool_presets),
    json::optional("documents", &Persisted::documents),
    json::optional("custom_shapes", &Persisted::custom_shapes),
    json::optional("layer_defaults", &Persisted::layer_defaults),
    json::optional("swatches", &Persisted::swatches));

}  // namespace av::engine::schema_codec

template <>
struct av::json::Codec<av::engine::Persisted>
    : av::json::RecordCodec<av::engine::schema_codec::kPersistedRecord> {};

