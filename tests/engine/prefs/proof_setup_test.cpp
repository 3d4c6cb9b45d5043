// The default soft-proof set-up of a document.

#include "engine/prefs/proof_setup.h"

#include <gtest/gtest.h>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"

namespace av::engine {
namespace {

TEST(ProofSetupDefault, OwnsAUsableCmykProfileUnderTheFograId) {
  const ProofSetup a = proof_setup_default();
  EXPECT_EQ(a.profile_id, "fogra39");
  ASSERT_NE(a.profile, nullptr);
  EXPECT_EQ(a.profile->color_space, cms::ColorSpace::Cmyk);
  // A copy of its own, not the shared built-in row.
  EXPECT_NE(a.profile, cms::builtin_profile(cms::BuiltinProfile::CoatedCmyk));
  EXPECT_EQ(a.intent, 1);  // relative colorimetric, not the colour settings' perceptual
  EXPECT_TRUE(a.bpc);
  EXPECT_FALSE(a.simulate_paper);
  EXPECT_EQ(proof_kind_name(a), "profile");

  const DocProofRecord r = doc_proof_record_default();
  EXPECT_EQ(r.gamut_threshold, 4.0f);
  EXPECT_FALSE(r.proof_colors);
  EXPECT_FALSE(r.gamut_warning);
}

TEST(ProofSetupDefault, KindNames) {
  ProofSetup s;
  s.kind = ProofKind::WorkingPlate;
  s.plate = ProofPlate::Magenta;
  EXPECT_EQ(proof_kind_name(s), "workingMagentaPlate");
  s.plate = ProofPlate::Black;
  EXPECT_EQ(proof_kind_name(s), "workingBlackPlate");
  s.kind = ProofKind::ColorBlindnessDeuteranopia;
  EXPECT_EQ(proof_kind_name(s), "colorBlindnessDeuteranopia");
}

}  // namespace
}  // namespace av::engine
