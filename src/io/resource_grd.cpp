#include "io/resource_grd.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "psd/descriptor.h"

namespace av::io {

using core::Err;
using psd::PsdError;

namespace {
constexpr std::size_t kMaxGradients = 10000;
constexpr std::size_t kMaxStops = 1000;

const psd::DescValue* find(const psd::Descriptor& d, std::string_view key) { return d.get(key); }

std::optional<float> number(const psd::Descriptor& d, std::string_view key) {
  const psd::DescValue* v = find(d, key);
  if (!v) return std::nullopt;
  double x = 0;
  if (const auto* a = v->as<psd::DescDouble>())
    x = a->value;
  else if (const auto* b = v->as<psd::DescUnitFloat>())
    x = b->value;
  else if (const auto* c = v->as<psd::DescInteger>())
    x = c->value;
  else if (const auto* e = v->as<psd::DescLargeInteger>())
    x = static_cast<double>(e->value);
  else
    return std::nullopt;
  const float f = static_cast<float>(x);
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

const psd::Descriptor* object(const psd::Descriptor& d, std::string_view key) {
  const psd::DescValue* v = find(d, key);
  if (!v) return nullptr;
  if (const auto* o = v->as<psd::DescObject>()) return &*o->value;
  if (const auto* g = v->as<psd::DescGlobalObject>()) return &*g->value;
  return nullptr;
}

const std::vector<psd::DescValue>* list(const psd::Descriptor& d, std::string_view key) {
  const psd::DescValue* v = find(d, key);
  const auto* l = v ? v->as<psd::DescList>() : nullptr;
  return l ? &*l->items : nullptr;
}

bool enum_is(const psd::Descriptor& d, std::string_view key, std::string_view value) {
  const psd::DescValue* v = find(d, key);
  const auto* e = v ? v->as<psd::DescEnumerated>() : nullptr;
  return e && e->value->value.matches(value);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

std::optional<GrdColorStop> color_stop(const psd::Descriptor& s) {
  GrdColorStop stop;
  if (enum_is(s, "Type", "FrgC")) {
    stop.kind = 5;
  } else if (enum_is(s, "Type", "BckC")) {
    stop.kind = 6;
  } else {
    const psd::Descriptor* c = object(s, "Clr ");
    if (!c) return std::nullopt;
    const auto comp = [&](std::string_view key, float scale) { return number(*c, key).value_or(0) / scale; };
    const psd::DescKey& cls = c->class_id;
    if (cls.matches("RGBC")) {
      stop.kind = 0;
      stop.components = {comp("Rd  ", 255), comp("Grn ", 255), comp("Bl  ", 255), 0};
    } else if (cls.matches("HSBC")) {
      stop.kind = 1;
      stop.components = {comp("H   ", 1), comp("Strt", 100), comp("Brgh", 100), 0};
    } else if (cls.matches("CMYC")) {
      stop.kind = 2;
      stop.components = {comp("Cyn ", 100), comp("Mgnt", 100), comp("Ylw ", 100), comp("Blck", 100)};
    } else if (cls.matches("LbCl")) {
      stop.kind = 3;
      stop.components = {comp("Lmnc", 1), comp("A   ", 1), comp("B   ", 1), 0};
    } else if (cls.matches("Grsc")) {
      stop.kind = 4;
      stop.components = {comp("Gry ", 100), 0, 0, 0};
    } else {
      return std::nullopt;
    }
  }
  stop.location = clamp01(number(s, "Lctn").value_or(0) / 4096);
  stop.midpoint = clamp01(number(s, "Mdpn").value_or(50) / 100);
  return stop;
}

GrdGradient gradient(const psd::Descriptor& g) {
  GrdGradient out;
  if (const psd::DescValue* n = find(g, "Nm  "))
    if (const auto* t = n->as<psd::DescText>()) out.name = psd::psd_unicode_to_string(t->units);
  out.noise = enum_is(g, "GrdF", "ClNs");
  if (const auto* stops = list(g, "Clrs")) {
    for (std::size_t i = 0; i < std::min(stops->size(), kMaxStops); ++i)
      if (const auto* o = (*stops)[i].as<psd::DescObject>())
        if (auto s = color_stop(*o->value)) out.color_stops.push_back(*s);
  }
  if (const auto* stops = list(g, "Trns")) {
    for (std::size_t i = 0; i < std::min(stops->size(), kMaxStops); ++i) {
      const auto* o = (*stops)[i].as<psd::DescObject>();
      if (!o) continue;
      const psd::Descriptor& s = *o->value;
      GrdOpacityStop stop;
      if (!s.items.empty()) {
        stop.location = clamp01(number(s, "Lctn").value_or(0) / 4096);
        stop.opacity = clamp01(number(s, "Opct").value_or(100) / 100);
        stop.midpoint = clamp01(number(s, "Mdpn").value_or(50) / 100);
      }
      out.opacity_stops.push_back(stop);
    }
  }
  return out;
}
}  // namespace

psd::PsdResult<std::vector<GrdGradient>> read_grd(psd::ByteView bytes) {
  if (bytes.size() < 4) return Err{PsdError::unexpected_end(0, 4 - bytes.size())};
  const psd::FourCC sig{bytes[0], bytes[1], bytes[2], bytes[3]};
  if (sig != psd::fourcc("8BGR")) return Err{PsdError(PsdError::InvalidSignature{sig, "8BGR"})};
  if (bytes.size() < 6) return Err{PsdError::unexpected_end(4, 6 - bytes.size())};
  const std::uint16_t version = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  if (version != 5)
    return Err{PsdError::unsupported(fmt::format(
        "gradient file version {} (only version 5, Radozovor 6 and later)", version))};
  psd::PsdCursor c(bytes.subspan(6));
  psd::VersionedDescriptor d;
  AV_TRY_ASSIGN(d, psd::read_versioned_descriptor(c));
  std::vector<GrdGradient> out;
  if (const auto* elements = list(d.descriptor, "GrdL")) {
    for (std::size_t i = 0; i < std::min(elements->size(), kMaxGradients); ++i) {
      const auto* o = (*elements)[i].as<psd::DescObject>();
      if (!o || o->value->items.empty()) continue;
      if (const psd::Descriptor* g = object(*o->value, "Grad")) out.push_back(gradient(*g));
    }
  }
  if (out.empty()) return Err{PsdError::invalid("the gradient file holds no gradients")};
  return out;
}

}  // namespace av::io
