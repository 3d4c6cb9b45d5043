#include "cms/icc_error.h"

namespace av::cms {

std::string IccError::display() const {
  switch (kind) {
    case Kind::Truncated:
      return "ICC profile is truncated";
    case Kind::NotIcc:
      return "not an ICC profile (missing 'acsp' signature)";
    case Kind::Invalid:
      return "invalid ICC profile: " + message;
    case Kind::Unsupported:
      return "unsupported ICC feature: " + message;
  }
  return "ICC profile is truncated";
}

}  // namespace av::cms
