#include "app/unsaved_guard.h"

#include <array>
#include <variant>

#include <fmt/format.h>
#include <imgui.h>

#include "app/editor_app.h"
#include "app/file_io.h"
#include "engine/document/open_file_job.h"
#include "ui/toolkit/keys.h"

namespace av::app {

namespace {

enum class CloseScope : std::uint8_t { Target, Others, All };

struct GuardedCommand {
  std::string_view id;
  CloseScope scope;
};

constexpr std::array<GuardedCommand, 5> kGuardedCloseCommands = {{
    {"file.close", CloseScope::Target},
    {"file.revert", CloseScope::Target},
    {"file.closeOthers", CloseScope::Others},
    {"file.closeAll", CloseScope::All},
    {"file.exit", CloseScope::All},
}};

struct PromptButton {
  std::string_view label;
  float min_width;
  std::uint8_t role;  // 0 primary, 1 secondary, 2 cancel
  std::optional<std::string_view> key;
  PromptAnswer answer;
};

constexpr std::array<PromptButton, 2> kRevertButtons = {{
    {"Revert", 84, 0, "R", PromptAnswer::DontSave},
    {"Cancel", 84, 2, std::nullopt, PromptAnswer::Cancel},
}};
constexpr std::array<PromptButton, 3> kCloseButtons = {{
    {"Yes", 84, 0, "Y", PromptAnswer::Save},
    {"No", 84, 1, "N", PromptAnswer::DontSave},
    {"Cancel", 84, 2, std::nullopt, PromptAnswer::Cancel},
}};

bool is_dirty(const engine::OpenDocument& d) {
  return d.revision != d.saved_revision;
}

std::uint64_t document_id(const engine::OpenDocument& d) {
  return d.document ? d.document->id : 0;
}

std::optional<std::size_t> position_of(const EditorApp& app, std::uint64_t id) {
  for (std::size_t i = 0; i < app.session.documents.size(); ++i) {
    if (document_id(app.session.documents[i]) == id) return i;
  }
  return std::nullopt;
}

// The "document" parameter when it is a non-negative integer, else the
// active document.
std::optional<std::size_t> target_position(const EditorApp& app, const json::Value& params) {
  if (const json::Value* d = params.is_object() ? params.find("document") : nullptr;
      d && d->is_u64()) {
    return static_cast<std::size_t>(d->as_u64());
  }
  return app.session.active;
}

// Saves the active document to its own file; a document without one (or one
// that must not be written over) needs the Save As dialog, which no host of
// this build offers: the save counts as cancelled.
core::Result<core::Done, std::string> save_for_prompt(EditorApp& app) {
  engine::OpenDocument* entry = engine::session_active_document(app.session);
  if (!entry) return core::Err{std::string("no document")};
  if (!entry->source_path || entry->state<engine::OpenedFileState>().needs_new_path) {
    return core::Err{std::string("cancelled")};
  }
  auto saved = app_save_to_path_flow(app, *entry->source_path);
  if (!saved.ok()) return core::Err{std::move(saved).error()};
  return core::Done{};
}

}  // namespace

bool guard_unsaved_close(EditorApp& app, std::string_view command_id, const json::Value& params) {
  const GuardedCommand* guarded = nullptr;
  for (const GuardedCommand& g : kGuardedCloseCommands) {
    if (g.id == command_id) guarded = &g;
  }
  if (!guarded) return false;
  const std::optional<std::size_t> target = target_position(app, params);
  const std::size_t count = app.session.documents.size();
  std::vector<std::size_t> candidates;
  switch (guarded->scope) {
    case CloseScope::Target:
      if (!target) return false;
      candidates.push_back(*target);
      break;
    case CloseScope::Others:
      for (std::size_t i = 0; i < count; ++i) {
        if (!target || i != *target) candidates.push_back(i);
      }
      break;
    case CloseScope::All:
      for (std::size_t i = 0; i < count; ++i) candidates.push_back(i);
      break;
  }
  UnsavedPrompt prompt;
  for (std::size_t i : candidates) {
    if (i < count && is_dirty(app.session.documents[i])) {
      prompt.dirty_documents.push_back(document_id(app.session.documents[i]));
    }
  }
  if (prompt.dirty_documents.empty()) return false;
  if (target && *target < count)
    prompt.target_document = document_id(app.session.documents[*target]);
  prompt.command_id = std::string(command_id);
  prompt.params = params;
  if (!app.unsaved_prompt) {
    app.unsaved_prompt = std::move(prompt);
    return true;
  }
  if (command_id == "file.exit" && app.unsaved_prompt->command_id != "file.exit") {
    app.unsaved_prompt = std::move(prompt);
    return true;
  }
  if (app.unsaved_prompt->command_id == command_id) return true;
  app.status_line = "Answer the unsaved-changes prompt first";
  app.status_line_is_error = true;
  return true;
}

void handle_close_request(EditorApp& app, ui::Context& ctx) {
  if (!ctx.close_requested()) return;
  if (!app.exit_confirmed && guard_unsaved_close(app, "file.exit", json::Value())) {
    ctx.send_viewport_command(ui::viewport::CancelClose{});
    ctx.send_viewport_command(ui::viewport::Focus{});
  }
  // Otherwise the close goes ahead; no crash-recovery copies are kept in this
  // build, so there is nothing to discard.
}

void unsaved_prompt_advance(EditorApp& app, ui::Context& ctx) {
  if (!app.unsaved_prompt) return;
  auto& ids = app.unsaved_prompt->dirty_documents;
  if (!ids.empty()) {
    ids.erase(ids.begin());
    if (!ids.empty()) return;
  }
  UnsavedPrompt prompt = std::move(*app.unsaved_prompt);
  app.unsaved_prompt.reset();
  if (prompt.command_id == "file.exit") {
    app.exit_confirmed = true;
    ctx.send_viewport_command(ui::viewport::Close{});
    return;
  }
  json::Value params = prompt.params;
  if (prompt.target_document) {
    const std::optional<std::size_t> at = position_of(app, *prompt.target_document);
    if (!at) return;
    params = json::Value(json::Object{{"document", json::Value(static_cast<std::uint64_t>(*at))}});
  }
  auto ran = app_run_command(app, prompt.command_id, std::move(params));
  if (!ran.ok()) {
    app.status_line = ran.error();
    app.status_line_is_error = true;
  }
}

void unsaved_prompt_answer(EditorApp& app, ui::Context& ctx, PromptAnswer answer) {
  if (!app.unsaved_prompt || app.unsaved_prompt->dirty_documents.empty()) return;
  switch (answer) {
    case PromptAnswer::Cancel:
      app.unsaved_prompt.reset();
      return;
    case PromptAnswer::DontSave:
      unsaved_prompt_advance(app, ctx);
      return;
    case PromptAnswer::Save: {
      const std::optional<std::size_t> at =
          position_of(app, app.unsaved_prompt->dirty_documents.front());
      if (!at) {
        unsaved_prompt_advance(app, ctx);
        return;
      }
      app.session.active = *at;
      auto saved = save_for_prompt(app);
      if (!saved.ok()) {
        if (saved.error() != "cancelled") {
          app.status_line = "Couldn't save: " + saved.error();
          app.status_line_is_error = true;
        }
        return;
      }
      unsaved_prompt_advance(app, ctx);
      return;
    }
  }
}

void unsaved_prompt_ui(EditorApp& app, ui::Context& ctx) {
  if (!app.unsaved_prompt || app.unsaved_prompt->dirty_documents.empty()) return;
  const std::optional<std::size_t> at =
      position_of(app, app.unsaved_prompt->dirty_documents.front());
  if (!at) {
    unsaved_prompt_advance(app, ctx);
    return;
  }
  const std::string& command = app.unsaved_prompt->command_id;
  const bool revert = command == "file.revert";
  const bool quit = command == "file.exit";
  const std::string& name = app.session.documents[*at].document->name;
  const std::string message =
      revert
          ? fmt::format(
                "Revert \u201c{}\u201d to the last saved version? Your changes will be lost.", name)
      : quit
          ? fmt::format(
                "Do you want to save the changes you made to \u201c{}\u201d before quitting?", name)
          : fmt::format(
                "Do you want to save the changes you made to \u201c{}\u201d before closing?", name);
  const std::span<const PromptButton> buttons = revert
                                                    ? std::span<const PromptButton>(kRevertButtons)
                                                    : std::span<const PromptButton>(kCloseButtons);

  // Keys first: a button's letter without Ctrl, Escape, Enter.
  std::optional<PromptAnswer> answer;
  bool escape = false;
  bool enter = false;
  for (const ui::Event& e : ctx.input().events) {
    const auto* key = std::get_if<ui::KeyEvent>(&e);
    if (!key || !key->pressed || key->modifiers.ctrl) continue;
    const std::string_view key_text = ui::key_name(key->key);
    if (key_text == "Escape") escape = true;
    if (key_text == "Enter") enter = true;
    for (const PromptButton& b : buttons) {
      if (!answer && b.key && *b.key == key_text) answer = b.answer;
    }
  }

  const char* title = revert ? "Revert" : "Unsaved changes";
  ImGui::OpenPopup(title);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(420, 0));
  if (ImGui::BeginPopupModal(
          title, nullptr,
          ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::TextWrapped("%s", message.c_str());
    ImGui::Dummy(ImVec2(0, 12));
    for (const PromptButton& b : buttons) {
      // (Y)es, (N)o, (R)evert: the letter that answers, in parentheses.
      const std::string label = b.key
                                    ? fmt::format("({}){}", b.label.substr(0, 1), b.label.substr(1))
                                    : std::string(b.label);
      if (ImGui::Button(label.c_str(), ImVec2(b.min_width, 0))) answer = b.answer;
      ImGui::SameLine();
    }
    ImGui::NewLine();
    if (escape) answer = PromptAnswer::Cancel;
    if (!answer && enter) answer = buttons.front().answer;
    if (answer) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  } else {
    if (escape) answer = PromptAnswer::Cancel;
    if (!answer && enter) answer = buttons.front().answer;
  }
  if (answer) unsaved_prompt_answer(app, ctx, *answer);
}

}  // namespace av::app
