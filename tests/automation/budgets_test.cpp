// The reply budget: exact fits, the replacement reply and the last resort.

#include "automation/budgets.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "json/writer.h"

namespace av::automation {
namespace {

// {"ok":true,"result":"xxx..."} whose compact text is exactly n bytes.
json::Value reply_of_size(std::size_t n, json::Value id = {}) {
  json::Object o{{"ok", true}, {"result", json::Value(std::string())}};
  if (!id.is_null()) o.insert_or_assign("id", id);
  const std::size_t base = json::to_string(json::Value(o)).size();
  o.insert_or_assign("result", json::Value(std::string(n - base, 'x')));
  return json::Value(std::move(o));
}

TEST(ReplyBudget, FitsExactlyOrIsReplaced) {
  const json::Value fits = reply_of_size(kMaxResponseBytes - 1, json::Value(7));
  const std::string body = reply_line_body(fits);
  EXPECT_EQ(body.size(), kMaxResponseBytes - 1);
  EXPECT_EQ(body.substr(0, 24), R"({"id":7,"ok":true,"resul)");
  const json::Value over = reply_of_size(kMaxResponseBytes, json::Value("r"));
  EXPECT_EQ(reply_line_body(over),
            R"({"error":"response exceeds 8388608 bytes; operation may have completed","id":"r","ok":false})");
  // Not an object: the replacement has id null.
  EXPECT_EQ(reply_line_body(json::Value(std::string(kMaxResponseBytes, 'y'))),
            R"({"error":"response exceeds 8388608 bytes; operation may have completed","id":null,"ok":false})");
  // The id itself too large for the replacement: the fixed last resort.
  json::Object huge_id{{"id", json::Value(std::string(kMaxResponseBytes, 'i'))}};
  EXPECT_EQ(reply_line_body(json::Value(std::move(huge_id))), kLastResortReply);
  EXPECT_EQ(kLastResortReply.size(), 57u);
}

TEST(ReplyBudget, CompactSortedLineOnTheSocket) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  json::Object o;
  o.insert_or_assign("result", json::Value(json::Object{{"b", 1}, {"a", json::Value("x y")}}));
  o.insert_or_assign("ok", true);
  ASSERT_TRUE(write_reply_line(sv[0], json::Value(std::move(o))));
  char buf[256];
  const ssize_t n = ::recv(sv[1], buf, sizeof buf, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "{\"ok\":true,\"result\":{\"a\":\"x y\",\"b\":1}}\n");
  ::close(sv[1]);
  // The peer is gone: an error, not SIGPIPE.
  EXPECT_FALSE(write_reply_line(sv[0], json::Value(1)));
  ::close(sv[0]);
}

}  // namespace
}  // namespace av::automation
