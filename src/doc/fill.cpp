#include "doc/fill.h"


namespace av::doc {

Fill fill_clone(const Fill& fill) {
  return fill;
}
bool fill_eq(const Fill& a, const Fill& b) {
  return a == b;
}
Gradient gradient_clone(const Gradient& gradient) {
  return gradient;
}

}  // namespace av::doc
