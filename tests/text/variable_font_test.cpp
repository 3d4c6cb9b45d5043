// Variation axes of a variable font: listing, weight from the style,
// explicit settings, and the drawn weight.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "raster/region.h"
#include "text/layout.h"
#include "text/render.h"

namespace av::text {
namespace {

// The subset file names its family so.
constexpr const char* kFamily = "Newsreader 16pt 16pt";

class VariableFont : public ::testing::Test {
 protected:
  static FontSystem& system() {
    static FontSystem* s = [] {
      auto* sys = new FontSystem();
      sys->fonts = FontCollection::empty();
      sys->fonts.register_font_file(std::string(AV_TEST_DATA_DIR) + "/fonts/Newsreader-latin-wght.ttf");
      sys->fonts.refresh_defaults();
      return sys;
    }();
    return *s;
  }
  static TextLayout lay(std::uint16_t weight, std::vector<doc::FontVariation> vars = {}) {
    doc::TextContent c;
    c.text = "Hamburgefonts";
    doc::TextRun r;
    r.len = c.text.size();
    r.style.font_family = kFamily;
    r.style.size_pt = 40;
    r.style.weight = weight;
    r.style.variations = std::move(vars);
    c.runs = {r};
    return layout_text(system(), system().fonts, c, 72.0f);
  }
  static double ink(const TextLayout& l) {
    const TextRaster r = render_text_layout(l, {1, 0, 0, 1, 0, 0},
                                            {color::ColorMode::Rgb, color::SampleDepth::U8, false},
                                            doc::TextAntialias::Smooth, nullptr);
    double sum = 0;
    const auto bytes = raster::surface_read_region_bytes(r.surface, r.bounds);
    for (std::size_t i = 3; i < bytes.size(); i += 4) sum += bytes[i] / 255.0;
    return sum;
  }
};

TEST_F(VariableFont, AxesAreListed) {
  const auto faces = list_family_faces(system().fonts, kFamily);
  ASSERT_EQ(faces.size(), 1u);
  ASSERT_EQ(faces[0].axes.size(), 1u);
  EXPECT_EQ(faces[0].axes[0].tag, "wght");
  EXPECT_EQ(faces[0].axes[0].min, 200.0f);
  EXPECT_EQ(faces[0].axes[0].max, 800.0f);
}

TEST_F(VariableFont, WeightDrivesTheAxisUnlessSetExplicitly) {
  const TextLayout regular = lay(400);
  const TextLayout bold = lay(800);
  ASSERT_FALSE(bold.glyph_runs.empty());
  EXPECT_FALSE(bold.glyph_runs[0].coords.empty());
  EXPECT_NE(regular.glyph_runs[0].coords, bold.glyph_runs[0].coords);
  EXPECT_FALSE(bold.glyph_runs[0].embolden);  // the font has the weight itself
  // An explicit setting wins over the weight.
  const TextLayout explicit_light = lay(800, {{"wght", 200}});
  EXPECT_EQ(explicit_light.glyph_runs[0].coords, lay(200).glyph_runs[0].coords);
  // Heavier instances are wider and darker.
  EXPECT_GT(bold.lines[0].x_end, lay(200).lines[0].x_end);
  EXPECT_GT(ink(bold), ink(lay(200)) * 1.3);
}

}  // namespace
}  // namespace av::text
