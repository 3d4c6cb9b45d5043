#pragma once
// Services that the command core calls but that belong to command families
// built on top of it (edit commands, selection and channels, painting,
// filters, smart objects, colour settings, automation, layer commands, file
// import). Each family installs its service when it is built; until then the
// core behaves as if the family had nothing to say: the default of each
// entry is documented beside it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/rect.h"
#include "engine/command_error.h"
#include "json/fwd.h"

namespace av::doc {
struct Document;
struct SmartContent;
struct TextContent;
}  // namespace av::doc
namespace av::raster {
class Surface;
}

namespace av::engine {

struct Session;

struct FamilyServices {
  // Edit commands: drops the active document's floating selection into its
  // layer (one "Move" step when it was moved) and clears it. Default: the
  // floating selection is left in place.
  CommandResult<json::Value> (*commit_floating_selection)(Session&) = nullptr;
  // Selection and channels: writes the Channels panel's current target into
  // the parameters of a command that takes a "target" and has none. Default:
  // parameters unchanged.
  json::Value (*fill_default_paint_target)(const Session&, std::string_view id,
                                           json::Value params) = nullptr;
  // Selection and channels: the colour component a pixel edit must stay in.
  // Default: none.
  std::optional<std::uint32_t> (*target_channel_restriction)(const Session&, std::string_view id,
                                                             const json::Value& params) = nullptr;
  // Painting: refuses painting on a hidden target layer. Default: no refusal.
  Availability (*refuse_paint_on_hidden_target)(const Session&, std::string_view id,
                                                const json::Value& params) = nullptr;
  // Painting: merges a repeated "tools.setBrush" into the previous log entry.
  // Default: never merges.
  bool (*merge_brush_log_step)(Session&, std::string_view id, const json::Value& params) = nullptr;
  // Automation: fires "newDocument" / "closeDocument". Default: nothing.
  void (*script_events_fire)(Session&, std::string_view event) = nullptr;
  // Smart objects: writes a modified child document back into its parent.
  // Default: nothing is written.
  CommandResult<Done> (*smart_object_write_back)(Session&, std::size_t index) = nullptr;
  // Type engine: lays a text layer out again for the document and replaces
  // its rendered pixels. Default: the text keeps the pixels it has.
  void (*type_layer_relayout)(const doc::Document&, doc::TextContent&) = nullptr;
  // Smart objects: renders a smart object's contents for the document: new
  // pixels, none (keep the old ones) or an error (the old ones stay too).
  // Default: none.
  CommandResult<std::optional<raster::Surface>> (*smart_object_render)(
      const doc::Document&, const doc::SmartContent&) = nullptr;
  // Colour settings: applies the colour policy to an opened document and
  // reports it. Default: nothing changes, the report is null.
  json::Value (*apply_color_policy)(Session&, doc::Document&) = nullptr;
  // Plug-ins: loads every plug-in found in the folder into the plug-in
  // registry and reports it ({"folder", "loaded", "failed"} or {"folder",
  // "error"}). Default: nothing is scanned (and nothing recorded as scanned).
  json::Value (*scan_plugin_folder)(std::string_view folder) = nullptr;
};

// The services in force; families install theirs at start-up (tests may
// install fakes and put the previous set back).
const FamilyServices& family_services();
void set_family_services(const FamilyServices& services);

}  // namespace av::engine
