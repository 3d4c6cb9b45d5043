#include "io/psd_map_camera_raw.h"

#include <algorithm>

#include "engine/schema/develop_settings.h"
#include "json/codec.h"
#include "psd/descriptor.h"

namespace av::io {

core::Result<engine::CameraRaw, json::Error> camera_raw_from_json(json::Value value) {
  return engine::camera_raw_from_json_value(std::move(value));
}

json::Value camera_raw_to_json(const engine::CameraRaw& settings) {
  return engine::camera_raw_to_json_value(settings);
}

json::Value points_to_json(const std::vector<std::array<float, 2>>& points) { return json::to_value(points); }

namespace {
constexpr CameraRawKey kDescriptorKeys[] = {
    {"temperature", "Temp"},         {"tint", "Tint"},
    {"exposure", "Ex12"},            {"contrast", "Cr12"},
    {"highlights", "Hi12"},          {"shadows", "Sh12"},
    {"whites", "Wh12"},              {"blacks", "Bk12"},
    {"texture", "CrTx"},             {"clarity", "Cl12"},
    {"dehaze", "Dhze"},              {"vibrance", "Vibr"},
    {"saturation", "Strt"},          {"curveShadows", "PC_S"},
    {"curveDarks", "PC_D"},          {"curveLights", "PC_L"},
    {"curveHighlights", "PC_H"},     {"sharpenAmount", "Shrp"},
    {"sharpenRadius", "ShpR"},       {"sharpenDetail", "ShpD"},
    {"sharpenMasking", "ShpM"},      {"noiseLuminance", "LNR "},
    {"noiseLuminanceDetail", "LNRD"}, {"noiseColor", "CNR "},
    {"noiseColorDetail", "CNRD"},    {"gradeShadows.hue", "STSH"},
    {"gradeShadows.sat", "STSS"},    {"gradeShadows.lum", "CgSL"},
    {"gradeMidtones.hue", "CgMH"},   {"gradeMidtones.sat", "CgMS"},
    {"gradeMidtones.lum", "CgML"},   {"gradeHighlights.hue", "STHH"},
    {"gradeHighlights.sat", "STHS"}, {"gradeHighlights.lum", "CgHL"},
    {"gradeGlobal.hue", "CgGH"},     {"gradeGlobal.sat", "CgGS"},
    {"gradeGlobal.lum", "CgGL"},     {"gradeBlending", "CgBl"},
    {"gradeBalance", "STB "},        {"grainAmount", "GRNA"},
    {"grainSize", "GRNS"},           {"grainRoughness", "GRNF"},
    {"vignetteAmount", "PCVA"},      {"vignetteMidpoint", "PCVM"},
    {"vignetteFeather", "PCVF"},     {"vignetteRoundness", "PCVR"},
};
static_assert(std::size(kDescriptorKeys) == 46);

constexpr CameraRawKey kPointCurveKeys[] = {{"pointCurve", "Crv "},
                                            {"pointCurveRed", "CrvR"},
                                            {"pointCurveGreen", "CrvG"},
                                            {"pointCurveBlue", "CrvB"}};

constexpr std::string_view kSplits[] = {"PC_1", "PC_2", "PC_3"};
constexpr std::string_view kHue[] = {"HA_R", "HA_O", "HA_Y", "HA_G", "HA_A", "HA_B", "HA_P", "HA_M"};
constexpr std::string_view kSat[] = {"SA_R", "SA_O", "SA_Y", "SA_G", "SA_A", "SA_B", "SA_P", "SA_M"};
constexpr std::string_view kLum[] = {"LA_R", "LA_O", "LA_Y", "LA_G", "LA_A", "LA_B", "LA_P", "LA_M"};
constexpr CameraRawListKeys kListKeys[] = {
    {"curveSplits", kSplits}, {"hslHue", kHue}, {"hslSat", kSat}, {"hslLum", kLum}};

constexpr CameraRawNeutral kNeutral[] = {{"LNRC", 0}, {"CNRS", 50}, {"MDis", 0},
                                         {"VigA", 0}, {"VigM", 50}, {"crfs", 100},
                                         {"TMMs", 0}, {"PGTM", 0},  {"RGBt", 0}};

constexpr std::string_view kVersionKeys[] = {"CrVe", "PrVN", "PrVe", "WBal"};

bool key_is(const psd::DescItem& item, std::string_view key) {
  return item.key.bytes.size() == key.size() &&
         std::equal(key.begin(), key.end(), item.key.bytes.begin());
}

bool recognised(const psd::DescItem& item) {
  const auto is = [&](std::string_view k) { return key_is(item, k); };
  return std::any_of(std::begin(kVersionKeys), std::end(kVersionKeys), is) ||
         std::any_of(std::begin(kDescriptorKeys), std::end(kDescriptorKeys),
                     [&](const CameraRawKey& k) { return is(k.descriptor); }) ||
         std::any_of(std::begin(kPointCurveKeys), std::end(kPointCurveKeys),
                     [&](const CameraRawKey& k) { return is(k.descriptor); }) ||
         std::any_of(std::begin(kListKeys), std::end(kListKeys),
                     [&](const CameraRawListKeys& l) {
                       return std::any_of(l.descriptor.begin(), l.descriptor.end(), is);
                     }) ||
         std::any_of(std::begin(kNeutral), std::end(kNeutral),
                     [&](const CameraRawNeutral& n) { return is(n.descriptor); });
}
}  // namespace

const std::span<const CameraRawKey> CAMERA_RAW_DESCRIPTOR_KEYS = kDescriptorKeys;
const std::span<const CameraRawKey> CAMERA_RAW_POINT_CURVE_KEYS = kPointCurveKeys;
const std::span<const CameraRawListKeys> CAMERA_RAW_LIST_KEYS = kListKeys;
const std::span<const CameraRawNeutral> CAMERA_RAW_NEUTRAL_SETTINGS = kNeutral;

bool camera_raw_descriptor_has_unrecognised_key(std::span<const psd::DescItem> items) {
  return !std::all_of(items.begin(), items.end(), recognised);
}

bool camera_raw_descriptor_has_non_neutral_setting(std::span<const psd::DescItem> items) {
  for (const CameraRawNeutral& row : kNeutral) {
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const psd::DescItem& i) { return key_is(i, row.descriptor); });
    if (it == items.end()) continue;
    const auto* integer = it->value.as<psd::DescInteger>();
    if (!integer || integer->value != row.value) return true;
  }
  return false;
}

}  // namespace av::io
