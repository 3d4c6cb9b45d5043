#pragma once
// Contract violations: misuse of an in-memory operation by its caller
// (a buffer of the wrong length, an index out of range). They are thrown as
// exceptions carrying a fixed message; the command runner catches them and
// reports a failed command, so one bad call never takes the editor down.

#include <stdexcept>
#include <string>

namespace av::core {

class ContractViolation : public std::logic_error {
 public:
  explicit ContractViolation(const std::string& message) : std::logic_error(message) {}
  explicit ContractViolation(const char* message) : std::logic_error(message) {}
};

// Throws ContractViolation with the given fixed text. Kept out of line so
// the throwing path does not bloat hot loops.
[[noreturn]] void contract_violation(const char* message);
[[noreturn]] void contract_violation(const std::string& message);

// Checks a condition that the caller guarantees; throws with the fixed text
// when it does not hold.
inline void require(bool condition, const char* message) {
  if (!condition) [[unlikely]]
    contract_violation(message);
}

// The text used for every out-of-range slice access.
inline constexpr const char* kIndexOutOfRange = "index out of range";

}  // namespace av::core
