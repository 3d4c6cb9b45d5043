#include "core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using namespace av::core;

namespace {

TEST(Result, ValueAndError) {
  Result<int, std::string> ok = 5;
  Result<int, std::string> bad = Err{std::string("nope")};
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 5);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "nope");
  EXPECT_THROW(bad.value(), ContractViolation);
  EXPECT_THROW(ok.error(), ContractViolation);
}

// A typed error that the callers' error type is built from.
struct Fault {
  std::string text;
};
struct Outer {
  explicit Outer(Fault f) : text("outer: " + f.text) {}
  std::string text;
};

int calls = 0;

Result<int, Fault> number(bool good, int v) {
  ++calls;
  if (!good) return Err{Fault{"bad number"}};
  return v;
}
Result<Done, Fault> check(bool good) {
  ++calls;
  if (!good) return Err{Fault{"check failed"}};
  return Done{};
}
Result<std::unique_ptr<int>, Fault> boxed(int v) {
  return std::make_unique<int>(v);
}
// Runs the steps in order; `stage` tells how far it came.
Result<int, Outer> steps(bool first, bool second, bool third, int& stage) {
  stage = 0;
  AV_TRY(check(first));
  stage = 1;
  int v = -1;
  AV_TRY_ASSIGN(v, number(second, 20));
  stage = 2;
  std::unique_ptr<int> box;
  AV_TRY_ASSIGN(box, boxed(v + 1));
  AV_TRY(check(third));
  stage = 3;
  std::pair<int, int> p;
  // Commas outside parentheses in the expression.
  AV_TRY_ASSIGN(p, Result<std::pair<int, int>, Fault>(std::pair<int, int>{1, 2}));
  return *box + p.first + p.second;
}

TEST(ResultTry, ReturnsTheFirstErrorConvertedAndEvaluatesOnce) {
  struct Case {
    bool first, second, third;
    int stage;
    int calls;          // every step runs at most once
    const char* error;  // nullptr: success
  };
  const Case cases[] = {
      {true, true, true, 3, 3, nullptr},
      {false, true, true, 0, 1, "outer: check failed"},
      {true, false, true, 1, 2, "outer: bad number"},
      {true, true, false, 2, 3, "outer: check failed"},
  };
  for (const Case& c : cases) {
    int stage = -1;
    calls = 0;
    const auto r = steps(c.first, c.second, c.third, stage);
    EXPECT_EQ(stage, c.stage);
    EXPECT_EQ(calls, c.calls);
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().text, c.error);
    } else {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(*r, 21 + 1 + 2);
    }
  }
}

// Each macro is a single statement: it can be the body of an unbraced if
// with an else, and an error leaves the target as it was.
Result<int, Fault> pick(bool take, bool good) {
  int v = 7;
  if (take)
    AV_TRY_ASSIGN(v, number(good, 5));
  else
    AV_TRY(check(good));
  return v;
}

// The target may be any expression naming an object.
Result<int, Fault> either(bool first, bool good) {
  int a = 1, b = 2;
  AV_TRY_ASSIGN(first ? a : b, number(good, 9));
  return a * 10 + b;
}

TEST(ResultTry, AssignsToTheNamedObject) {
  EXPECT_EQ(*either(true, true), 92);
  EXPECT_EQ(*either(false, true), 19);
  EXPECT_FALSE(either(true, false).ok());
}

TEST(ResultTry, EachMacroIsOneStatement) {
  EXPECT_EQ(*pick(true, true), 5);
  EXPECT_EQ(*pick(false, true), 7);
  EXPECT_EQ(pick(true, false).error().text, "bad number");
  EXPECT_EQ(pick(false, false).error().text, "check failed");
}

}  // namespace
