#include "text/type_import.h"

#include <cmath>

#include "core/saturate.h"
#include "core/utf8.h"
#include "text/engine_styles.h"
#include "text/type_layer.h"

namespace av::text {

namespace {

using V = EngineValue;

const V* path(const V* v, std::initializer_list<std::string_view> keys) {
  for (auto k : keys) {
    if (!v || !std::holds_alternative<V::Dict>(v->v)) return nullptr;
    v = v->find(k);
  }
  return v;
}

bool is_dict(const V* v) { return v && std::holds_alternative<V::Dict>(v->v); }

std::optional<std::string> text_of(const V* v) {
  if (!v) return std::nullopt;
  if (const auto* s = std::get_if<V::String>(&v->v)) return s->text;
  if (const auto* n = std::get_if<V::Name>(&v->v)) return n->text;
  return std::nullopt;
}

std::optional<double> number(const V* v) {
  if (!v) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(&v->v)) return static_cast<double>(*i);
  if (const auto* r = std::get_if<double>(&v->v)) return *r;
  return std::nullopt;
}

std::optional<double> desc_number(const psd::Descriptor& d, std::string_view key) {
  const psd::DescValue* v = d.get(key);
  if (!v) return std::nullopt;
  if (const auto* x = v->as<psd::DescDouble>()) return x->value;
  if (const auto* u = v->as<psd::DescUnitFloat>()) return u->value;
  if (const auto* i = v->as<psd::DescInteger>()) return static_cast<double>(i->value);
  return std::nullopt;
}

std::optional<EngineValue> parsed_engine_data(const psd::Descriptor& d) {
  const psd::DescValue* item = d.get("EngineData");
  if (!item) return std::nullopt;
  const auto* raw = item->as<psd::DescRawData>();
  if (!raw) return std::nullopt;
  auto parsed = engine_data_parse(raw->data);
  if (!parsed) return std::nullopt;
  return std::move(parsed).value();
}

std::string cr_to_lf(std::string s) {
  for (char& c : s) {
    if (c == '\r') c = '\n';
  }
  return s;
}

// The element of a sheet set chosen by its normal-sheet index (element 0
// when the index is outside the array).
const V* normal_sheet(const V* res, std::string_view index_key, std::string_view set_key,
                      std::string_view data_key) {
  if (!is_dict(res)) return nullptr;
  const V* set = res->find(set_key);
  const auto* arr = set ? std::get_if<V::Array>(&set->v) : nullptr;
  if (!arr || arr->items.empty()) return nullptr;
  double idx = number(res->find(index_key)).value_or(0.0);
  const auto i = core::saturating_cast<std::int64_t>(idx);
  const V& element = (i >= 0 && static_cast<std::uint64_t>(i) < arr->items.size())
                         ? arr->items[static_cast<std::size_t>(i)]
                         : arr->items[0];
  const V* data = element.find(data_key);
  return is_dict(data) ? data : nullptr;
}

}  // namespace

std::vector<double> engine_data_numbers(const EngineValue* value) {
  std::vector<double> out;
  const auto* arr = value ? std::get_if<V::Array>(&value->v) : nullptr;
  if (!arr) return out;
  for (const auto& e : arr->items) {
    if (auto n = number(&e)) out.push_back(*n);
  }
  return out;
}

std::vector<std::uint64_t> utf16_run_lengths_to_utf8(std::string_view text, const std::vector<double>& lengths) {
  std::vector<std::uint64_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  for (double x : lengths) {
    std::uint64_t u = core::saturating_cast<std::uint64_t>(std::isnan(x) ? 0.0 : std::max(x, 0.0));
    std::uint64_t bytes = 0;
    while (u > 0 && at < text.size()) {
      const auto st = core::utf8_step(p + at, p + text.size());
      const std::uint64_t units = st.code_point >= 0x10000 ? 2 : 1;
      bytes += st.length;
      at += st.length;
      if (units >= u) break;
      u -= units;
    }
    out.push_back(bytes);
  }
  return out;
}

std::optional<std::array<double, 4>> descriptor_bounding_box(const psd::Descriptor& d) {
  const psd::DescValue* v = d.get("boundingBox");
  if (!v) return std::nullopt;
  const auto* obj = v->as<psd::DescObject>();
  if (!obj) return std::nullopt;
  const psd::Descriptor& box = *obj->value;
  const auto l = desc_number(box, "Left"), t = desc_number(box, "Top ");
  const auto r = desc_number(box, "Rght"), b = desc_number(box, "Btom");
  if (!l || !t || !r || !b) return std::nullopt;
  if (!std::isfinite(*l) || !std::isfinite(*t) || !std::isfinite(*r) || !std::isfinite(*b)) return std::nullopt;
  if (!(*l < *r) || !(*t < *b)) return std::nullopt;
  return std::array<double, 4>{*l, *t, *r, *b};
}

std::optional<doc::TextContent> text_content_from_type_tool_block(std::span<const std::uint8_t> bytes,
                                                                  float resolution) {
  const auto block = type_tool_block_read(bytes);
  if (!block) return std::nullopt;
  doc::TextContent c;
  c.transform.m = block->transform;
  const psd::Descriptor& d = block->text;

  std::optional<std::string> desc_text;
  if (const psd::DescValue* t = d.get("Txt ")) {
    if (const auto* units = t->as<psd::DescText>()) {
      desc_text = psd::psd_unicode_to_string(units->units);  // trailing NUL units dropped
    }
  }
  const bool has_ornt = d.get("Ornt") != nullptr;
  if (psd::descriptor_enum_value(d.items, "Ornt") == "Vrtc") c.orientation = doc::TextOrientation::Vertical;
  c.antialias = doc::TextAntialias::Smooth;
  if (auto a = psd::descriptor_enum_value(d.items, "AntA")) {
    if (*a == "Anno" || *a == "antiAliasNone") c.antialias = doc::TextAntialias::None;
    else if (*a == "AnSh" || *a == "antiAliasSharp") c.antialias = doc::TextAntialias::Sharp;
    else if (*a == "AnCr" || *a == "antiAliasCrisp") c.antialias = doc::TextAntialias::Crisp;
    else if (*a == "AnSt" || *a == "antiAliasStrong") c.antialias = doc::TextAntialias::Strong;
    else if (*a == "antiAliasPlatformGray") c.antialias = doc::TextAntialias::Windows;
    else if (*a == "antiAliasPlatformLCD") c.antialias = doc::TextAntialias::WindowsLcd;
  }
  if (block->warp) {
    const auto style = psd::descriptor_enum_value(block->warp->items, "warpStyle");
    if (style && *style != "warpNone") {
      doc::TextWarp w;
      w.style = *style;
      w.value = static_cast<float>(desc_number(*block->warp, "warpValue").value_or(0.0));
      w.horizontal_distortion = static_cast<float>(desc_number(*block->warp, "warpPerspective").value_or(0.0));
      w.vertical_distortion = static_cast<float>(desc_number(*block->warp, "warpPerspectiveOther").value_or(0.0));
      w.horizontal = psd::descriptor_enum_value(block->warp->items, "warpRotate") != "Vrtc";
      c.warp = std::move(w);
    }
  }

  const std::optional<EngineValue> root = parsed_engine_data(d);
  if (!root || !std::holds_alternative<V::Dict>(root->v)) {
    c.text = cr_to_lf(desc_text.value_or(std::string()));
    return c;  // no runs: the content's own defaults stand
  }
  const std::string E = text_of(path(&*root, {"EngineDict", "Editor", "Text"})).value_or(std::string());
  if (!has_ornt) {
    if (number(path(&*root, {"EngineDict", "Rendered", "Shapes", "WritingDirection"})) == 2.0) {
      c.orientation = doc::TextOrientation::Vertical;
    }
  }
  if (desc_text) {
    c.text = cr_to_lf(*desc_text);
  } else {
    std::string t = E;
    if (!t.empty() && t.back() == '\r') t.pop_back();
    c.text = cr_to_lf(std::move(t));
  }

  const float s = engine_length_scale(resolution);
  const V* res = root->find("ResourceDict");
  if (!res) res = root->find("DocumentResources");
  if (!is_dict(res)) res = nullptr;
  std::vector<std::string> fonts;
  if (res) {
    if (const V* fs = res->find("FontSet"); fs && std::holds_alternative<V::Array>(fs->v)) {
      fonts = engine_data_font_names(fs);
    }
  }
  const V* base_char = normal_sheet(res, "TheNormalStyleSheet", "StyleSheetSet", "StyleSheetData");
  const V* base_para = normal_sheet(res, "TheNormalParagraphSheet", "ParagraphSheetSet", "Properties");

  // Style runs.
  struct Imported {
    doc::TextRun run;
    bool auto_kerning;
    double kerning;
  };
  std::vector<Imported> style_runs;
  {
    std::vector<const V*> data;
    if (const V* ra = path(&*root, {"EngineDict", "StyleRun", "RunArray"})) {
      if (const auto* arr = std::get_if<V::Array>(&ra->v)) {
        for (const auto& e : arr->items) {
          const V* sd = path(&e, {"StyleSheet", "StyleSheetData"});
          if (is_dict(sd) && is_dict(e.find("StyleSheet"))) data.push_back(sd);
        }
      }
    }
    const auto lengths = utf16_run_lengths_to_utf8(
        E, engine_data_numbers(path(&*root, {"EngineDict", "StyleRun", "RunLengthArray"})));
    const std::size_t count = std::min(data.size(), lengths.size());
    for (std::size_t k = 0; k < count; ++k) {
      auto lookup = [&](std::string_view key) -> const V* {
        if (const V* v = data[k]->find(key)) return v;
        return base_char ? base_char->find(key) : nullptr;
      };
      bool ak = true;
      if (const V* v = lookup("AutoKerning")) {
        if (const auto* b = std::get_if<bool>(&v->v)) ak = *b;
        else if (const auto* i = std::get_if<std::int64_t>(&v->v)) ak = *i != 0;
      }
      double kern = number(lookup("Kerning")).value_or(0.0);
      if (!std::isfinite(kern)) kern = 0.0;
      style_runs.push_back({doc::TextRun{lengths[k], char_style_from_style_sheet(base_char, *data[k], fonts, s)}, ak, kern});
    }
  }

  // Normalisation and manual kerning.
  for (const auto& r : style_runs) c.runs.push_back(r.run);
  std::vector<doc::TextRun> normalized = doc::text_runs_normalized(c);
  if (c.text.empty() || normalized.empty() || style_runs.empty()) {
    c.runs = std::move(normalized);
  } else {
    const std::string& t = c.text;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    const std::size_t N = starts.size();
    starts.push_back(t.size());
    std::vector<bool> marked(N, false);
    std::vector<float> kern(N, 0.0f);
    for (std::size_t p = 0; p <= N; ++p) {
      std::uint64_t at = 0;
      const Imported* R = nullptr;
      for (const auto& r : style_runs) {
        if (starts[p] >= at && starts[p] < at + r.run.len) {
          R = &r;
          break;
        }
        at += r.run.len;
      }
      if (!R) break;
      if (R->kerning != 0.0 && p >= 1) {
        marked[p - 1] = true;
        kern[p - 1] = static_cast<float>(R->kerning);
      }
      if (!R->auto_kerning && p >= 2) marked[p - 2] = true;
    }
    std::vector<doc::TextRun> rebuilt;
    std::size_t ni = 0;
    std::uint64_t nend = normalized[0].len;
    for (std::size_t ci = 0; ci < N; ++ci) {
      while (starts[ci] >= nend && ni + 1 < normalized.size()) nend += normalized[++ni].len;
      doc::CharStyle st = doc::char_style_clone(normalized[ni].style);
      st.kerning = marked[ci] ? doc::Kerning::Off : doc::Kerning::Metrics;
      st.kern = kern[ci];
      const std::uint64_t len = starts[ci + 1] - starts[ci];
      if (!rebuilt.empty() && rebuilt.back().style == st) {
        rebuilt.back().len += len;
      } else {
        rebuilt.push_back({len, std::move(st)});
      }
    }
    c.runs = std::move(rebuilt);
  }

  // Paragraph runs.
  {
    std::vector<const V*> data;
    if (const V* ra = path(&*root, {"EngineDict", "ParagraphRun", "RunArray"})) {
      if (const auto* arr = std::get_if<V::Array>(&ra->v)) {
        for (const auto& e : arr->items) {
          const V* props = path(&e, {"ParagraphSheet", "Properties"});
          if (is_dict(props) && is_dict(e.find("ParagraphSheet"))) data.push_back(props);
        }
      }
    }
    const auto lengths = utf16_run_lengths_to_utf8(
        E, engine_data_numbers(path(&*root, {"EngineDict", "ParagraphRun", "RunLengthArray"})));
    const std::size_t count = std::min(data.size(), lengths.size());
    for (std::size_t k = 0; k < count; ++k) {
      c.paragraphs.push_back({lengths[k], paragraph_style_from_properties(base_para, *data[k], s)});
    }
  }

  // Box text, and the anchor of point text under a far translation.
  const V* children = path(&*root, {"EngineDict", "Rendered", "Shapes", "Children"});
  const auto* child_arr = children ? std::get_if<V::Array>(&children->v) : nullptr;
  const V* first = child_arr && !child_arr->items.empty() && is_dict(&child_arr->items[0]) ? &child_arr->items[0] : nullptr;
  if (first && number(first->find("ShapeType")) == 1.0) {
    const auto b = engine_data_numbers(path(first, {"Cookie", "Radozovor", "BoxBounds"}));
    if (b.size() == 4) {
      c.shape.frame = doc::TextShape::Box{static_cast<float>(b[0]), static_cast<float>(b[1]),
                                          static_cast<float>(b[2] - b[0]), static_cast<float>(b[3] - b[1])};
    }
  }
  if (first) {
    const V* pb = path(first, {"Cookie", "Radozovor", "PointBase"});
    const auto* pb_arr = pb ? std::get_if<V::Array>(&pb->v) : nullptr;
    const auto nums = engine_data_numbers(pb);
    const auto box = descriptor_bounding_box(d);
    auto& m = c.transform.m;
    const bool finite = std::all_of(m.begin(), m.end(), [](double x) { return std::isfinite(x); });
    if (pb_arr && pb_arr->items.size() == 2 && nums.size() == 2 && nums[0] == 0.0 && nums[1] == 0.0 && box &&
        finite) {
      const double L = (*box)[0], T = (*box)[1];
      const double tx = m[4], ty = m[5];
      const double ntx = tx + m[0] * L + m[2] * T, nty = ty + m[1] * L + m[3] * T;
      const double far = std::max(std::fabs(tx), std::fabs(ty));
      if (std::max(std::fabs(L), std::fabs(T)) > 1024 && far > 4096 &&
          far > std::max(std::fabs(ntx), std::fabs(nty))) {
        m[4] = ntx;
        m[5] = nty;
      }
    }
  }
  doc::text_defaults_from_first_run(c);
  return c;
}

bool type_layer_text_is_blank(std::span<const std::uint8_t> bytes) {
  const auto block = type_tool_block_read(bytes);
  if (!block) return false;
  const auto root = parsed_engine_data(block->text);
  if (!root || !std::holds_alternative<V::Dict>(root->v)) return false;
  const auto text = text_of(path(&*root, {"EngineDict", "Editor", "Text"}));
  return text && core::trim_unicode_space(*text).empty();
}

}  // namespace av::text
