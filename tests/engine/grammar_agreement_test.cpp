// The grammar texts of the command rows and the declared parameters of their
// handlers agree: every key of a text is declared with the same range and
// default, and every declared key is in the text (an entry or its notes),
// apart from the differences listed below, which the commands specify.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/param_schema.h"
#include "engine/registry.h"

namespace av::engine {
namespace {

// ---- the grammar texts ----------------------------------------------------------

struct GrammarEntry {
  std::string key;
  std::string type;  // before "=", without "?" and notes
  bool optional = false;
  std::optional<ParamRange> range;
  std::string default_text;  // unquoted; empty when none
  std::vector<std::string> choices;
  bool open_choices = false;  // the names end with "…"
};

struct Grammar {
  std::vector<GrammarEntry> entries;
  // Parenthesised notes, text outside the braces and entries without a key.
  std::string notes;
  const GrammarEntry* find(std::string_view key) const {
    for (const GrammarEntry& e : entries) {
      if (e.key == key) return &e;
    }
    return nullptr;
  }
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<double> to_number(std::string_view s) {
  s = trim(s);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Walks a text keeping track of strings and of (), [] and {} nesting; calls
// at(i) for every byte outside strings at nesting 0.
template <typename Fn>
void scan_top_level(std::string_view text, Fn&& at) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (depth == 0 && !at(i)) return;
    if (c == '"') {
      in_string = true;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}

GrammarEntry parse_value(std::string key, std::string_view value, std::string& notes) {
  GrammarEntry e;
  e.key = std::move(key);
  // Parenthesised notes go to the notes.
  std::string rest;
  std::size_t note_start = std::string_view::npos;
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (!in_string && depth == 0 && c == '(') {
      note_start = i;
      depth = 1;
      continue;
    }
    if (note_start != std::string_view::npos) {
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) {
        notes += std::string(value.substr(note_start, i + 1 - note_start)) + " ";
        note_start = std::string_view::npos;
      }
      continue;
    }
    if (c == '"') in_string = !in_string;
    rest += c;
  }
  std::string_view v = trim(rest);
  while (!v.empty() && (v.back() == ',' || v.back() == '|')) v = trim(v.substr(0, v.size() - 1));
  // type "=" default, at nesting 0.
  std::size_t eq = std::string_view::npos;
  scan_top_level(v, [&](std::size_t i) {
    if (v[i] == '=' && eq == std::string_view::npos) eq = i;
    return true;
  });
  std::string_view type = trim(v.substr(0, eq));
  std::string_view def = eq == std::string_view::npos ? std::string_view() : trim(v.substr(eq + 1));
  if (!type.empty() && type.back() == '?') {
    e.optional = true;
    type = trim(type.substr(0, type.size() - 1));
  }
  if (!def.empty() && def.back() == '?') {
    e.optional = true;
    def = trim(def.substr(0, def.size() - 1));
  }
  if (def.size() >= 2 && def.front() == '"' && def.back() == '"')
    def = def.substr(1, def.size() - 2);
  e.type = std::string(type);
  e.default_text = std::string(def);
  // A range "lo..hi", possibly followed by a unit.
  if (const std::size_t dots = type.find(".."); dots != std::string_view::npos) {
    const auto lo = to_number(type.substr(0, dots));
    std::string_view after = type.substr(dots + 2);
    after = after.substr(0, after.find_first_of(" ?"));
    const auto hi = to_number(after);
    if (lo && hi) e.range = ParamRange{*lo, *hi};
  }
  // Choices: "a|b|c" inside one string, or bare numbers 8|16|32.
  std::string_view names;
  if (type.size() >= 2 && type.front() == '"' && type.back() == '"' &&
      type.find('"', 1) == type.size() - 1) {
    names = type.substr(1, type.size() - 2);
  } else if (type.find('|') != std::string_view::npos &&
             type.find_first_not_of("0123456789|") == std::string_view::npos) {
    names = type;
  }
  if (names.find('|') != std::string_view::npos) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t bar = names.find('|', start);
      const std::string_view name = names.substr(start, bar - start);
      if (name == "\u2026") {
        e.open_choices = true;
      } else {
        e.choices.emplace_back(name);
      }
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
  }
  return e;
}

// The top-level "key":type/range=default entries of every brace group of a
// grammar text ("{…}", "{…} + {…}", "{…} (notes)").
Grammar parse_grammar(std::string_view text) {
  Grammar g;
  std::vector<std::pair<std::size_t, std::size_t>> bodies;
  std::size_t open = std::string_view::npos;
  std::size_t last = 0;
  {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (in_string) {
        if (c == '"') in_string = false;
        continue;
      }
      if (c == '"') {
        in_string = true;
      } else if (c == '{' || c == '[' || c == '(') {
        if (depth++ == 0 && c == '{') {
          g.notes += std::string(text.substr(last, i - last)) + " ";
          open = i + 1;
        }
      } else if ((c == '}' || c == ']' || c == ')') && depth > 0) {
        if (--depth == 0 && c == '}' && open != std::string_view::npos) {
          bodies.emplace_back(open, i);
          open = std::string_view::npos;
          last = i + 1;
        }
      }
    }
    g.notes += std::string(text.substr(std::min(last, text.size())));
  }
  for (const auto& [from, to] : bodies) {
    const std::string_view body = text.substr(from, to - from);
    // Keys: a string at nesting 0 followed by ':'.
    struct Key {
      std::size_t start, value;
      std::string name;
    };
    std::vector<Key> keys;
    scan_top_level(body, [&](std::size_t i) {
      if (body[i] != '"') return true;
      const std::size_t close = body.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      std::size_t j = close + 1;
      while (j < body.size() && body[j] == ' ') ++j;
      if (j < body.size() && body[j] == ':')
        keys.push_back(Key{i, j + 1, std::string(body.substr(i + 1, close - i - 1))});
      return true;
    });
    std::size_t text_from = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      g.notes += std::string(body.substr(text_from, keys[k].start - text_from)) + " ";
      const std::size_t limit = k + 1 < keys.size() ? keys[k + 1].start : body.size();
      std::string_view value = body.substr(keys[k].value, limit - keys[k].value);
      // The value ends at a comma at nesting 0; what follows is notes.
      std::size_t comma = std::string_view::npos;
      scan_top_level(value, [&](std::size_t i) {
        if (value[i] == ',') {
          comma = i;
          return false;
        }
        return true;
      });
      if (comma != std::string_view::npos) {
        g.notes += std::string(value.substr(comma + 1)) + " ";
        value = value.substr(0, comma);
      }
      g.entries.push_back(parse_value(keys[k].name, value, g.notes));
      text_from = limit;
    }
    if (keys.empty()) g.notes += std::string(body) + " ";
  }
  return g;
}

TEST(GrammarText, ParsesEntriesRangesDefaultsAndNotes) {
  const Grammar bc =
      parse_grammar(R"({"brightness":-150..150=0,"contrast":-50..100=0,"legacy":bool=false})");
  ASSERT_EQ(bc.entries.size(), 3u);
  EXPECT_EQ(bc.entries[1].key, "contrast");
  EXPECT_EQ(bc.entries[1].range, (ParamRange{-50, 100}));
  EXPECT_EQ(bc.entries[1].default_text, "0");
  EXPECT_EQ(bc.entries[2].type, "bool");
  EXPECT_EQ(bc.entries[2].default_text, "false");

  const Grammar sc = parse_grammar(
      R"({"method":"relative|absolute"="relative","cyan":-100..100=0,"reds":json} (per-range [c,m,y,k] arrays: reds yellows greens))");
  ASSERT_EQ(sc.entries.size(), 3u);
  EXPECT_EQ(sc.entries[0].choices, (std::vector<std::string>{"relative", "absolute"}));
  EXPECT_EQ(sc.entries[0].default_text, "relative");
  EXPECT_EQ(sc.entries[2].type, "json");
  EXPECT_NE(sc.notes.find("yellows"), std::string::npos);

  // Optional markers, notes inside an entry, nested objects in notes, a
  // second group after "+", "|" between entries and text after a comma.
  const Grammar odd = parse_grammar(
      "{\"layer\":id?| \"layers\":[id,\u2026]?, \"target\":id,\"inPlace\":bool=false (keep the "
      "copy), \"depth\":8|16|32=8,\"blend\":\"Multiply|\u2026\"?,\"size\":0.5..5000 px?} "
      "(eyedropper {\"point\":\"black\",\"at\":[x,y]}) + {\"path\":\"work\"|saved path "
      "name|{\u2026path}?, \u2026params of that kind}");
  std::vector<std::string> keys;
  for (const GrammarEntry& e : odd.entries) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"layer", "layers", "target", "inPlace", "depth",
                                            "blend", "size", "path"}));
  EXPECT_TRUE(odd.find("layer")->optional);
  EXPECT_EQ(odd.find("layer")->type, "id");
  EXPECT_EQ(odd.find("inPlace")->default_text, "false");
  EXPECT_EQ(odd.find("depth")->choices, (std::vector<std::string>{"8", "16", "32"}));
  EXPECT_TRUE(odd.find("blend")->open_choices);
  EXPECT_EQ(odd.find("size")->range, (ParamRange{0.5, 5000}));
  EXPECT_TRUE(odd.find("size")->optional);
  EXPECT_TRUE(odd.find("path")->optional);
  EXPECT_EQ(odd.find("point"), nullptr);
  EXPECT_NE(odd.notes.find("keep the copy"), std::string::npos);
  EXPECT_NE(odd.notes.find("params of that kind"), std::string::npos);
}

// ---- agreement --------------------------------------------------------------------

// What the commands specify apart from their grammar texts. `owner` is a row
// id or the last part of one (an adjustment kind covers both of its rows).
struct Difference {
  std::string_view owner;
  std::string_view key;
  std::string_view aspect;  // "default", "range", "alternate range", "key"
  std::string_view why;
};
constexpr Difference kDifferences[] = {
    {"brightnessContrast", "contrast", "alternate range",
     "legacy mode widens the contrast range to -100..100"},
    {"selectiveColor", "colors", "default",
     "the dialog starts on reds; the reader sets no range when colors is not given"},
    {"selectiveColor", "cyan", "default",
     "the dialog's 0; without colors the ink keys are not read"},
    {"selectiveColor", "magenta", "default",
     "the dialog's 0; without colors the ink keys are not read"},
    {"selectiveColor", "yellow", "default",
     "the dialog's 0; without colors the ink keys are not read"},
    {"selectiveColor", "black", "default",
     "the dialog's 0; without colors the ink keys are not read"},
    {"selectiveColor", "relative", "key", "a switch that overrides method, read but not written"},
    {"colorLookup", "tetrahedral", "key",
     "a switch that overrides interpolation, read but not written"},
    {"file.new", "mode", "choices", "\"grayscale\" is read as another name of gray"},
    {"prefs.reset", "section", "key",
     "another name of the path, read only when \"path\" is absent"},
    {"edit.keyboardShortcuts", "allowUnknown", "key",
     "lets \"set\" store ids that name no command; the editor never offers it"},
    {"paint.pencil", "hardness", "key", "a number keeps the Pencil from its hard edge"},
    {"paint.pencil", "flow", "key", "a number keeps the Pencil from its full flow"},
    {"paint.pencil", "zoom", "key", "the view scale, read as paint.stroke reads it"},
    {"edit.clear", "layer", "key",
     "the layer cleared, read as every pixel edit reads it; the active layer when not given"},
};

bool owns(std::string_view owner, std::string_view row_id) {
  return row_id == owner || (row_id.size() > owner.size() && row_id.ends_with(owner) &&
                             row_id[row_id.size() - owner.size() - 1] == '.');
}

bool same_default(std::string_view grammar, std::string_view declared) {
  if (grammar == declared) return true;
  const auto a = to_number(grammar), b = to_number(declared);
  return a && b && *a == *b;
}

bool word_in(std::string_view text, std::string_view word) {
  const auto is_word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    const bool left = at == 0 || !is_word(text[at - 1]);
    const bool right = at + word.size() == text.size() || !is_word(text[at + word.size()]);
    if (left && right) return true;
  }
  return false;
}

std::string range_text(const ParamRange& r) {
  return fmt::format("{}..{}", r.min, r.max);
}

// The disagreements of one row's text and declaration that kDifferences does
// not list; `used` counts the listed ones met.
std::vector<std::string> disagreements(std::string_view row_id, std::string_view text,
                                       const ParamSchema& schema, std::vector<int>& used) {
  std::vector<std::string> out;
  const auto allowed = [&](std::string_view key, std::string_view aspect) {
    for (std::size_t i = 0; i < std::size(kDifferences); ++i) {
      const Difference& d = kDifferences[i];
      if (owns(d.owner, row_id) && d.key == key && d.aspect == aspect) {
        ++used[i];
        return true;
      }
    }
    return false;
  };
  const auto fail = [&](std::string_view key, std::string_view aspect, std::string detail) {
    if (!allowed(key, aspect))
      out.push_back(fmt::format("{} `{}` {}: {}", row_id, key, aspect, detail));
  };
  const Grammar g = parse_grammar(text);
  for (const GrammarEntry& e : g.entries) {
    const ParamFieldInfo* d = schema.find(e.key);
    if (!d) {
      fail(e.key, "key", "in the grammar, not declared");
      continue;
    }
    if (e.range && d->range != e.range) {
      fail(e.key, "range",
           fmt::format("grammar {}, declared {}", range_text(*e.range),
                       d->range ? range_text(*d->range) : "none"));
    }
    if (!same_default(e.default_text, d->default_text))
      fail(e.key, "default",
           fmt::format("grammar `{}`, declared `{}`", e.default_text, d->default_text));
    if (!e.open_choices && !e.choices.empty() && !d->choices.empty()) {
      const std::vector<std::string> declared(d->choices.begin(), d->choices.end());
      if (declared != e.choices) fail(e.key, "choices", "names differ");
    }
    if (e.type == "bool" && d->type != ParamType::Bool) fail(e.key, "type", "not a bool");
    if (e.type == "\"#rrggbb\"" && d->type != ParamType::Color) fail(e.key, "type", "not a colour");
    if (e.range && d->type != ParamType::Number && d->type != ParamType::Numbers)
      fail(e.key, "type", "a range on a field that is no number");
  }
  for (const ParamFieldInfo& d : schema.fields) {
    // The runner's own keys (from the row's flags) are in no grammar text.
    if (d.runner) continue;
    if (!g.find(d.key) && !word_in(g.notes, d.key))
      fail(d.key, "key", "declared, not in the grammar");
    if (d.alternate_range &&
        g.notes.find(fmt::format("{} {}", d.key, range_text(*d.alternate_range))) ==
            std::string::npos) {
      fail(d.key, "alternate range", range_text(*d.alternate_range));
    }
  }
  return out;
}

TEST(GrammarAgreement, CatchesWhatDiffers) {
  ParamSchema schema;
  ParamFieldInfo level;
  level.key = "level";
  level.type = ParamType::Number;
  level.range = ParamRange{1, 255};
  level.default_text = "128";
  schema.fields.push_back(level);
  std::vector<int> used(std::size(kDifferences));
  EXPECT_TRUE(disagreements("x.threshold", R"({"level":1..255=128.0})", schema, used).empty());
  EXPECT_EQ(disagreements("x.threshold", R"({"level":0..255=128})", schema, used).size(), 1u);
  EXPECT_EQ(disagreements("x.threshold", R"({"level":1..255=127})", schema, used).size(), 1u);
  EXPECT_EQ(
      disagreements("x.threshold", R"({"level":1..255=128,"dither":bool})", schema, used).size(),
      1u);
  EXPECT_EQ(disagreements("x.threshold", "{}", schema, used).size(), 1u);
  EXPECT_TRUE(disagreements("x.threshold", "{} (level: 1..255)", schema, used).empty());
  // The runner's keys are named by no grammar text.
  ParamFieldInfo coalesce;
  coalesce.key = "coalesce";
  coalesce.type = ParamType::Text;
  coalesce.runner = true;
  schema.fields.push_back(coalesce);
  EXPECT_TRUE(disagreements("x.threshold", R"({"level":1..255=128})", schema, used).empty());
  schema.fields.pop_back();
  // A listed difference applies to its owner only.
  schema.fields[0].key = "relative";
  schema.fields[0].range.reset();
  schema.fields[0].default_text.clear();
  EXPECT_TRUE(disagreements("image.adjustments.selectiveColor", "{}", schema, used).empty());
  EXPECT_EQ(disagreements("image.adjustments.levels", "{}", schema, used).size(), 1u);
}

// Every row of the table declares its parameters, and its grammar text
// agrees with the declaration.
TEST(GrammarAgreement, RowTextsAgreeWithTheirDeclarations) {
  std::vector<int> used(std::size(kDifferences));
  std::vector<std::string> problems;
  for (const CommandRow& row : registry_rows()) {
    if (!row.params) {
      ADD_FAILURE() << row.id << " declares no parameter record";
      continue;
    }
    for (std::string& p : disagreements(row.id, row.grammar, *row.params, used))
      problems.push_back(std::move(p));
  }
  for (const std::string& p : problems) ADD_FAILURE() << p;
  // A listed difference that no row has is stale.
  for (std::size_t i = 0; i < std::size(kDifferences); ++i) {
    EXPECT_GT(used[i], 0) << kDifferences[i].owner << " `" << kDifferences[i].key << "` "
                          << kDifferences[i].aspect;
  }
}

// The keys the runner reads are in a row's schema exactly when its flags say
// the runner reads them, never declared by the command's record.
TEST(GrammarAgreement, RunnerKeysFollowTheRowFlags) {
  std::size_t rows = 0;
  for (const CommandRow& row : registry_rows()) {
    if (!row.params) continue;
    ++rows;
    std::vector<std::string_view> runner;
    for (const ParamFieldInfo& f : row.params->fields) {
      if (f.runner) runner.push_back(f.key);
    }
    std::vector<std::string_view> expected;
    if (row.undoable) expected.push_back("coalesce");
    if (row.has(CommandFlag::MaskTarget)) expected.push_back("target");
    if (row.has(CommandFlag::LayerParamTarget)) expected.push_back("layer");
    EXPECT_EQ(runner, expected) << row.id;
  }
  EXPECT_EQ(rows, registry_rows().size());
}

}  // namespace
}  // namespace av::engine
