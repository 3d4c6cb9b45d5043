#include "core/checked.h"

#include "core/contract.h"

namespace av::core {

std::size_t checked_size(std::size_t a, std::size_t b) {
  auto r = checked_product(a, b);
  if (!r) contract_violation("size overflow");
  return *r;
}
std::size_t checked_size(std::size_t a, std::size_t b, std::size_t c) {
  auto r = checked_product(a, b, c);
  if (!r) contract_violation("size overflow");
  return *r;
}
std::size_t checked_size(std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
  auto r = checked_product(a, b, c, d);
  if (!r) contract_violation("size overflow");
  return *r;
}

}  // namespace av::core
