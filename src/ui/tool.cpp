#include "ui/tool.h"

#include "json/value.h"

namespace av::ui {

json::Value tool_name(Tool tool) { return json::Value(json::enum_name(tool)); }

char tool_shortcut_letter(Tool tool) {
  // By tool index: Move (0) to HistoryBrush (32), then Blur, Sharpen and
  // Smudge without a letter, then Dodge (36) to SliceSelect (51).
  static constexpr std::string_view kFirst = "VMMLLLWCIIIIBBBEEEGGTTHRZJJJJJSSY";
  static constexpr std::string_view kLast = "OOOWWPAAUUUUUUCC";
  static_assert(kFirst.size() + 3 + kLast.size() == json::EnumTraits<Tool>::names.size());
  const auto i = static_cast<std::size_t>(tool);
  if (i < kFirst.size()) return kFirst[i];
  if (i < kFirst.size() + 3) return 0;
  return kLast[i - kFirst.size() - 3];
}

std::vector<Tool> tools_sharing_letter(std::span<const Tool> tools, Tool current) {
  const char letter = tool_shortcut_letter(current);
  std::vector<Tool> out;
  for (Tool t : tools) {
    if (tool_shortcut_letter(t) == letter) out.push_back(t);
  }
  return out;
}

}  // namespace av::ui
