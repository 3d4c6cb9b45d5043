#pragma once
// A layer's effects as the manifest holds them: the switch of the whole
// style, the effects in their stored order, the bundle blob that keeps the
// raw PSD effects data, and the effects' reference point. The effects are the
// document model's own records; the bundle resolves psd_raw into the bytes
// when it builds the document.
//
// Light: the forms are in manifest_effect_codecs.h.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "doc/effects.h"

namespace av::format {

struct EffectsM {
  bool enabled = true;
  std::vector<doc::Effect> items;
  std::optional<std::string> psd_raw;  // blob key
  std::optional<std::array<double, 2>> reference;

  friend bool operator==(const EffectsM&, const EffectsM&) = default;
};

}  // namespace av::format
