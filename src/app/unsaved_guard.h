#pragma once
// No document with unsaved changes is closed, reverted or lost at exit
// without the user's answer: the guarded commands are kept back while a
// prompt asks about each dirty document they would affect, one at a time;
// only when every one has been answered does the command run (or the window
// close).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace av::ui {
class Context;
}

namespace av::app {

class EditorApp;

// The guarded command waiting for the prompt's answers.
struct UnsavedPrompt {
  // The target document's id, when there was one inside the document list.
  std::optional<std::uint64_t> target_document;
  std::string command_id;
  // Ids still to be asked about, in document-list order; the prompt shows
  // the first.
  std::vector<std::uint64_t> dirty_documents;
  json::Value params;
};

enum class PromptAnswer : std::uint8_t { Save, DontSave, Cancel };

// True when the command was kept back (a prompt is open or was already
// open) and must not run now.
bool guard_unsaved_close(EditorApp& app, std::string_view command_id, const json::Value& params);

// The window's close request of this frame, treated as "file.exit".
void handle_close_request(EditorApp& app, ui::Context& ctx);

// Draws the prompt and acts on its answer.
void unsaved_prompt_ui(EditorApp& app, ui::Context& ctx);

// Acts on an answer about the prompt's first document (the prompt's buttons
// and keys end here).
void unsaved_prompt_answer(EditorApp& app, ui::Context& ctx, PromptAnswer answer);

// The first listed document counts as answered; with none left, the guarded
// command runs (quitting closes the window).
void unsaved_prompt_advance(EditorApp& app, ui::Context& ctx);

}  // namespace av::app
