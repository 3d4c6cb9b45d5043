#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfDeepFrameBuffer.h>
#include <ImfDeepScanLineOutputFile.h>
#include <ImfDeepTiledOutputFile.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfPartType.h>
#include <ImfTileDescription.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "codecs/codecs/exr/exr_internal.h"

using namespace av::codecs;
using namespace av::codecs::exr;

namespace {

const DecodeLimits kLimits = kDefaultDecodeLimits;

std::vector<std::uint8_t> written(const std::function<void(const char*)>& write) {
  char path[] = "/tmp/av_exr_fixture_XXXXXX";
  close(mkstemp(path));
  write(path);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return bytes;
}

struct FlatChannel {
  std::string name;
  Imf::PixelType type;
};

// A flat scan-line file whose channel k holds value k + 0.25 + pixel / 8.
std::vector<std::uint8_t> flat_file(const std::vector<FlatChannel>& channels, int w = 3, int h = 2,
                                    Imath::Box2i window = Imath::Box2i({0, 0}, {2, 1})) {
  return written([&](const char* path) {
    Imf::Header header(Imath::Box2i({0, 0}, {w - 1, h - 1}), window);
    for (const auto& c : channels) header.channels().insert(c.name, Imf::Channel(c.type));
    Imf::OutputFile out(path, header);
    const int ww = window.max.x - window.min.x + 1, hh = window.max.y - window.min.y + 1;
    std::vector<std::vector<float>> store(channels.size(), std::vector<float>(ww * hh));
    std::vector<std::vector<std::uint32_t>> ustore(channels.size(), std::vector<std::uint32_t>(ww * hh));
    std::vector<std::vector<Imath::half>> hstore(channels.size(), std::vector<Imath::half>(ww * hh));
    Imf::FrameBuffer fb;
    for (std::size_t k = 0; k < channels.size(); ++k) {
      for (int i = 0; i < ww * hh; ++i) {
        store[k][i] = static_cast<float>(k) + 0.25f + static_cast<float>(i) / 8;
        ustore[k][i] = 4000000000u + static_cast<std::uint32_t>(i);
        hstore[k][i] = Imath::half(store[k][i]);
      }
      const Imf::PixelType t = channels[k].type;
      void* data = t == Imf::UINT ? static_cast<void*>(ustore[k].data())
                   : t == Imf::HALF ? static_cast<void*>(hstore[k].data())
                                    : static_cast<void*>(store[k].data());
      fb.insert(channels[k].name, Imf::Slice::Make(t, data, window));
    }
    out.setFrameBuffer(fb);
    out.writePixels(hh);
  });
}

std::vector<float> f32s(const DecodedImage& img) {
  std::vector<float> v(img.pixels.size() / 4);
  std::memcpy(v.data(), img.pixels.data(), img.pixels.size());
  return v;
}

// A deep file: pixel i has (i % 3) samples; sample j has Z = 2 - j (so the
// last stored is nearest), A = 0.5 and R = G = B = 0.1 * (j + 1).
std::vector<std::uint8_t> deep_file(int w, int h, Imf::Compression compression, bool tiled,
                                    Imf::PixelType color_type = Imf::HALF, unsigned modulo = 3) {
  return written([&](const char* path) {
    Imf::Header header(w, h);
    header.compression() = compression;
    for (const char* n : {"R", "G", "B", "A"}) header.channels().insert(n, Imf::Channel(color_type));
    header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
    const std::size_t pixels = std::size_t(w) * h;
    std::vector<unsigned int> counts(pixels);
    std::vector<std::vector<float>> zs(pixels), as(pixels), cs(pixels);
    std::vector<std::vector<Imath::half>> ah(pixels), ch(pixels);
    std::vector<void*> zp(pixels), ap(pixels), cp(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
      counts[i] = static_cast<unsigned>(i % modulo);
      for (unsigned j = 0; j < counts[i]; ++j) {
        zs[i].push_back(2.0f - j);
        as[i].push_back(0.5f);
        cs[i].push_back(0.1f * (j + 1));
        ah[i].push_back(Imath::half(0.5f));
        ch[i].push_back(Imath::half(0.1f * (j + 1)));
      }
      zp[i] = zs[i].data();
      const bool half = color_type == Imf::HALF;
      ap[i] = half ? static_cast<void*>(ah[i].data()) : as[i].data();
      cp[i] = half ? static_cast<void*>(ch[i].data()) : cs[i].data();
    }
    Imf::DeepFrameBuffer fb;
    fb.insertSampleCountSlice(Imf::Slice(Imf::UINT, reinterpret_cast<char*>(counts.data()),
                                         sizeof(unsigned), sizeof(unsigned) * w));
    const std::size_t sz = color_type == Imf::HALF ? 2 : 4;
    for (const char* n : {"R", "G", "B"}) {
      fb.insert(n, Imf::DeepSlice(color_type, reinterpret_cast<char*>(cp.data()), sizeof(void*),
                                  sizeof(void*) * w, sz));
    }
    fb.insert("A", Imf::DeepSlice(color_type, reinterpret_cast<char*>(ap.data()), sizeof(void*),
                                  sizeof(void*) * w, sz));
    fb.insert("Z", Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(zp.data()), sizeof(void*),
                                  sizeof(void*) * w, 4));
    if (tiled) {
      header.setTileDescription(Imf::TileDescription(64, 64, Imf::ONE_LEVEL));
      header.setType(Imf::DEEPTILE);
      Imf::DeepTiledOutputFile out(path, header);
      out.setFrameBuffer(fb);
      out.writeTiles(0, out.numXTiles() - 1, 0, out.numYTiles() - 1);
    } else {
      header.setType(Imf::DEEPSCANLINE);
      Imf::DeepScanLineOutputFile out(path, header);
      out.setFrameBuffer(fb);
      out.writePixels(h);
    }
  });
}

// Expected flattened pixel i of deep_file: samples sorted by Z (nearest =
// last stored) composited with alpha 0.5.
std::array<float, 4> deep_expected(std::size_t i, Imf::PixelType color) {
  const unsigned n = static_cast<unsigned>(i % 3);
  float acc_a = 0, acc_c = 0;
  for (unsigned k = 0; k < n; ++k) {
    const unsigned j = n - 1 - k;
    const float c = color == Imf::HALF ? static_cast<float>(Imath::half(0.1f * (j + 1))) : 0.1f * (j + 1);
    const float t = std::max(1.0f - acc_a, 0.0f);
    acc_c = acc_c + c * t;
    acc_a = acc_a + 0.5f * t;
  }
  const float a = std::clamp(((acc_a + acc_a) + acc_a) / 3.0f, 0.0f, 1.0f);
  const float c = a > 0.000001f ? acc_c / a : 0.0f;
  return {c, c, c, a};
}

std::string read_error(const std::vector<std::uint8_t>& bytes, const DecodeLimits& limits = kLimits) {
  auto r = read_exr(bytes, limits);
  return r.ok() ? std::string("(decoded)") : r.error().to_string();
}

}  // namespace

TEST(ExrReader, FlatChannelChoiceAndSampleTypes) {
  struct Case {
    std::vector<FlatChannel> channels;
    ChannelLayout layout;
    SampleFormat sample;
    std::vector<int> picked;  // file-order index of each output channel
  };
  const Case cases[] = {
      {{{"B", Imf::HALF}, {"G", Imf::HALF}, {"R", Imf::HALF}}, ChannelLayout::Rgb, SampleFormat::F16, {2, 1, 0}},
      {{{"A", Imf::HALF}, {"B", Imf::HALF}, {"G", Imf::HALF}, {"R", Imf::HALF}}, ChannelLayout::Rgba, SampleFormat::F16, {3, 2, 1, 0}},
      {{{"A", Imf::FLOAT}, {"B", Imf::HALF}, {"G", Imf::HALF}, {"R", Imf::HALF}}, ChannelLayout::Rgba, SampleFormat::F32, {3, 2, 1, 0}},
      {{{"BY", Imf::HALF}, {"RY", Imf::HALF}, {"Y", Imf::HALF}}, ChannelLayout::Gray, SampleFormat::F16, {2}},
      {{{"Z", Imf::FLOAT}}, ChannelLayout::Gray, SampleFormat::F32, {0}},
      {{{"A", Imf::HALF}}, ChannelLayout::GrayA, SampleFormat::F16, {0, 0}},
      {{{"diffuse.B", Imf::HALF}, {"diffuse.G", Imf::HALF}, {"diffuse.R", Imf::HALF},
        {"specular.B", Imf::HALF}, {"specular.G", Imf::HALF}, {"specular.R", Imf::HALF}},
       ChannelLayout::Rgb, SampleFormat::F16, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels[0].name + " +" + std::to_string(c.channels.size() - 1));
    auto img = read_exr(flat_file(c.channels), kLimits);
    ASSERT_TRUE(img.ok()) << img.error().to_string();
    EXPECT_EQ(img->layout, c.layout);
    ASSERT_EQ(img->sample, c.sample);
    EXPECT_EQ(img->width, 3u);
    EXPECT_EQ(img->height, 2u);
    EXPECT_TRUE(img->notes.empty());
    const std::size_t n = c.picked.size();
    for (std::size_t p = 0; p < 6; ++p) {
      for (std::size_t k = 0; k < n; ++k) {
        const float want = static_cast<float>(c.picked[k]) + 0.25f + static_cast<float>(p) / 8;
        float got;
        if (c.sample == SampleFormat::F16) {
          std::uint16_t bits;
          std::memcpy(&bits, img->pixels.data() + 2 * (p * n + k), 2);
          got = f16_bits_to_f32(bits);
        } else {
          std::memcpy(&got, img->pixels.data() + 4 * (p * n + k), 4);
        }
        const bool half = c.channels[c.picked[k]].type == Imf::HALF;
        EXPECT_EQ(got, half ? static_cast<float>(Imath::half(want)) : want);
      }
    }
  }
  // UINT by numeric value.
  auto ids = read_exr(flat_file({{"Y", Imf::UINT}}), kLimits);
  ASSERT_TRUE(ids.ok());
  EXPECT_EQ(ids->sample, SampleFormat::F32);
  EXPECT_EQ(f32s(*ids)[1], 4000000001.0f);

  EXPECT_EQ(read_error(flat_file({{"Z", Imf::FLOAT}, {"depth", Imf::FLOAT}})),
            "OpenExr: no R/G/B or Y channels");
}

TEST(ExrReader, DataWindowAndLimits) {
  const auto file = flat_file({{"Y", Imf::HALF}}, 300, 300, Imath::Box2i({100, 100}, {199, 149}));
  auto img = read_exr(file, kLimits);
  ASSERT_TRUE(img.ok()) << img.error().to_string();
  EXPECT_EQ(img->width, 100u);
  EXPECT_EQ(img->height, 50u);
  EXPECT_EQ(read_error(file, DecodeLimits{1 << 20, 1 << 30, 99, 1000, false}),
            "limit exceeded: dimensions 100x50 exceed max 99x1000");
  EXPECT_EQ(read_error(file, DecodeLimits{1 << 20, 100 * 50 * 4 - 1, 1000, 1000, false}),
            "limit exceeded: 20000 bytes exceed max_alloc 19999");
  const std::string bad = read_error({0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0, 1, 2, 3});
  EXPECT_EQ(bad.rfind("OpenExr: malformed data: ", 0), 0u) << bad;
}

TEST(ExrReader, DeepScanLinesAndTilesFlatten) {
  struct Case {
    Imf::Compression compression;
    bool tiled;
    Imf::PixelType color;
    int w, h;
  };
  const Case cases[] = {
      {Imf::NO_COMPRESSION, false, Imf::HALF, 5, 4},   {Imf::RLE_COMPRESSION, false, Imf::FLOAT, 5, 4},
      {Imf::ZIPS_COMPRESSION, false, Imf::HALF, 7, 3}, {Imf::ZIPS_COMPRESSION, true, Imf::HALF, 100, 100},
      {Imf::RLE_COMPRESSION, true, Imf::FLOAT, 70, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.compression) + (c.tiled ? " tiled" : " lines"));
    const auto file = deep_file(c.w, c.h, c.compression, c.tiled, c.color);
    auto img = read_exr(file, kLimits);
    ASSERT_TRUE(img.ok()) << img.error().to_string();
    EXPECT_EQ(img->layout, ChannelLayout::Rgba);
    EXPECT_EQ(img->sample, SampleFormat::F32);
    ASSERT_EQ(img->notes.size(), 1u);
    EXPECT_EQ(img->notes[0].max_samples, 2u);
    const auto v = f32s(*img);
    for (std::size_t i = 0; i < std::size_t(c.w) * c.h; ++i) {
      const auto want = deep_expected(i, c.color);
      for (int k = 0; k < 4; ++k) ASSERT_FLOAT_EQ(v[i * 4 + k], want[k]) << i;
    }
  }
}

TEST(ExrReader, DeepChunkStructureErrors) {
  const auto file = deep_file(4, 8, Imf::NO_COMPRESSION, false, Imf::FLOAT);
  auto end = exr_header_end(file);
  ASSERT_TRUE(end.ok());
  const std::size_t table = static_cast<std::size_t>(*end);
  auto offset_of = [&](std::size_t k) {
    std::uint64_t v;
    std::memcpy(&v, file.data() + table + 8 * k, 8);
    return v;
  };
  {
    auto f = file;
    std::memcpy(f.data() + table + 8 * 6, f.data() + table + 8 * 5, 8);
    EXPECT_EQ(read_error(f), "OpenExr: malformed data: two chunks cover block 5");
  }
  {
    auto f = file;
    const std::uint64_t inside = 10;
    std::memcpy(f.data() + table + 8 * 2, &inside, 8);
    EXPECT_EQ(read_error(f), "OpenExr: malformed data: chunk offset 10 is outside the chunk area of the file");
  }
  {
    // Row 1 (pixels with 1, 2, 0, 1 samples: cumulative 1, 3, 3, 4)
    // rewritten to decrease.
    auto f = file;
    const std::size_t chunk = static_cast<std::size_t>(offset_of(1));
    const std::uint32_t bad = 0;
    std::memcpy(f.data() + chunk + 4 + 24 + 4, &bad, 4);
    EXPECT_EQ(read_error(f),
              "OpenExr: malformed data: the sample-count table decreases (malformed cumulative counts)");
  }
  {
    auto f = file;
    const std::size_t chunk = static_cast<std::size_t>(offset_of(0));
    std::uint64_t u;
    std::memcpy(&u, f.data() + chunk + 4 + 16, 8);
    const std::uint64_t more = u + 1;
    std::memcpy(f.data() + chunk + 4 + 16, &more, 8);
    EXPECT_EQ(read_error(f), "OpenExr: malformed data: the chunk declares " + std::to_string(u + 1) +
                                 " bytes of sample data, the count table implies " + std::to_string(u));
  }
  {
    // Memory: the samples (118 of 5 channels) are checked against max_alloc
    // before they exist; the per-pixel tables (24 bytes a pixel) are
    // charged with the decoded size.
    const auto busy = deep_file(4, 8, Imf::NO_COMPRESSION, false, Imf::FLOAT, 9);
    auto r = read_exr(busy, DecodeLimits{1 << 20, 32 * (4 * 5 + 24), 1000, 1000, false});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "limit exceeded: deep samples need " + std::to_string(118 * 5 * 4) +
                                         " bytes, exceeding max_alloc " + std::to_string(32 * (4 * 5 + 24)));
    EXPECT_EQ(read_error(busy, DecodeLimits{1 << 20, 32 * (4 * 5 + 24) - 1, 1000, 1000, false}),
              "limit exceeded: " + std::to_string(32 * (4 * 5 + 24)) + " bytes exceed max_alloc " +
                  std::to_string(32 * (4 * 5 + 24) - 1));
  }
  {
    // A deep part with another compression fails before any chunk.
    auto piz = file;
    const std::string attr("compression\0compression\0", 24);
    const auto at = std::search(piz.begin(), piz.end(), attr.begin(), attr.end());
    ASSERT_NE(at, piz.end());
    at[24 + 4] = 3;
    // The library's header validation refuses it already.
    EXPECT_EQ(read_error(piz), "OpenExr: malformed data: invalid: Invalid compression for deep data");
  }
  {
    // The deep reader's own refusals, on headers the library would pass on.
    ExrPartHeader part;
    part.deep = true;
    part.width = part.height = 4;
    part.channels = {{"Y", ExrSampleType::Float, 1, 1}};
    auto refuse = [&](const ExrPartHeader& p) {
      auto r = read_exr_deep_part(file, kLimits, std::vector<ExrPartHeader>{p}, false);
      return r.ok() ? std::string("(decoded)") : r.error().to_string();
    };
    ExrPartHeader zip = part;
    zip.compression = 3;
    EXPECT_EQ(refuse(zip), "OpenExr: deep data with ZIP16 compression (NONE, RLE and ZIPS are supported)");
    ExrPartHeader mip = part;
    mip.tiled = true;
    mip.single_level = false;
    EXPECT_EQ(refuse(mip), "OpenExr: deep mip-map or rip-map tiles (single-level tiles are supported)");
    ExrPartHeader flat = part;
    flat.deep = false;
    EXPECT_EQ(refuse(flat), "OpenExr: the file has no deep part");
    ExrPartHeader empty = part;
    empty.width = 0;
    EXPECT_EQ(refuse(empty), "OpenExr: malformed data: the data window is empty");
  }
}

TEST(ExrReader, LibraryWrittenFilesOfEveryKindDecode) {
  // Files written by the OpenEXR library (the fuzz seeds): flat parts with
  // each compression, a mip-mapped tiled file, deep lines and tiles, and a
  // multi-part file whose second part is deep.
  struct Case {
    const char* file;
    ChannelLayout layout;
    SampleFormat sample;
    std::uint32_t w, h;
  };
  const Case cases[] = {
      {"flat_rgba_half_zip.exr", ChannelLayout::Rgba, SampleFormat::F16, 6, 5},
      {"flat_rgb_float_piz_mip.exr", ChannelLayout::Rgb, SampleFormat::F32, 9, 6},
      {"flat_y_uint_rle.exr", ChannelLayout::Gray, SampleFormat::F32, 5, 3},
      {"flat_layers_pxr24.exr", ChannelLayout::Rgb, SampleFormat::F16, 4, 4},
      {"flat_ya_dwaa.exr", ChannelLayout::GrayA, SampleFormat::F16, 8, 8},
      {"flat_rgb_b44.exr", ChannelLayout::Rgb, SampleFormat::F16, 8, 8},
      {"deep_lines_zips.exr", ChannelLayout::Rgba, SampleFormat::F32, 6, 5},
      {"deep_lines_rle.exr", ChannelLayout::Rgba, SampleFormat::F32, 6, 5},
      {"deep_tiles_none.exr", ChannelLayout::Rgba, SampleFormat::F32, 7, 6},
      {"deep_multipart.exr", ChannelLayout::Rgba, SampleFormat::F32, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::string(AV_SOURCE_DIR) + "/fuzz/corpus/exr/" + c.file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto img = read_exr(bytes, kLimits);
    ASSERT_TRUE(img.ok()) << img.error().to_string();
    EXPECT_EQ(img->layout, c.layout);
    EXPECT_EQ(img->sample, c.sample);
    EXPECT_EQ(img->width, c.w);
    EXPECT_EQ(img->height, c.h);
  }
}
