#include "engine/runner.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "doc/document.h"
#include "engine/jobs.h"
#include "engine/params.h"
#include "engine/registry.h"
#include "engine/services.h"
#include "raster/surface.h"

namespace av::engine {

namespace {

// Puts the running-command state back to rest on every way out of a handler.
struct RunningCommandGuard {
  Session& s;
  ~RunningCommandGuard() {
    s.jobs_allowed = false;
    s.coalesce_key.reset();
    s.target_channel.reset();
    s.command_label.clear();
  }
};

// Whether two surfaces hold the same shared tiles (and default pixel).
bool same_tiles(const raster::Surface& a, const raster::Surface& b) {
  if (!(a.format() == b.format()) || a.tile_count() != b.tile_count()) return false;
  const auto da = a.default_pixel(), db = b.default_pixel();
  if (!std::equal(da.begin(), da.end(), db.begin(), db.end())) return false;
  // A surface the edit did not write still reads the map of its old version.
  if (raster::surface_shares_tiles(a, b)) return true;
  auto ia = a.tiles().begin();
  for (auto ib = b.tiles().begin(); ib != b.tiles().end(); ++ia, ++ib) {
    if (!(ia->first == ib->first) || !ia->second.same_buffer(ib->second)) return false;
  }
  return true;
}

bool same_optional_surface(const raster::Surface* a, const raster::Surface* b) {
  if (!a || !b) return a == b;
  return same_tiles(*a, *b);
}

}  // namespace

const CommandRegistry& session_registry(const Session& s) {
  return s.registry ? *s.registry : command_registry();
}

Availability check_not_busy(const Session& s, const CommandRow& row) {
  if (!row.undoable || row.has(CommandFlag::BusyExempt)) return Done{};
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return Done{};
  for (const JobRecord& job : s.jobs) {
    if (job.document && *job.document == entry->document->id) {
      return core::Err{Unavailable{
          "\u201c" + job.label +
          "\u201d is still running on this document; wait for it to finish or cancel it (Esc)"}};
    }
  }
  return Done{};
}

Availability check_command_predicate(const Session& s, const CommandRow& row,
                                     const json::Value& params) {
  if (row.has(CommandFlag::MaskTarget) && params_target_is_mask(params)) {
    const doc::Layer* layer = nullptr;
    AV_TRY_ASSIGN(layer, available_active_layer(s));
    if (!layer->mask) return core::Err{Unavailable{"the active layer has no layer mask"}};
    return Done{};
  }
  if (!row.predicate) return Done{};
  return row.predicate(s);
}

Availability check_command_available(const Session& s, std::string_view id,
                                     const json::Value& params) {
  const CommandRow* row = session_registry(s).find(id);
  if (!row) return core::Err{Unavailable{"unknown command `" + std::string(id) + "`"}};
  json::Value copy = params;
  if (auto fill = family_services().fill_default_paint_target) copy = fill(s, id, std::move(copy));
  AV_TRY(check_command_predicate(s, *row, copy));
  return check_not_busy(s, *row);
}

bool is_command_available(const Session& s, std::string_view id) {
  return check_command_available(s, id, json::Value()).ok();
}

bool is_command_available_with(const Session& s, std::string_view id, const json::Value& params) {
  return check_command_available(s, id, params).ok();
}

void apply_command_outcome(Session& s, std::string_view id, const json::Value& params,
                           bool undoable) {
  const CommandRow* row = session_registry(s).find(id);
  if (OpenDocument* entry = session_active_document(s)) {
    // The mask-edit target follows the active layer and its mask.
    if (entry->mask_edit_target) {
      const LayerId target = entry->mask_edit_target->layer;
      const doc::Layer* layer = doc::layer_by_id(*entry->document, target);
      if (entry->active_layer != target || !layer || !layer->mask) entry->mask_edit_target.reset();
    }
    // The last fadeable edit.
    if (row && row->has(CommandFlag::Fadeable) && entry->active_layer) {
      const LayerId active = *entry->active_layer;
      const auto& history = entry->history;
      bool mask_edited = false;
      const doc::Layer* now = doc::layer_by_id(*entry->document, active);
      if (now && now->mask && !history.undo.empty() && history.undo.back().snapshot) {
        const doc::Layer* before = doc::layer_by_id(*history.undo.back().snapshot, active);
        if (before) {
          const bool content_same = same_optional_surface(doc::layer_shown_surface(*now),
                                                          doc::layer_shown_surface(*before));
          const bool mask_same =
              before->mask && same_tiles(now->mask->surface, before->mask->surface);
          mask_edited = content_same && !mask_same;
        }
      }
      s.fade_source = FadeSource{history.undo.empty() ? std::string(id) : history.label,
                                 entry->document->id, entry->revision, active, mask_edited};
    }
  }
  if (row && !row->script_event.empty()) {
    if (auto fire = family_services().script_events_fire) fire(s, row->script_event);
  }
  if (s.preset_store) {
    std::shared_ptr<PresetStoreSink> store = s.preset_store;
    if (!s.preset_generation_written || *s.preset_generation_written != s.preset_generation) {
      store->write_index(s);
      s.preset_generation_written = s.preset_generation;
    }
    store->write_actions(s);
  }
  if (undoable) {
    auto merge = family_services().merge_brush_log_step;
    if (!(merge && merge(s, id, params)))
      s.command_log.push_back(CommandLogEntry{std::string(id), params});
  }
}

CommandResult<CommandOutcome> run_command(Session& s, std::string_view id_view, json::Value params,
                                          bool allow_jobs) {
  const std::string id(id_view);
  // Before anything else, so that an automation client learns of a refused
  // command whether or not this build has it.
  if (s.automation_path_check) AV_TRY(s.automation_path_check(id, params));
  const CommandRow* row = session_registry(s).find(id);
  if (!row) return core::Err{CommandError::unknown_command(id)};
  if (!params.is_null() && !params.is_object()) {
    return core::Err{CommandError::invalid_params(id, "params must be a JSON object")};
  }
  if (s.command_hook) {
    CommandHook hook = s.command_hook;
    if (auto answer = hook(s, id, params)) return std::move(*answer);
  }

  // A floating selection is committed before any command that may change a
  // document; commands that change none leave it floating.
  if (OpenDocument* entry = session_active_document(s); entry && entry->floating) {
    const bool stale = entry->floating->revision != entry->revision || !entry->document->selection;
    if (stale) {
      entry->floating.reset();
    } else if (row->has(CommandFlag::ReturnsFloating)) {
      entry->floating.reset();
      return CommandOutcome::of_value(
          json::Value(json::Object{{"floating", json::Value("returned")}}));
    } else if (row->has(CommandFlag::KeepsFloating) || !row->undoable) {
      // left for the command
    } else if (auto commit = family_services().commit_floating_selection) {
      AV_TRY(commit(s));
    }
  }

  json::Value copy = params;
  if (auto fill = family_services().fill_default_paint_target) copy = fill(s, id, std::move(copy));

  Availability available = Done{};
  const json::Value* smart_layer = params.find("layer");
  OpenDocument* active_entry = session_active_document(s);
  if (row->has(CommandFlag::LayerParamTarget) && smart_layer && smart_layer->is_u64() &&
      active_entry && doc::layer_by_id(*active_entry->document, smart_layer->as_u64())) {
    struct ActiveLayerSwap {
      OpenDocument& entry;
      std::optional<LayerId> saved;
      ~ActiveLayerSwap() { entry.active_layer = saved; }
    } swap{*active_entry, active_entry->active_layer};
    active_entry->active_layer = smart_layer->as_u64();
    if (row->predicate) available = row->predicate(s);
  } else {
    available = check_command_predicate(s, *row, copy);
  }
  if (available.ok()) available = check_not_busy(s, *row);
  if (!available.ok()) return core::Err{CommandError::not_available(id, available.error().reason)};
  if (auto refuse = family_services().refuse_paint_on_hidden_target) {
    if (!refuse(s, id, params).ok()) {
      return core::Err{CommandError::failed(
          "Could not complete your request because the target layer is hidden.")};
    }
  }

  std::optional<CommandResult<json::Value>> result;
  {
    RunningCommandGuard guard{s};
    const json::Value* coalesce = params.find("coalesce");
    if (coalesce && coalesce->is_string()) s.coalesce_key = coalesce->as_string();
    if (auto restriction = family_services().target_channel_restriction)
      s.target_channel = restriction(s, id, copy);
    s.jobs_allowed = allow_jobs;
    s.command_label = row->label;
    try {
      result.emplace(row->handler(s, copy));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "command `%s` failed: %s\n", id.c_str(), e.what());
      result.emplace(core::Err{command_panic_error(id)});
    } catch (...) {
      std::fprintf(stderr, "command `%s` failed\n", id.c_str());
      result.emplace(core::Err{command_panic_error(id)});
    }
  }
  std::optional<JobRecord> job = std::exchange(s.job_start_slot, std::nullopt);

  if (!result->ok()) {
    if (job && job->progress) job->progress->cancel.store(true);
    return core::Err{std::move(*result).error()};
  }
  if (job) {
    const std::uint64_t job_id = job->id;
    job->command = id;
    job->params = std::move(params);
    job->undoable = row->undoable;
    s.jobs.push_back(std::move(*job));
    return CommandOutcome::of_job(job_id);
  }
  apply_command_outcome(s, id, params, row->undoable);
  return CommandOutcome::of_value(std::move(*result).value());
}

CommandResult<CommandOutcome> run_command_blocking(Session& s, std::string_view id,
                                                   json::Value params) {
  auto outcome = run_command(s, id, std::move(params), false);
  if (!outcome.ok() || outcome->kind != CommandOutcome::Kind::Job) return outcome;
  json::Value waited;
  AV_TRY_ASSIGN(waited, wait_for_job(s, outcome->job));
  return CommandOutcome::of_value(std::move(waited));
}

}  // namespace av::engine
