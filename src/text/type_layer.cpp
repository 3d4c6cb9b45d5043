#include "text/type_layer.h"

#include <cmath>

#include "color/color_space.h"
#include "core/saturate.h"
#include "core/utf8.h"
#include "text/type_tool_block.h"

namespace av::text {

namespace {

using V = EngineValue;

V dict() { return V{V::Dict{}}; }
V integer(std::int64_t i) { return V{i}; }
V real(float f) { return V{static_cast<double>(f)}; }
V boolean(bool b) { return V{b}; }
V string(std::string s) { return V{V::String{std::move(s)}}; }
V reals(std::initializer_list<float> fs) {
  V::Array a;
  for (float f : fs) a.items.push_back(real(f));
  return V{std::move(a)};
}

std::int64_t clamp_kern(float kern) {
  if (!std::isfinite(kern)) return 0;
  return std::clamp<std::int64_t>(core::saturating_cast<std::int64_t>(std::round(kern)), -10000, 10000);
}

V* dict_get(V& d, std::string_view key) {
  if (auto* x = std::get_if<V::Dict>(&d.v)) {
    for (auto& [k, v] : x->entries) {
      if (k == key) return &v;
    }
  }
  return nullptr;
}

bool is_dict(const V* v) { return v && std::holds_alternative<V::Dict>(v->v); }

void add_if_absent(V& d, std::string_view key, V value) {
  if (!dict_get(d, key)) engine_dict_set(d, key, std::move(value));
}

// Lengths in points become document pixels.
float len(float pt, float s) { return pt / s; }

}  // namespace

float engine_length_scale(float resolution) { return resolution > 0.0f ? 72.0f / resolution : 1.0f; }

void engine_dict_set(EngineValue& d, std::string_view key, EngineValue value) {
  auto* x = std::get_if<V::Dict>(&d.v);
  if (!x) return;
  for (auto& [k, v] : x->entries) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  x->entries.push_back({std::string(key), std::move(value)});
}

EngineValue style_sheet_data_from_char_style(const doc::CharStyle& s, std::uint64_t font_index, float sc) {
  V d = dict();
  engine_dict_set(d, "Font", integer(static_cast<std::int64_t>(std::min<std::uint64_t>(font_index, INT64_MAX))));
  engine_dict_set(d, "FontSize", real(len(s.size_pt, sc)));
  engine_dict_set(d, "FauxBold", boolean(s.faux_bold));
  engine_dict_set(d, "FauxItalic", boolean(s.faux_italic));
  engine_dict_set(d, "AutoLeading", boolean(!s.leading_pt));
  engine_dict_set(d, "Leading", real(s.leading_pt ? len(*s.leading_pt, sc) : 0.0f));
  engine_dict_set(d, "HorizontalScale", real(s.horizontal_scale));
  engine_dict_set(d, "VerticalScale", real(s.vertical_scale));
  engine_dict_set(d, "Tracking", integer(core::saturating_cast<std::int64_t>(std::round(s.tracking))));
  engine_dict_set(d, "AutoKerning", boolean(s.kerning != doc::Kerning::Off));
  engine_dict_set(d, "Kerning", integer(clamp_kern(s.kern)));
  engine_dict_set(d, "BaselineShift", real(len(s.baseline_shift_pt, sc)));
  engine_dict_set(d, "FontCaps", integer(static_cast<std::int64_t>(s.caps)));
  engine_dict_set(d, "Underline", boolean(s.underline));
  engine_dict_set(d, "Strikethrough", boolean(s.strikethrough));
  engine_dict_set(d, "Ligatures", boolean(s.ligatures));
  engine_dict_set(d, "DLigatures", boolean(s.discretionary_ligatures));
  engine_dict_set(d, "FillFlag", boolean(true));
  V fill = dict();
  const color::Color& c = s.color;
  if (c.mode == color::ColorMode::Grayscale) {
    engine_dict_set(fill, "Type", integer(0));
    engine_dict_set(fill, "Values", reals({c.alpha, c.c0}));
  } else if (c.mode == color::ColorMode::Cmyk) {
    engine_dict_set(fill, "Type", integer(2));
    engine_dict_set(fill, "Values", reals({c.alpha, c.c0, c.c1, c.c2, c.c3}));
  } else {
    const color::ColorTriple rgb = color::color_to_display_rgb(c);
    engine_dict_set(fill, "Type", integer(1));
    engine_dict_set(fill, "Values", reals({c.alpha, rgb[0], rgb[1], rgb[2]}));
  }
  engine_dict_set(d, "FillColor", std::move(fill));
  static constexpr std::pair<std::string_view, std::string_view> kFeatures[] = {
      {"ContextualLigatures", "calt"}, {"Swash", "swsh"},    {"OldStyle", "onum"}, {"StylisticAlternates", "salt"},
      {"Titling", "titl"},             {"Ornaments", "ornm"}, {"Ordinals", "ordn"}, {"Fractions", "frac"}};
  for (const auto& [key, tag] : kFeatures) {
    const bool on = std::any_of(s.features.begin(), s.features.end(),
                                [tag = tag](const doc::FontFeature& f) { return f.tag == tag && f.value != 0; });
    if (on) engine_dict_set(d, key, boolean(true));
  }
  return d;
}

EngineValue paragraph_sheet_properties(const doc::ParagraphStyle& p, float sc) {
  static constexpr std::int64_t kJustification[] = {0, 2, 1, 3, 5, 4, 6};
  V d = dict();
  engine_dict_set(d, "Justification", integer(kJustification[static_cast<std::size_t>(p.align) % 7]));
  engine_dict_set(d, "FirstLineIndent", real(len(p.first_line_indent_pt, sc)));
  engine_dict_set(d, "StartIndent", real(len(p.start_indent_pt, sc)));
  engine_dict_set(d, "EndIndent", real(len(p.end_indent_pt, sc)));
  engine_dict_set(d, "SpaceBefore", real(len(p.space_before_pt, sc)));
  engine_dict_set(d, "SpaceAfter", real(len(p.space_after_pt, sc)));
  engine_dict_set(d, "AutoHyphenate", boolean(p.hyphenate));
  engine_dict_set(d, "AutoLeading", real(p.auto_leading));
  engine_dict_set(d, "LeadingType", integer(0));
  return d;
}

EngineValue font_set_entry(const std::string& name) {
  V d = dict();
  engine_dict_set(d, "Name", string(name));
  engine_dict_set(d, "Script", integer(0));
  engine_dict_set(d, "FontType", integer(1));
  engine_dict_set(d, "Synthetic", integer(0));
  return d;
}

std::string postscript_font_name(const doc::CharStyle& s) {
  if (s.postscript_name) return *s.postscript_name;
  const std::uint16_t w = s.weight;
  std::string word = w <= 150   ? "Thin"
                     : w <= 250 ? "ExtraLight"
                     : w <= 350 ? "Light"
                     : w <= 450 ? "Regular"
                     : w <= 550 ? "Medium"
                     : w <= 650 ? "SemiBold"
                     : w <= 750 ? "Bold"
                     : w <= 850 ? "ExtraBold"
                                : "Black";
  if (s.italic) word = word == "Regular" ? "Italic" : word + "Italic";
  std::string family;
  for (char c : s.font_family) {
    if (c != ' ') family.push_back(c);
  }
  if (s.font_family.empty()) family = "Inter";
  return family + "-" + word;
}

EngineValue engine_data_default_root() {
  V root = dict();
  engine_dict_set(root, "EngineDict", dict());
  engine_dict_set(root, "ResourceDict", dict());
  return root;
}

EngineValue engine_data_from_text(const doc::TextContent& content, const EngineValue* previous,
                                  float resolution) {
  const float sc = engine_length_scale(resolution);
  V root = previous && std::holds_alternative<V::Dict>(previous->v) ? *previous : engine_data_default_root();
  if (!is_dict(dict_get(root, "EngineDict"))) engine_dict_set(root, "EngineDict", dict());

  std::string T = content.text;
  for (char& c : T) {
    if (c == '\n') c = '\r';
  }
  T.push_back('\r');

  // The font list starts from the resource dictionary's font set.
  std::vector<std::string> fonts;
  if (V* res = dict_get(root, "ResourceDict"); is_dict(res)) {
    if (V* fs = dict_get(*res, "FontSet")) {
      if (auto* arr = std::get_if<V::Array>(&fs->v); arr && !arr->items.empty()) fonts = engine_data_font_names(fs);
    }
  }

  const std::vector<doc::TextRun> runs = doc::text_runs_normalized(content);
  const std::size_t n = runs.size();
  // Characters to style runs.
  struct StyleRun {
    std::size_t run;
    bool a;
    std::int64_t k;
    std::int64_t length;
  };
  std::vector<StyleRun> style_runs;
  {
    const auto* p = reinterpret_cast<const unsigned char*>(T.data());
    std::size_t r = 0;
    std::uint64_t e = n ? runs[0].len : 0;
    std::vector<std::size_t> char_run;
    std::vector<int> units;
    for (std::size_t o = 0; o < T.size();) {
      const auto st = core::utf8_step(p + o, p + T.size());
      while (o >= e && r + 1 < n) {
        ++r;
        e = e + runs[r].len < e ? UINT64_MAX : e + runs[r].len;
      }
      char_run.push_back(r);
      units.push_back(st.code_point >= 0x10000 ? 2 : 1);
      o += st.length;
    }
    auto kern_of = [&](std::size_t ri) { return ri < n ? clamp_kern(runs[ri].style.kern) : 0; };
    for (std::size_t j = 0; j < char_run.size(); ++j) {
      const std::int64_t K = j == 0 ? 0 : kern_of(char_run[j - 1]);
      bool A = true;
      if (j == 1) {
        A = K == 0;
      } else if (j >= 2) {
        const std::size_t q = char_run[j - 2];
        const float raw = q < n ? runs[q].style.kern : 0.0f;
        const std::int64_t k = kern_of(q);
        if (q < n && runs[q].style.kerning == doc::Kerning::Off) {
          A = K == 0 && std::isfinite(raw) && k != 0;
        } else {
          A = K == 0 || k == 0;
        }
      }
      if (!style_runs.empty() && style_runs.back().run == char_run[j] && style_runs.back().a == A &&
          style_runs.back().k == K) {
        style_runs.back().length += units[j];
      } else {
        style_runs.push_back({char_run[j], A, K, units[j]});
      }
    }
  }
  V::Array style_array, style_lengths;
  for (const auto& sr : style_runs) {
    if (sr.run >= n) continue;
    const doc::CharStyle& cs = runs[sr.run].style;
    const std::string name = postscript_font_name(cs);
    std::size_t index = std::find(fonts.begin(), fonts.end(), name) - fonts.begin();
    if (index == fonts.size()) fonts.push_back(name);
    V data = style_sheet_data_from_char_style(cs, index, sc);
    engine_dict_set(data, "AutoKerning", boolean(sr.a));
    engine_dict_set(data, "Kerning", integer(sr.k));
    V sheet = dict();
    engine_dict_set(sheet, "StyleSheetData", std::move(data));
    V element = dict();
    engine_dict_set(element, "StyleSheet", std::move(sheet));
    style_array.items.push_back(std::move(element));
    style_lengths.items.push_back(integer(sr.length));
  }

  // Paragraph runs.
  V::Array para_array, para_lengths;
  {
    const std::vector<doc::ParagraphRun> paras = doc::paragraph_runs_normalized(content);
    std::size_t at = 0;
    for (std::size_t i = 0; i < paras.size(); ++i) {
      const std::size_t end = std::min<std::size_t>(at + paras[i].len, content.text.size());
      std::int64_t u = 0;
      for (std::size_t b = at; b < end; ++b) {
        const auto c = static_cast<unsigned char>(content.text[b]);
        if (c < 0x80 || (c >= 0xC0 && c <= 0xEF)) u += 1;
        else if (c >= 0xF0) u += 2;
      }
      if (i + 1 == paras.size()) u += 1;
      at = end;
      V sheet = dict();
      engine_dict_set(sheet, "DefaultStyleSheet", integer(0));
      engine_dict_set(sheet, "Properties", paragraph_sheet_properties(paras[i].style, sc));
      V element = dict();
      engine_dict_set(element, "ParagraphSheet", std::move(sheet));
      para_array.items.push_back(std::move(element));
      para_lengths.items.push_back(integer(u));
    }
  }

  V& ed = *dict_get(root, "EngineDict");
  {
    V editor = dict_get(ed, "Editor") ? *dict_get(ed, "Editor") : dict();
    engine_dict_set(editor, "Text", string(T));
    engine_dict_set(ed, "Editor", std::move(editor));
  }
  auto runs_dict = [&](std::string_view key, V::Array array, V::Array lengths, std::int64_t joinable) {
    V d = dict_get(ed, key) ? *dict_get(ed, key) : dict();
    engine_dict_set(d, "RunArray", V{std::move(array)});
    engine_dict_set(d, "RunLengthArray", V{std::move(lengths)});
    add_if_absent(d, "IsJoinable", integer(joinable));
    engine_dict_set(ed, key, std::move(d));
  };
  runs_dict("ParagraphRun", std::move(para_array), std::move(para_lengths), 1);
  runs_dict("StyleRun", std::move(style_array), std::move(style_lengths), 2);
  static constexpr std::int64_t kAntiAlias[] = {0, 1, 2, 3, 4, 1, 1};
  engine_dict_set(ed, "AntiAlias", integer(kAntiAlias[static_cast<std::size_t>(content.antialias) % 7]));
  add_if_absent(ed, "UseFractionalGlyphWidths", boolean(true));

  // The shape.
  const std::int64_t o = content.orientation == doc::TextOrientation::Vertical ? 1 : 0;
  const auto* box = std::get_if<doc::TextShape::Box>(&content.shape.frame);
  const std::int64_t shape_type = box ? 1 : 0;
  V rendered = dict();
  engine_dict_set(rendered, "Version", integer(1));
  V shapes = dict();
  engine_dict_set(shapes, "WritingDirection", integer(2 * o));
  V shape = dict();
  engine_dict_set(shape, "ShapeType", integer(shape_type));
  engine_dict_set(shape, "Procession", integer(o));
  V lines = dict();
  engine_dict_set(lines, "WritingDirection", integer(2 * o));
  engine_dict_set(lines, "Children", V{V::Array{}});
  engine_dict_set(shape, "Lines", std::move(lines));
  V rad = dict();
  engine_dict_set(rad, "ShapeType", integer(shape_type));
  if (box) {
    engine_dict_set(rad, "BoxBounds", reals({box->x, box->y, box->x + box->width, box->y + box->height}));
  } else {
    engine_dict_set(rad, "PointBase", reals({0.0f, 0.0f}));
  }
  V base = dict();
  engine_dict_set(base, "ShapeType", integer(shape_type));
  engine_dict_set(base, "TransformPoint0", reals({1.0f, 0.0f}));
  engine_dict_set(base, "TransformPoint1", reals({0.0f, 1.0f}));
  engine_dict_set(base, "TransformPoint2", reals({0.0f, 0.0f}));
  engine_dict_set(rad, "Base", std::move(base));
  V cookie = dict();
  engine_dict_set(cookie, "Radozovor", std::move(rad));
  engine_dict_set(shape, "Cookie", std::move(cookie));
  V children{V::Array{}};
  std::get<V::Array>(children.v).items.push_back(std::move(shape));
  engine_dict_set(shapes, "Children", std::move(children));
  engine_dict_set(rendered, "Shapes", std::move(shapes));
  engine_dict_set(ed, "Rendered", std::move(rendered));

  // Resources.
  auto update_resources = [&](V& res) {
    if (!is_dict(&res)) return;
    V::Array set;
    for (const auto& f : fonts) set.items.push_back(font_set_entry(f));
    engine_dict_set(res, "FontSet", V{std::move(set)});
    if (!dict_get(res, "StyleSheetSet")) {
      doc::CharStyle def;
      def.font_family.clear();
      V sheet = dict();
      engine_dict_set(sheet, "Name", string("Normal RGB"));
      engine_dict_set(sheet, "StyleSheetData",
                      style_sheet_data_from_char_style(runs.empty() ? def : runs[0].style, 0, sc));
      engine_dict_set(res, "StyleSheetSet", V{V::Array{{std::move(sheet)}}});
    }
    if (!dict_get(res, "ParagraphSheetSet")) {
      V sheet = dict();
      engine_dict_set(sheet, "Name", string("Normal RGB"));
      engine_dict_set(sheet, "DefaultStyleSheet", integer(0));
      engine_dict_set(sheet, "Properties", paragraph_sheet_properties(doc::ParagraphStyle{}, sc));
      engine_dict_set(res, "ParagraphSheetSet", V{V::Array{{std::move(sheet)}}});
    }
    add_if_absent(res, "TheNormalStyleSheet", integer(0));
    add_if_absent(res, "TheNormalParagraphSheet", integer(0));
  };
  if (V* res = dict_get(root, "ResourceDict")) update_resources(*res);
  if (V* doc_res = dict_get(root, "DocumentResources")) {
    update_resources(*doc_res);
  } else {
    V* res = dict_get(root, "ResourceDict");
    engine_dict_set(root, "DocumentResources", res ? *res : dict());
  }
  return root;
}

std::vector<std::uint8_t> psd_type_descriptor_from_text(const doc::TextContent& content, float resolution,
                                                        const std::optional<std::array<float, 4>>& rect) {
  std::optional<TypeToolBlock> stored;
  if (content.psd_raw) stored = type_tool_block_read(*content.psd_raw);
  std::optional<EngineValue> previous;
  if (stored) {
    if (const psd::DescValue* ed = stored->text.get("EngineData")) {
      if (const auto* raw = ed->as<psd::DescRawData>()) {
        if (auto parsed = engine_data_parse(raw->data)) previous = std::move(parsed).value();
      }
    }
  }
  const EngineValue engine = engine_data_from_text(content, previous ? &*previous : nullptr, resolution);
  const std::vector<std::uint8_t> engine_text = engine_data_to_text(engine);

  TypeToolBlock block;
  if (stored) block.text = stored->text;
  psd::Descriptor& d = block.text;
  std::string txt = content.text;
  for (char& c : txt) {
    if (c == '\n') c = '\r';
  }
  descriptor_set_item(d, "Txt ", psd::desc_text(txt));
  auto has_string_key = [&d](std::string_view key) {
    return std::any_of(d.items.begin(), d.items.end(),
                       [key](const psd::DescItem& it) { return !it.key.is_code && it.key.matches(key); });
  };
  if (!has_string_key("textGridding")) {
    descriptor_set_item(d, "textGridding", desc_enum("textGridding", "None"));
  }
  const bool vertical = content.orientation == doc::TextOrientation::Vertical;
  descriptor_set_item(d, "Ornt", desc_enum("Ornt", vertical ? "Vrtc" : "Hrzn"));
  static constexpr std::string_view kAnti[] = {"Anno", "antiAliasSharp", "AnCr", "AnSt", "AnSm",
                                               "antiAliasPlatformGray", "antiAliasPlatformLCD"};
  descriptor_set_item(d, "AntA", desc_enum("Annt", kAnti[static_cast<std::size_t>(content.antialias) % 7]));
  std::array<float, 4> r{0, 0, 0, 0};
  if (const auto* box = std::get_if<doc::TextShape::Box>(&content.shape.frame)) {
    r = {box->x, box->y, box->x + box->width, box->y + box->height};
  } else if (rect) {
    r = *rect;
  }
  auto bounds_desc = [&r](std::string_view cls) {
    psd::Descriptor b = psd::descriptor_new(cls);
    const char* keys[] = {"Left", "Top ", "Rght", "Btom"};
    for (std::size_t i = 0; i < 4; ++i) {
      b = std::move(b).with_item(keys[i], psd::DescUnitFloat{psd::fourcc("#Pnt"), static_cast<double>(r[i])});
    }
    return psd::DescValue{psd::DescObject{std::move(b)}};
  };
  descriptor_set_item(d, "bounds", bounds_desc("bounds"));
  descriptor_set_item(d, "boundingBox", bounds_desc("boundingBox"));
  if (!has_string_key("TextIndex")) descriptor_set_item(d, "TextIndex", psd::DescInteger{0});
  descriptor_set_item(d, "EngineData", psd::DescRawData{engine_text});

  if (content.warp) {
    const doc::TextWarp& w = *content.warp;
    block.warp = psd::descriptor_new("warp")
                     .with_item("warpStyle", desc_enum("warpStyle", w.style))
                     .with_item("warpValue", psd::DescDouble{static_cast<double>(w.value)})
                     .with_item("warpPerspective", psd::DescDouble{static_cast<double>(w.horizontal_distortion)})
                     .with_item("warpPerspectiveOther", psd::DescDouble{static_cast<double>(w.vertical_distortion)})
                     .with_item("warpRotate", desc_enum("Ornt", w.horizontal ? "Hrzn" : "Vrtc"));
  } else if (stored && stored->warp && psd::descriptor_enum_value(stored->warp->items, "warpStyle") == "warpNone") {
    block.warp = stored->warp;
  }
  block.transform = content.transform.m;
  block.bounds = {core::saturating_cast<std::int32_t>(std::floor(r[0])),
                  core::saturating_cast<std::int32_t>(std::floor(r[1])),
                  core::saturating_cast<std::int32_t>(std::ceil(r[2])),
                  core::saturating_cast<std::int32_t>(std::ceil(r[3]))};
  return type_tool_block_write(block);
}

}  // namespace av::text
