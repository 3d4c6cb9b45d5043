#pragma once
// The soft-proof set-up of one document and its default: what a document
// that never had a proof set up is proofed with.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace av::cms {
struct IccProfile;
}

namespace av::engine {

enum class ProofKind : std::uint8_t {
  Profile = 0,
  WorkingPlate = 1,  // one plate of the working CMYK space
  WorkingCmyPlate = 2,
  LegacyMacintoshRgb = 3,
  ColorBlindnessProtanopia = 4,
  ColorBlindnessDeuteranopia = 5,
};
enum class ProofPlate : std::uint8_t { Cyan = 0, Magenta = 1, Yellow = 2, Black = 3 };

struct ProofSetup {
  std::string profile_id = "fogra39";
  std::shared_ptr<const cms::IccProfile> profile;
  ProofKind kind = ProofKind::Profile;
  std::optional<ProofPlate> plate;  // only with ProofKind::WorkingPlate
  bool bpc = true;
  bool simulate_paper = false;
  std::uint8_t intent = 1;  // relative colorimetric
};

// The proof of a document, with the gamut warning beside it.
struct DocProofRecord {
  ProofSetup setup;
  float gamut_threshold = 4.0f;  // colour difference (delta E)
  bool proof_colors = false;
  bool gamut_warning = false;
};

// The default set-up: "fogra39" with a copy of the built-in coated CMYK
// press profile as its own shared profile.
ProofSetup proof_setup_default();
DocProofRecord doc_proof_record_default();

// The kind as results name it: "profile", "workingCyanPlate" ...
// "colorBlindnessDeuteranopia".
std::string_view proof_kind_name(const ProofSetup& setup);

}  // namespace av::engine
