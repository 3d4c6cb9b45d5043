#include "text/locale.h"

#include <gtest/gtest.h>

#include "text_test_support.h"

namespace av::text {
namespace {

using testing::EnvGuard;

struct EnvCase {
  const char* value;
  std::optional<std::string> expected;
};

TEST(LocaleFromEnv, TrimsAndRejectsUnusableValues) {
  const EnvCase cases[] = {
      {"  de-DE \t", "de-DE"},
      {"fr_FR.UTF-8", "fr_FR.UTF-8"},  // kept whole
      {"C", std::nullopt},
      {"POSIX", std::nullopt},
      {"C.UTF-8", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"\xE3\x80\x80ja_JP\xE3\x80\x80", "ja_JP"},  // ideographic spaces trimmed
      {"de\xFF", std::nullopt},                    // not valid UTF-8
      {"Cx", "Cx"},
  };
  EnvGuard env;
  for (const auto& c : cases) {
    env.set("AV_TEST_LOCALE_VAR", std::string(c.value));
    EXPECT_EQ(locale_from_env("AV_TEST_LOCALE_VAR"), c.expected) << "value '" << c.value << "'";
  }
  env.set("AV_TEST_LOCALE_VAR", std::nullopt);
  EXPECT_EQ(locale_from_env("AV_TEST_LOCALE_VAR"), std::nullopt);
}

struct OrderCase {
  std::optional<std::string> override_value, lc_all, lc_messages, lang, language;
  std::optional<std::string> expected;
};

TEST(LocaleFromEnvironment, OverrideThenPosixVariablesInOrder) {
  const OrderCase cases[] = {
      {" de-DE ", "fr_FR.UTF-8", std::nullopt, std::nullopt, std::nullopt, "de-DE"},
      {"C", "C", std::nullopt, "de_DE.UTF-8", std::nullopt, "de_DE.UTF-8"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "fr:en", "fr"},
      {std::nullopt, "it_IT", "es_ES", "de_DE", "fr", "it_IT"},
      {std::nullopt, std::nullopt, "es_ES", "de_DE", "fr", "es_ES"},
      {std::nullopt, "POSIX", "C.UTF-8", " ", "", std::nullopt},
  };
  EnvGuard env;
  for (const auto& c : cases) {
    env.set("AMBERVALE_LOCALE", c.override_value);
    env.set("LC_ALL", c.lc_all);
    env.set("LC_MESSAGES", c.lc_messages);
    env.set("LANG", c.lang);
    env.set("LANGUAGE", c.language);
    EXPECT_EQ(locale_from_environment(), c.expected);
  }
}

TEST(SystemLocale, IsComputedOnceAndKept) {
  const std::optional<std::string> first = system_locale();
  EnvGuard env;
  env.set("AMBERVALE_LOCALE", std::string("xx-changed"));
  EXPECT_EQ(system_locale(), first);
}

}  // namespace
}  // namespace av::text
