#include "app/options.h"

#include <gtest/gtest.h>

#include "test_env.h"

namespace av::app {
namespace {
using testing::fixed_env;

TEST(ParsePort, AcceptsAndRefuses) {
  struct Case {
    std::string value;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {{"8080", 8080}, {"+8080", 8080}, {" 0 ", 0},        {"00065535", 65535},
                        {"65536", {}},  {"70000", {}},   {"-1", {}},        {"+", {}},
                        {"-", {}},      {"", {}},        {"80a", {}},       {"99999999999999999999", {}},
                        {"++1", {}},    {"\t42\n", 42}};
  for (const Case& c : cases) {
    auto r = parse_port("--control", c.value);
    if (c.port) {
      ASSERT_TRUE(r.ok()) << c.value;
      EXPECT_EQ(r.value(), *c.port) << c.value;
    } else {
      ASSERT_FALSE(r.ok()) << c.value;
      EXPECT_EQ(r.error(), "--control: `" + c.value +
                               "` is not a valid port (expected a number from 0 to 65535)");
    }
  }
}

struct OptionsCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::vector<std::string> args;  // after the program name
  std::optional<std::uint16_t> port{};
  std::vector<std::string> errors{};
  std::vector<std::string> open_paths{};
  bool version = false;
  std::optional<std::string> read_root{};
  std::optional<std::string> token{};
};

TEST(ReadStartupOptions, Table) {
  const std::string port_error =
      "AMBERVALE_CONTROL_PORT: `abc` is not a valid port (expected a number from 0 to 65535)";
  const OptionsCase cases[] = {
      {"control last", {}, {"--control"}, {}, {"--control: missing port value (expected `--control <port>`)"}},
      {"port out of range", {}, {"--control", "70000"}, {},
       {"--control: `70000` is not a valid port (expected a number from 0 to 65535)"}},
      {"plus sign", {}, {"--control", "+8080"}, 8080},
      {"port zero", {}, {"--control", "0"}, 0},
      {"variable error still reported", {{"AMBERVALE_CONTROL_PORT", "abc"}}, {"--control", "8080"}, 8080,
       {port_error}},
      {"every error in order", {{"AMBERVALE_CONTROL_PORT", "abc"}}, {"--control", "x", "--control"}, {},
       {port_error, "--control: `x` is not a valid port (expected a number from 0 to 65535)",
        "--control: missing port value (expected `--control <port>`)"}},
      {"blank variable ignored", {{"AMBERVALE_CONTROL_PORT", "   "}}, {}, {}},
      {"variable, option wins", {{"AMBERVALE_CONTROL_PORT", "9000"}}, {"--control", "9001"}, 9001},
      {"value taken whatever it looks like", {}, {"--control-token", "--control", "5"}, {}, {}, {"5"},
       false, {}, "--control"},
      {"read root cleared by a last option", {{"AMBERVALE_AUTOMATION_READ_ROOT", "/r"}},
       {"--automation-read-root"}},
      {"read root from the variable, empty counts", {{"AMBERVALE_AUTOMATION_READ_ROOT", ""}}, {}, {}, {},
       {}, false, ""},
      {"option replaces the variable's root", {{"AMBERVALE_AUTOMATION_READ_ROOT", "/r"}},
       {"--automation-read-root", "/s"}, {}, {}, {}, false, "/s"},
      {"unknown options are files", {}, {"--foo", "-x", "-", "", "a.png"}, {}, {},
       {"--foo", "-x", "-", "", "a.png"}},
      {"ignored arguments", {}, {"-psn_0_123", "--in-window-menus", "--safe-gpu"}, {}, {}, {}},
      {"version ends the reading, errors before it unreported", {}, {"--control", "x", "--version", "--bad"},
       {}, {}, {}, true},
      {"version after a port", {}, {"--control", "9000", "--version"}, 9000, {}, {}, true},
      {"token kept", {}, {"--control-token", "abc"}, {}, {}, {}, false, {}, "abc"},
  };
  for (const OptionsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"quillmere"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    OptionsRead r = read_startup_options(args, fixed_env(c.env));
    EXPECT_EQ(r.version, c.version);
    if (c.version) continue;
    EXPECT_EQ(r.options.control_port, c.port);
    EXPECT_EQ(r.options.errors, c.errors);
    EXPECT_EQ(r.options.open_paths, c.open_paths);
    EXPECT_EQ(r.options.automation_read_root, c.read_root);
    EXPECT_EQ(r.options.control_token, c.token);
  }
}

TEST(ReadStartupOptions, ArgumentsThatAreNotUnicode) {
  const std::string bad = "caf\xe9.png";
  OptionsRead r =
      read_startup_options({"q", bad, "--control-token", "t\xff", "--safe-gpu"}, fixed_env({}));
  EXPECT_EQ(r.options.bad_paths, std::vector<std::string>{"caf\xEF\xBF\xBD.png"});
  EXPECT_TRUE(r.options.open_paths.empty());
  EXPECT_EQ(r.options.errors,
            std::vector<std::string>{"--control-token: value is not valid Unicode (`t\xEF\xBF\xBD`)"});
  EXPECT_FALSE(r.options.control_token);
  EXPECT_TRUE(r.options.safe_gpu);
}

TEST(ReadStartupOptions, NonUnicodePortVariableIsIgnored) {
  OptionsRead r = read_startup_options({"q"}, fixed_env({{"AMBERVALE_CONTROL_PORT", "\xff"}}));
  EXPECT_TRUE(r.options.errors.empty());
  EXPECT_FALSE(r.options.control_port);
}

}  // namespace
}  // namespace av::app
