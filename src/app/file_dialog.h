#pragma once
// The desktop's file dialog and its system opener. The dialog runs on a
// thread of its own ("file dialog") through zenity and answers through a
// one-shot reply that also wakes the UI; the opener hands a URL, a file or a
// folder to xdg-open as one argument.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/one_shot.h"
#include "core/result.h"

namespace av::app {

struct FileDialogOpen {
  bool multiple = false;
};
struct FileDialogSave {
  std::string suggested;
};
using FileDialogRequest = std::variant<FileDialogOpen, FileDialogSave>;

struct FileDialogCancelled {};
struct FileDialogOpened {
  std::vector<std::string> paths;
};
struct FileDialogSaveTo {
  std::string path;
};
// A file handed over by name and content (the UI's open handling takes it;
// this program's dialog never produces it).
struct FileDialogOpenedFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};
using FileDialogResult =
    std::variant<FileDialogCancelled, FileDialogOpened, FileDialogSaveTo, FileDialogOpenedFile>;

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
  friend bool operator==(const DialogFilter&, const DialogFilter&) = default;
};

// The filters the dialog offers for a request, in order.
std::vector<DialogFilter> file_dialog_filters(const FileDialogRequest& request);
// The lower-cased extension of the suggestion's last component; none for
// "..", a name without a dot, or one whose only dot comes first.
std::optional<std::string> suggested_extension(std::string_view suggested);

// The one-shot channel of a dialog's answer; a reply dropped without
// sending counts as Cancelled on the receiving side.
using DialogReply = OneShotSender<FileDialogResult>;
class DialogReceiver {
 public:
  explicit DialogReceiver(OneShotReceiver<FileDialogResult> rx) : rx_(std::move(rx)) {}
  // The answer once it is there, none while the dialog is still open.
  std::optional<FileDialogResult> try_take();

 private:
  OneShotReceiver<FileDialogResult> rx_;
};
std::pair<DialogReply, DialogReceiver> dialog_reply_channel(ui::RepaintHandle repaint);

// The dialog program's arguments for a request (argv[0] included).
std::vector<std::string> zenity_arguments(const FileDialogRequest& request,
                                          std::optional<std::uint64_t> parent_window);
// The answer from the dialog program's exit status and output: status 0
// with at least one path is a choice, anything else Cancelled.
FileDialogResult file_dialog_answer(const FileDialogRequest& request, int exit_status,
                                    std::string_view output);

// Starts the dialog on its own thread and returns at once; the answer comes
// through `reply`. `program` replaces the dialog program (tests).
void show_file_dialog(FileDialogRequest request, std::optional<std::uint64_t> parent_window,
                      DialogReply reply, std::string program = "zenity");

// Opens a URL, file or folder with the desktop's default handler, without
// waiting; the error is the system's text.
core::Result<core::Done, std::string> open_external(std::string_view target);

}  // namespace av::app
