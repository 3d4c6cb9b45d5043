#include "core/contract.h"

namespace av::core {

void contract_violation(const char* message) {
  throw ContractViolation(message);
}
void contract_violation(const std::string& message) {
  throw ContractViolation(message);
}

}  // namespace av::core
