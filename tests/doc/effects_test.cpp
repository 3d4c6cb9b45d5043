#include <gtest/gtest.h>

#include "core/ascii.h"
#include "doc/blend_mode.h"
#include "doc/effects.h"

using namespace av::doc;

TEST(EffectsClone, SharesPsdRawAndCopiesTheRest) {
  Effects fx;
  fx.psd_raw = SharedBytes(Bytes{1, 2, 3});
  fx.reference = std::array<double, 2>{4.0, 5.0};
  Glow glow;
  glow.paint.paint = Gradient{};
  glow.contour.curve = Contour::Custom{"Cone", {{0, 0}, {0.5f, 1}, {1, 0}}};
  fx.items.push_back(Effect{Effect::OuterGlow{glow}});

  const Bytes* raw = fx.psd_raw.get();
  {
    Effects copy = effects_clone(fx);
    EXPECT_EQ(copy.psd_raw.get(), raw);
    EXPECT_EQ(fx.psd_raw.use_count(), 2);
    EXPECT_EQ(copy, fx);
    auto& g = std::get<Effect::OuterGlow>(copy.items[0].fx);
    std::get<Contour::Custom>(g.contour.curve).name = "Other";
  }
  // Dropping the copy left the original's bytes and contour intact.
  EXPECT_EQ(fx.psd_raw.use_count(), 1);
  EXPECT_EQ(*fx.psd_raw, (Bytes{1, 2, 3}));
  EXPECT_EQ(
      std::get<Contour::Custom>(std::get<Effect::OuterGlow>(fx.items[0].fx).contour.curve).name,
      "Cone");
}

TEST(EffectsValue, DisabledContainerKeepsItemSwitches) {
  Effects fx;
  Shadow s;
  s.common.enabled = true;
  fx.items.push_back(Effect{Effect::DropShadow{s}});
  Bevel b;
  b.enabled = false;
  fx.items.push_back(Effect{Effect::BevelEmboss{b}});
  fx.enabled = false;
  Effects copy = effects_clone(fx);
  ASSERT_EQ(copy.items.size(), 2u);
  EXPECT_TRUE(copy.items[0].enabled());
  EXPECT_FALSE(copy.items[1].enabled());
  EXPECT_EQ(copy.items[1].kind(), Effect::Kind::BevelEmboss);
}

TEST(EffectsValue, EnumerationOrdersAndTextForm) {
  EXPECT_EQ(static_cast<int>(StrokePosition::Outside), 0);
  EXPECT_EQ(static_cast<int>(Effect::Kind::BevelEmboss), 9);
  EXPECT_EQ(blend_mode_label(BlendMode::LinearDodge), "Linear Dodge (Add)");
  EXPECT_EQ(blend_mode_name(BlendMode::PassThrough), "PassThrough");
  EXPECT_EQ(blend_mode_from_label("Pass Through"), BlendMode::PassThrough);
  for (std::string_view text :
       {"Linear Dodge (Add)", "linear dodge", "LinearDodge", "linear-dodge", "LINEAR_DODGE"}) {
    EXPECT_EQ(blend_mode_from_label(text), BlendMode::LinearDodge) << text;
  }
  EXPECT_EQ(blend_mode_from_label("passthrough"), BlendMode::PassThrough);
  EXPECT_EQ(blend_mode_from_label("pass_through"), BlendMode::PassThrough);
  EXPECT_EQ(blend_mode_from_label("Luminosity"), BlendMode::Luminosity);
  EXPECT_FALSE(blend_mode_from_label("Add"));
  EXPECT_FALSE(blend_mode_from_label(""));
  EXPECT_EQ(av::core::normalise_label("Linear Dodge (Add)"), "lineardodgeadd");
  EXPECT_FALSE(av::json::enum_from_name<BlendMode>("normal").has_value());

  Effects a;
  a.items.push_back(Effect{Effect::InnerShadow{Shadow{}}});
  Effects b = a;
  b.items[0] = Effect{Effect::DropShadow{Shadow{}}};
  EXPECT_NE(to_text(a), to_text(b));  // same payload, different kind
  EXPECT_NE(a, b);
  Effects c = a;
  c.psd_raw = SharedBytes(Bytes{0});
  EXPECT_NE(to_text(a), to_text(c));  // psd bytes are part of the text
  Effects d = a;
  d.reference = std::array<double, 2>{0, 0};
  EXPECT_NE(to_text(a), to_text(d));
  EXPECT_NE(to_text(Bevel{}.gloss_contour).find("Linear"), std::string::npos);
}
