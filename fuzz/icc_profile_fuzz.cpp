// ICC profile parser: parse any bytes; a profile that parses must write,
// parse again with the same header fields, hash, and give stage lists that
// evaluate without leaving their tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cms/icc_profile.h"
#include "cms/icc_writer.h"
#include "cms/pipeline.h"
#include "cms/stage_list.h"

namespace {

using namespace av::cms;

void evaluate(const StageList& stages, std::size_t in_n, std::size_t out_n) {
  if (in_n > kPipelineMaxChannels || out_n > kPipelineMaxChannels) return;
  Pipeline p{stages, in_n, out_n};
  float in[kPipelineMaxChannels], out[kPipelineMaxChannels];
  for (float v : {0.0f, 0.5f, 1.0f}) {
    for (float& x : in) x = v;
    cms_pipeline_eval(p, in, out);
  }
  pipeline_optimize(p.stages);
  cms_pipeline_eval(p, in, out);
}

void exercise_stages(const IccProfile& profile) {
  const std::size_t n = color_space_channels(profile.color_space);
  for (std::uint8_t intent = 0; intent < 4; ++intent) {
    if (auto d = device_to_pcs_stages(profile, intent); d.ok() && n > 0)
      evaluate(d.value().stages, n, 3);
    if (auto e = pcs_to_device_stages(profile, intent); e.ok() && n > 0)
      evaluate(e.value().stages, 3, n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = icc_profile_parse(std::span<const std::uint8_t>(data, size));
  if (!parsed.ok()) {
    (void)parsed.error().display();
    return 0;
  }
  const IccProfile& profile = parsed.value();
  (void)compute_content_hash(profile);
  exercise_stages(profile);

  const std::vector<std::uint8_t> written = icc_profile_write(profile);
  auto again = icc_profile_parse(written);
  if (!again.ok()) std::abort();  // the writer produced bytes its parser rejects
  const IccProfile& q = again.value();
  if (!(q.profile_class == profile.profile_class) || !(q.color_space == profile.color_space) ||
      q.pcs_is_lab != profile.pcs_is_lab || q.rendering_intent != profile.rendering_intent)
    std::abort();
  // Tables that were written come back with their channel counts.
  for (int i = 0; i < 3; ++i) {
    if (q.a2b[i] && (!profile.a2b[i] || q.a2b[i]->input_channels != profile.a2b[i]->input_channels))
      std::abort();
    if (q.b2a[i] &&
        (!profile.b2a[i] || q.b2a[i]->output_channels != profile.b2a[i]->output_channels))
      std::abort();
  }
  exercise_stages(q);
  return 0;
}
