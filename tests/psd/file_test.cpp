#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "psd/file.h"
#include "psd/pixels.h"
#include "psd_test_util.h"

namespace av::psd {
namespace {

using test::Be;
using test::err_text;
using test::header;

// Header, empty colour data and resources, no layer section, raw image.
Bytes flat_file(Be h, Bytes image) {
  h.u32(0).u32(0).u32(0).u16(0).raw(image);
  return h.b;
}

TEST(ReadPsd, HeaderErrors) {
  struct Case {
    Bytes file;
    std::string error;
  };
  const Case cases[] = {
      {{'8', 'B', 'P'}, "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {Be().str("GIF89a").b, "invalid signature [71, 73, 70, 56], expected 8BPS"},
      {Be().str("8BPS").u16(3).b, "unsupported file version 3"},
      {Be().str("8BPS").u16(0).b, "unsupported file version 0"},
      {Be().str("8BPS").u16(1).zeros(7).b, "unexpected end of data at offset 12 (needed 1 more bytes)"},
      {Be().str("8BPS").u16(1).zeros(14).b, "unexpected end of data at offset 18 (needed 2 more bytes)"},
      {header(1, 0, 1, 1, 8, 3).b, "invalid data: channel count 0 out of range 1..=56"},
      {header(1, 57, 1, 1, 8, 3).b, "invalid data: channel count 57 out of range 1..=56"},
      {header(1, 3, 5, 0, 8, 3).b, "invalid data: image dimensions 0x5 must be at least 1x1"},
      {header(1, 3, 1, 300001, 8, 3).b, "limit exceeded: image dimensions exceed 300000"},
      {header(1, 3, 1, 1, 7, 3).b, "invalid data: unsupported bit depth 7"},
      {flat_file(header(1, 1, 2, 9, 1, 0), {1, 2, 3}),
       "unexpected end of data at offset 3 (needed 1 more bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(err_text(read_psd(c.file)), c.error);
}

TEST(ReadPsd, MergedImageChecks) {
  // Unknown mode 5 is carried; surplus raw bytes are kept.
  auto f = read_psd(flat_file(header(1, 1, 2, 9, 1, 5), {1, 2, 3, 4, 5}));
  ASSERT_TRUE(f.ok()) << f.error().text();
  EXPECT_EQ(f->header.color_mode, PsdColorMode::Unknown);
  EXPECT_EQ(f->image_data.data.size(), 5u);

  Be rle = header(1, 1, 2, 4, 8, 1);
  rle.u32(0).u32(0).u32(0).u16(1).u16(2).u16(9).raw({0xFD, 1});
  EXPECT_EQ(err_text(read_psd(rle.b)), "unexpected end of data at offset 6 (needed 9 more bytes)");

  Be zip = header(1, 1, 2, 4, 8, 1);
  zip.u32(0).u32(0).u32(0).u16(2).raw(zlib_compress(Bytes(5, 1)));
  EXPECT_EQ(err_text(read_psd(zip.b)), "decompression failed: zlib stream produced 5 of 8 bytes");

  // A PSB whose layer and mask length is 0 goes straight to the image.
  Be psb = header(2, 1, 1, 1, 8, 1);
  psb.u32(0).u32(0).u64(0).u16(0).u8(9);
  auto p = read_psd(psb.b);
  ASSERT_TRUE(p.ok()) << p.error().text();
  EXPECT_TRUE(p->header.is_psb);
  EXPECT_FALSE(p->layer_info);
  EXPECT_EQ(*write_psd(*p), psb.b);
}

TEST(ImageResources, ReadAndPad) {
  Be r;
  r.str("MeSa").u16(1005).u16(0).u32(16).zeros(16);
  r.str("8BIM").u16(1000).u8(1).str("n").u32(5).raw({1, 2, 3, 4, 5}).u8(0);
  PsdCursor c(r.b);
  auto a = read_image_resource(c);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->signature, fourcc("MeSa"));
  auto b = read_image_resource(c);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->name, (Bytes{'n'}));
  EXPECT_EQ(c.remaining(), 0u);
  Bytes back = *write_image_resources({*a, *b});
  EXPECT_EQ(back, r.b);
  Be bad;
  bad.str("8BPS").u16(1);
  PsdCursor cb(bad.b);
  EXPECT_EQ(err_text(read_image_resource(cb)),
            "invalid signature [56, 66, 80, 83], expected 8BIM resource");
}

// One layer record with the given channel lengths (data follows all records).
Be layer_record(std::uint16_t channels, std::string_view blend_sig = "8BIM") {
  Be r;
  r.u32(0).u32(0).u32(1).u32(2).u16(channels);
  for (std::uint16_t i = 0; i < channels; ++i) r.u16(i).u32(0);
  r.str(blend_sig).str("zzzz").u8(255).u8(0).u8(0).u8(0);
  r.u32(12).u32(0).u32(0).u32(0);  // extra: no mask, no ranges, empty name
  return r;
}

TEST(LayerInfo, RecordErrorsAndLimits) {
  struct Case {
    Bytes info;
    std::string error;
  };
  Be short3;
  short3.u16(3).zeros(100);
  Be sig;
  sig.u16(1).raw(layer_record(1, "MIB8").b).zeros(4);
  Be many;
  many.u16(1).raw(layer_record(65).b);
  Be len1;
  len1.u16(1).u32(0).u32(0).u32(1).u32(1).u16(1).u16(0).u32(1).str("8BIMnorm").zeros(4).u32(12).zeros(12);
  const Case cases[] = {
      {{}, "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {short3.b, "unexpected end of data at offset 2 (needed 2 more bytes)"},
      {sig.b, "invalid signature [77, 73, 66, 56], expected 8BIM (layer blend mode)"},
      {many.b, "limit exceeded: too many channels in layer"},
      {len1.b, "invalid data: channel data length 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(err_text(read_layer_info(c.info, false)), c.error);
  Be ok64;
  ok64.u16(0xFFFF).raw(layer_record(64).b);
  auto info = read_layer_info(ok64.b, false);
  ASSERT_TRUE(info.ok()) << info.error().text();
  EXPECT_TRUE(info->merged_alpha);
  EXPECT_EQ(info->records[0].blend_mode.mode, PsdBlendMode::Other);
  Bytes back;
  ASSERT_TRUE(write_layer_info(*info, back, false).ok());
  EXPECT_EQ(back, ok64.b);
}

TEST(LayerInfo, MaskLayouts) {
  struct Case {
    Bytes mask;
    bool parsed;
    bool has_real;
    std::size_t trailing;
  };
  Bytes m20(20, 0), m36(36, 0), m3(3, 0);
  const Case cases[] = {{m20, true, false, 2}, {m36, true, true, 0}, {m3, false, false, 0}};
  for (const Case& c : cases) {
    Be info;
    info.u16(1).u32(0).u32(0).u32(1).u32(1).u16(0).str("8BIMnorm").u8(255).zeros(3);
    info.u32(std::uint32_t(4 + c.mask.size() + 4 + 4)).u32(std::uint32_t(c.mask.size()));
    info.raw(c.mask).u32(0).u32(0);
    if (info.b.size() % 2) info.u8(0);
    auto r = read_layer_info(info.b, false);
    ASSERT_TRUE(r.ok()) << r.error().text();
    const auto& mask = r->records[0].mask;
    if (c.parsed) {
      const auto* lm = std::get_if<LayerMask>(&mask);
      ASSERT_NE(lm, nullptr);
      EXPECT_EQ(lm->real.has_value(), c.has_real);
      EXPECT_EQ(lm->trailing.size(), c.trailing);
      EXPECT_TRUE(lm->real_first);
    } else {
      EXPECT_NE(std::get_if<RawMask>(&mask), nullptr);
    }
    Bytes back;
    ASSERT_TRUE(write_layer_info(*r, back, false).ok());
    EXPECT_EQ(back, info.b);
  }
}

TEST(WritePsd, LimitsOfTheWriter) {
  LayerInfo info;
  info.records.resize(32768);
  Bytes out;
  EXPECT_EQ(err_text(write_layer_info(info, out, false)),
            "limit exceeded: more than 32767 layers");
  LayerRecord rec;
  rec.channels.resize(65);
  EXPECT_EQ(err_text(write_layer_record(rec, out, false)), "limit exceeded: too many channels");
  LayerInfo three;
  three.records.resize(3);
  three.merged_alpha = true;
  Bytes o3;
  ASSERT_TRUE(write_layer_info(three, o3, false).ok());
  EXPECT_EQ(o3[0], 0xFF);
  EXPECT_EQ(o3[1], 0xFD);
  EXPECT_EQ(hdr_toning_default_bytes().size(), 110u);
  EXPECT_EQ(version_info_resource(true).data.size(), 4u + 1 + 4 + 32 + 4 + 40 + 4);
}

// A file built by the writer with layers in a global "Lr16" block at index 2.
TEST(WritePsd, LayersFromGlobalBlockGoBackInPlace) {
  PsdFile f;
  f.header = {PsdColorMode::Rgb, 3, 1, 1, {}, 3, 16, false};
  for (const char* k : {"aaaa", "bbbb", "cccc", "dddd"}) {
    TaggedBlock b;
    b.signature = fourcc("8BIM");
    b.key = {std::uint8_t(k[0]), std::uint8_t(k[1]), std::uint8_t(k[2]), std::uint8_t(k[3])};
    b.data = {1, 2, 3};
    f.global_blocks.push_back(b);
  }
  LayerInfo info;
  LayerRecord rec;
  rec.bounds = {0, 0, 1, 1};
  rec.channels.push_back({0, 0, {7, 7}});
  info.records.push_back(rec);
  f.layer_info = info;
  f.layer_info_source = LayerInfoSource{std::nullopt, 2, fourcc("8BIM"), fourcc("Lr16")};
  f.image_data = {0, Bytes(6, 0)};
  auto bytes = write_psd(f);
  ASSERT_TRUE(bytes.ok()) << bytes.error().text();
  auto back = read_psd(*bytes);
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_EQ(back->layer_info, f.layer_info);
  EXPECT_EQ(back->layer_info_source, f.layer_info_source);
  EXPECT_EQ(back->global_blocks.size(), 4u);
  EXPECT_EQ(*write_psd(*back), *bytes);
}

TEST(Pixels, SampleConversions) {
  const Bytes d16 = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x80, 0x01};
  EXPECT_EQ(*psd_plane_to_u8(d16, 16, 3, 1), (Bytes{255, 128, 0}));
  const Bytes d32 = {0x7F, 0xC0, 0, 0, 0xBF, 0x80, 0, 0, 0x40, 0, 0, 0, 0x3F, 0, 0, 0,
                     // 0.5/255 and just below it: the boundary of rounding in f32
                     0x3B, 0x00, 0x80, 0x81, 0x3B, 0x00, 0x80, 0x80};
  EXPECT_EQ(*psd_plane_to_u8(d32, 32, 6, 1), (Bytes{0, 0, 255, 128, 1, 0}));
  EXPECT_EQ(err_text(psd_plane_to_u8({}, 4, 1, 1)), "unsupported: depth 4");
  const Bytes bits = {0x80, 0x00};
  auto u = psd_plane_to_u8(bits, 1, 10, 2);
  ASSERT_TRUE(u.ok());
  EXPECT_EQ((*u)[0], 0);
  EXPECT_EQ((*u)[1], 255);
  EXPECT_EQ((*u)[10], 255);  // row 1 past the input reads white
  // A hostile bitmap size fails before anything is reserved.
  EXPECT_EQ(err_text(unpack_bit_plane(Bytes(16), 260000, 260000)).rfind("limit exceeded: ", 0), 0u);
}

TEST(Pixels, LayerChannelRectangles) {
  LayerRecord rec;
  rec.bounds = {0, 0, 2, 2};
  rec.channels.push_back({0, 0, Bytes(4, 9)});
  rec.channels.push_back({-2, 0, Bytes(1, 5)});
  rec.channels.push_back({1, std::nullopt, {}});
  EXPECT_EQ(*layer_channel_pixels(rec, 0, 8, false), Bytes(4, 9));
  EXPECT_EQ(err_text(layer_channel_pixels(rec, -2, 8, false)),
            "unexpected end of data at offset 1 (needed 3 more bytes)");
  LayerMask m;
  m.rect = {0, 0, 1, 1};
  rec.mask = m;
  EXPECT_EQ(*layer_channel_pixels(rec, -2, 8, false), Bytes(1, 5));
  EXPECT_EQ(err_text(layer_channel_pixels(rec, -1, 8, false)), "invalid data: layer has no channel -1");
  EXPECT_EQ(err_text(layer_channel_pixels(rec, 1, 8, false)), "invalid data: channel has no data");
  rec.bounds = {0, 5, 1, 0};
  EXPECT_EQ(err_text(layer_channel_pixels(rec, 0, 8, false)), "invalid data: rectangle has negative size");
  rec.bounds = {0, 0, 1, 300001};
  EXPECT_EQ(err_text(layer_channel_pixels(rec, 0, 8, false)), "limit exceeded: layer dimensions exceed 300000");
}

TEST(Pixels, MergedRgba) {
  PsdFile f;
  f.header = {PsdColorMode::Rgb, 3, 1, 2, {}, 4, 8, false};
  f.image_data = {0, {1, 2, 3, 4, 5, 6, 7, 8}};
  auto img = psd_merged_rgba8(f);
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(img->pixels, (Bytes{1, 3, 5, 7, 2, 4, 6, 8}));
  f.layer_info = LayerInfo{};
  EXPECT_EQ(psd_merged_rgba8(f)->pixels, (Bytes{1, 3, 5, 255, 2, 4, 6, 255}));
  f.header = {PsdColorMode::Indexed, 2, 1, 1, {}, 1, 8, false};
  f.color_mode_data = Bytes(300, 1);
  f.image_data = {0, {50}};
  EXPECT_EQ(psd_merged_rgba8(f)->pixels, (Bytes{1, 0, 0, 255}));
  f.header.color_mode = PsdColorMode::Lab;
  EXPECT_EQ(err_text(psd_merged_rgba8(f)), "unsupported: rgba8 for color mode Lab");
}

// ---- fixtures written by other programs

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

Bytes read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(PsdFixtures, ImageMagickLayeredFileRoundTripsAndMatchesPsdTools) {
  if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  const auto dir = std::filesystem::temp_directory_path() / ("psd_fixture_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto psd = dir / "layers.psd";
  const std::string cmd = "convert -size 37x23 plasma:fractal -seed 4 \\( -size 37x23 "
                          "gradient:red-blue -alpha set -channel A -evaluate set 60% \\) "
                          "\\( -size 20x9 xc:'#80ff2040' \\) " + psd.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const Bytes bytes = read_file(psd);
  auto f = read_psd(bytes);
  ASSERT_TRUE(f.ok()) << f.error().text();
  ASSERT_TRUE(f->layer_info);
  EXPECT_GE(f->layer_info->records.size(), 2u);
  auto written = write_psd(*f);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, bytes);
  // Every channel decodes; the planes are compared with psd-tools' reading.
  std::ostringstream ours;
  for (const LayerRecord& r : f->layer_info->records)
    for (const ChannelData& ch : r.channels) {
      auto plane = layer_channel_pixels(r, ch.id, f->header.depth, false);
      ASSERT_TRUE(plane.ok()) << plane.error().text();
      std::uint64_t h = 1469598103934665603ull;
      for (std::uint8_t b : *plane) h = (h ^ b) * 1099511628211ull;
      ours << ch.id << ":" << h << "\n";
    }
  const std::string oracle = run(
      "/usr/bin/python3 - " + psd.string() + " <<'EOF' 2>/dev/null\n"
      "import io, sys\n"
      "from psd_tools.psd import PSD\n"
      "from psd_tools.compression import decompress\n"
      // ImageMagick writes one layer's key as 'mron', which psd-tools refuses
      // (our reader keeps it as an unknown key).
      "data = open(sys.argv[1],'rb').read().replace(b'8BIMmron', b'8BIMnorm')\n"
      "p = PSD.read(io.BytesIO(data))\n"
      "li = p.layer_and_mask_information.layer_info\n"
      "for rec, chans in zip(li.layer_records, li.channel_image_data):\n"
      "  for info, ch in zip(rec.channel_info, chans):\n"
      "    if info.id == -2: w, h = rec.mask_data.width, rec.mask_data.height\n"
      "    else: w, h = rec.width, rec.height\n"
      "    d = decompress(ch.data, ch.compression, w, h, p.header.depth, p.header.version)\n"
      "    x = 1469598103934665603\n"
      "    for b in d: x = ((x ^ b) * 1099511628211) % (1 << 64)\n"
      "    print('%d:%d' % (info.id, x))\n"
      "EOF");
  std::filesystem::remove_all(dir);
  if (oracle.empty()) GTEST_SKIP() << "python3-psd-tools is not installed";
  EXPECT_EQ(ours.str(), oracle);
}

TEST(PsdFixtures, WriterOutputsReadBackAtEveryDepthAndMethod) {
  for (std::uint16_t depth : {8, 16, 32})
    for (bool psb : {false, true})
      for (std::uint16_t code : {0, 1, 2, 3}) {
        PsdFile f;
        f.header = {PsdColorMode::Rgb, 3, 3, 5, {}, 3, depth, psb};
        const PlaneLayout one{1, 5, 3, depth, psb};
        const Bytes plane = [&] {
          Bytes p(*decoded_plane_size(one));
          for (std::size_t i = 0; i < p.size(); ++i) p[i] = std::uint8_t(i * 7 + depth);
          return p;
        }();
        LayerInfo info;
        LayerRecord rec;
        rec.bounds = {0, 0, 3, 5};
        for (std::int16_t id : {-1, 0, 1, 2}) {
          auto stored = psd_compress_channel(compression_from_code(code), code, plane, one);
          ASSERT_TRUE(stored.ok());
          rec.channels.push_back({id, code, *stored});
        }
        rec.blend_mode.mode = PsdBlendMode::Multiply;
        rec.name = {'L', '1'};
        info.records.push_back(rec);
        ASSERT_TRUE(pad_layer_info(info, psb, 4).ok());
        f.layer_info = info;
        f.global_layer_mask = Bytes{};
        Bytes merged;
        for (int i = 0; i < 3; ++i) merged.insert(merged.end(), plane.begin(), plane.end());
        f.image_data = {code, *psd_compress_channel(compression_from_code(code), code, merged,
                                                    {3, 5, 3, depth, psb})};
        auto bytes = write_psd(f);
        ASSERT_TRUE(bytes.ok());
        auto back = read_psd(*bytes);
        ASSERT_TRUE(back.ok()) << back.error().text();
        EXPECT_EQ(back->layer_info->records, f.layer_info->records) << depth << psb << code;
        EXPECT_EQ(back->image_data, f.image_data);
        EXPECT_EQ(*write_psd(*back), *bytes);
        for (const ChannelData& ch : back->layer_info->records[0].channels)
          EXPECT_EQ(*layer_channel_pixels(back->layer_info->records[0], ch.id, depth, psb), plane);
      }
}

}  // namespace
}  // namespace av::psd
