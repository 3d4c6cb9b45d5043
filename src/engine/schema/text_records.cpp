#include "engine/schema/text_records.h"

#include <utility>

#include "engine/schema/style_record_codecs.h"
#include "json/value.h"

namespace av::engine {

using schema_codec::CharStyleCodec;
using schema_codec::ParagraphStyleCodec;

JsonResult<doc::CharStyle> char_style_from_json_value(json::Value value) {
  return json::from_value<doc::CharStyle, CharStyleCodec>(std::move(value));
}

JsonResult<doc::ParagraphStyle> paragraph_style_from_json_value(json::Value value) {
  return json::from_value<doc::ParagraphStyle, ParagraphStyleCodec>(std::move(value));
}

json::Value text_warp_to_json_value(const std::optional<doc::TextWarp>& warp) {
  return json::to_value(warp);
}

JsonResult<std::optional<doc::TextWarp>> text_warp_from_json_value(json::Value value) {
  return json::from_value<std::optional<doc::TextWarp>>(std::move(value));
}

std::span<const SchemaFamily> text_schema_families() {
  static constexpr SchemaFamily kFamilies[] = {
      schema_family<doc::CharStyle, CharStyleCodec>("CharStyle"),
      schema_family<doc::ParagraphStyle, ParagraphStyleCodec>("ParagraphStyle"),
      schema_family<std::vector<doc::FontFeature>>("FontFeatures"),
      schema_family<std::vector<doc::FontVariation>>("FontVariations"),
      schema_family<std::optional<doc::TextWarp>>("TextWarp"),
  };
  return kFamilies;
}

}  // namespace av::engine
