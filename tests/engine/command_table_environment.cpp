// Every test of the engine runs with the process-wide command table
// installed, as the program's start-up installs it.

#include <gtest/gtest.h>

#include "engine/table/command_table.h"

namespace av::engine {
namespace {

class CommandTableEnvironment : public testing::Environment {
 public:
  void SetUp() override { install_command_table(); }
};

[[maybe_unused]] testing::Environment* const kCommandTable =
    testing::AddGlobalTestEnvironment(new CommandTableEnvironment);

}  // namespace
}  // namespace av::engine
