#include "engine/prefs/proof_setup.h"

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"

namespace av::engine {

ProofSetup proof_setup_default() {
  ProofSetup s;
  // No FOGRA profile is loaded by the process: the record owns a copy of the
  // built-in coated CMYK profile and keeps the id it stands in for.
  s.profile = std::make_shared<const cms::IccProfile>(
      *cms::builtin_profile(cms::BuiltinProfile::CoatedCmyk));
  return s;
}

DocProofRecord doc_proof_record_default() { return DocProofRecord{proof_setup_default()}; }

std::string_view proof_kind_name(const ProofSetup& setup) {
  switch (setup.kind) {
    case ProofKind::Profile:
      return "profile";
    case ProofKind::WorkingPlate:
      switch (setup.plate.value_or(ProofPlate::Cyan)) {
        case ProofPlate::Cyan:
          return "workingCyanPlate";
        case ProofPlate::Magenta:
          return "workingMagentaPlate";
        case ProofPlate::Yellow:
          return "workingYellowPlate";
        case ProofPlate::Black:
          return "workingBlackPlate";
      }
      break;
    case ProofKind::WorkingCmyPlate:
      return "workingCmyPlate";
    case ProofKind::LegacyMacintoshRgb:
      return "legacyMacintoshRgb";
    case ProofKind::ColorBlindnessProtanopia:
      return "colorBlindnessProtanopia";
    case ProofKind::ColorBlindnessDeuteranopia:
      return "colorBlindnessDeuteranopia";
  }
  return "profile";
}

}  // namespace av::engine
