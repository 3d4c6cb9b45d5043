#include "app/file_dialog.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/child_process.h"
#include "core/ascii.h"
#include "core/log.h"
#include "core/thread_name.h"
#include "core/utf8.h"

namespace av::app {

namespace {

constexpr std::array<std::string_view, 49> kOpenExtensions = {
    "qlmr", "amvale", "psd", "psb",  "psdt", "png",  "jpg", "jpeg", "tif",  "tiff",
    "webp", "gif",    "bmp", "tga",  "ico",  "qoi",  "exr", "hdr",  "pbm",  "pgm",
    "ppm",  "pam",    "pfm", "heic", "heif", "hif",  "dng", "cr2",  "cr3",  "nef",
    "nrw",  "arw",    "pef", "orf",  "rw2",  "raf",  "abr", "grd",  "svg",  "svgz",
    "pdf",  "aco",    "ase", "af",   "afdesign", "afphoto", "afpub", "icc", "icm"};

struct BaseFilter {
  std::string_view name;
  std::string_view extension;
};
constexpr std::array<BaseFilter, 13> kSaveFilters = {{{"Quillmere", "qlmr"},
                                                      {"PSD", "psd"},
                                                      {"PSB", "psb"},
                                                      {"PDF", "pdf"},
                                                      {"TIFF", "tif"},
                                                      {"PNG", "png"},
                                                      {"JPEG", "jpg"},
                                                      {"WebP", "webp"},
                                                      {"GIF", "gif"},
                                                      {"BMP", "bmp"},
                                                      {"Targa", "tga"},
                                                      {"OpenEXR", "exr"},
                                                      {"Ambervale", "amvale"}}};

constexpr std::size_t kMaxDialogOutput = 1 << 20;

std::string_view last_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string lossy(std::string_view text) {
  return core::utf8_lossy(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

std::optional<std::string> suggested_extension(std::string_view suggested) {
  const std::string_view name = last_component(suggested);
  if (name.empty() || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return core::ascii_lower(lossy(name.substr(dot + 1)));
}

std::vector<DialogFilter> file_dialog_filters(const FileDialogRequest& request) {
  std::vector<DialogFilter> out;
  if (std::holds_alternative<FileDialogOpen>(request)) {
    DialogFilter all{"All Formats", {}};
    for (std::string_view e : kOpenExtensions) all.extensions.emplace_back(e);
    out.push_back(std::move(all));
    out.push_back({"Quillmere", {"qlmr", "amvale"}});
    return out;
  }
  const std::optional<std::string> ext = suggested_extension(std::get<FileDialogSave>(request).suggested);
  if (ext == "aco") return {{"Color Swatches", {"aco"}}};
  if (ext == "ase") return {{"Swatch Exchange", {"ase"}}};
  for (const BaseFilter& f : kSaveFilters) {
    out.push_back({std::string(f.name), {std::string(f.extension)}});
  }
  if (ext) {
    auto same = std::find_if(out.begin(), out.end(),
                             [&](const DialogFilter& f) { return f.extensions[0] == *ext; });
    if (same != out.end()) {
      std::rotate(out.begin(), same, same + 1);
    } else {
      std::string name = *ext;
      for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      out.insert(out.begin(), DialogFilter{std::move(name), {*ext}});
    }
  }
  return out;
}

// ---- the reply channel

std::optional<FileDialogResult> DialogReceiver::try_take() {
  auto p = rx_.poll();
  if (p.value) return std::move(p.value);
  if (p.disconnected) return FileDialogResult{FileDialogCancelled{}};
  return std::nullopt;
}

std::pair<DialogReply, DialogReceiver> dialog_reply_channel(ui::RepaintHandle repaint) {
  auto [tx, rx] = one_shot_channel<FileDialogResult>(std::move(repaint));
  return {std::move(tx), DialogReceiver(std::move(rx))};
}

// ---- the dialog program

std::vector<std::string> zenity_arguments(const FileDialogRequest& request,
                                          std::optional<std::uint64_t> parent_window) {
  std::vector<std::string> argv = {"zenity", "--file-selection"};
  if (parent_window) argv.push_back("--attach=" + std::to_string(*parent_window));
  if (const auto* open = std::get_if<FileDialogOpen>(&request); open && open->multiple) {
    argv.emplace_back("--multiple");
    argv.emplace_back("--separator=\n");
  }
  if (const auto* save = std::get_if<FileDialogSave>(&request)) {
    argv.emplace_back("--save");
    const std::string_view name = last_component(save->suggested);
    if (!name.empty()) argv.push_back("--filename=" + lossy(name));
  }
  for (const DialogFilter& f : file_dialog_filters(request)) {
    std::string arg = "--file-filter=" + f.name + " |";
    for (const std::string& e : f.extensions) arg += " *." + e;
    argv.push_back(std::move(arg));
  }
  return argv;
}

FileDialogResult file_dialog_answer(const FileDialogRequest& request, int exit_status,
                                    std::string_view output) {
  if (exit_status != 0) return FileDialogCancelled{};
  std::vector<std::string> paths;
  while (!output.empty()) {
    const std::size_t nl = output.find('\n');
    std::string_view line = output.substr(0, nl);
    if (!line.empty()) paths.push_back(lossy(line));
    if (nl == std::string_view::npos) break;
    output.remove_prefix(nl + 1);
  }
  if (paths.empty()) return FileDialogCancelled{};
  if (std::holds_alternative<FileDialogSave>(request)) return FileDialogSaveTo{std::move(paths[0])};
  if (!std::get<FileDialogOpen>(request).multiple) paths.resize(1);
  return FileDialogOpened{std::move(paths)};
}

void show_file_dialog(FileDialogRequest request, std::optional<std::uint64_t> parent_window,
                      DialogReply reply, std::string program) {
  std::vector<std::string> argv = zenity_arguments(request, parent_window);
  argv[0] = std::move(program);
  try {
    std::thread([request = std::move(request), argv = std::move(argv),
                 reply = std::move(reply)]() mutable {
      core::set_current_thread_name("file dialog");
      auto ran = run_collecting_output(argv, kMaxDialogOutput);
      // A dialog program that cannot run counts as no choice.
      reply.send(ran.ok() ? file_dialog_answer(request, ran.value().exit_status, ran.value().out)
                          : FileDialogResult{FileDialogCancelled{}});
    }).detach();
  } catch (const std::system_error& e) {
    AV_LOG(core::LogLevel::Error, "quillmere::services", "couldn't wait for the file dialog: {}",
           e.what());
  }
}

core::Result<core::Done, std::string> open_external(std::string_view target) {
  return spawn_detached({"xdg-open", std::string(target)});
}

}  // namespace av::app
