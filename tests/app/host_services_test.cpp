// The host's file, preferences, opener, file-dialog and clipboard services.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "app/clipboard.h"
#include "app/file_dialog.h"
#include "app/host_services.h"
#include "codecs/encode.h"
#include "codecs/image.h"
#include "test_env.h"

namespace av::app {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::string error_of(const ServiceResult& r) { return r.ok() ? std::string("ok") : r.error(); }

TEST(HostServices, PreferencesFileWithAndWithoutASettingsFolder) {
  HostServices none = standard_host_services(std::nullopt);
  EXPECT_EQ(error_of(none.write_preferences("{}")), "no config directory");
  EXPECT_EQ(none.read_preferences(), std::nullopt);

  TempDir dir;
  HostServices host = standard_host_services(dir.str());
  EXPECT_EQ(host.read_preferences(), std::nullopt);  // no file yet
  ASSERT_EQ(error_of(host.write_preferences("{\"a\": 1}")), "ok");
  EXPECT_EQ(read_file(dir.path / "preferences.json"), "{\"a\": 1}");
  EXPECT_EQ(host.read_preferences(), "{\"a\": 1}");
  // Not UTF-8: no text and no error.
  write_file(dir.path / "preferences.json", std::string("{\"a\": \"\xff\"}"));
  EXPECT_EQ(host.read_preferences(), std::nullopt);
}

TEST(HostServices, WriteFileAndAppend) {
  TempDir dir;
  HostServices host = standard_host_services(std::nullopt);
  ASSERT_EQ(error_of(host.write_file(dir.str("a.txt"), "first")), "ok");
  EXPECT_EQ(read_file(dir.path / "a.txt"), "first");
  EXPECT_NE(error_of(host.write_file(dir.str("a.txt/under_a_file"), "x")), "ok");

  // Appending keeps what is there; a missing file is created.
  ASSERT_EQ(error_of(host.append_to_file(dir.str("a.txt"), " second")), "ok");
  EXPECT_EQ(read_file(dir.path / "a.txt"), "first second");
  ASSERT_EQ(error_of(host.append_to_file(dir.str("log.txt"), "line\n")), "ok");
  EXPECT_EQ(read_file(dir.path / "log.txt"), "line\n");
  EXPECT_EQ(error_of(host.append_to_file(dir.str(), "x")), "Is a directory (os error 21)");
  EXPECT_EQ(error_of(host.append_to_file(dir.str("no/such.txt"), "x")),
            "No such file or directory (os error 2)");
}

// PATH pointed at a folder for one test.
struct ScopedPath {
  std::string old;
  explicit ScopedPath(const std::string& dir) {
    if (const char* p = std::getenv("PATH")) old = p;
    ::setenv("PATH", dir.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", old.c_str(), 1); }
};

void write_script(const std::filesystem::path& p, const std::string& body) {
  write_file(p, "#!/bin/sh\n" + body);
  ::chmod(p.c_str(), 0755);
}

template <typename Pred>
bool eventually(Pred pred) {
  for (int i = 0; i < 500; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(HostServices, OpenExternalPassesTheTargetAsOneArgumentWithoutAShell) {
  TempDir dir;
  const std::string out = dir.str("args");
  write_script(dir.path / "bin/xdg-open",
               "for a in \"$@\"; do printf '[%s]' \"$a\"; done > " + out + ".tmp; /bin/mv " + out +
                   ".tmp " + out + "\n");
  ScopedPath path(dir.str("bin"));
  const std::string target = "/tmp/a b; touch " + dir.str("pwned") + " $(id)";
  ASSERT_EQ(error_of(open_external(target)), "ok");
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(out); }));
  EXPECT_EQ(read_file(out), "[" + target + "]");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "pwned"));

  ScopedPath empty(dir.str("nothing"));
  EXPECT_EQ(error_of(open_external("https://example.org")), "No such file or directory (os error 2)");
}

std::vector<std::string> filter_names(const FileDialogRequest& r) {
  std::vector<std::string> names;
  for (const DialogFilter& f : file_dialog_filters(r)) names.push_back(f.name);
  return names;
}

TEST(FileDialog, SaveFiltersFollowTheSuggestedExtension) {
  const std::vector<std::string> base = {"Quillmere", "PSD",  "PSB",     "PDF",      "TIFF",
                                         "PNG",       "JPEG", "WebP",    "GIF",      "BMP",
                                         "Targa",     "OpenEXR", "Ambervale"};
  auto with_front = [&](std::string front) {
    std::vector<std::string> v = {front};
    for (const std::string& b : base) {
      if (b != front) v.push_back(b);
    }
    return v;
  };
  struct Case {
    std::string suggested;
    std::vector<std::string> names;
  };
  std::vector<std::string> jp2 = {"JP2"};
  jp2.insert(jp2.end(), base.begin(), base.end());
  const Case cases[] = {
      {"/home/u/Swatches.ACO", {"Color Swatches"}},
      {"set.ase", {"Swatch Exchange"}},
      {"photo.jpg", with_front("JPEG")},
      {"photo.jp2", jp2},
      {".hidden", base},
      {"Untitled", base},
      {"dir/..", base},
      {"x.amvale", with_front("Ambervale")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filter_names(FileDialogSave{c.suggested}), c.names) << c.suggested;
  }
  EXPECT_EQ(file_dialog_filters(FileDialogSave{"a.JP2"})[0].extensions,
            std::vector<std::string>{"jp2"});
  const auto open = file_dialog_filters(FileDialogOpen{true});
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].name, "All Formats");
  EXPECT_EQ(open[0].extensions.size(), 49u);
  EXPECT_EQ(open[1], (DialogFilter{"Quillmere", {"qlmr", "amvale"}}));

  // The proposed name is the suggestion's file name only.
  const auto argv = zenity_arguments(FileDialogSave{"/x/y/.hidden"}, std::nullopt);
  EXPECT_NE(std::find(argv.begin(), argv.end(), "--filename=.hidden"), argv.end());
}

TEST(FileDialog, AnswersFromTheDialogProgram) {
  auto opened = [](const FileDialogResult& r) {
    return std::get<FileDialogOpened>(r).paths;
  };
  EXPECT_EQ(opened(file_dialog_answer(FileDialogOpen{false}, 0, "/a.png\n")),
            std::vector<std::string>{"/a.png"});
  EXPECT_EQ(opened(file_dialog_answer(FileDialogOpen{false}, 0, "/a.png\n/b.png\n")),
            std::vector<std::string>{"/a.png"});
  EXPECT_EQ(opened(file_dialog_answer(FileDialogOpen{true}, 0, "/a b.png\n/c.png\n")),
            (std::vector<std::string>{"/a b.png", "/c.png"}));
  EXPECT_EQ(std::get<FileDialogSaveTo>(file_dialog_answer(FileDialogSave{"x.png"}, 0, "/d/x.png\n")).path,
            "/d/x.png");
  EXPECT_TRUE(std::holds_alternative<FileDialogCancelled>(file_dialog_answer(FileDialogOpen{}, 1, "")));
  EXPECT_TRUE(std::holds_alternative<FileDialogCancelled>(file_dialog_answer(FileDialogOpen{}, 0, "")));
  // Names that are not UTF-8 are shown with replacement characters.
  EXPECT_EQ(opened(file_dialog_answer(FileDialogOpen{}, 0, "/a\xff.png\n"))[0], "/a\xEF\xBF\xBD.png");
}

TEST(FileDialog, RunsOnItsOwnThreadAndAnswersThroughTheReply) {
  TempDir dir;
  write_script(dir.path / "dialog", "echo /picked/one.png\n");
  auto [tx, rx] = dialog_reply_channel(ui::RepaintHandle());
  show_file_dialog(FileDialogOpen{false}, std::nullopt, std::move(tx), dir.str("dialog"));
  std::optional<FileDialogResult> got;
  ASSERT_TRUE(eventually([&, &rx = rx] { return (got = rx.try_take()).has_value(); }));
  EXPECT_EQ(std::get<FileDialogOpened>(*got).paths, std::vector<std::string>{"/picked/one.png"});

  // A dialog program that does not exist is no choice.
  auto [tx2, rx2] = dialog_reply_channel(ui::RepaintHandle());
  show_file_dialog(FileDialogSave{"a.png"}, std::nullopt, std::move(tx2), dir.str("missing"));
  ASSERT_TRUE(eventually([&, &rx2 = rx2] { return (got = rx2.try_take()).has_value(); }));
  EXPECT_TRUE(std::holds_alternative<FileDialogCancelled>(*got));

  // A reply dropped without an answer reads as Cancelled; none before that.
  auto [tx3, rx3] = dialog_reply_channel(ui::RepaintHandle());
  EXPECT_EQ(rx3.try_take(), std::nullopt);
  { DialogReply gone = std::move(tx3); }
  got = rx3.try_take();
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(std::holds_alternative<FileDialogCancelled>(*got));
}

// ---- clipboard

std::string png_of(std::uint32_t w, std::uint32_t h, std::uint8_t fill) {
  auto img = codecs::DecodedImage::from_raw(w, h, codecs::ChannelLayout::Rgba, codecs::SampleFormat::U8,
                                            std::vector<std::uint8_t>(std::size_t{w} * h * 4, fill));
  auto bytes = codecs::encode_image(img.value(), codecs::ImageFormat::Png, {});
  return std::string(bytes.value().begin(), bytes.value().end());
}

struct FakeClipboard : ClipboardFacility {
  std::optional<std::vector<std::string>> files;
  std::optional<ClipboardImage> bitmap;
  std::function<void()> during_read;
  int sets = 0;
  core::Result<core::Done, std::string> set_image(std::uint32_t, std::uint32_t,
                                                  std::span<const std::uint8_t>) override {
    ++sets;
    return core::Done{};
  }
  std::optional<std::vector<std::string>> file_list() override {
    if (during_read) during_read();
    return files;
  }
  std::optional<ClipboardImage> image() override { return bitmap; }
};

struct ClipboardFixture {
  FakeClipboard* fake = nullptr;
  std::shared_ptr<ClipboardHandle> handle;
  int opens = 0;
  ClipboardFixture() {
    handle = std::make_shared<ClipboardHandle>(
        [this]() -> core::Result<std::unique_ptr<ClipboardFacility>, std::string> {
          ++opens;
          auto f = std::make_unique<FakeClipboard>();
          fake = f.get();
          return std::unique_ptr<ClipboardFacility>(std::move(f));
        });
  }
  FakeClipboard& facility() {
    (void)get_clipboard_image(*handle);  // opens it
    return *fake;
  }
};

TEST(Clipboard, CopiedFilesComeFirstAndOnlyRealImagesCount) {
  TempDir dir;
  write_file(dir.path / "notes.txt", "just text");
  write_file(dir.path / "a.png", png_of(3, 2, 200));
  write_file(dir.path / "fake.tga", "not an image at all, certainly not a targa");
  write_file(dir.path / "b.png", png_of(1, 1, 7));

  ClipboardFixture fx;
  FakeClipboard& f = fx.facility();
  f.bitmap = ClipboardImage{1, 1, {1, 2, 3, 4}};
  struct Case {
    std::vector<std::string> files;
    std::optional<std::uint32_t> width;  // of the image returned; none: nothing
  };
  const Case cases[] = {
      {{dir.str("notes.txt"), dir.str("a.png")}, 3},
      {{dir.str("a.png") + "\r"}, 3},  // a uri-list line's carriage return
      {{dir.str("missing.png"), dir.str("fake.tga"), dir.str("b.png")}, 1},
      {{dir.str()}, 1},  // a folder is skipped; the bitmap is next
  };
  for (const Case& c : cases) {
    f.files = c.files;
    auto img = get_clipboard_image(*fx.handle);
    ASSERT_EQ(img.has_value(), c.width.has_value()) << c.files[0];
    EXPECT_EQ(img->width, *c.width) << c.files[0];
  }
  f.files = std::vector<std::string>{dir.str("a.png")};
  EXPECT_EQ(get_clipboard_image(*fx.handle)->rgba, std::vector<std::uint8_t>(3 * 2 * 4, 200));

  // Neither files nor a bitmap: nothing.
  f.files.reset();
  f.bitmap.reset();
  EXPECT_EQ(get_clipboard_image(*fx.handle), std::nullopt);
  EXPECT_EQ(fx.opens, 1);  // opened once, on first use
}

TEST(Clipboard, TgaCountsOnlyUnderItsOwnName) {
  TempDir dir;
  auto img = codecs::DecodedImage::from_raw(2, 2, codecs::ChannelLayout::Rgba, codecs::SampleFormat::U8,
                                            std::vector<std::uint8_t>(16, 9));
  auto tga = codecs::encode_image(img.value(), codecs::ImageFormat::Tga, {});
  ASSERT_TRUE(tga.ok());
  const std::string bytes(tga.value().begin(), tga.value().end());
  write_file(dir.path / "real.tga", bytes);
  write_file(dir.path / "real.bin", bytes);
  EXPECT_TRUE(image_from_copied_file(dir.str("real.tga")).has_value());
  EXPECT_FALSE(image_from_copied_file(dir.str("real.bin")).has_value());
}

TEST(Clipboard, ReentryIsRefused) {
  ClipboardFixture fx;
  FakeClipboard& f = fx.facility();
  std::optional<std::string> inner_set;
  bool inner_get_empty = false;
  f.during_read = [&] {
    auto r = set_clipboard_image(*fx.handle, 1, 1, std::vector<std::uint8_t>(4));
    inner_set = r.ok() ? "ok" : r.error();
    inner_get_empty = !get_clipboard_image(*fx.handle).has_value();
  };
  f.bitmap = ClipboardImage{1, 1, {0, 0, 0, 255}};
  EXPECT_TRUE(get_clipboard_image(*fx.handle).has_value());
  EXPECT_EQ(inner_set, "clipboard is busy");
  EXPECT_TRUE(inner_get_empty);
  EXPECT_EQ(f.sets, 0);
  // Free again afterwards.
  f.during_read = nullptr;
  EXPECT_TRUE(set_clipboard_image(*fx.handle, 1, 1, std::vector<std::uint8_t>(4)).ok());
  EXPECT_EQ(f.sets, 1);

  // A facility that cannot open: writing says why, reading gives nothing.
  ClipboardHandle broken([]() -> core::Result<std::unique_ptr<ClipboardFacility>, std::string> {
    return core::Err{std::string("cannot open the X display :99")};
  });
  EXPECT_EQ(set_clipboard_image(broken, 1, 1, std::vector<std::uint8_t>(4)).error(),
            "cannot open the X display :99");
  EXPECT_EQ(get_clipboard_image(broken), std::nullopt);
}

}  // namespace
}  // namespace av::app
