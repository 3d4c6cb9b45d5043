#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/contract.h"
#include "json/value.h"
#include "json/writer.h"

using namespace av::json;

TEST(JsonValue, NumberKindsStayApartInEquality) {
  EXPECT_NE(Value(1u), Value(1.0));
  EXPECT_NE(Value(std::int64_t{-1}), Value(-1.0));
  EXPECT_EQ(Value(1), Value(1u));  // a non-negative signed integer is unsigned
  EXPECT_TRUE(Value(5).is_u64());
  EXPECT_TRUE(Value(-5).is_i64());
  EXPECT_TRUE(Value(5.0).is_f64());
  EXPECT_EQ(Value(0.0), Value(-0.0));
  EXPECT_NE(Value(), Value(false));
  EXPECT_NE(Value("1"), Value(1u));
  EXPECT_NE(Value(Array{1u}), Value(Array{1.0}));
}

TEST(JsonValue, FloatsWidenAndNonFiniteBecomesNull) {
  EXPECT_EQ(Value(0.1f).as_f64(), 0.10000000149011612);
  EXPECT_TRUE(Value(std::numeric_limits<double>::quiet_NaN()).is_null());
  EXPECT_TRUE(Value(std::numeric_limits<float>::infinity()).is_null());
  EXPECT_TRUE(Value(-std::numeric_limits<double>::infinity()).is_null());
}

TEST(JsonValue, ObjectKeepsKeysInByteOrderAndReplaces) {
  Object o;
  o.insert_or_assign("autosaveMinutes", 5u);
  o.insert_or_assign("autosave", true);
  o.insert_or_assign("Zed", 1u);
  o.insert_or_assign("useGpu", false);
  o.insert_or_assign("cacheLevels", 4u);
  o.insert_or_assign("autosave", false);  // replaces
  std::vector<std::string> keys;
  for (const auto& m : o) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Zed", "autosave", "autosaveMinutes", "cacheLevels",
                                            "useGpu"}));
  EXPECT_EQ(*o.find("autosave"), Value(false));
  EXPECT_EQ(o.find("missing"), nullptr);
  Value taken;
  EXPECT_TRUE(o.take("Zed", taken));
  EXPECT_EQ(taken, Value(1u));
  EXPECT_FALSE(o.contains("Zed"));
  EXPECT_TRUE(o.erase("useGpu"));
  EXPECT_FALSE(o.erase("useGpu"));
  o["new"] = "v";
  EXPECT_EQ(to_string(Value(o)),
            "{\"autosave\":false,\"autosaveMinutes\":5,\"cacheLevels\":4,"
            "\"new\":\"v\"}");
}

TEST(JsonValue, FromUnsortedKeepsLastOfRepeatedKeys) {
  Object::Members m;
  m.push_back({"b", 1u});
  m.push_back({"a", 2u});
  m.push_back({"b", 3u});
  m.push_back({"a", 4u});
  m.push_back({"c", 5u});
  const Object o = Object::from_unsorted(std::move(m));
  EXPECT_EQ(to_string(Value(o)), "{\"a\":4,\"b\":3,\"c\":5}");
}

TEST(JsonValue, CopiesAreDeepAndMovesLeaveNull) {
  Value a(Array{Value("x"), Value(Object{{"k", Array{1u, 2u}}})});
  Value b = a;
  b.as_array()[1].as_object()["k"].as_array().push_back(3u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.as_array()[1].find("k")->as_array().size(), 2u);
  Value c = std::move(a);
  EXPECT_TRUE(a.is_null());
  // Assigning an element of a value to the value itself.
  c = std::move(c.as_array()[0]);
  EXPECT_EQ(c, Value("x"));
}

TEST(JsonValue, WrongKindAccessIsAContractViolation) {
  const Value v(1.5);
  EXPECT_THROW(v.as_u64(), av::core::ContractViolation);
  EXPECT_THROW(v.as_string(), av::core::ContractViolation);
  EXPECT_EQ(v.find("x"), nullptr);
  EXPECT_EQ(Value(3u).number_to_f64(), 3.0);
}
