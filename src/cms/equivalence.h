#pragma once
// Whether two profiles describe the same colours: the same content hash, or
// the same CIE Lab colours (within a colour difference of 0.5) over a grid
// of device values.

namespace av::cms {

struct IccProfile;

// Symmetric; every failure (no transform to Lab can be built...) counts as
// no match.
bool icc_profile_matches(const IccProfile& a, const IccProfile& b);

}  // namespace av::cms
