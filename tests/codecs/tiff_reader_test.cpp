#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>

#include "codecs/catalog.h"
#include "codecs/codecs/tiff/tiff.h"
#include "codecs/decode.h"
#include "core/parallel.h"
#include "tiff_fixtures.h"

using namespace av::codecs;
using tiff_fixtures::Builder;
using tiff_fixtures::libtiff_file;

namespace {

const DecodeLimits kLimits = kDefaultDecodeLimits;

std::vector<std::uint8_t> ramp(std::size_t n, unsigned mul = 7) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * mul + i / 5);
  return v;
}

DecodedImage decode_ok(const std::vector<std::uint8_t>& file, std::optional<std::size_t> page = {}) {
  auto r = read_tiff_pages(file, page, kLimits);
  EXPECT_TRUE(r.ok()) << r.error().to_string();
  return r.ok() ? std::move(r).value() : DecodedImage{};
}

std::string decode_error(const std::vector<std::uint8_t>& file, const DecodeLimits& limits = kLimits) {
  auto r = read_tiff_pages(file, std::nullopt, limits);
  return r.ok() ? std::string("(decoded)") : r.error().to_string();
}

// Writes samples of `bytes_per_row` bytes per row, as strips or tiles.
void write_rows(TIFF* tif, std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& data,
                std::size_t row_bytes) {
  if (TIFFIsTiled(tif)) {
    std::uint32_t tw = 0, tl = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl);
    const std::size_t px = row_bytes / w;
    std::vector<std::uint8_t> tile(TIFFTileSize(tif));
    for (std::uint32_t y = 0; y < h; y += tl) {
      for (std::uint32_t x = 0; x < w; x += tw) {
        std::fill(tile.begin(), tile.end(), 0);
        for (std::uint32_t r = 0; r < tl && y + r < h; ++r) {
          const std::size_t n = std::min<std::size_t>(tw, w - x) * px;
          std::memcpy(tile.data() + r * tw * px, data.data() + (y + r) * row_bytes + x * px, n);
        }
        TIFFWriteTile(tif, tile.data(), x, y, 0, 0);
      }
    }
  } else {
    // libtiff applies the predictor in place: write copies.
    std::vector<std::uint8_t> copy(row_bytes);
    for (std::uint32_t y = 0; y < h; ++y) {
      std::memcpy(copy.data(), data.data() + y * row_bytes, row_bytes);
      TIFFWriteScanline(tif, copy.data(), y, 0);
    }
  }
}

void basic_fields(TIFF* tif, std::uint32_t w, std::uint32_t h, int spp, int bits, int photometric,
                  int compression = COMPRESSION_NONE) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
}

}  // namespace

TEST(TiffReader, CompressedStripsAndTilesMatchTheWrittenSamples) {
  struct Case {
    const char* name;
    int spp, bits, photometric, compression, predictor;
    bool tiled;
    const char* mode;
    ChannelLayout layout;
    SampleFormat sample;
  };
  const Case cases[] = {
      {"rgb8 lzw predictor strips", 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW, 2, false, "w", ChannelLayout::Rgb, SampleFormat::U8},
      {"rgb16 deflate tiles", 3, 16, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 2, true, "w", ChannelLayout::Rgb, SampleFormat::U16},
      {"gray8 packbits big-endian bigtiff", 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS, 1, false, "w8b", ChannelLayout::Gray, SampleFormat::U8},
      {"cmyk8 deflate", 4, 8, PHOTOMETRIC_SEPARATED, COMPRESSION_ADOBE_DEFLATE, 1, false, "wb", ChannelLayout::Cmyk, SampleFormat::U8},
  };
  const std::uint32_t w = 37, h = 21;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t row = w * c.spp * (c.bits / 8);
    std::vector<std::uint8_t> data = ramp(row * h);
    if (c.bits == 16) {
      // Host order in memory: libtiff stores them in the file's order.
      for (std::size_t i = 0; i + 1 < data.size(); i += 2) data[i + 1] = static_cast<std::uint8_t>(i / 3);
    }
    auto file = libtiff_file(
        [&](TIFF* tif) {
          basic_fields(tif, w, h, c.spp, c.bits, c.photometric, c.compression);
          if (c.predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, c.predictor);
          if (c.tiled) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
          } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
          }
          write_rows(tif, w, h, data, row);
        },
        c.mode);
    for (std::size_t threads : {1u, 4u}) {
      av::core::PoolLimit limit(threads);
      DecodedImage img = decode_ok(file);
      EXPECT_EQ(img.width, w);
      EXPECT_EQ(img.height, h);
      EXPECT_EQ(img.layout, c.layout);
      EXPECT_EQ(img.sample, c.sample);
      EXPECT_EQ(img.pixels, data);
      EXPECT_TRUE(img.notes.empty());
    }
  }
}

TEST(TiffReader, SampleConversions) {
  const std::uint32_t w = 10, h = 2;
  // 1-bit WhiteIsZero, rows of 2 bytes each starting on a byte boundary.
  {
    auto file = libtiff_file([&](TIFF* tif) {
      basic_fields(tif, w, h, 1, 1, PHOTOMETRIC_MINISWHITE);
      std::uint8_t rows[2][2] = {{0b10110000, 0b01000000}, {0xFF, 0xC0}};
      TIFFWriteScanline(tif, rows[0], 0, 0);
      TIFFWriteScanline(tif, rows[1], 1, 0);
    });
    DecodedImage img = decode_ok(file);
    const std::vector<std::uint8_t> expect = {0, 255, 0, 0, 255, 255, 255, 255, 255, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(img.pixels, expect);
  }
  // 4-bit gray: 1 becomes 17; 2-bit: 2 becomes 170.
  for (int bits : {4, 2}) {
    auto file = libtiff_file([&](TIFF* tif) {
      basic_fields(tif, 2, 1, 1, bits, PHOTOMETRIC_MINISBLACK);
      std::uint8_t row = bits == 4 ? 0x1F : 0b10000000;
      TIFFWriteScanline(tif, &row, 0, 0);
    });
    DecodedImage img = decode_ok(file);
    EXPECT_EQ(img.pixels, (bits == 4 ? std::vector<std::uint8_t>{17, 255} : std::vector<std::uint8_t>{170, 0}));
  }
  // 32-bit unsigned gray keeps the top 16 bits; 64-bit float becomes F32;
  // 16-bit WhiteIsZero inverts.
  {
    auto file = libtiff_file([&](TIFF* tif) {
      basic_fields(tif, 2, 1, 1, 32, PHOTOMETRIC_MINISBLACK);
      std::uint32_t row[2] = {0x12345678u, 0xFFFF0000u};
      TIFFWriteScanline(tif, row, 0, 0);
    });
    DecodedImage img = decode_ok(file);
    EXPECT_EQ(img.sample, SampleFormat::U16);
    EXPECT_EQ(img.pixels, (std::vector<std::uint8_t>{0x34, 0x12, 0xFF, 0xFF}));
  }
  {
    auto file = libtiff_file([&](TIFF* tif) {
      basic_fields(tif, 2, 1, 1, 64, PHOTOMETRIC_MINISBLACK);
      TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
      double row[2] = {0.1, -2.5};
      TIFFWriteScanline(tif, row, 0, 0);
    });
    DecodedImage img = decode_ok(file);
    ASSERT_EQ(img.sample, SampleFormat::F32);
    float f[2];
    std::memcpy(f, img.pixels.data(), 8);
    EXPECT_EQ(f[0], 0.1f);
    EXPECT_EQ(f[1], -2.5f);
  }
  {
    auto file = libtiff_file([&](TIFF* tif) {
      basic_fields(tif, 1, 1, 1, 16, PHOTOMETRIC_MINISWHITE);
      std::uint16_t v = 0;
      TIFFWriteScanline(tif, &v, 0, 0);
    });
    EXPECT_EQ(decode_ok(file).pixels, (std::vector<std::uint8_t>{0xFF, 0xFF}));
  }
}

TEST(TiffReader, AlphaFromExtraSamplesChunkyAndPlanar) {
  const std::uint32_t w = 3, h = 2;
  // RGB + unspecified extra + unassociated alpha: five samples a pixel.
  std::vector<std::uint8_t> chunky = ramp(w * h * 5, 11);
  for (bool planar : {false, true}) {
    SCOPED_TRACE(planar ? "planar" : "chunky");
    auto file = libtiff_file([&](TIFF* tif) {
      basic_fields(tif, w, h, 5, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW);
      std::uint16_t extra[2] = {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 2, extra);
      if (planar) {
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
        for (int s = 0; s < 5; ++s) {
          for (std::uint32_t y = 0; y < h; ++y) {
            std::uint8_t row[w];
            for (std::uint32_t x = 0; x < w; ++x) row[x] = chunky[(y * w + x) * 5 + s];
            TIFFWriteScanline(tif, row, y, static_cast<std::uint16_t>(s));
          }
        }
      } else {
        write_rows(tif, w, h, chunky, w * 5);
      }
    });
    DecodedImage img = decode_ok(file);
    ASSERT_EQ(img.layout, ChannelLayout::Rgba);
    for (std::size_t p = 0; p < w * h; ++p) {
      EXPECT_EQ(img.pixels[p * 4 + 0], chunky[p * 5 + 0]);
      EXPECT_EQ(img.pixels[p * 4 + 2], chunky[p * 5 + 2]);
      EXPECT_EQ(img.pixels[p * 4 + 3], chunky[p * 5 + 4]);
    }
  }
  // Associated alpha is divided out: 64 under alpha 128 gives 128; alpha 0
  // gives 0.
  auto file = libtiff_file([&](TIFF* tif) {
    basic_fields(tif, 2, 1, 2, 8, PHOTOMETRIC_MINISBLACK);
    std::uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    std::uint8_t row[4] = {64, 128, 90, 0};
    TIFFWriteScanline(tif, row, 0, 0);
  });
  DecodedImage img = decode_ok(file);
  EXPECT_EQ(img.layout, ChannelLayout::GrayA);
  EXPECT_EQ(img.pixels, (std::vector<std::uint8_t>{128, 128, 0, 0}));
}

TEST(TiffReader, PaletteImages) {
  for (int bits : {4, 8, 16}) {
    SCOPED_TRACE(bits);
    const std::size_t n = std::size_t{1} << bits;
    std::vector<std::uint16_t> r(n), g(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
      r[i] = static_cast<std::uint16_t>(0xAB00 + i);
      g[i] = static_cast<std::uint16_t>(i * 3);
      b[i] = static_cast<std::uint16_t>(0xFFFF - i);
    }
    auto file = libtiff_file([&](TIFF* tif) {
      basic_fields(tif, 2, 1, 1, bits, PHOTOMETRIC_PALETTE);
      TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
      std::uint8_t row[4] = {0, 0, 0, 0};
      if (bits == 4) row[0] = 0xF1;
      if (bits == 8) row[0] = 15, row[1] = 1;
      if (bits == 16) row[0] = 15, row[2] = 1;
      TIFFWriteScanline(tif, row, 0, 0);
    });
    DecodedImage img = decode_ok(file);
    EXPECT_EQ(img.layout, ChannelLayout::Rgb);
    if (bits == 16) {
      ASSERT_EQ(img.sample, SampleFormat::U16);
      const std::vector<std::uint8_t> expect = {0x0F, 0xAB, 45, 0, 0xF0, 0xFF,
                                                0x01, 0xAB, 3,  0, 0xFE, 0xFF};
      EXPECT_EQ(img.pixels, expect);
    } else {
      ASSERT_EQ(img.sample, SampleFormat::U8);
      EXPECT_EQ(img.pixels, (std::vector<std::uint8_t>{0xAB, 0, 0xFF, 0xAB, 0, 0xFF}));
    }
  }
}

TEST(TiffReader, PagesNotesAndMetadata) {
  // A thumbnail first, then two full pages; the second carries metadata.
  auto file = libtiff_file([&](TIFF* tif) {
    for (int page = 0; page < 3; ++page) {
      const std::uint32_t w = page == 0 ? 1 : 2 + page;
      basic_fields(tif, w, 1, 1, 8, PHOTOMETRIC_MINISBLACK);
      if (page == 0) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
      if (page == 1) {
        TIFFSetField(tif, TIFFTAG_SOFTWARE, "Quill test");
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 100.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 50.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        const std::uint8_t icc[4] = {1, 2, 3, 4};
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, 4, icc);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
      }
      std::vector<std::uint8_t> row(w, static_cast<std::uint8_t>(page));
      TIFFWriteScanline(tif, row.data(), 0, 0);
      TIFFWriteDirectory(tif);
    }
  });
  DecodedImage img = decode_ok(file);
  EXPECT_EQ(img.width, 3u);
  ASSERT_EQ(img.notes.size(), 1u);
  EXPECT_EQ(img.notes[0].to_string(), "only the first of 2 pages was imported");
  EXPECT_EQ(img.icc_profile, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  ASSERT_TRUE(img.metadata.dpi);
  EXPECT_FLOAT_EQ(img.metadata.dpi->first, 254.0f);
  EXPECT_FLOAT_EQ(img.metadata.dpi->second, 127.0f);
  ASSERT_EQ(img.metadata.texts.size(), 1u);
  EXPECT_EQ(img.metadata.texts[0], (std::pair<std::string, std::string>{"Software", "Quill test"}));
  EXPECT_EQ(tiff_orientation(file, false, 0), 6);
  EXPECT_EQ(tiff_orientation(file, true, 0), 1);
  EXPECT_EQ(format_entry(ImageFormat::Tiff).orientation(file, img), 6);

  EXPECT_EQ(decode_ok(file, 2).width, 4u);
  auto missing = read_tiff_pages(file, 3, kLimits);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string(),
            "invalid image: TIFF page 3 does not exist (the file has 3 directories)");
}

// Through the one decode entry a TIFF is found by its bytes, read by its
// catalog route and turned upright by its page's orientation tag.
TEST(TiffReader, DecodeEntryTurnsThePageUpright) {
  auto file = libtiff_file([&](TIFF* tif) {
    basic_fields(tif, 3, 1, 1, 8, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
    const std::uint8_t row[3] = {10, 20, 30};
    TIFFWriteScanline(tif, const_cast<std::uint8_t*>(row), 0, 0);
  });
  auto upright = decode_image_detected(file, kLimits);
  ASSERT_TRUE(upright.ok()) << upright.error().to_string();
  EXPECT_EQ(upright->width, 1u);
  EXPECT_EQ(upright->height, 3u);
  EXPECT_EQ(upright->pixels, (std::vector<std::uint8_t>{10, 20, 30}));
  auto named = decode_image(ImageFormat::Tiff, file, kLimits);
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(named->pixels, upright->pixels);
}

TEST(TiffReader, OrientationTagMustBeAShortOrLongOfOneToEight) {
  struct Case {
    tiff_fixtures::Entry entry;
    std::uint16_t expect;
  };
  Builder k;
  const Case cases[] = {
      {k.shorts(274, {6}), 6},
      {k.longs(274, {8}), 8},
      {k.rational(274, 6, 1), 1},
      {k.shorts(274, {6, 6}), 1},
      {k.shorts(274, {9}), 1},
  };
  for (const Case& c : cases) {
    Builder b;
    b.image(1, 1, 1, 8, 1, {5}, {c.entry});
    EXPECT_EQ(tiff_orientation(b.bytes(), false, 0), c.expect);
  }
  EXPECT_EQ(tiff_orientation(std::vector<std::uint8_t>{'I', 'I', 42}, false, 0), 1);
}

TEST(TiffReader, TruncatedDataKeepsWhatWasRead) {
  // Four uncompressed strips of two rows after the directory; the file
  // ends inside the second strip.
  const std::uint32_t w = 8, h = 8, base = 400;
  const auto data = ramp(w * h);
  Builder c;
  c.dir({c.longs(256, {w}), c.longs(257, {h}), c.shorts(258, {8}), c.shorts(259, {1}),
         c.shorts(262, {1}), c.longs(273, {base, base + 16, base + 32, base + 48}),
         c.shorts(277, {1}), c.longs(278, {2}), c.longs(279, {16, 16, 16, 16})});
  auto& bytes = c.bytes();
  bytes.resize(base, 0);
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.resize(base + 16 + 10);
  DecodedImage img = decode_ok(bytes);
  ASSERT_EQ(img.notes.size(), 1u);
  EXPECT_EQ(img.notes[0].to_string(),
            "TIFF data ends early (the file is truncated or damaged); part of the image is missing");
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 16, img.pixels.begin()));
  EXPECT_TRUE(std::all_of(img.pixels.begin() + 16, img.pixels.end(), [](auto v) { return v == 0; }));
  bytes.resize(base + 4);
  EXPECT_EQ(decode_error(bytes),
            "Tiff: malformed data: the image data is missing (cut off or past the end of the file)");
}

TEST(TiffReader, ErrorTexts) {
  struct Case {
    const char* name;
    std::function<void(Builder&)> build;
    std::string error;
  };
  const std::vector<std::uint8_t> px(4, 1);
  const Case cases[] = {
      {"zero width", [&](Builder& b) { b.image(0, 1, 1, 8, 1, px); }, "invalid image: zero-sized image 0x1"},
      {"65 samples", [&](Builder& b) { b.image(1, 1, 1, 8, 1, px, {b.shorts(277, {65})}); }, "Tiff: 65 samples per pixel"},
      {"signed", [&](Builder& b) { b.image(1, 1, 1, 8, 1, px, {b.shorts(339, {2})}); }, "Tiff: signed integer samples"},
      {"24-bit", [&](Builder& b) { b.image(1, 1, 1, 24, 1, px); }, "Tiff: 24-bit samples (sample format 1)"},
      {"zero strip", [&](Builder& b) { b.image(1, 1, 1, 8, 1, px, {b.longs(278, {0})}); }, "Tiff: malformed data: zero tile or strip size"},
      {"tables", [&](Builder& b) { b.image(1, 4, 1, 8, 1, px, {b.longs(278, {1})}); },
       "Tiff: malformed data: 4 strips or tiles expected, the tables list (Some(1), Some(1))"},
      {"no tile length", [&](Builder& b) { b.image(1, 1, 1, 8, 1, px, {b.longs(322, {16}), b.longs(324, {8})}); },
       "Tiff: malformed data: missing or unreadable TileLength"},
      {"palette ColorMap", [&](Builder& b) { b.image(1, 1, 1, 8, 3, px); }, "Tiff: malformed data: palette image without a valid ColorMap"},
      {"palette samples", [&](Builder& b) { b.image(1, 1, 1, 32, 3, px); }, "Tiff: palette image with 1 samples of 32 bits"},
      {"ycbcr", [&](Builder& b) { b.image(1, 1, 3, 8, 6, px); }, "Tiff: colour type YCbCr(8)"},
      {"two-sample rgb", [&](Builder& b) { b.image(1, 1, 2, 8, 2, px); }, "Tiff: colour type Multiband { bit_depth: 8, num_samples: 2 }"},
      {"planar palette", [&](Builder& b) {
         std::vector<std::uint8_t> map(6 * 16);
         b.image(1, 1, 1, 4, 3, px, {{320, 3, 48, map}, b.shorts(284, {2})});
       }, "Tiff: malformed data: fewer samples than the colour type needs"},
      {"packed rgb", [&](Builder& b) { b.image(1, 1, 3, 1, 2, px); }, "Tiff: 1-bit samples with 3 samples per pixel"},
      {"implausible", [&](Builder& b) { b.image(20000, 20000, 3, 8, 2, std::vector<std::uint8_t>(1000)); },
       "Tiff: malformed data: a 1128 byte file cannot hold a 20000x20000 image"},
      {"tag past end", [&](Builder& b) { b.image(1, 1, 1, 8, 1, px, {{338, 3, 1000, std::vector<std::uint8_t>(8)}}); },
       "Tiff: malformed data: tag 338 points past the end of the file"},
      {"dng", [&](Builder& b) { b.image(1, 1, 1, 8, 1, px, {b.shorts(50706, {1})}); },
       "Tiff: camera raw files (such as CR2, NEF, ARW or DNG) are not flat images; decode them with ambervale-raw"},
      {"cfa in subifd", [&](Builder& b) {
         const auto raw = b.image(1, 1, 1, 8, 32803, px);
         const auto top = b.image(1, 1, 1, 8, 1, px, {b.longs(330, {raw})});
         b.set_first(top);
       }, "Tiff: camera raw files (such as CR2, NEF, ARW or DNG) are not flat images; decode them with ambervale-raw"},
      {"no photometric", [&](Builder& b) {
         b.image(1, 1, 1, 8, 1, px);
         b.bytes()[8 + 4 + 2 + 12 * 4] = 0x07;  // tag 262 becomes 263
       }, "Tiff: missing PhotometricInterpretation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b;
    c.build(b);
    EXPECT_EQ(decode_error(b.bytes()), c.error);
  }
  {
    Builder n;
    n.dir({n.longs(256, {1}), n.longs(257, {1}), n.shorts(258, {8, 16}), n.shorts(262, {1}),
           n.longs(273, {8}), n.shorts(277, {2}), n.longs(279, {3})});
    EXPECT_EQ(decode_error(n.bytes()), "Tiff: mixed bits per sample [8, 16]");
  }
  EXPECT_EQ(decode_error({'I', 'I', 42, 0, 8, 0}), "Tiff: malformed data: not a TIFF or BigTIFF header");
  EXPECT_EQ(decode_error({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0}),
            "Tiff: malformed data: the first image directory is missing or cut off");
  std::vector<std::uint8_t> cr2 = {'I', 'I', 42, 0, 16, 0, 0, 0, 'C', 'R', 2, 0};
  EXPECT_EQ(decode_error(cr2),
            "Tiff: camera raw files (such as CR2, NEF, ARW or DNG) are not flat images; decode them with ambervale-raw");
  // Limits are checked before the pixel buffer exists.
  Builder l;
  l.image(4, 4, 1, 8, 1, std::vector<std::uint8_t>(16, 1));
  EXPECT_EQ(decode_error(l.bytes(), DecodeLimits{100, 1000, 3, 100, false}),
            "limit exceeded: dimensions 4x4 exceed max 3x100");
}

TEST(TiffReader, DngVersionBeyondSixteenDirectoriesIsNotSeen) {
  Builder b;
  const std::vector<std::uint8_t> px(1, 9);
  std::uint32_t prev = 0;
  for (int i = 0; i < 17; ++i) {
    std::vector<tiff_fixtures::Entry> extra;
    if (i == 16) extra.push_back(b.shorts(50706, {1}));
    const auto d = b.image(1, 1, 1, 8, 1, px, extra);
    if (prev) b.set_next(prev, d);
    prev = d;
  }
  DecodedImage img = decode_ok(b.bytes());
  EXPECT_EQ(img.pixels, px);
}

namespace {

bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// libtiff's own RGBA rendering of a file, rows top to bottom.
std::vector<std::uint8_t> libtiff_rgba(const std::string& path, std::uint32_t& w, std::uint32_t& h) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return {};
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<std::uint32_t> raster(std::size_t(w) * h);
  TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  std::vector<std::uint8_t> out(raster.size() * 4);
  for (std::size_t i = 0; i < raster.size(); ++i) {
    out[4 * i] = TIFFGetR(raster[i]);
    out[4 * i + 1] = TIFFGetG(raster[i]);
    out[4 * i + 2] = TIFFGetB(raster[i]);
    out[4 * i + 3] = TIFFGetA(raster[i]);
  }
  return out;
}

}  // namespace

TEST(TiffReader, ToolFixturesMatchLibtiffRendering) {
  if (!have_tool("convert") || !have_tool("vips") || !have_tool("tiffcp")) {
    GTEST_SKIP() << "ImageMagick, libvips-tools or libtiff-tools missing (tools/setup.sh installs them)";
  }
  char dir[] = "/tmp/av_tiff_tools_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string d = dir;
  const std::string src = d + "/src.png";
  const std::vector<std::string> commands = {
      "convert -size 61x37 gradient:orange-navy -attenuate 0.4 +noise Uniform -depth 8 " + src,
      "convert " + src + " -compress lzw " + d + "/im_lzw.tif",
      "convert " + src + " -colorspace Gray -compress zip " + d + "/im_gray_zip.tif",
      "convert " + src + " -alpha set -channel A -evaluate set 60% +channel -compress rle " + d + "/im_rgba_packbits.tif",
      "convert " + src + " -colors 16 -type palette " + d + "/im_palette.tif",
      "vips copy " + src + " " + d + "/vips_tiled.tif[compression=deflate,predictor=horizontal,tile,tile-width=16,tile-height=16]",
      "vips copy " + src + " " + d + "/vips_bigtiff.tif[compression=lzw,bigtiff]",
      "tiffcp -c lzw:2 -r 5 -p separate " + d + "/im_lzw.tif " + d + "/tiffcp_planar.tif",
  };
  for (const auto& c : commands) ASSERT_EQ(std::system((c + " 2>/dev/null").c_str()), 0) << c;
  for (const char* name : {"im_lzw", "im_gray_zip", "im_rgba_packbits", "im_palette", "vips_tiled",
                           "vips_bigtiff", "tiffcp_planar"}) {
    SCOPED_TRACE(name);
    const std::string path = d + "/" + name + ".tif";
    std::uint32_t w = 0, h = 0;
    const auto want = libtiff_rgba(path, w, h);
    DecodedImage img = decode_ok(read_file(path));
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_EQ(img.sample, SampleFormat::U8);
    auto rgba = img.convert(ChannelLayout::Rgba, SampleFormat::U8).pixels;
    if (has_alpha(img.layout)) {
      // libtiff's rendering premultiplies unassociated alpha.
      for (std::size_t i = 0; i < rgba.size(); i += 4) {
        for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>((rgba[i + k] * rgba[i + 3] + 127) / 255);
      }
    }
    EXPECT_EQ(rgba, want);
  }
  std::system(("rm -rf " + d).c_str());
}
