#include "text/type_styles.h"

#include <cmath>

#include "core/saturate.h"
#include "text/type_tool_block.h"
#include "text/engine_styles.h"
#include "text/type_import.h"
#include "text/type_layer.h"

namespace av::text {

namespace {

using V = EngineValue;

bool is_dict(const V* v) { return v && std::holds_alternative<V::Dict>(v->v); }

V* get(V& d, std::string_view key) {
  if (auto* x = std::get_if<V::Dict>(&d.v)) {
    for (auto& [k, v] : x->entries) {
      if (k == key) return &v;
    }
  }
  return nullptr;
}

const V* path(const V* v, std::initializer_list<std::string_view> keys) {
  for (auto k : keys) {
    if (!is_dict(v)) return nullptr;
    v = v->find(k);
  }
  return v;
}

std::optional<double> number(const V* v) {
  if (!v) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(&v->v)) return static_cast<double>(*i);
  if (const auto* r = std::get_if<double>(&v->v)) return *r;
  return std::nullopt;
}

std::int64_t whole_or_zero(const V* v) {
  if (!v) return 0;
  if (const auto* i = std::get_if<std::int64_t>(&v->v)) return *i;
  if (const auto* r = std::get_if<double>(&v->v)) return core::saturating_cast<std::int64_t>(*r);
  return 0;
}

std::optional<std::string> text_of(const V* v) {
  if (!v) return std::nullopt;
  if (const auto* s = std::get_if<V::String>(&v->v)) return s->text;
  if (const auto* n = std::get_if<V::Name>(&v->v)) return n->text;
  return std::nullopt;
}

void erase_keys(V& d, std::initializer_list<std::string_view> keys) {
  if (auto* x = std::get_if<V::Dict>(&d.v)) {
    std::erase_if(x->entries, [&](const EngineEntry& e) {
      return std::find(keys.begin(), keys.end(), e.first) != keys.end();
    });
  }
}

struct ReadBlock {
  TypeToolBlock block;
  EngineValue root;
};

std::optional<ReadBlock> read_engine(std::span<const std::uint8_t> bytes) {
  auto block = type_tool_block_read(bytes);
  if (!block) return std::nullopt;
  const psd::DescValue* item = block->text.get("EngineData");
  if (!item) return std::nullopt;
  const auto* raw = item->as<psd::DescRawData>();
  if (!raw) return std::nullopt;
  auto parsed = engine_data_parse(raw->data);
  if (!parsed) return std::nullopt;
  return ReadBlock{std::move(*block), std::move(parsed).value()};
}

const V::Array* array_of(const V* v) { return v ? std::get_if<V::Array>(&v->v) : nullptr; }

}  // namespace

std::optional<std::vector<std::uint8_t>> type_tool_block_sync_styles(std::span<const std::uint8_t> bytes,
                                                                     const doc::TextContent& content,
                                                                     const doc::TextStyles& styles,
                                                                     float resolution) {
  auto read = read_engine(bytes);
  if (!read) return std::nullopt;
  V& root = read->root;
  const float s = engine_length_scale(resolution);
  for (std::string_view res_key : {"ResourceDict", "DocumentResources"}) {
    V* res = get(root, res_key);
    if (!res || !is_dict(res)) continue;
    std::vector<std::string> fonts = engine_data_font_names(res->find("FontSet"));
    auto normal = [&](std::string_view index_key, std::string_view set_key) -> std::optional<V> {
      const auto* set = array_of(res->find(set_key));
      if (!set || set->items.empty()) return std::nullopt;
      const std::int64_t i = whole_or_zero(res->find(index_key));
      if (i >= 0 && static_cast<std::uint64_t>(i) < set->items.size()) return set->items[static_cast<std::size_t>(i)];
      return set->items[0];
    };
    V::Array chars, paras;
    if (auto n = normal("TheNormalStyleSheet", "StyleSheetSet")) chars.items.push_back(std::move(*n));
    if (auto n = normal("TheNormalParagraphSheet", "ParagraphSheetSet")) paras.items.push_back(std::move(*n));
    for (const auto& def : styles.character) {
      const doc::CharStyle cs = doc::char_style_at(styles, std::nullopt, def.id, "Inter");
      const std::string name = postscript_font_name(cs);
      std::size_t idx = std::find(fonts.begin(), fonts.end(), name) - fonts.begin();
      if (idx == fonts.size()) fonts.push_back(name);
      V e{V::Dict{}};
      engine_dict_set(e, "Name", V{V::String{def.name}});
      engine_dict_set(e, "Parent", V{std::int64_t{0}});
      engine_dict_set(e, "StyleSheetData", style_sheet_data_from_char_style(cs, idx, s));
      chars.items.push_back(std::move(e));
    }
    for (const auto& def : styles.paragraph) {
      const doc::ParagraphStyle ps = doc::paragraph_style_at(styles, def.id);
      V e{V::Dict{}};
      engine_dict_set(e, "Name", V{V::String{def.name}});
      engine_dict_set(e, "DefaultStyleSheet", V{std::int64_t{0}});
      engine_dict_set(e, "Parent", V{std::int64_t{0}});
      engine_dict_set(e, "Properties", paragraph_sheet_properties(ps, s));
      paras.items.push_back(std::move(e));
    }
    engine_dict_set(*res, "StyleSheetSet", V{std::move(chars)});
    engine_dict_set(*res, "ParagraphSheetSet", V{std::move(paras)});
    engine_dict_set(*res, "TheNormalStyleSheet", V{std::int64_t{0}});
    engine_dict_set(*res, "TheNormalParagraphSheet", V{std::int64_t{0}});
    V::Array set;
    for (const auto& f : fonts) set.items.push_back(font_set_entry(f));
    engine_dict_set(*res, "FontSet", V{std::move(set)});
  }
  auto position_of = [](const auto& list, std::uint32_t id) -> std::optional<std::size_t> {
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (list[k].id == id) return k;
    }
    return std::nullopt;
  };
  // Character runs.
  const std::vector<doc::TextRun> runs = doc::text_runs_normalized(content);
  if (V* ed = get(root, "EngineDict"); ed && is_dict(ed)) {
    const std::string E = text_of(path(ed, {"Editor", "Text"})).value_or(std::string());
    std::vector<double> units;
    if (const auto* lens = array_of(path(ed, {"StyleRun", "RunLengthArray"}))) {
      for (const auto& e : lens->items) {
        if (auto n = number(&e)) units.push_back(*n);
      }
    }
    const std::vector<std::uint64_t> lengths = utf16_run_lengths_to_utf8(E, units);
    if (V* sr = get(*ed, "StyleRun"); sr && is_dict(sr)) {
      if (V* ra = get(*sr, "RunArray")) {
        if (auto* arr = std::get_if<V::Array>(&ra->v)) {
          for (std::size_t m = 0; m < arr->items.size(); ++m) {
            V* sheet = get(arr->items[m], "StyleSheet");
            if (!sheet || !is_dict(sheet)) continue;
            erase_keys(*sheet, {"Parent", "Name"});
            std::uint64_t start = 0;
            for (std::size_t i = 0; i < m && i < lengths.size(); ++i) {
              start = start + lengths[i] < start ? UINT64_MAX : start + lengths[i];
            }
            std::uint64_t end = 0;
            const doc::TextRun* run = &runs.back();
            for (const auto& r : runs) {
              end += r.len;
              if (end > start) {
                run = &r;
                break;
              }
            }
            if (run->style.style_sheet && !styles.character.empty()) {
              if (auto k = position_of(styles.character, *run->style.style_sheet)) {
                engine_dict_set(*sheet, "Parent", V{static_cast<std::int64_t>(*k + 1)});
              }
            }
          }
        }
      }
    }
    // Paragraph runs, by position.
    const std::vector<doc::ParagraphRun> paras = doc::paragraph_runs_normalized(content);
    if (V* pr = get(*ed, "ParagraphRun"); pr && is_dict(pr)) {
      if (V* ra = get(*pr, "RunArray")) {
        if (auto* arr = std::get_if<V::Array>(&ra->v)) {
          for (std::size_t j = 0; j < arr->items.size(); ++j) {
            V* sheet = get(arr->items[j], "ParagraphSheet");
            if (!sheet || !is_dict(sheet)) continue;
            erase_keys(*sheet, {"Parent", "Name"});
            if (j < paras.size() && paras[j].style.style_sheet) {
              if (auto k = position_of(styles.paragraph, *paras[j].style.style_sheet)) {
                engine_dict_set(*sheet, "Parent", V{static_cast<std::int64_t>(*k + 1)});
              }
            }
          }
        }
      }
    }
  }
  TypeToolBlock& b = read->block;
  for (psd::DescItem& item : b.text.items) {
    if (item.key.matches("EngineData")) {
      item.value = psd::DescRawData{engine_data_to_text(root)};
      break;
    }
  }
  return type_tool_block_write(b);
}

bool type_layer_has_named_styles(std::span<const std::uint8_t> bytes) {
  const auto read = read_engine(bytes);
  if (!read || !is_dict(&read->root)) return false;
  const V* res = read->root.find("ResourceDict");
  if (!is_dict(res)) return false;
  const auto* ss = array_of(res->find("StyleSheetSet"));
  if (ss && ss->items.size() >= 2) return true;
  const auto* ps = array_of(res->find("ParagraphSheetSet"));
  return ps && ps->items.size() >= 2;
}

std::optional<PsdTextStyles> psd_text_styles_from_type_layer(std::span<const std::uint8_t> bytes, float resolution) {
  const auto read = read_engine(bytes);
  if (!read) return std::nullopt;
  const V& root = read->root;
  const auto* rd = std::get_if<V::Dict>(&root.v);
  if (!rd || rd->entries.empty()) return std::nullopt;
  const V* res = root.find("ResourceDict");
  if (!res) res = root.find("DocumentResources");
  if (!res) return std::nullopt;
  if (!is_dict(res)) res = nullptr;
  const float s = engine_length_scale(resolution);
  const V empty{V::Dict{}};
  std::vector<std::string> fonts = res ? engine_data_font_names(res->find("FontSet")) : std::vector<std::string>{};
  static const V::Array kNone;
  const V::Array* ss = res ? array_of(res->find("StyleSheetSet")) : nullptr;
  const V::Array* ps = res ? array_of(res->find("ParagraphSheetSet")) : nullptr;
  if (!ss) ss = &kNone;
  if (!ps) ps = &kNone;
  const std::int64_t a = res ? whole_or_zero(res->find("TheNormalStyleSheet")) : 0;
  const std::int64_t b = res ? whole_or_zero(res->find("TheNormalParagraphSheet")) : 0;
  auto element_data = [](const V::Array& set, std::int64_t i, std::string_view key) -> const V* {
    if (i < 0 || static_cast<std::uint64_t>(i) >= set.items.size()) return nullptr;
    const V* d = set.items[static_cast<std::size_t>(i)].find(key);
    return is_dict(d) ? d : nullptr;
  };
  const V* normal_char = element_data(*ss, a, "StyleSheetData");
  const V* normal_para = element_data(*ps, b, "Properties");
  PsdTextStyles out;
  out.base_char = char_style_from_style_sheet(nullptr, normal_char ? *normal_char : empty, fonts, s);
  out.base_paragraph = paragraph_style_from_properties(nullptr, normal_para ? *normal_para : empty, s);
  for (std::size_t i = 0; i < ss->items.size(); ++i) {
    if (static_cast<std::int64_t>(i) == a) continue;
    const V& e = ss->items[i];
    const V* data = e.find("StyleSheetData");
    out.character_sheets.push_back({text_of(e.find("Name")).value_or(std::string()), i,
                                    char_style_from_style_sheet(normal_char, is_dict(data) ? *data : empty, fonts, s)});
  }
  for (std::size_t i = 0; i < ps->items.size(); ++i) {
    if (static_cast<std::int64_t>(i) == b) continue;
    const V& e = ps->items[i];
    const V* props = e.find("Properties");
    PsdParagraphSheet sheet{text_of(e.find("Name")).value_or(std::string()), i,
                            paragraph_style_from_properties(normal_para, is_dict(props) ? *props : empty, s),
                            std::nullopt};
    if (auto d = number(e.find("DefaultStyleSheet"))) {
      const auto di = core::saturating_cast<std::int64_t>(*d);
      if (di != a && di >= 0 && static_cast<std::uint64_t>(di) < ss->items.size()) {
        const V* data = ss->items[static_cast<std::size_t>(di)].find("StyleSheetData");
        sheet.default_char_style = char_style_from_style_sheet(normal_char, is_dict(data) ? *data : empty, fonts, s);
      }
    }
    out.paragraph_sheets.push_back(std::move(sheet));
  }
  const V ss_value{*ss}, ps_value{*ps};
  const std::vector<std::string> char_names = engine_data_font_names(&ss_value);
  const std::vector<std::string> para_names = engine_data_font_names(&ps_value);
  auto ref = [](const V* sheet, const std::vector<std::string>& names, std::int64_t excluded) -> std::optional<std::size_t> {
    if (excluded < 0) {
      // No sheet can be excluded: any index is allowed.
      return engine_data_sheet_parent(sheet, names, names.size(), SIZE_MAX);
    }
    return engine_data_sheet_parent(sheet, names, names.size(), static_cast<std::size_t>(excluded));
  };
  if (const auto* ra = array_of(path(&root, {"EngineDict", "StyleRun", "RunArray"}))) {
    for (const auto& e : ra->items) out.style_run_refs.push_back(ref(e.find("StyleSheet"), char_names, a));
    const std::string E = text_of(path(&root, {"EngineDict", "Editor", "Text"})).value_or(std::string());
    out.style_run_lengths =
        utf16_run_lengths_to_utf8(E, engine_data_numbers(path(&root, {"EngineDict", "StyleRun", "RunLengthArray"})));
  }
  if (const auto* ra = array_of(path(&root, {"EngineDict", "ParagraphRun", "RunArray"}))) {
    for (const auto& e : ra->items) out.paragraph_run_refs.push_back(ref(e.find("ParagraphSheet"), para_names, b));
  }
  return out;
}

std::optional<EngineValue> engine_value_at_path(const EngineValue& value, const std::vector<std::string>& keys) {
  const V* v = &value;
  for (const auto& k : keys) {
    const auto* d = std::get_if<V::Dict>(&v->v);
    if (!d || d->entries.empty()) return std::nullopt;
    v = v->find(k);
    if (!v) return std::nullopt;
  }
  return *v;
}

void apply_global_text_kerning(doc::TextContent& content, std::span<const std::uint8_t> bytes,
                               const EngineValue& global) {
  const auto block = type_tool_block_read(bytes);
  if (!block) return;
  const psd::DescValue* ti = block->text.get("TextIndex");
  const auto* index = ti ? ti->as<psd::DescInteger>() : nullptr;
  if (!index || index->value < 0) return;
  auto nonempty = [](const V* v) {
    const auto* d = v ? std::get_if<V::Dict>(&v->v) : nullptr;
    return d && !d->entries.empty();
  };
  if (!nonempty(&global)) return;
  const V* one = global.find("1");
  if (!nonempty(one)) return;
  const auto* frames = array_of(one->find("1"));
  if (!frames || frames->items.size() <= static_cast<std::size_t>(index->value)) return;
  const V& frame = frames->items[static_cast<std::size_t>(index->value)];
  if (!nonempty(&frame)) return;
  const V* F = frame.find("0");
  if (!nonempty(F)) return;
  const auto T = text_of(F->find("0"));
  if (!T) return;
  std::string t = *T;
  if (!t.empty() && t.back() == '\r') t.pop_back();
  for (char& c : t) {
    if (c == '\r') c = '\n';
  }
  if (t != content.text) return;
  const auto runs_value = engine_value_at_path(*F, {"6", "0"});
  if (!runs_value) return;
  const auto* runs_arr = std::get_if<V::Array>(&runs_value->v);
  if (!runs_arr) return;
  std::vector<double> units;
  std::vector<std::optional<std::int64_t>> modes;
  for (const auto& e : runs_arr->items) {
    if (!std::holds_alternative<V::Dict>(e.v)) {
      units.push_back(0);
      modes.push_back(std::nullopt);
      continue;
    }
    units.push_back(number(e.find("1")).value_or(0.0));
    const auto mode = engine_value_at_path(e, {"0", "0", "6", "11"});
    std::optional<std::int64_t> m;
    if (mode) {
      if (const auto* i = std::get_if<std::int64_t>(&mode->v)) m = *i;
      else if (const auto* r = std::get_if<double>(&mode->v)) m = core::saturating_cast<std::int64_t>(*r);
    }
    modes.push_back(m);
  }
  const std::vector<std::uint64_t> lens = utf16_run_lengths_to_utf8(*T, units);
  struct Global {
    std::uint64_t end;
    std::optional<std::int64_t> mode;
  };
  std::vector<Global> globals;
  std::uint64_t acc = 0;
  for (std::size_t i = 0; i < lens.size(); ++i) {
    if (lens[i] == 0) continue;
    acc = acc + lens[i] < acc ? UINT64_MAX : acc + lens[i];
    globals.push_back({acc, modes[i]});
  }
  const std::vector<doc::TextRun> normalized = doc::text_runs_normalized(content);
  std::vector<doc::TextRun> out;
  std::uint64_t v = 0;
  std::size_t g = 0;
  for (const auto& r : normalized) {
    const std::uint64_t run_end = v + r.len;
    while (v < run_end || (r.len == 0 && v == run_end && out.empty())) {
      while (g < globals.size() && globals[g].end <= v) ++g;
      const std::uint64_t e = g < globals.size() ? std::min(globals[g].end, run_end) : run_end;
      doc::CharStyle st = doc::char_style_clone(r.style);
      if (g < globals.size() && globals[g].mode && *globals[g].mode >= 0 && *globals[g].mode <= 2) {
        static constexpr doc::Kerning kModes[] = {doc::Kerning::Off, doc::Kerning::Metrics, doc::Kerning::Optical};
        st.kerning = kModes[*globals[g].mode];
      }
      if (!out.empty() && out.back().style == st) {
        out.back().len += e - v;
      } else {
        out.push_back({e - v, std::move(st)});
      }
      if (e == v) break;
      v = e;
    }
  }
  content.runs = std::move(out);
  doc::text_defaults_from_first_run(content);
}

}  // namespace av::text
