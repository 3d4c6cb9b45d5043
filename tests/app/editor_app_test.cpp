// The application object driven through the headless shell: control requests
// drained by the logic step (deadlines, job waits, the after-input rule),
// the UI-state snapshot, screenshots, and commands run from the UI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <thread>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/control_dispatch.h"
#include "app/editor_app.h"
#include "app/startup.h"
#include "app/unsaved_guard.h"
#include "automation/control_server.h"
#include "doc/document.h"
#include "core/base64.h"
#include "engine/jobs.h"
#include "engine/prefs/prefs_state.h"
#include "engine/settings_revisions.h"
#include "engine/registry.h"
#include "engine/services.h"
#include "json/reader.h"
#include "json/writer.h"
#include "raster/surface.h"
#include "test_env.h"
#include "ui/tool.h"
#include "ui/toolkit/shell.h"

namespace av::app {
namespace {

using automation::ReplyReceiver;
using json::Value;
using Clock = std::chrono::steady_clock;

Value parse(std::string_view text) { return json::parse(text).value(); }

// A job that waits until the test releases it.
std::atomic<bool> g_release{false};
engine::CommandResult<Value> h_slow_job(engine::Session& s, const Value&) {
  return engine::start_job(
      s, "Slow", engine::JobTarget::NoDocument, 0,
      [](int&, engine::JobProgress& p) -> engine::CommandResult<int> {
        while (!g_release.load() && !p.cancel.load()) std::this_thread::yield();
        if (p.cancel.load()) return core::Err{engine::CommandError::cancelled()};
        return 7;
      },
      [](engine::Session&, int v) -> engine::CommandResult<Value> {
        return Value(parse(R"({"made":)" + std::to_string(v) + "}"));
      });
}
engine::CommandResult<Value> h_value(engine::Session&, const Value&) { return Value("plain"); }
engine::CommandResult<Value> h_fail(engine::Session&, const Value&) {
  return core::Err{engine::CommandError::failed("it broke")};
}
// Runs "test.value" through the observed path from inside a command.
EditorApp* g_app = nullptr;
engine::AutomationPathCheck g_inner_guard = nullptr;
engine::CommandResult<Value> h_nested(engine::Session& s, const Value&) {
  (void)run_command_observed(*g_app, "test.value", Value::object());
  g_inner_guard = s.automation_path_check;
  return Value();
}

const engine::CommandRegistry& scratch_registry() {
  static const engine::CommandRegistry registry([] {
    std::vector<engine::CommandRow> rows;
    auto row = [&](std::string_view id, engine::CommandHandler h) {
      rows.push_back(engine::command_row(
          engine::CommandSpec{.id = id, .label = id, .grammar = "{}",
                              .predicate = engine::pred_always,
                              .flags = static_cast<engine::CommandFlags>(engine::CommandFlag::BusyExempt)},
          std::move(h)));
    };
    row("test.job", h_slow_job);
    row("test.value", h_value);
    row("test.fail", h_fail);
    row("test.nested", h_nested);
    return rows;
  }());
  return registry;
}

engine::CommandResult<core::Done> refuse_all(std::string_view, const Value&) {
  return core::Err{engine::CommandError::failed("refused by guard")};
}

// One application in a headless shell, its request channel held by the test.
struct Harness {
  automation::RequestSender tx;
  EditorApp* app = nullptr;
  std::unique_ptr<ui::HeadlessShell> shell;
  Clock::time_point now = Clock::now();

  explicit Harness(bool scratch = false, HostServices host = standard_host_services({})) {
    install_process_hooks();
    auto [sender, receiver] = automation::make_request_channel();
    tx = std::move(sender);
    shell = std::make_unique<ui::HeadlessShell>(
        ui::HeadlessShell::Options{{800, 600}, std::nullopt},
        [&, rx = std::make_shared<automation::RequestReceiver>(std::move(receiver)),
         host = std::move(host)](ui::CreationContext&) mutable
        -> core::Result<std::unique_ptr<ui::App>, ui::RunError> {
          auto a = std::make_unique<EditorApp>(engine::session_new(), std::move(host));
          a->control_requests = std::move(*rx);
          a->now = [this] { return now; };
          app = a.get();
          return std::unique_ptr<ui::App>(std::move(a));
        });
    if (scratch) app->session.registry = &scratch_registry();
  }
  ReplyReceiver send(std::string method, Value params = Value::object(),
                     std::optional<Clock::time_point> deadline = std::nullopt) {
    auto [reply_tx, reply_rx] = automation::make_reply_channel();
    tx.send(automation::ControlRequest{std::move(method), std::move(params), std::move(reply_tx),
                                       deadline});
    return std::move(reply_rx);
  }
  void frame() {
    shell->advance_time(1.0 / 60.0);
    shell->run_frame();
  }
  // The reply if one was sent already (no waiting).
  static std::optional<Value> poll(ReplyReceiver& r) {
    Value v;
    if (r.wait_until(Clock::now(), v) == ReplyReceiver::Status::Reply) return v;
    return std::nullopt;
  }
  Value call(std::string method, Value params = Value::object()) {
    ReplyReceiver r = send(std::move(method), std::move(params));
    for (int i = 0; i < 40; ++i) {
      frame();
      if (auto v = poll(r)) return *v;
    }
    ADD_FAILURE() << "no reply within 40 frames";
    return Value();
  }
};

std::string text(const Value& v) { return json::to_string(v); }

TEST(ControlDispatch, RepliesAndErrorTexts) {
  Harness h(true);
  struct Case {
    const char* method;
    const char* params;
    const char* reply;
  };
  const Case cases[] = {
      {"ui.nope", "{}", R"({"error":"unknown method `ui.nope`","ok":false})"},
      {"UI.INSPECT", "{}", R"({"error":"unknown method `UI.INSPECT`","ok":false})"},
      {"", "{}", R"({"error":"unknown method ``","ok":false})"},
      {"engine.execute", "{}", R"({"error":"missing `command`","ok":false})"},
      {"engine.execute", R"({"command":3,"id":"test.value"})", R"({"ok":true,"result":"plain"})"},
      {"engine.execute", R"({"command":"test.fail"})", R"({"error":"it broke","ok":false})"},
      {"engine.execute", R"({"command":"no.such"})",
       R"({"error":"unknown command `no.such`","ok":false})"},
      {"jobs.cancel", "{}", R"({"ok":true,"result":{"cancelled":0}})"},
      {"jobs.cancel", R"({"job":-1})", R"({"error":"`job` must be a job id","ok":false})"},
      {"jobs.cancel", R"({"job":1.5})", R"({"error":"`job` must be a job id","ok":false})"},
      {"jobs.cancel", R"({"job":9})", R"({"error":"no running job 9","ok":false})"},
      {"ui.key", "{}", R"({"error":"missing `key`","ok":false})"},
      {"ui.key", R"({"key":"NoSuchKey"})", R"({"error":"unknown key `NoSuchKey`","ok":false})"},
      {"ui.type", R"({"text":5})", R"({"error":"missing `text`","ok":false})"},
      {"ui.click", R"({"count":257})",
       R"x({"error":"`count` must be at most 256 (got 257)","ok":false})x"},
      {"ui.resize", "{}", R"({"ok":true,"result":null})"},
      {"ui.focus", "{}", R"({"ok":true,"result":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.params);
    EXPECT_EQ(text(h.call(c.method, parse(c.params))), c.reply);
  }
  // The failed command left its text on the status line; a success clears it.
  h.call("engine.execute", parse(R"({"command":"test.fail"})"));
  EXPECT_EQ(h.app->status_line, "it broke");
  EXPECT_TRUE(h.app->status_line_is_error);
  h.call("engine.execute", parse(R"({"command":"test.value"})"));
  EXPECT_EQ(h.app->status_line, "");
  EXPECT_FALSE(h.app->status_line_is_error);
  EXPECT_EQ(h.app->last_command, "test.value");
}

TEST(ControlDispatch, EngineCommandsListsEveryRegisteredRowInOrder) {
  Harness h;
  const Value reply = h.call("engine.commands");
  ASSERT_TRUE(reply.find("ok")->as_bool()) << text(reply);
  std::vector<std::string> listed, registered;
  for (const Value& row : reply.find("result")->as_array()) listed.push_back(row.find("id")->as_string());
  for (const engine::CommandRow& row : engine::registry_rows()) registered.push_back(row.id);
  EXPECT_FALSE(registered.empty());
  EXPECT_EQ(listed, registered);
}

// Every method of the protocol is either served or answers the interim text;
// none is unknown.
TEST(ControlDispatch, EveryMethodIsKnownAndUnbuiltOnesSaySo) {
  const std::set<std::string> interim = {"ui.menu.invoke", "ui.set",
                                         "ui.pointer", "ui.menu.list", "ui.context.choose",
                                         "ui.dialog.open", "ui.dialog.set", "ui.dialog.apply",
                                         "ui.dialog.confirm", "ui.dialog.cancel",
                                         "ui.window.open", "ui.window.close"};
  ASSERT_EQ(control_method_names().size(), 28u);
  for (std::string_view m : control_method_names()) {
    if (m == "app.quit") continue;  // would close the shell
    Harness h(true);
    SCOPED_TRACE(std::string(m));
    const Value reply = h.call(std::string(m), Value::object());
    const Value* error = reply.find("error");
    if (interim.contains(std::string(m))) {
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->as_string(), "`" + std::string(m) + "` is not available yet");
    } else if (error) {
      EXPECT_EQ(error->as_string().find("unknown method"), std::string::npos);
      EXPECT_EQ(error->as_string().find("not available yet"), std::string::npos);
    }
  }
}

// app.open and app.save over a folder standing in for the automation roots.
TEST(ControlDispatch, OpenAndSaveThroughTheAuthorities) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("app_open_save_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  HostServices host = standard_host_services({});
  host.automation_read = [dir](std::string_view path) -> core::Result<AutomationRead, std::string> {
    std::ifstream in(dir / path, std::ios::binary);
    if (!in) return core::Err{std::string("not under the read root")};
    return AutomationRead{std::string(path), std::vector<std::uint8_t>(
                                                 (std::istreambuf_iterator<char>(in)),
                                                 std::istreambuf_iterator<char>())};
  };
  host.automation_write = [dir](std::string_view path,
                                std::string_view bytes) -> core::Result<core::Done, std::string> {
    std::ofstream(dir / path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return core::Done{};
  };
  Harness h(false, host);
  // A 2 x 1 PNG under the read root.
  auto png = host.encode_png_rgba(2, 1, {255, 0, 0, 255, 0, 255, 0, 128});
  ASSERT_TRUE(png.ok());
  std::ofstream(dir / "in.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.value().data()), static_cast<std::streamsize>(png.value().size()));

  EXPECT_EQ(text(h.call("app.save")), R"({"error":"no document","ok":false})");
  EXPECT_EQ(text(h.call("app.open")), R"({"error":"missing `path`","ok":false})");
  EXPECT_EQ(text(h.call("app.open", parse(R"({"path":"none.png"})"))),
            R"({"error":"not under the read root","ok":false})");
  EXPECT_EQ(text(h.call("app.open", parse(R"({"path":"in.png"})"))),
            R"({"ok":true,"result":{"name":"in.png","path":"in.png","warnings":[]}})");
  EXPECT_EQ(h.app->status_line, "Opened in.png");
  const Value inspected = h.call("engine.execute", parse(R"({"command":"document.inspect"})"));
  ASSERT_TRUE(inspected.find("ok")->as_bool()) << text(inspected);
  EXPECT_EQ(inspected.find("result")->find("width")->as_u64(), 2u);

  // A document opened from a PNG is not written back without a path.
  EXPECT_EQ(text(h.call("app.save")),
            R"({"error":"pass `path`: a save without one writes back only to the document's own PSD, PSB or .amvale file","ok":false})");
  for (std::string_view out : {"out.qlmr", "out.png"}) {
    SCOPED_TRACE(std::string(out));
    const Value saved = h.call("app.save", Value(json::Object{{"path", Value(std::string(out))}}));
    ASSERT_TRUE(saved.find("ok")->as_bool()) << text(saved);
    EXPECT_EQ(saved.find("result")->find("path")->as_string(), out);
    const Value reopened = h.call("app.open", Value(json::Object{{"path", Value(std::string(out))}}));
    ASSERT_TRUE(reopened.find("ok")->as_bool()) << text(reopened);
    const engine::OpenDocument& first = h.app->session.documents[0];
    const engine::OpenDocument& last = h.app->session.documents.back();
    EXPECT_EQ(first.document->layers.size(), last.document->layers.size());
    EXPECT_EQ(std::get<raster::Surface>(first.document->layers[0].content.value),
              std::get<raster::Surface>(last.document->layers[0].content.value));
  }
  // A document opened from a bundle writes back to it in place.
  ASSERT_TRUE(h.call("app.open", parse(R"({"path":"out.qlmr"})")).find("ok")->as_bool());
  EXPECT_EQ(text(h.call("app.save")),
            R"({"ok":true,"result":{"path":"out.qlmr","warnings":[]}})");
  std::filesystem::remove_all(dir);
}

TEST(ControlDispatch, ExpiredRequestsTimeOutWithoutRunning) {
  Harness h;
  const auto past = h.now;
  h.now += std::chrono::seconds(1);
  ReplyReceiver late = h.send("engine.execute", parse(R"({"command":"file.new"})"), past);
  ReplyReceiver at_deadline = h.send("engine.execute", parse(R"({"command":"file.new"})"), h.now);
  ReplyReceiver no_deadline = h.send("ui.inspect");
  h.frame();
  EXPECT_EQ(text(*Harness::poll(late)), R"({"error":"timeout","ok":false})");
  EXPECT_EQ(text(*Harness::poll(at_deadline)), R"({"error":"timeout","ok":false})");
  EXPECT_TRUE(h.app->session.documents.empty());
  ASSERT_TRUE(Harness::poll(no_deadline));
}

TEST(ControlDispatch, TenRequestsInOneFrameInOrder) {
  Harness h;
  std::vector<ReplyReceiver> replies;
  for (int i = 0; i < 10; ++i) {
    replies.push_back(h.send("engine.execute", parse(R"({"command":"file.new","params":{"width":)" +
                                                     std::to_string(10 + i) + R"(,"height":5}})")));
  }
  h.frame();
  for (auto& r : replies) ASSERT_TRUE(Harness::poll(r));
  ASSERT_EQ(h.app->session.documents.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(h.app->session.documents[i].document->size.width, 10 + i);
}

TEST(ControlDispatch, JobWaitsAnswerWhenTheJobEnds) {
  g_release = false;
  Harness h(true);
  // Without "wait": the reply comes when the job has ended.
  ReplyReceiver waiting = h.send("engine.execute", parse(R"({"command":"test.job"})"));
  // With "wait": false, at once with the pending object.
  ReplyReceiver at_once =
      h.send("engine.execute", parse(R"({"command":"test.job","wait":false})"));
  // A "wait" that is not a boolean counts as true.
  ReplyReceiver text_wait =
      h.send("engine.execute", parse(R"({"command":"test.job","wait":"no"})"));
  h.frame();
  const std::optional<Value> pending = Harness::poll(at_once);
  ASSERT_TRUE(pending);
  EXPECT_EQ(text(pending->find("result")->find("pending") ? *pending->find("result")->find("pending")
                                                          : Value()),
            "true");
  EXPECT_TRUE(pending->find("result")->find("job")->is_u64());
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_FALSE(Harness::poll(waiting));
  EXPECT_FALSE(Harness::poll(text_wait));
  g_release = true;
  std::optional<Value> done, done2;
  for (int i = 0; i < 2000 && !(done && done2); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    h.frame();
    if (!done) done = Harness::poll(waiting);
    if (!done2) done2 = Harness::poll(text_wait);
  }
  ASSERT_TRUE(done && done2);
  EXPECT_EQ(text(*done), R"({"ok":true,"result":{"made":7}})");
  EXPECT_EQ(text(*done2), R"({"ok":true,"result":{"made":7}})");
  g_release = false;
}

TEST(ControlDispatch, CancelledJobWaitAnswersCancelled) {
  g_release = false;
  Harness h(true);
  ReplyReceiver waiting = h.send("engine.execute", parse(R"({"command":"test.job"})"));
  h.frame();
  EXPECT_EQ(text(h.call("jobs.cancel", parse(R"({"job":null})"))),
            R"({"ok":true,"result":{"cancelled":1}})");
  EXPECT_EQ(h.app->status_line, "Cancelled Slow");
  std::optional<Value> reply;
  for (int i = 0; i < 10 && !reply; ++i) {
    h.frame();
    reply = Harness::poll(waiting);
  }
  ASSERT_TRUE(reply);
  EXPECT_EQ(text(*reply), R"({"error":"cancelled","ok":false})");
}

TEST(EngineRunFromUi, InlineJobsAreWaitedForInPlace) {
  g_release = true;
  Harness h(true);
  h.app->background_jobs = false;
  EXPECT_EQ(text(h.call("engine.execute", parse(R"({"command":"test.job","wait":false})"))),
            R"({"ok":true,"result":{"made":7}})");
  EXPECT_FALSE(h.app->started_job);
  g_release = false;
}

TEST(RunCommandObserved, OnlyTheOutermostCallInstallsTheGuard) {
  HostServices host = standard_host_services({});
  host.automation_command_guard = [](std::string_view, const Value&)
      -> engine::CommandResult<core::Done> { return core::Done{}; };
  Harness h(true, host);
  g_app = h.app;
  // Not driven by synthetic input: no guard.
  ASSERT_TRUE(run_command_observed(*h.app, "test.nested", Value::object()).ok());
  EXPECT_EQ(g_inner_guard, nullptr);
  h.app->automation_input_seen = true;
  ASSERT_TRUE(run_command_observed(*h.app, "test.nested", Value::object()).ok());
  EXPECT_EQ(g_inner_guard, host.automation_command_guard);
  EXPECT_EQ(h.app->session.automation_path_check, nullptr);
  g_app = nullptr;
}

TEST(ControlDispatch, ControlRequestsRunUnderTheAutomationGuard) {
  HostServices host = standard_host_services({});
  host.automation_command_guard = refuse_all;
  Harness h(true, host);
  EXPECT_EQ(text(h.call("engine.execute", parse(R"({"command":"test.value"})"))),
            R"({"error":"refused by guard","ok":false})");
  EXPECT_EQ(h.app->session.automation_path_check, nullptr);
  HostServices checked = standard_host_services({});
  checked.automation_command_check = [](std::string_view id, const Value&)
      -> core::Result<core::Done, std::string> { return core::Err{"no " + std::string(id)}; };
  Harness h2(true, checked);
  EXPECT_EQ(text(h2.call("engine.execute", parse(R"({"command":"test.value"})"))),
            R"({"error":"no test.value","ok":false})");
  EXPECT_EQ(h2.app->last_command, "");
}

// ---- synthetic input ------------------------------------------------------------

std::string describe(const std::vector<ui::Event>& events) {
  std::string out;
  for (const ui::Event& e : events) {
    if (!out.empty()) out += ",";
    if (auto* k = std::get_if<ui::KeyEvent>(&e)) {
      out += std::string(k->pressed ? "+" : "-") + std::string(ui::key_name(k->key));
      if (k->modifiers.ctrl) out += "^";
      if (k->modifiers.shift) out += "S";
    } else if (auto* t = std::get_if<ui::TextEvent>(&e)) {
      out += "'" + t->text + "'";
    } else if (auto* m = std::get_if<ui::PointerMovedEvent>(&e)) {
      out += "m" + std::to_string(int(m->pos.x)) + ":" + std::to_string(int(m->pos.y));
    } else if (auto* b = std::get_if<ui::PointerButtonEvent>(&e)) {
      out += std::string(b->pressed ? "b+" : "b-") + std::to_string(int(b->button));
    } else {
      out += "?";
    }
  }
  return out;
}

TEST(SyntheticInput, BatchesEndAtAReleaseAndRepliesFollowTheLastBatch) {
  Harness h;
  ReplyReceiver key_a = h.send("ui.key", parse(R"({"key":"A","ctrl":true})"));
  ReplyReceiver key_b =
      h.send("ui.key", parse(R"({"key":"B","modifiers":{"shift":true},"ctrl":true})"));
  ReplyReceiver typed = h.send("ui.type", parse(R"({"text":""})"));
  h.frame();  // the requests queue their events
  EXPECT_FALSE(Harness::poll(key_a));
  // A real event of the frame comes before the synthetic ones.
  const ui::Event focus = ui::FocusEvent{true};
  h.shell->push_event(focus);
  h.frame();
  EXPECT_EQ(describe(h.app->delivered_synthetic), "+A^,-A^");
  EXPECT_EQ(describe(h.shell->context().input().events), "?,+A^,-A^");
  EXPECT_FALSE(Harness::poll(key_a));  // more input is still queued
  h.frame();
  EXPECT_EQ(describe(h.app->delivered_synthetic), "+BS,-BS");
  EXPECT_FALSE(Harness::poll(key_a));
  h.frame();
  EXPECT_EQ(describe(h.app->delivered_synthetic), "''");
  for (ReplyReceiver* r : {&key_a, &key_b, &typed}) {
    const std::optional<Value> v = Harness::poll(*r);
    ASSERT_TRUE(v);
    EXPECT_EQ(text(*v), R"({"ok":true,"result":null})");
  }
  EXPECT_TRUE(h.app->automation_input_seen);
  EXPECT_FALSE(h.app->synthetic_input_frame);  // cleared by the drawing step
}

TEST(SyntheticInput, ClickCountsAndButtons) {
  Harness h;
  ReplyReceiver click = h.send("ui.click", parse(R"({"x":10,"y":20,"count":2,"button":"middle"})"));
  h.frame();
  h.frame();
  EXPECT_EQ(describe(h.app->delivered_synthetic), "m10:20,b+2,b-2");
  EXPECT_FALSE(Harness::poll(click));
  h.frame();
  EXPECT_EQ(describe(h.app->delivered_synthetic), "b+2,b-2");
  EXPECT_TRUE(Harness::poll(click));
  // Moves alone go in one frame; "left" is the primary button.
  ReplyReceiver moves = h.send("ui.move", parse(R"({"x":1.5})"));
  ReplyReceiver left = h.send("ui.click", parse(R"({"button":"left","count":0})"));
  h.frame();
  h.frame();
  EXPECT_EQ(describe(h.app->delivered_synthetic), "m1:0,m0:0");
  EXPECT_TRUE(Harness::poll(moves));
  EXPECT_TRUE(Harness::poll(left));
  ReplyReceiver right = h.send("ui.click", parse(R"({"button":"right"})"));
  h.frame();
  h.frame();
  EXPECT_EQ(describe(h.app->delivered_synthetic), "m0:0,b+1,b-1");
}

// ---- UI-state snapshot -------------------------------------------------------------

TEST(UiStateSnapshot, EveryKeyAlwaysPresent) {
  Harness h;
  const Value first = h.call("ui.inspect");
  ASSERT_EQ(first.find("ok")->as_bool(), true);
  const Value& s = *first.find("result");
  std::vector<std::string> keys;
  for (const auto& m : s.as_object()) keys.push_back(m.key);
  const std::vector<std::string> expected = {
      "brush", "brushPicker", "cameraRaw", "canvasToolMenu", "dialogs", "distort", "document",
      "frame", "gpuFallbackNotice", "jobs", "layerMenu", "magnetic", "notices", "panels", "perf",
      "session", "status", "statusError", "textEdit", "theme", "tool", "toolOptions",
      "typeTransform", "view", "views", "window", "windows"};
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(s.find("document")->is_null());
  EXPECT_EQ(text(*s.find("views")), "[]");
  EXPECT_EQ(*s.find("view"), ui::view_options_to_json(ui::view_options_default()));
  EXPECT_EQ(text(*s.find("dialogs")), "[]");
  EXPECT_EQ(text(*s.find("notices")), "[]");
  EXPECT_EQ(text(*s.find("tool")), R"("Brush")");
  EXPECT_EQ(text(*s.find("magnetic")),
            R"({"anchors":[],"doc":0,"freehand":false,"live":[],"mode":"","path":[],"trail":[]})");
  EXPECT_EQ(text(*s.find("window")), R"({"height":600.0,"pixelsPerPoint":1.0,"width":800.0})");
  const Value& timings = *s.find("perf")->find("timings");
  std::vector<std::string> timing_keys;
  for (const auto& m : timings.as_object()) timing_keys.push_back(m.key);
  EXPECT_EQ(timing_keys,
            (std::vector<std::string>{"commandMs", "compositeMs", "gpu", "gpuBudgetMb", "gpuFallback",
                                      "gpuInfo", "gpuUploads", "lastCommand", "lastRefresh",
                                      "lastRefreshPx", "spans", "uiMaxMs", "uiMs", "uploadMs"}));

  // Two requests without a frame between them see the same frame number; the
  // next frame's is higher. A document appears once made.
  ReplyReceiver a = h.send("ui.inspect");
  ReplyReceiver b = h.send("ui.inspect");
  h.frame();
  const Value fa = *Harness::poll(a)->find("result")->find("frame");
  const Value fb = *Harness::poll(b)->find("result")->find("frame");
  EXPECT_EQ(fa, fb);
  EXPECT_GT(fa.as_u64(), s.find("frame")->as_u64());
  h.call("engine.execute", parse(R"({"command":"file.new","params":{"width":4,"height":3}})"));
  const Value after = *h.call("ui.inspect").find("result");
  ASSERT_TRUE(after.find("document")->is_object());
  EXPECT_EQ(after.find("document")->find("width")->as_u64(), 4u);
  EXPECT_EQ(text(*after.find("perf")->find("timings")->find("lastCommand")), R"("file.new")");
}

TEST(UiStateSnapshot, NoticeArgsOnlyWhenPresent) {
  Harness h;
  push_notice(*h.app, "Plain", {"one"}, NoticeKind::Plain);
  push_notice(*h.app, "Bad", {"x", "y"}, NoticeKind::Error);
  h.app->notices.back().args = {{"name", "value"}};
  const Value s = *h.call("ui.inspect").find("result");
  EXPECT_EQ(text(*s.find("notices")),
            R"([{"dismiss_pref":null,"error":false,"id":0,"lines":["one"],"title":"Plain"},)"
            R"({"args":[["name","value"]],"dismiss_pref":null,"error":true,"id":1,"lines":["x","y"],"title":"Bad"}])");
}

TEST(Notices, TheCapDropsOrdinaryNoticesFirst) {
  // Each push: title, whether it carries a dismissal key. Result: the titles
  // left, oldest first.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> pushes;
    std::string left;
  };
  const Case cases[] = {
      {"four ordinary", {{"a", false}, {"b", false}, {"c", false}, {"d", false}}, "bcd"},
      {"three keyed, then ordinary", {{"a", true}, {"b", true}, {"c", true}, {"d", false}}, "abc"},
      {"oldest ordinary goes", {{"a", false}, {"b", false}, {"c", true}, {"d", true}}, "bcd"},
      {"all keyed", {{"a", true}, {"b", true}, {"c", true}, {"d", true}}, "bcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    std::uint64_t last = 0;
    for (const auto& [title, keyed] : c.pushes) {
      last = notices_push_with_action(*h.app, title, {}, false,
                                      keyed ? std::optional<std::string>("k." + title) : std::nullopt);
    }
    std::string titles;
    for (const Notice& n : h.app->notices) titles += n.title;
    EXPECT_EQ(titles, c.left);
    EXPECT_EQ(last, 3u);  // the id is returned even when the cap removed it at once
  }
}

// ---- screenshots ---------------------------------------------------------------------

TEST(Screenshots, TakenAfterThreeFramesAndTheSettleTimeAnsweredById) {
  HostServices host = standard_host_services({});
  std::string written;
  host.automation_write = [&](std::string_view path, std::string_view bytes)
      -> core::Result<core::Done, std::string> {
    if (path.starts_with("/")) return core::Err{std::string("refused ") + std::string(path)};
    written = std::string(bytes);
    return core::Done{};
  };
  Harness h(false, host);
  ReplyReceiver inline_shot = h.send("ui.screenshot", parse(R"({"focus":false})"));
  ReplyReceiver file_shot = h.send("ui.screenshot", parse(R"({"path":"shots/a.png"})"));
  ReplyReceiver refused = h.send("ui.screenshot", parse(R"({"path":"/etc/a.png"})"));
  // Frames without time passing: the settle time holds the capture back.
  for (int i = 0; i < 5; ++i) h.shell->run_frame();
  EXPECT_FALSE(Harness::poll(inline_shot));
  h.shell->advance_time(0.5);
  std::vector<ui::ViewportCommand> commands = h.shell->run_frame();
  int shots = 0;
  for (const auto& c : commands) shots += std::holds_alternative<ui::viewport::Screenshot>(c);
  EXPECT_EQ(shots, 3);
  EXPECT_FALSE(Harness::poll(inline_shot));
  h.shell->run_frame();  // the images arrive
  const Value a = *Harness::poll(inline_shot);
  const Value& r = *a.find("result");
  std::vector<std::string> keys;
  for (const auto& m : r.as_object()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"base64", "height", "mime", "width"}));
  EXPECT_EQ(r.find("width")->as_u64(), 800u);
  EXPECT_EQ(r.find("height")->as_u64(), 600u);
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(core::base64_decode(r.find("base64")->as_string(), png));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  EXPECT_EQ(text(*Harness::poll(file_shot)),
            R"({"ok":true,"result":{"height":600,"path":"shots/a.png","width":800}})");
  EXPECT_EQ(written.substr(1, 3), "PNG");
  EXPECT_EQ(text(*Harness::poll(refused)), R"({"error":"refused /etc/a.png","ok":false})");
}

TEST(Screenshots, WithoutWriteAuthorityOrEncoder) {
  HostServices host = standard_host_services({});
  Harness h(false, host);
  EXPECT_EQ(text(h.call("ui.screenshot", parse(R"({"path":"a.png"})"))),
            R"({"error":"automation write authority is not configured","ok":false})");
  Harness bare(false, HostServices{});
  EXPECT_EQ(text(bare.call("ui.screenshot")), R"({"error":"no PNG encoder configured","ok":false})");
}

// ---- quitting, tools, GPU status ---------------------------------------------------

TEST(ControlDispatch, QuitClosesTheWindow) {
  Harness h;
  ReplyReceiver r = h.send("app.quit");
  h.frame();
  EXPECT_EQ(text(*Harness::poll(r)), R"({"ok":true,"result":null})");
  EXPECT_TRUE(h.app->exit_confirmed);
  h.frame();
  EXPECT_TRUE(h.shell->closed());
}

// ---- the unsaved-changes guard ----------------------------------------------------

// n new documents, those listed marked as changed since their last save.
void open_documents(Harness& h, std::size_t n, std::initializer_list<std::size_t> dirty) {
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_TRUE(h.call("engine.execute", parse(R"({"command":"file.new"})")).find("ok")->as_bool());
  }
  for (std::size_t i : dirty) h.app->session.documents[i].revision += 1;
}

std::uint64_t doc_id(const Harness& h, std::size_t i) { return h.app->session.documents[i].document->id; }

TEST(UnsavedGuard, WhichCommandsAreKeptBack) {
  Harness h;
  EXPECT_FALSE(guard_unsaved_close(*h.app, "file.close", Value::object()));  // no document
  open_documents(h, 3, {0, 2});
  h.app->session.active = 1;
  struct Case {
    const char* command;
    const char* params;
    bool kept;
  };
  const Case cases[] = {
      {"file.new", "{}", false},
      {"file.close", "{}", false},                  // the active document is clean
      {"file.close", R"({"document":7})", false},   // beyond the list
      {"file.close", R"({"document":-1})", false},  // ignored: the active one
      {"file.closeOthers", R"({"document":0})", true},
      {"file.revert", R"({"document":2})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    EXPECT_EQ(guard_unsaved_close(*h.app, c.command, parse(c.params)), c.kept);
    h.app->unsaved_prompt.reset();
  }

  ASSERT_TRUE(guard_unsaved_close(*h.app, "file.closeAll", Value::object()));
  ASSERT_TRUE(h.app->unsaved_prompt);
  EXPECT_EQ(h.app->unsaved_prompt->dirty_documents,
            (std::vector<std::uint64_t>{doc_id(h, 0), doc_id(h, 2)}));
  EXPECT_EQ(h.app->unsaved_prompt->target_document, doc_id(h, 1));
  // The same command again changes nothing and says nothing; another one is
  // refused on the status line; quitting replaces the prompt.
  EXPECT_TRUE(guard_unsaved_close(*h.app, "file.closeAll", parse(R"({"document":0})")));
  EXPECT_EQ(h.app->unsaved_prompt->params, Value::object());
  EXPECT_EQ(h.app->status_line, "");
  EXPECT_TRUE(guard_unsaved_close(*h.app, "file.closeOthers", Value::object()));
  EXPECT_EQ(h.app->status_line, "Answer the unsaved-changes prompt first");
  EXPECT_TRUE(h.app->status_line_is_error);
  EXPECT_TRUE(guard_unsaved_close(*h.app, "file.exit", Value()));
  EXPECT_EQ(h.app->unsaved_prompt->command_id, "file.exit");
  EXPECT_TRUE(guard_unsaved_close(*h.app, "file.exit", Value()));
  EXPECT_EQ(h.app->unsaved_prompt->command_id, "file.exit");
}

TEST(UnsavedGuard, WindowCloseAsksAboutEachDirtyDocument) {
  Harness h;
  open_documents(h, 2, {0, 1});
  h.shell->request_close();
  h.frame();
  h.frame();
  EXPECT_FALSE(h.shell->closed());
  ASSERT_TRUE(h.app->unsaved_prompt);
  EXPECT_EQ(h.app->unsaved_prompt->dirty_documents.size(), 2u);
  // Ctrl+N does not answer; N answers "No" for the first document.
  h.call("ui.key", parse(R"({"key":"N","ctrl":true})"));
  EXPECT_EQ(h.app->unsaved_prompt->dirty_documents.size(), 2u);
  h.call("ui.key", parse(R"({"key":"N"})"));
  ASSERT_TRUE(h.app->unsaved_prompt);
  EXPECT_EQ(h.app->unsaved_prompt->dirty_documents, std::vector<std::uint64_t>{doc_id(h, 1)});
  // Escape abandons the quit; the window stays.
  h.call("ui.key", parse(R"({"key":"Escape"})"));
  EXPECT_FALSE(h.app->unsaved_prompt);
  h.frame();
  EXPECT_FALSE(h.shell->closed());
  // Asked again, "No" twice closes the window.
  h.shell->request_close();
  h.frame();
  ASSERT_TRUE(h.app->unsaved_prompt);
  h.call("ui.key", parse(R"({"key":"N"})"));
  h.call("ui.key", parse(R"({"key":"N"})"));
  h.frame();
  EXPECT_TRUE(h.app->exit_confirmed);
  EXPECT_TRUE(h.shell->closed());
}

TEST(UnsavedGuard, QuitThroughTheControlServerAsksNothing) {
  Harness h;
  open_documents(h, 1, {0});
  h.call("app.quit");
  h.frame();
  EXPECT_FALSE(h.app->unsaved_prompt);
  EXPECT_TRUE(h.shell->closed());
}

TEST(UnsavedGuard, SavingAnsweredDocumentsWritesTheirOwnFile) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("app_guard_save_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Harness h;
  open_documents(h, 1, {0});
  const std::string own = (dir / "own.qlmr").string();
  h.app->session.documents[0].source_path = own;
  ASSERT_TRUE(guard_unsaved_close(*h.app, "file.close", Value::object()));
  h.call("ui.key", parse(R"({"key":"Y"})"));
  EXPECT_TRUE(std::filesystem::exists(own));
  // Saved, then closed by the command the prompt held back.
  EXPECT_FALSE(h.app->unsaved_prompt);
  EXPECT_TRUE(h.app->session.documents.empty());
  std::filesystem::remove_all(dir);
}

TEST(ExternalRequests, FilesOpenWithFocusAndACloseClosesTheWindow) {
  Harness h;
  std::deque<std::vector<ExternalRequest>> queued;
  queued.push_back({ExternalOpen{{"/no/such/file.png"}}});
  queued.push_back({ExternalClose{}});
  int calls = 0;
  h.app->external_requests = [&] {
    ++calls;
    if (queued.empty()) return std::vector<ExternalRequest>{};
    auto next = std::move(queued.front());
    queued.pop_front();
    return next;
  };
  h.shell->advance_time(1.0 / 60.0);
  auto commands = h.shell->run_frame();
  EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const ui::ViewportCommand& c) {
    return std::holds_alternative<ui::viewport::Focus>(c);
  }));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(h.shell->closed());
  h.frame();  // the close request
  h.frame();  // seen and not cancelled
  EXPECT_TRUE(h.shell->closed());
}

TEST(CanvasBackground, ByTheCanvasColourChoice) {
  using C = engine::CanvasColor;
  using RGB = std::array<std::uint8_t, 3>;
  const RGB theme{1, 2, 3};
  struct Case {
    C choice;
    std::string custom;
    RGB expected;
  };
  const Case cases[] = {
      {C::Default, "#ffffff", theme},          {C::Black, "", {0, 0, 0}},
      {C::DarkGray, "", {0x28, 0x28, 0x28}},   {C::MediumGray, "", {0x53, 0x53, 0x53}},
      {C::LightGray, "", {0xB8, 0xB8, 0xB8}},  {C::Custom, "#12ab34", {0x12, 0xAB, 0x34}},
      {C::Custom, "12AB34", {0x12, 0xAB, 0x34}}, {C::Custom, "#12ab3", {0xA0, 0xA0, 0xA0}},
      {C::Custom, "#12ab345", {0xA0, 0xA0, 0xA0}}, {C::Custom, "#12ag34", {0xA0, 0xA0, 0xA0}},
  };
  for (const Case& c : cases) {
    engine::Interface i;
    i.canvas_color = c.choice;
    i.canvas_custom_color = c.custom;
    EXPECT_EQ(canvas_background_color(i, theme), c.expected) << c.custom;
  }
}

TEST(Tools, NamesByValue) {
  EXPECT_EQ(text(ui::tool_name(ui::Tool::Move)), R"("Move")");
  EXPECT_EQ(text(ui::tool_name(ui::Tool::Pen)), R"("Pen")");
  EXPECT_EQ(static_cast<int>(ui::Tool::Pen), 41);
  EXPECT_EQ(text(ui::tool_name(ui::Tool::SliceSelect)), R"("SliceSelect")");
  EXPECT_EQ(static_cast<int>(ui::Tool::SliceSelect), 51);
}

TEST(GpuStatus, LinesAndSoftwareAdapter) {
  GpuStatus s;
  EXPECT_EQ(gpu_status_lines(s),
            (std::vector<std::string>{"Graphics adapter: unknown", "Backend: unknown (unknown type)",
                                      "Driver: unknown", "GPU backend preference: auto",
                                      "Selected at launch: auto", "Image compositor: CPU",
                                      "Window renderer: Unknown"}));
  ui::AdapterInfo a;
  a.name = "llvmpipe";
  a.device_type = ui::DeviceType::Cpu;
  a.driver_info = "Mesa 22";
  record_adapter_info(s, a);
  s.fallback = "why";
  const std::vector<std::string> lines = gpu_status_lines(s);
  EXPECT_EQ(lines[1], "Backend: gl (cpu)");
  EXPECT_EQ(lines[2], "Driver: Mesa 22");
  EXPECT_EQ(lines[6], "Window renderer: Software adapter");
  EXPECT_EQ(lines[7], "Fallback: why");
}

// ---- the application creator ---------------------------------------------------------

struct Created {
  std::unique_ptr<ui::HeadlessShell> shell;
  EditorApp* app = nullptr;
};
Created create(AppCreatorInput input) {
  install_process_hooks();
  Created c;
  if (!input.created) input.created = std::make_shared<std::atomic<bool>>(false);
  c.shell = std::make_unique<ui::HeadlessShell>(
      ui::HeadlessShell::Options{}, [&](ui::CreationContext& ctx) {
        auto r = app_create(std::move(input), ctx);
        if (r.ok()) c.app = dynamic_cast<EditorApp*>(r.value().get());
        return r;
      });
  return c;
}

TEST(AppCreate, EnvironmentNotesAndNotices) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::optional<std::string> reason, note;
    bool background;
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {"defaults", {}, {}, {}, true, {}},
      {"inline jobs, empty value", {{"AMBERVALE_INLINE_JOBS", ""}}, {}, {}, false, {}},
      {"plan reason and adapter note", {}, "R", "N", true, "R. N"},
      {"adapter note alone", {}, {}, "N", true, "N"},
      {"failure variable, empty", {{"AMBERVALE_GPU_STARTUP_FAILURE", ""}}, "R", {}, true, ""},
      {"failure variable not Unicode", {{"AMBERVALE_GPU_STARTUP_FAILURE", "\xff"}}, "R", {}, true, "R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppCreatorInput in;
    in.env = testing::fixed_env(c.env);
    in.plan.reason = c.reason;
    in.adapter_note = std::make_shared<AdapterNote>();
    in.adapter_note->text = c.note;
    in.created = std::make_shared<std::atomic<bool>>(false);
    auto created_flag = in.created;
    Created made = create(std::move(in));
    ASSERT_NE(made.app, nullptr);
    EXPECT_TRUE(created_flag->load());
    EXPECT_EQ(made.app->background_jobs, c.background);
    EXPECT_EQ(made.app->gpu_startup_failure, c.failure);
    EXPECT_EQ(made.app->gpu_status.canvas, "cpu");
    EXPECT_TRUE(made.app->perf.spans.contains("gpuSentinel"));
    EXPECT_FALSE(made.app->control_requests);
  }
}

TEST(AppCreate, BadPathsGiveOneNotice) {
  AppCreatorInput in;
  in.options.bad_paths = {"a\xEF\xBF\xBD", "b", "c"};
  Created made = create(std::move(in));
  ASSERT_EQ(made.app->notices.size(), 1u);
  const Notice& n = made.app->notices[0];
  EXPECT_EQ(n.title, "Could not open");
  EXPECT_TRUE(n.error);
  ASSERT_EQ(n.lines.size(), 3u);
  EXPECT_EQ(n.lines[1], "b: the path is not valid Unicode; rename the file and open it again.");
  AppCreatorInput none;
  EXPECT_TRUE(create(std::move(none)).app->notices.empty());
}

TEST(AppCreate, PreferencesThatDoNotLoadResetWithAStatusLine) {
  testing::TempDir dir;
  {
    std::ofstream(dir.path / "preferences.json") << "{\"interface\": 5}";
  }
  AppCreatorInput in;
  in.settings_dir = dir.str();
  Created made = create(std::move(in));
  EXPECT_TRUE(made.app->status_line.starts_with("Preferences were reset: ")) << made.app->status_line;
}

TEST(AppCreate, ControlPortTakenLeavesAReceiverThatNeverYields) {
  auto listener = automation::bind_control_listener(0);
  ASSERT_TRUE(listener.ok());
  automation::ControlServerConfig cfg;
  cfg.port = automation::listener_port(listener.value().get());
  cfg.token = std::string(64, 'a');
  AppCreatorInput in;
  in.control = cfg;
  Created made = create(std::move(in));
  ASSERT_TRUE(made.app->control_requests);
  EXPECT_EQ(made.app->control_server, nullptr);
  EXPECT_FALSE(made.app->control_requests->try_recv());
  EXPECT_TRUE(made.app->host.automation_command_check);
  EXPECT_EQ(made.app->host.automation_command_guard, &automation::automation_command_guard);
}

}  // namespace
}  // namespace av::app

namespace av::app {
namespace {

TEST(UiStateDefaults, TheApplicationStartsWithTheDefaultInterfaceState) {
  EditorApp app(engine::session_new(), standard_host_services({}));
  EXPECT_EQ(app.active_tool, ui::Tool::Brush);
  EXPECT_EQ(app.brush_settings_tool, app.active_tool);
  EXPECT_EQ(app.workspace, "Essentials");
  EXPECT_EQ(json::to_string(ui::panels_to_json(app.panels)),
            R"({"brush_settings":false,"character":false,"color":true,"dock":true,)"
            R"("history":false,"layers":true,"navigator":false,"options_bar":true,)"
            R"("properties":true,"status_bar":true,"toolbar":true,"toolbar_double":false})");
  EXPECT_EQ(json::to_string(ui::dock_tabs_to_json(app.dock_tabs)),
            R"({"character":0,"color":0,"history":0,"layers":0,"navigator":0,"properties":0})");
  EXPECT_EQ(app.dock_layout, ui::DockLayout{});
  EXPECT_EQ(json::to_string(ui::tool_options_to_json(app.tool_options)),
            json::to_string(ui::tool_options_to_json(ui::tool_options_default())));
  EXPECT_TRUE(app.notices.empty());
  EXPECT_TRUE(app.status_line.empty());
  EXPECT_FALSE(app.status_line_is_error);
}

}  // namespace
}  // namespace av::app

namespace av::app {
namespace {

HostServices with_preferences(std::string text) {
  HostServices host = standard_host_services({});
  host.read_preferences = [text = std::move(text)] { return std::optional<std::string>(text); };
  return host;
}

TEST(StartupSteps, RecentFilesFollowTheirCount) {
  std::string files;
  for (int i = 0; i < 150; ++i) files += (i ? ",\"/f" : "\"/f") + std::to_string(i) + "\"";
  struct Case {
    int count;
    std::size_t expected;
  };
  for (const Case& c : {Case{0, 0}, Case{500, 100}, Case{3, 3}}) {
    EditorApp app(engine::session_new(),
                  with_preferences(R"({"fileHandling": {"recentFileCount": )" + std::to_string(c.count) +
                                   R"(, "recentFiles": [)" + files + "]}}"));
    EXPECT_EQ(app.recent_files.size(), c.expected) << c.count;
    if (c.expected > 0) {
      EXPECT_EQ(app.recent_files.front(), "/f0");
    }
  }
  EditorApp app(engine::session_new(), with_preferences(R"({"fileHandling": {"recentFiles": ["/a"]}})"));
  ASSERT_EQ(app.recent_files, std::vector<std::string>{"/a"});
  const std::uint64_t before = app.session.state<engine::SettingsRevisions>().prefs;
  EXPECT_EQ(app.applied_prefs_revision, before);
  EXPECT_TRUE(app.color_settings_snapshot.has_value());
  clear_recent_files(app);
  EXPECT_TRUE(app.recent_files.empty());
  EXPECT_TRUE(app.session.state<engine::PrefsState>().prefs.file_handling.recent_files.empty());
  EXPECT_EQ(app.session.state<engine::SettingsRevisions>().prefs, before + 1);

  // A path opened again moves to the front; the count cuts the list.
  EditorApp noted(engine::session_new(),
                  with_preferences(R"({"fileHandling": {"recentFileCount": 2, "recentFiles": ["/a", "/b"]}})"));
  const std::uint64_t r0 = noted.session.state<engine::SettingsRevisions>().prefs;
  note_recent_file(noted, "/b");
  EXPECT_EQ(noted.recent_files, (std::vector<std::string>{"/b", "/a"}));
  note_recent_file(noted, "/c");
  EXPECT_EQ(noted.recent_files, (std::vector<std::string>{"/c", "/b"}));
  EXPECT_EQ(noted.session.state<engine::PrefsState>().prefs.file_handling.recent_files, noted.recent_files);
  EXPECT_EQ(noted.session.state<engine::SettingsRevisions>().prefs, r0 + 2);

  EditorApp bad(engine::session_new(), with_preferences("{not json"));
  EXPECT_EQ(bad.status_line.rfind("Preferences were reset: ", 0), 0u) << bad.status_line;
}

TEST(PanelLayout, RestoredAtStartAndCapturedWhenItChanges) {
  ui::Panels shown;
  shown.history = true;
  const std::string layout = R"({"workspace": "Painting", "panels": )" +
                             json::to_string(ui::panels_to_json(shown)) +
                             R"(, "dockTabs": {"history": 2}, "dock": {"order": ["Layers"]}})";
  for (bool remember : {true, false}) {
    EditorApp app(engine::session_new(),
                  with_preferences(std::string(R"({"workspace": {"rememberWorkspaceChanges": )") +
                                   (remember ? "true" : "false") + R"(}, "panelLayout": )" + layout + "}"));
    EXPECT_EQ(app.panels.history, remember);
    EXPECT_EQ(app.dock_tabs.history, remember ? 2u : 0u);
    EXPECT_EQ(app.dock_layout, ui::DockLayout{});  // the malformed dock is left out
    EXPECT_EQ(app.workspace, remember ? "Painting" : "Essentials");
  }

  // Capture: a changed layout is stored once, as a preferences change.
  EditorApp app(engine::session_new(), standard_host_services({}));
  auto& prefs = app.session.state<engine::PrefsState>().prefs;
  auto& revision = app.session.state<engine::SettingsRevisions>().prefs;
  const std::uint64_t r0 = revision;
  panel_layout_capture(app, false);
  EXPECT_EQ(prefs.panel_layout, panel_layout_json(app));
  EXPECT_EQ(revision, r0 + 1);
  panel_layout_capture(app, false);
  EXPECT_EQ(revision, r0 + 1);
  app.panels.navigator = true;
  panel_layout_capture(app, true);  // a button is held: later
  EXPECT_EQ(revision, r0 + 1);
  panel_layout_capture(app, false);
  EXPECT_EQ(revision, r0 + 2);
  EXPECT_EQ(*prefs.panel_layout.find("panels")->find("navigator"), json::Value(true));
  prefs.workspace.remember_workspace_changes = false;
  app.panels.navigator = false;
  panel_layout_capture(app, false);
  EXPECT_EQ(revision, r0 + 2);
}

TEST(StartupSteps, TheApplicationsStartIsAScriptEvent) {
  static std::vector<std::string> fired;
  fired.clear();
  const engine::FamilyServices saved = engine::family_services();
  engine::FamilyServices with_hook = saved;
  with_hook.script_events_fire = [](engine::Session&, std::string_view event) {
    fired.emplace_back(event);
  };
  engine::set_family_services(with_hook);
  { EditorApp app(engine::session_new(), standard_host_services({})); }
  engine::set_family_services(saved);
  EXPECT_EQ(fired, std::vector<std::string>{"startApplication"});
}

TEST(StartupSteps, CrashRecoveryReopensTheRecoveredDocuments) {
  struct Case {
    std::size_t documents;
    bool recover_on_launch;
    std::string status;
  };
  const Case cases[] = {{3, true, "Recovered 3 documents"},
                        {1, true, "Recovered 1 document"},
                        {0, true, ""},
                        {2, false, ""}};
  for (const Case& c : cases) {
    HostServices host = with_preferences(std::string(R"({"fileHandling": {"recoverOnLaunch": )") +
                                         (c.recover_on_launch ? "true" : "false") + "}}");
    std::vector<std::pair<std::uint64_t, std::string>> adopted;
    host.list_recovery_entries = [n = c.documents] {
      std::vector<RecoveryEntry> list;
      for (std::size_t i = 0; i < n; ++i) {
        doc::Document d = doc::document_new("Doc " + std::to_string(i), 8, 8, color::ColorMode::Rgb,
                                            color::SampleDepth::U8);
        d.id = 7;  // all alike: the later ones get fresh ids
        list.push_back(RecoveryEntry{"key" + std::to_string(i), d.name, std::nullopt, 3, std::move(d)});
      }
      return list;
    };
    host.adopt_recovery_key = [&](std::uint64_t id, std::string key) { adopted.emplace_back(id, key); };
    EditorApp app(engine::session_new(), std::move(host));
    EXPECT_EQ(app.status_line, c.status) << c.documents;
    const std::size_t opened = c.recover_on_launch ? c.documents : 0;
    ASSERT_EQ(app.session.documents.size(), opened);
    ASSERT_EQ(adopted.size(), opened);
    std::set<std::uint64_t> ids;
    for (std::size_t i = 0; i < opened; ++i) {
      const auto& d = *app.session.documents[i].document;
      ids.insert(d.id);
      EXPECT_EQ(adopted[i], std::make_pair(d.id, "key" + std::to_string(i)));
      EXPECT_EQ(app.autosave_revisions.at(d.id), app.session.documents[i].revision);
    }
    EXPECT_EQ(ids.size(), opened);  // no two documents share an id
    if (opened > 0) {
      EXPECT_EQ(app.session.active, opened - 1);
      EXPECT_EQ(active_document_id(app).value(), app.session.documents.back().document->id);
    } else {
      EXPECT_EQ(active_document_id(app).error(), "no document");
    }
  }
}

}  // namespace
}  // namespace av::app
