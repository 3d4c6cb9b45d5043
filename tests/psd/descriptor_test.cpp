#include "psd/descriptor.h"
#include "psd/names.h"

#include <gtest/gtest.h>

#include "psd_test_util.h"

namespace av::psd {
namespace {

using test::Be;
using test::err_text;

// A body: empty name, code class "null", the given item count.
Be body(std::uint32_t count) {
  Be b;
  b.u32(0).u32(0).str("null").u32(count);
  return b;
}
Be& code_key(Be& b, std::string_view code) { return b.u32(0).str(code); }

TEST(Descriptor, EveryKindReadsAndWritesItsOwnBytes) {
  Be b = body(18);
  code_key(b, "ref ").str("obj ").u32(7);
  b.str("prop").u32(0).u32(0).str("Lyr ").u32(0).str("Nm  ");
  b.str("Clss").u32(1).u16('A').u32(3).str("abc");
  b.str("Enmr").u32(0).u32(0).str("Lyr ").u32(0).str("Ordn").u32(0).str("Trgt");
  b.str("rele").u32(0).u32(0).str("Lyr ").u32(5);
  b.str("Idnt").u32(9);
  b.str("indx").u32(2);
  b.str("name").u32(0).u32(0).str("Lyr ").u32(2).u16('x').u16(0);
  code_key(b, "obj1").str("Objc").u32(0).u32(0).str("Clr ").u32(1);
  code_key(b, "Rd  ").str("doub").u64(0x3FF0000000000000ull);
  code_key(b, "glob").str("GlbO").u32(0).u32(0).str("null").u32(0);
  code_key(b, "list").str("VlLs").u32(2).str("long").u32(7).str("bool").u8(0);
  code_key(b, "dbl ").str("doub").u64(0x4000000000000000ull);
  code_key(b, "unit").str("UntF").str("#Pxl").u64(0x3FF8000000000000ull);
  code_key(b, "unfl").str("UnFl").str("#Prc").u32(2).u64(0).u64(0x3FF0000000000000ull);
  code_key(b, "text").str("TEXT").u32(4).u16('a').u16('b').u16('c').u16(0);
  b.u32(9).str("stringKey").str("enum").u32(0).str("Ornt").u32(10).str("horizontal");
  code_key(b, "int ").str("long").u32(0xFFFFFFFF);
  code_key(b, "big ").str("comp").u64(0x8000000000000001ull);
  code_key(b, "flag").str("bool").u8(1);
  code_key(b, "type").str("type").u32(0).u32(0).str("Lyr ");
  code_key(b, "gcls").str("GlbC").u32(0).u32(4).str("wide");
  code_key(b, "alis").str("alis").u32(3).str("xyz");
  code_key(b, "path").str("Pth ").u32(0);
  code_key(b, "tdta").str("tdta").u32(2).raw({0, 0xFF});
  code_key(b, "obar").str("ObAr").u32(3).u32(0).u32(0).str("null").u32(0);
  auto d = descriptor_from_body_bytes(b.b);
  ASSERT_TRUE(d.ok()) << err_text(d);
  ASSERT_EQ(d->items.size(), 18u);
  EXPECT_EQ(d->to_body_bytes(), b.b);

  const auto* ref = d->get("ref ")->as<DescReference>();
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(ref->items.size(), 7u);
  EXPECT_EQ(std::get<DescRefItem::Offset>(ref->items[3].kind).value, 5u);
  EXPECT_EQ(d->get("obj1")->as<DescObject>()->value->items.size(), 1u);
  EXPECT_EQ(d->get("int ")->as<DescInteger>()->value, -1);
  EXPECT_EQ(d->get("big ")->as<DescLargeInteger>()->value, std::int64_t(0x8000000000000001ull));
  EXPECT_EQ(d->get("unit")->as<DescUnitFloat>()->value, 1.5);
  EXPECT_EQ(d->get("text")->as<DescText>()->units.size(), 4u);
  EXPECT_EQ(psd_unicode_to_string(d->get("text")->as<DescText>()->units), "abc");
  EXPECT_EQ(descriptor_enum_value(d->items, "stringKey"), "horizontal");
  EXPECT_EQ(d->get("obar")->as<DescObjectArray>()->count, 3u);
  const auto* list = d->get("list")->as<DescList>();
  ASSERT_EQ(list->items->size(), 2u);
  EXPECT_EQ((*list->items)[1].type_code(), fourcc("bool"));
}

TEST(Descriptor, KeysKeepTheirStoredForm) {
  // A string key of length 4 stays a string key (and still answers a
  // 4-byte lookup); a code key is written back with length 0.
  Be b = body(2);
  b.u32(4).str("Nm  ").str("long").u32(1);
  code_key(b, "Nm  ").str("long").u32(2);
  auto d = descriptor_from_body_bytes(b.b);
  ASSERT_TRUE(d.ok()) << err_text(d);
  EXPECT_FALSE(d->items[0].key.is_code);
  EXPECT_TRUE(d->items[1].key.is_code);
  EXPECT_EQ(d->get("Nm  ")->as<DescInteger>()->value, 1);  // the first match
  EXPECT_EQ(d->to_body_bytes(), b.b);

  Descriptor built = descriptor_new("null").with_item("Nm  ", DescInteger{1}).with_item(
      "Nm", desc_text("x"));
  EXPECT_TRUE(built.items[0].key.is_code);
  EXPECT_FALSE(built.items[1].key.is_code);
  EXPECT_EQ(built.items[1].key.bytes.size(), 2u);
  EXPECT_EQ(built.get("Nm")->as<DescText>()->units, (Units{'x', 0}));
  EXPECT_EQ(built.get("Nm "), nullptr);
  // A code key does not answer a longer lookup with the same prefix.
  EXPECT_EQ(built.get("Nm  x"), nullptr);

  // An empty key cannot be written as itself (length 0 announces a code):
  // it goes out as the code of four zero bytes and the bytes read back.
  Descriptor empty_keys = descriptor_new("").with_item("", DescInteger{7});
  const Bytes written = descriptor_to_bytes(empty_keys);
  auto back = read_descriptor_bytes(written);
  ASSERT_TRUE(back.ok()) << err_text(back);
  ASSERT_EQ(back->items.size(), 1u);
  EXPECT_EQ(back->items[0].key.bytes, (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(back->get(std::string_view("\0\0\0\0", 4))->as<DescInteger>()->value, 7);
  EXPECT_EQ(descriptor_to_bytes(*back), written);
}

TEST(Descriptor, BoolOtherThanOneWritesAsOne) {
  Be b = body(1);
  code_key(b, "flag").str("bool").u8(2);
  auto d = descriptor_from_body_bytes(b.b);
  ASSERT_TRUE(d.ok());
  EXPECT_TRUE(d->get("flag")->as<DescBoolean>()->value);
  EXPECT_EQ(d->to_body_bytes().back(), 1);
}

TEST(Descriptor, LittleEndianNumbersComeOutBigEndian) {
  Bytes le = {0, 0, 0, 0, 0, 0, 0, 0, 'n', 'u', 'l', 'l', 1, 0, 0, 0,
              0, 0, 0, 0, 'k', 'e', 'y', ' ', 'l', 'o', 'n', 'g', 2, 1, 0, 0};
  PsdCursor cur(le, true);
  auto d = read_descriptor(cur, 0);
  ASSERT_TRUE(d.ok()) << err_text(d);
  EXPECT_EQ(d->get("key ")->as<DescInteger>()->value, 0x102);
  Be be = body(1);
  code_key(be, "key ").str("long").u32(0x102);
  EXPECT_EQ(d->to_body_bytes(), be.b);
}

// Objc values nested n deep below the top descriptor, the innermost one
// holding `inner` items.
Bytes nested_objects(int n, std::uint32_t inner) {
  Be b;
  for (int i = 0; i < n; ++i) {
    b.u32(0).u32(0).str("null").u32(1);
    code_key(b, "next").str("Objc");
  }
  b.u32(0).u32(0).str("null").u32(inner);
  for (std::uint32_t i = 0; i < inner; ++i) code_key(b, "leaf").str("long").u32(0);
  return b.b;
}

// A list value holding lists n deep, the innermost one empty.
Bytes nested_lists(int n) {
  Be b = body(1);
  code_key(b, "list");
  for (int i = 0; i < n; ++i) b.str("VlLs").u32(1);
  b.str("VlLs").u32(0);
  return b.b;
}

TEST(Descriptor, NestingStopsAtLevel64) {
  EXPECT_TRUE(descriptor_from_body_bytes(nested_objects(32, 0)).ok());
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
  };
  const Case cases[] = {
      {"innermost at 64 holds an item", nested_objects(32, 1), false},
      {"one level more", nested_objects(33, 0), false},
      {"lists to level 64", nested_lists(63), true},
      {"lists past level 64", nested_lists(64), false},
  };
  for (const Case& c : cases) {
    auto d = descriptor_from_body_bytes(c.bytes);
    EXPECT_EQ(d.ok(), c.ok) << c.what << ": " << err_text(d);
    if (!c.ok) {
      EXPECT_EQ(err_text(d), "limit exceeded: descriptor nesting too deep") << c.what;
    }
  }
}

TEST(Descriptor, ErrorsNameTheMissingBytes) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string error;
  };
  auto items = [](std::uint32_t n) { return body(n).b; };
  auto with = [](std::string_view type, std::initializer_list<std::uint8_t> payload) {
    Be b = body(1);
    code_key(b, "item").str(type).raw(payload);
    return b.b;
  };
  const Case cases[] = {
      {"empty", {}, "unexpected end of data at offset 0 (needed 4 more bytes)"},
      // Checked before any item is read: 3 items need 30 bytes, 0 remain.
      {"item count", items(3), "unexpected end of data at offset 16 (needed 30 more bytes)"},
      {"name count", Be().u32(5).u16(0).b,
       "unexpected end of data at offset 4 (needed 8 more bytes)"},
      {"string key length", Be().u32(0).u32(9).str("abc").b,
       "unexpected end of data at offset 8 (needed 6 more bytes)"},
      {"text count", with("TEXT", {0, 0, 0, 3, 0, 'a'}),
       "unexpected end of data at offset 32 (needed 4 more bytes)"},
      {"list count", with("VlLs", {0, 0, 0, 2, 'l', 'o', 'n'}),
       "unexpected end of data at offset 32 (needed 5 more bytes)"},
      {"reference count", with("obj ", {0, 0, 0, 1, 'I', 'd', 'n'}),
       "unexpected end of data at offset 32 (needed 5 more bytes)"},
      {"unit floats", with("UnFl", {'#', 'P', 'x', 'l', 0, 0, 0, 1, 0}),
       "unexpected end of data at offset 36 (needed 7 more bytes)"},
      {"raw data", with("tdta", {0, 0, 0, 5, 1}),
       "unexpected end of data at offset 32 (needed 4 more bytes)"},
      {"unknown type", with("xyz!", {}), "unsupported: descriptor OSType xyz!"},
      {"type not UTF-8", with("\xff\x41\x41\x41", {}),
       "unsupported: descriptor OSType \xEF\xBF\xBD" "AAA"},
      {"reference item", with("obj ", {0, 0, 0, 1, 'b', 'a', 'd', '!', 0, 0, 0, 0}),
       "unsupported: reference item type bad!"},
      {"trailing", [] { Bytes b = body(0).b; b.push_back(0); return b; }(),
       "invalid data: trailing bytes after descriptor"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(err_text(descriptor_from_body_bytes(c.bytes)), c.error) << c.what;
}

TEST(Descriptor, VersionedForm) {
  Descriptor d = descriptor_new("null").with_item("Nm  ", desc_text("Layer"));
  Bytes bytes = d.to_versioned_bytes();
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0, 0, 0, 16}));
  bytes.push_back(0);  // padding after it is the caller's
  auto r = descriptor_from_bytes(bytes);
  ASSERT_TRUE(r.ok()) << err_text(r);
  EXPECT_EQ(r->consumed, bytes.size() - 1);
  EXPECT_EQ(r->descriptor.descriptor, d);
  EXPECT_EQ(r->descriptor.to_versioned_bytes(), d.to_versioned_bytes());

  // The body alone under the name other code uses, trailing bytes refused.
  Bytes body_bytes = descriptor_to_bytes(d);
  EXPECT_EQ(read_descriptor_bytes(body_bytes).value(), d);
  body_bytes.push_back(0);
  EXPECT_EQ(err_text(read_descriptor_bytes(body_bytes)),
            "invalid data: trailing bytes after descriptor");

  bytes[3] = 15;
  EXPECT_EQ(err_text(descriptor_from_bytes(bytes)),
            "invalid data: descriptor version 15, expected 16");
}

TEST(Descriptor, EnumValueLookup) {
  Descriptor d = descriptor_new("null")
                     .with_item("Md  ", DescEnumerated{DescEnum{DescKey::from_bytes("BlnM"),
                                                                DescKey::from_bytes("Nrml")}})
                     .with_item("long", DescInteger{1})
                     .with_item("long", DescEnumerated{})
                     .with_item("bad", DescEnumerated{DescEnum{DescKey::from_bytes("t"),
                                                               DescKey{Bytes{0xFF, 'a'}, false}}});
  EXPECT_EQ(descriptor_enum_value(d.items, "Md  "), "Nrml");
  EXPECT_EQ(descriptor_enum_value(d.items, "long"), std::nullopt);  // first is not an enum
  EXPECT_EQ(descriptor_enum_value(d.items, "none"), std::nullopt);
  EXPECT_EQ(descriptor_enum_value(d.items, "bad"), "\xEF\xBF\xBD" "a");
}

TEST(Descriptor, ValuesStaySmallAndCopyDeeply) {
  static_assert(sizeof(DescValue) <= 40);
  Descriptor inner = descriptor_new("Clr ").with_item("Rd  ", DescDouble{1.0});
  DescValue a = DescObject{inner};
  DescValue b = a;
  std::get<DescObject>(b.kind()).value->items.clear();
  EXPECT_EQ(a.as<DescObject>()->value->items.size(), 1u);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace av::psd
