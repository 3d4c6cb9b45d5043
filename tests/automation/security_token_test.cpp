// The control token: its sources, its file, the authentication line and the
// start-up configuration with its lines on standard error.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "automation/control_access.h"
#include "automation/security.h"
#include "json/writer.h"

namespace av::automation {
namespace {

namespace fs = std::filesystem;
const std::string kUpper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
const std::string kLower = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

class TokenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "av_token_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string put(const std::string& name, const std::string& content) {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

TEST(ControlToken, SourcesResolveIndependently) {
  auto env = env_of({{"AMBERVALE_CONTROL_TOKEN", "envtok"}, {"AMBERVALE_CONTROL_TOKEN_FILE", "/f"}});
  auto both = resolve_control_token_sources(std::string("cli"), std::nullopt, env);
  EXPECT_EQ(both.token, "cli");
  EXPECT_EQ(both.token_file, "/f");
  auto from_env = resolve_control_token_sources(std::nullopt, std::string("/g"), env);
  EXPECT_EQ(from_env.token, "envtok");
  EXPECT_EQ(from_env.token_file, "/g");
  // A token variable that is not UTF-8 counts as unset; an empty one is set.
  auto bad = resolve_control_token_sources(std::nullopt, std::nullopt,
                                           env_of({{"AMBERVALE_CONTROL_TOKEN", "\xFF"}}));
  EXPECT_FALSE(bad.token);
  auto empty = resolve_control_token_sources(std::nullopt, std::nullopt,
                                             env_of({{"AMBERVALE_CONTROL_TOKEN", ""}}));
  EXPECT_EQ(empty.token, "");
}

TEST(ControlToken, ExplicitTokens) {
  const struct {
    std::optional<std::string> token;
    std::optional<std::string> file;
    const char* want;  // the token, or the error's display text
  } cases[] = {
      {kUpper, std::nullopt, kLower.c_str()},
      {kLower.substr(0, 63), std::nullopt, "control token must contain exactly 64 hexadecimal characters"},
      {kLower + "0", std::nullopt, "control token must contain exactly 64 hexadecimal characters"},
      {kLower.substr(0, 63) + " ", std::nullopt, "control token must contain exactly 64 hexadecimal characters"},
      {kLower + "\n", std::nullopt, "control token must contain exactly 64 hexadecimal characters"},
      {"", std::nullopt, "control token must contain exactly 64 hexadecimal characters"},
      {kLower.substr(0, 63) + "g", std::nullopt, "control token must contain exactly 64 hexadecimal characters"},
      {kLower, std::string("/x"), "use either a control token or a control token file, not both"},
  };
  for (const auto& k : cases) {
    auto r = configure_control_token({k.token, k.file});
    const std::string got = r.ok() ? r.value() : automation_error_display(r.error());
    EXPECT_EQ(got, k.want) << k.token.value_or("");
  }
}

TEST(ControlToken, GeneratedTokensAreFreshLowerHex) {
  const std::string a = generate_control_token();
  const std::string b = generate_control_token();
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  auto r = configure_control_token({});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().size(), 64u);
}

TEST_F(TokenFiles, ReadingTokenFiles) {
  const struct {
    std::string content;
    const char* want;
  } cases[] = {
      {kUpper + "\r\n", nullptr},
      {"\n\n  " + kUpper + "  \n\n", nullptr},
      {"\xEF\xBB\xBF" + kUpper, "control token must contain exactly 64 hexadecimal characters"},
      {kUpper.substr(1), "control token must contain exactly 64 hexadecimal characters"},
      {"", "control token must contain exactly 64 hexadecimal characters"},
  };
  for (const auto& k : cases) {
    const std::string p = put("t", k.content);
    auto r = configure_control_token({std::nullopt, p});
    if (!k.want) {
      ASSERT_TRUE(r.ok()) << automation_error_display(r.error());
      EXPECT_EQ(r.value(), kLower);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(automation_error_display(r.error()), k.want);
      EXPECT_EQ(slurp(p), k.content);  // an invalid file is never replaced
    }
  }
  const std::string bad = put("u", "\xFF\xFE");
  auto r = read_control_token_file(bad);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(automation_error_display(r.error()), "I/O: " + bad + ": stream did not contain valid UTF-8");
}

TEST_F(TokenFiles, MissingFileIsCreatedOwnerOnlyAndReusedNextTime) {
  const std::string p = dir_ + "/a/b/token";
  auto first = configure_control_token({std::nullopt, p});
  ASSERT_TRUE(first.ok()) << automation_error_display(first.error());
  EXPECT_EQ(slurp(p), first.value() + "\n");
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto second = configure_control_token({std::nullopt, p});
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), first.value());
  // Creating never replaces an existing file.
  auto again = write_control_token_file(p, kLower);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(automation_error_display(again.error()), "I/O: " + p + ": File exists (os error 17)");
}

TEST_F(TokenFiles, FolderAsTokenFileIsAnIoError) {
  auto r = configure_control_token({std::nullopt, dir_});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(automation_error_display(r.error()), "I/O: " + dir_ + ": Is a directory (os error 21)");
}

TEST_F(TokenFiles, DanglingLinkIsNotFollowedWhenCreating) {
  const std::string target = dir_ + "/elsewhere";
  const std::string link = dir_ + "/token";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  auto r = configure_control_token({std::nullopt, link});
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(fs::exists(target));
}

TEST(ControlAuth, Lines) {
  const std::string t = kLower;
  const struct {
    std::string line;
    bool accepted;
    const char* reply;
  } cases[] = {
      {R"({"id":7,"method":"auth","params":{"token":")" + t + "\"}}\n", true,
       R"({"id":7,"ok":true,"result":{"authenticated":true}})"},
      {R"({"id":[1,{"a":"b"}],"method":"auth","params":{"token":")" + t + "\"}}\r\n", true,
       R"({"id":[1,{"a":"b"}],"ok":true,"result":{"authenticated":true}})"},
      {R"({"id":"x","method":"Auth","params":{"token":")" + t + "\"}}", false,
       R"({"error":"authentication required","id":"x","ok":false})"},
      {R"({"id":1,"method":"auth","params":{"token":")" + kUpper + "\"}}", false,
       R"({"error":"authentication required","id":1,"ok":false})"},
      {R"({"id":1,"method":"auth","params":{"token":")" + t + "0\"}}", false,
       R"({"error":"authentication required","id":1,"ok":false})"},
      {R"({"id":1,"method":"auth"})", false, R"({"error":"authentication required","id":1,"ok":false})"},
      {R"({"method":"auth","params":{"token":5}})", false,
       R"({"error":"authentication required","id":null,"ok":false})"},
      {R"([{"method":"auth"}])", false, R"({"error":"authentication required","id":null,"ok":false})"},
      {R"({"id":1,"method":"auth","params":{"token":")" + t + "\"}} x", false,
       R"({"error":"authentication required","id":null,"ok":false})"},
      {std::string(129, '[') + std::string(129, ']'), false,
       R"({"error":"authentication required","id":null,"ok":false})"},
  };
  for (const auto& k : cases) {
    AuthOutcome out = authenticate_control_line(k.line, t);
    EXPECT_EQ(out.accepted, k.accepted) << k.line;
    EXPECT_EQ(json::to_string(out.reply), k.reply) << k.line;
  }
  // A configured token of the wrong length admits nobody.
  EXPECT_FALSE(authenticate_control_line(R"({"method":"auth","params":{"token":"ab"}})", "ab").accepted);
}

TEST(ControlAuth, TokenComparison) {
  EXPECT_TRUE(control_tokens_equal(kLower, kLower));
  std::string last = kLower;
  last.back() = '0';
  EXPECT_FALSE(control_tokens_equal(last, kLower));
  EXPECT_FALSE(control_tokens_equal(kLower.substr(1), kLower));
}

// The start-up configuration: the line it prints, and never the token
// except a generated one kept in no file.
TEST_F(TokenFiles, ControlAccessConfigurationAndItsLines) {
  const std::string token_file = put("tok", kLower + "\n");
  const struct {
    ControlAccessInputs in;
    std::map<std::string, std::string> env;
    std::string line;  // "" for the generated token line
    bool ok;
  } cases[] = {
      {{9000, kUpper, std::nullopt, std::nullopt, std::nullopt}, {}, "ambervale: using supplied control token\n", true},
      {{9000, std::nullopt, token_file, std::nullopt, std::nullopt}, {},
       "ambervale: control token file: " + token_file + "\n", true},
      {{9000, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       {{"AMBERVALE_CONTROL_TOKEN_FILE", token_file}},
       "ambervale: control token file: " + token_file + "\n", true},
      {{9000, kLower, std::nullopt, std::nullopt, std::nullopt},
       {{"AMBERVALE_CONTROL_TOKEN_FILE", token_file}},
       "ambervale: cannot configure control authentication: use either a control token or a "
       "control token file, not both\n", false},
      {{9000, kLower, std::nullopt, std::string(""), std::nullopt}, {},
       "ambervale: using supplied control token\nambervale: cannot configure automation workspace: "
       "automation read root is empty\n", false},
      {{9000, kLower, std::nullopt, dir_, dir_ + "/missing"}, {},
       "ambervale: using supplied control token\nambervale: cannot configure automation workspace: "
       "I/O: cannot open automation write root `" + dir_ + "/missing`: No such file or directory (os error 2)\n",
       false},
      {{9000, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {}, "", true},
  };
  for (const auto& k : cases) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* err = open_memstream(&buf, &len);
    auto r = configure_control_access(k.in, env_of(k.env), err);
    std::fclose(err);
    const std::string printed(buf, len);
    std::free(buf);
    EXPECT_EQ(r.ok(), k.ok) << printed;
    if (k.line.empty()) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(printed, "ambervale: control token: " + r.value().token + "\n");
    } else {
      EXPECT_EQ(printed, k.line);
    }
    if (r.ok()) {
      const std::string text = describe_control_config(r.value());
      EXPECT_EQ(text.find(r.value().token), std::string::npos) << text;
      EXPECT_NE(text.find("127.0.0.1:9000"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace av::automation
