// Picture files that once crashed the host's picture reader.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include <dune/common/exceptions.hh>
#include <orvohost/image.hh>
#include <orvohost/texture.hh>

#include "support/gl/glcontext.hh"
#include "support/process.hh"

namespace
{
  struct PictureCase
  {
    const char* name;
    std::string bytes;
    const char* message; // the end of the IOError's text
  };

  class FaultyPicture : public ::testing::TestWithParam<PictureCase>
  {
  };

  TEST_P(FaultyPicture, IsAnIOError)
  {
    const PictureCase c = GetParam();
    OrvoTest::GLContext context(4, 4);
    OrvoTest::TempDir dir;
    OrvoTest::writeFile(dir / "p", c.bytes);
    Dune::Orvo::Texture texture;
    try
    {
      Dune::Orvo::loadImage(dir / "p", texture);
      FAIL() << "loaded";
    }
    catch (const Dune::IOError& e)
    {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }

  std::string bytes(std::initializer_list<unsigned char> list)
  {
    return std::string(list.begin(), list.end());
  }

  //! n little-endian bytes of v
  std::string le(unsigned long v, int n)
  {
    std::string b;
    for (int i = 0; i < n; ++i, v >>= 8)
      b += char(v & 0xff);
    return b;
  }

  // a BMP header of 2 x 2 pixels with the given bit count; SDL accepts any count and allocates the rows
  std::string bmp(unsigned char bitCount)
  {
    std::string b("BM\xb9\xff\xcd\xff\xff\xff\xff\xff\x00\x00\x00\x00\x2c\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00"
                  "\x00\x00\x38\x00\x00\x00\x00",
                  33);
    b[28] = char(bitCount);
    return b;
  }

  INSTANTIATE_TEST_SUITE_P(
      Files, FaultyPicture,
      ::testing::Values(
          // 56 bits a pixel: its bytes were shifted into a 32-bit value by up to 48 bits
          PictureCase{"bmp56BitPixels", bmp(56), "Unsupported BMP pixel size of 56 bits."},
          PictureCase{"bmp40BitPixels", bmp(40), "Unsupported BMP pixel size of 40 bits."},
          // a bit count of 0x6001: SDL gave 6 x 2 pixels of 1 bit in rows of 4 bytes, which were read a byte a pixel
          PictureCase{"bmpPackedBits", bytes({0x42, 0x4d, 0x46, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00,
                                              0x00, 0x00, 0x01, 0x00, 0x01, 0x60, 0x00, 0x00, 0x00, 0x00}),
                      "Unsupported BMP pixel size of 24577 bits."},
          // the old 12-byte header: a bit count of 2615 made SDL's size arithmetic overflow into a huge calloc
          PictureCase{"bmpCoreHeaderOddBits",
                      bytes({0x42, 0x4d, 0x56, 0x32, 0x35, 0xff, 0xff, 0xff, 0xff, 0x1e, 0x00, 0x10, 0x00,
                             0x00, 0x0c, 0x00, 0x00, 0x00, 0x02, 0x02, 0xff, 0xff, 0xff, 0x50, 0x37, 0x0a,
                             0x57, 0x49, 0x44, 0x54, 0x48, 0x20, 0x31, 0x0a, 0x48, 0x45, 0x49, 0x47, 0x48,
                             0x54, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                             0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0xff, 0x20, 0x00}),
                      "Unsupported BMP pixel size of 2615 bits."},
          // its sizes are unsigned: 514 x 65535 pixels of 24 bits in 60 bytes (read as height -1 they passed)
          PictureCase{"bmpCoreHeaderTallPicture",
                      bytes({0x42, 0x4d, 0x3c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1a, 0x00, 0x00, 0x00, 0x0c,
                             0x00, 0x00, 0x00, 0x02, 0x02, 0xff, 0xff, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
                      "Picture data is truncated."},
          // 29 bytes: an old header of 258 x 24832 pixels, too short for the size check, made SDL allocate 1.3 GB
          PictureCase{"bmpCoreHeaderShortFile",
                      bytes({0x42, 0x4d, 0x56, 0x32, 0x35, 0xff, 0xff, 0xff, 0xff, 0x1e, 0x00, 0x10, 0x00, 0x00, 0x0c,
                             0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x61, 0x50, 0x00, 0xb8, 0x96, 0xb7, 0xb7, 0x00}),
                      "Unsupported BMP pixel size of 38584 bits."},
          // a header cut short of its bit count
          PictureCase{"bmpHeaderCutShort",
                      std::string("BM") + le(0, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(2, 4) + le(2, 4),
                      "Picture data is truncated."},
          // a 38-byte file whose header claims 72 x 64000 pixels of 14160 bits: SDL allocated 1 GB for it
          PictureCase{"bmpHugeHeaderTinyFile",
                      bytes({0x42, 0x4d, 0x46, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x2c, 0x45, 0x50, 0x54, 0x48, 0x00, 0x00, 0x00, 0x00, 0xfa, 0x00, 0x00,
                             0x00, 0x01, 0x50, 0x37, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x10}),
                      "Unsupported BMP pixel size of 14160 bits."},
          // the same claim with 24 bits a pixel
          PictureCase{"bmpHugeHeader24Bits",
                      std::string("BM") + le(62, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(72, 4) + le(64000, 4) +
                          le(1, 2) + le(24, 2) + std::string(32, '\0'),
                      "Picture data is truncated."}),
      [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

} // namespace
