// The program itself, started as a child process without a display.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_env.h"

extern char** environ;

namespace av::app {
namespace {

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs the program with exactly the given environment (no DISPLAY).
Ran run_program(const std::vector<std::string>& args, std::vector<std::string> env) {
  testing::TempDir t;
  const std::string out_path = t.str("out"), err_path = t.str("err");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all{AV_QUILLMERE_BIN};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Ran r;
  if (posix_spawn(&pid, AV_QUILLMERE_BIN, &fa, nullptr, argv.data(), envp.data()) != 0) return r;
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = testing::read_file(out_path);
  r.err = testing::read_file(err_path);
  return r;
}

TEST(Program, ExitStatusesWithoutADisplay) {
  testing::TempDir t;
  const std::string cfg = "AMBERVALE_CONFIG_DIR=" + t.str("cfg");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string out;
    std::string err_start;
  };
  const Case cases[] = {
      {"version", {"--control", "x", "--version"}, {cfg}, 0, "ambervale 0.4.2 (dev build)\n", ""},
      {"bad options", {"--control", "70000", "--control"}, {cfg, "AMBERVALE_CONTROL_PORT=abc"}, 2, "",
       "ambervale: AMBERVALE_CONTROL_PORT: `abc` is not a valid port (expected a number from 0 to 65535)\n"
       "ambervale: --control: `70000` is not a valid port (expected a number from 0 to 65535)\n"
       "ambervale: --control: missing port value (expected `--control <port>`)\n"},
      {"no display", {}, {cfg, "AMBERVALE_LOG=off"}, 1, "",
       "ambervale: the window could not be opened: could not start the window system: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ran r = run_program(c.args, c.env);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
  }
}

TEST(Program, FirstRunFilesAndTheFallbackAfterACrashedStart) {
  testing::TempDir t;
  const std::vector<std::string> env{"AMBERVALE_CONFIG_DIR=" + t.str()};
  Ran first = run_program({}, env);
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(testing::read_file(t.path / "preferences.json"), R"({"interface":{"language":"fr"}})");
  EXPECT_TRUE(std::filesystem::exists(t.path / "logs" / "ambervale.log"));
  EXPECT_FALSE(std::filesystem::exists(t.path / "gpu-starting.json"));

  // A start that died while creating its device left this behind.
  testing::write_file(t.path / "gpu-starting.json",
                      R"({"adapter":"GPU X","adapterBackend":"vulkan","backend":"auto","driver":"","version":"0.4.2"})");
  Ran second = run_program({}, env);
  const std::string log = testing::read_file(t.path / "logs" / "ambervale.log");
  const std::string warning =
      "WARN  [main] quillmere: the previous start didn't finish (GPU backend auto, adapter GPU X); "
      "the previous start didn't finish on vulkan (GPU X); using dx12\n";
  EXPECT_NE(log.find(warning), std::string::npos) << log;
  EXPECT_NE(second.err.find(warning), std::string::npos) << second.err;
  EXPECT_TRUE(std::filesystem::exists(t.path / "logs" / "ambervale.1.log"));
}

}  // namespace
}  // namespace av::app
