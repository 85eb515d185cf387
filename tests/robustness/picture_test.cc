// Picture files that once crashed the host's picture reader.
#include <gtest/gtest.h>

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
    const char* message;  // the end of the IOError's text
  };

  class FaultyPicture : public ::testing::TestWithParam<PictureCase> {};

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

  // a BMP header of 2 x 2 pixels with the given bit count; SDL accepts any count and allocates the rows
  std::string bmp(unsigned char bitCount)
  {
    std::string b("BM\xb9\xff\xcd\xff\xff\xff\xff\xff\x00\x00\x00\x00\x2c\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00"
                  "\x00\x00\x38\x00\x00\x00\x00", 33);
    b[28] = char(bitCount);
    return b;
  }

  INSTANTIATE_TEST_SUITE_P(
    Files, FaultyPicture,
    ::testing::Values(
      // 56 bits a pixel: its bytes were shifted into a 32-bit value by up to 48 bits
      PictureCase{ "bmp56BitPixels", bmp(56), "Unsupported BMP pixel size of 56 bits." },
      PictureCase{ "bmp40BitPixels", bmp(40), "Unsupported BMP pixel size of 40 bits." }),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

} // namespace
