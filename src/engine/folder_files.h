#pragma once
// The files of one folder that a command can take, chosen by extension
// (ASCII case ignored). Sub-folders are not entered; entries that cannot be
// read are skipped silently, and the order is the one the system lists the
// folder in (callers sort). Errors opening the folder itself are the
// caller's: they come back as the error code.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace av::engine {

// The extension of a file name: the text after its last ".", none when
// there is no dot, when the only dot starts the name (".psd") or for "..".
// An empty extension ("name.") matches nothing.
std::string file_name_extension(std::string_view name);

// Full paths of the regular files (not folders, not symbolic links) that
// the program can open: native documents, PSD and PSB, the raster formats,
// the camera raw formats, SVG, PDF and Affinity documents.
std::vector<std::string> openable_files_in_dir(const std::filesystem::path& dir,
                                               std::error_code& error);
// The entries that hold image or document frames (video frame folders).
std::vector<std::filesystem::path> image_frames_in_folder(const std::filesystem::path& dir,
                                                          std::error_code& error);
// The entries that are colour profiles (".icc", ".icm").
std::vector<std::filesystem::path> icc_profiles_in_folder(const std::filesystem::path& dir,
                                                          std::error_code& error);

}  // namespace av::engine
