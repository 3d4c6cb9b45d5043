#pragma once
// The per-kind pixel loops that apply_adjustment dispatches to. Internal to
// the compositor. Each maps only pixels with alpha > 0 and never writes alpha.

#include <cstdint>
#include <span>

#include "color/rect.h"
#include "compose/blend_pixel.h"
#include "doc/adjustment.h"

namespace av::compose::detail {

void apply_hue_saturation(const doc::Adjustment::HueSaturation& a, std::span<Rgba> px);
void apply_vibrance(const doc::Adjustment::Vibrance& a, std::span<Rgba> px, bool transfer,
                    float gamma, std::uint8_t depth);

void apply_color_balance(const doc::Adjustment::ColorBalance& a, std::span<Rgba> px);
void apply_selective_color(const doc::Adjustment::SelectiveColor& a, std::span<Rgba> px);
void apply_channel_mixer(const doc::Adjustment::ChannelMixer& a, std::span<Rgba> px);
void apply_black_white(const doc::Adjustment::BlackWhite& a, std::span<Rgba> px);
void apply_photo_filter(const doc::Adjustment::PhotoFilter& a, std::span<Rgba> px, bool transfer,
                        float gamma, std::uint8_t depth);

void apply_color_lookup(const doc::Adjustment::ColorLookup& a, std::span<Rgba> px,
                        color::Rect rect);
void apply_gradient_map(const doc::Adjustment::GradientMap& a, std::span<Rgba> px,
                        color::Rect rect);

}  // namespace av::compose::detail
