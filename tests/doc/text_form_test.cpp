#include <gtest/gtest.h>

#include <string>

#include "doc/effects.h"
#include "doc/path.h"
#include "doc/text.h"
#include "doc/text_style.h"
#include "doc/warp.h"

using namespace av::doc;

// The text forms behind cache keys are derived from the JSON declarations:
// one value of each shape the derivation knows (records, tuple records,
// lists and arrays, optional and shared values, byte blocks, newtypes of the
// content's own type, newtypes and struct variants shown as records, units
// shown bare), written out in full so that a change of any text shows.
TEST(TextForm, EveryShapeOfTheDerivedForm) {
  Effects fx;
  Shadow shadow;
  shadow.color = Color{ColorMode::Rgb, 1, 0.5f, 0, 0, 1};
  fx.items = {Effect{Effect::DropShadow{shadow}},
              Effect{Effect::ColorOverlay{FxCommon{false, BlendMode::Screen, 0.5f}, Color{}}}};
  fx.psd_raw = SharedBytes(Bytes{1, 2, 255});
  fx.reference = std::array<double, 2>{0.5, -2};
  FxPaint color_paint;
  color_paint.paint = Color{ColorMode::Cmyk, 0, 0, 0, 1, 1};
  FxPaint gradient_paint;
  gradient_paint.paint =
      Gradient{{{0, Color{}}}, {{0, 1}}, GradientStyle::Radial, 30, 1, false, true, {0.25f, 0}};
  Adjustment::ColorLookup lookup;
  lookup.name = "Film";
  lookup.size = 2;
  lookup.lut = Shared<std::vector<float>>(std::vector<float>{0.5f, 1});
  Adjustment::GradientMap map;
  map.stops = {{0.0f, {0, 0, 0}}, {1.0f, {1, 0.5f, 1}}};
  Adjustment::Levels levels;
  levels.space = ChannelSpace::Lab;
  Fill::Gradient fill_gradient;
  fill_gradient.stops = {{0.2f, Color{}}};
  fill_gradient.midpoints = {0.3f};
  Bevel bevel;
  bevel.texture = BevelTexture{"Grain", "t1", 1, -0.5f, true, false, {3, 4}};
  TextShape box;
  box.frame = TextShape::Box{1, 2, 3, 4};
  CharStyle style;
  style.postscript_name = "Inter-Bold";
  style.leading_pt = 14.5f;
  style.features = {{"liga", 1}};
  style.style_sheet = 9;

  const std::pair<std::string, std::string> cases[] = {
      {to_text(fx),
       R"(Effects{enabled=true,items=[DropShadow{common=FxCommon{enabled=true,blend=Normal,opacity=1},color=Color{mode=Rgb,c=(1,0.5,0,0),alpha=1},angle=120,use_global_light=true,distance=5,spread=0,size=5,contour=Linear,anti_alias=false,noise=0,knocks_out=true},ColorOverlay{common=FxCommon{enabled=false,blend=Screen,opacity=0.5},color=Color{mode=Rgb,c=(0,0,0,0),alpha=1}}],psd_raw=Some(0x0102ff),reference=Some((0.5,-2))})"},
      {to_text(color_paint), R"(Color(Color{mode=Cmyk,c=(0,0,0,1),alpha=1}))"},
      {to_text(gradient_paint),
       R"(Gradient(Gradient{stops=[(0,Color{mode=Rgb,c=(0,0,0,0),alpha=1})],opacity_stops=[(0,1)],style=Radial,angle=30,scale=1,reverse=false,align=true,offset=(0.25,0)}))"},
      {to_text(Adjustment{lookup}),
       R"(ColorLookup{name="Film",lut=Some([0.5,1]),size=2,tetrahedral=false,dither=false})"},
      {to_text(Adjustment{map}),
       R"(GradientMap{stops=[(0,(0,0,0)),(1,(1,0.5,1))],reverse=false,dither=false})"},
      {to_text(Adjustment{levels}),
       R"(Levels{master=LevelsChannel{in_black=0,in_white=1,gamma=1,out_black=0,out_white=1},per_channel=[LevelsChannel{in_black=0,in_white=1,gamma=1,out_black=0,out_white=1},LevelsChannel{in_black=0,in_white=1,gamma=1,out_black=0,out_white=1},LevelsChannel{in_black=0,in_white=1,gamma=1,out_black=0,out_white=1}],space=Lab,black=LevelsChannel{in_black=0,in_white=1,gamma=1,out_black=0,out_white=1}})"},
      {to_text(Fill{fill_gradient}),
       R"(Gradient{stops=[(0.2,Color{mode=Rgb,c=(0,0,0,0),alpha=1})],angle=90,scale=1,style=Linear,reverse=false,opacity_stops=[],midpoints=[0.3],offset=(0,0),dither=false,align=false})"},
      {to_text(Fill{Fill::Solid{Color{}}}), R"(Solid{color=Color{mode=Rgb,c=(0,0,0,0),alpha=1}})"},
      {to_text(Effect{Effect::BevelEmboss{bevel}}),
       R"(BevelEmboss{enabled=true,style=InnerBevel,technique=Smooth,depth=1,up=true,size=5,soften=0,angle=120,altitude=30,use_global_light=true,gloss_contour=Linear,highlight=FxCommon{enabled=true,blend=Normal,opacity=1},highlight_color=Color{mode=Rgb,c=(1,1,1,0),alpha=1},shadow=FxCommon{enabled=true,blend=Normal,opacity=1},shadow_color=Color{mode=Rgb,c=(0,0,0,0),alpha=1},contour=None,texture=Some(BevelTexture{name="Grain",id="t1",scale=1,depth=-0.5,invert=true,link=false,phase=(3,4)})})"},
      {to_text(LiveShape{LiveShape::Line{{0, 1}, {2, 3}, 0.5}}),
       R"(Line{from=(0,1),to=(2,3),weight=0.5})"},
      {to_text(box), R"(Box{x=1,y=2,width=3,height=4})"},
      {to_text(style),
       R"(CharStyle{font_family="",font_style="",postscript_name=Some("Inter-Bold"),weight=400,italic=false,size_pt=12,color=Color{mode=Rgb,c=(0,0,0,0),alpha=1},tracking=0,leading_pt=Some(14.5),baseline_shift_pt=0,horizontal_scale=1,vertical_scale=1,underline=false,strikethrough=false,faux_bold=false,faux_italic=false,kerning=Metrics,kern=0,caps=Normal,ligatures=true,discretionary_ligatures=false,features=[FontFeature{tag="liga",value=1}],variations=[],language=None,style_sheet=Some(9)})"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
  EXPECT_EQ(to_text(TextShape{}), "Point");

  Warp warp;
  warp.style = WarpStyle::Flag;
  warp.bend = -12.5;
  warp.bounds = {0, 1, 2, 3};
  warp.mesh = BezierMesh{{0, 0.5, 1}, {0, 1}, {Point{1, 2}, Point{-0.0, 3e300}}};
  EXPECT_EQ(to_text(warp),
            "Warp{style=Flag,bend=-12.5,h_distort=0,v_distort=0,vertical=false,bounds=(0,1,2,3),"
            "mesh=Some(BezierMesh{us=[0,0.5,1],vs=[0,1],points=[Point{x=1,y=2},Point{x=0,y=3e+"
            "300}]})}");
  TextWarp text_warp;
  text_warp.style = "fl\"a\\g";
  EXPECT_EQ(to_text(text_warp),
            R"(TextWarp{style="fl\"a\\g",value=50,horizontal_distortion=0,vertical_distortion=0,)"
            R"(horizontal=true})");
}
