#pragma once
// The camera-raw develop: white balance and exposure, dehaze, tone,
// colour, detail, vignette and grain applied in place to RGBA f32 pixels
// (straight alpha, display-encoded sRGB, row-major).

#include <cstddef>
#include <span>
#include <vector>

namespace av::engine {
struct CameraRaw;
}

namespace av::algo {

// Runs every stage whose settings are active, in a fixed order, then clamps
// R, G, B to 0..1 unless keep_unclamped. Neutral settings (or no pixels)
// leave the buffer untouched, without the clamp. `pixels` holds
// width x height pixels; the settings' pixelScale scales the radii.
void camera_raw_develop(std::span<float> pixels, std::size_t width, std::size_t height,
                        const engine::CameraRaw& settings, bool keep_unclamped);

// The 1024-entry parametric tone curve of the settings (non-decreasing).
std::vector<float> camera_raw_parametric_table(const engine::CameraRaw& settings);

}  // namespace av::algo
