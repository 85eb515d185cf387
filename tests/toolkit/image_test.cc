//! \file
//! \brief loadImage: each picture format lands top row first in the texture; faults are IOErrors.

#include <GL/gl.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>

#include <orvohost/image.hh>

#include "support/gl/glcontext.hh"
#include "support/process.hh"

namespace
{
  using Dune::Orvo::Texture;

  class ImageTest : public OrvoTest::GLTest
  {
  };

  struct Rgba
  {
    int r, g, b, a;
  };

  struct PictureCase
  {
    const char* name;
    // A std::string, because the bytes may include NULs and the length has to be known.
    std::string bytes;
    int width, height;
    std::vector<Rgba> pixels; // row by row from the top
  };

  // Takes ints, since braces would refuse to narrow 255 to a signed char. The cast keeps the bit
  // pattern, and appending single characters keeps NULs as well.
  std::string bin(std::initializer_list<int> bytes)
  {
    std::string s;
    for (int b : bytes)
      s += char(b);
    return s;
  }

  // Formats without alpha become opaque, and a grey value is copied to all three colours: 7 gives
  // (7, 7, 7, 255). The fully transparent pixel (1, 2, 3, 0) keeps its colour, so alpha is not
  // multiplied in. The last case has no TUPLTYPE: a depth of 2 alone has to mean grey with alpha.
  const PictureCase pictureCases[] = {
      {"Ppm",
       "P6\n# comment\n2 2\n255\n" + bin({255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}),
       2,
       2,
       {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 255}}},
      {"PamRgbAlpha",
       "P7\nWIDTH 3\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" +
           bin({1, 2, 3, 0, 40, 50, 60, 128, 255, 255, 255, 255}),
       3,
       1,
       {{1, 2, 3, 0}, {40, 50, 60, 128}, {255, 255, 255, 255}}},
      {"PamGrey",
       "P7\nWIDTH 1\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n" + bin({7, 200}),
       1,
       2,
       {{7, 7, 7, 255}, {200, 200, 200, 255}}},
      {"PamGreyAlpha",
       "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\n" + bin({90, 33}),
       1,
       1,
       {{90, 90, 90, 33}}},
  };

  class PictureFormat : public ImageTest, public testing::WithParamInterface<PictureCase>
  {
  };

  // Reads the texture back from OpenGL and compares it exactly, row 0 being the top row of the
  // picture.
  void expectTexture(const Texture& texture, int width, int height, const std::vector<Rgba>& pixels)
  {
    const OrvoTest::Image image = OrvoTest::readTexture(texture.name);
    // The sizes stop the function because they bound the index below: with a width of 2, pixel (0,
    // 1) is entry 1 * 2 + 0 = 2. The stop leaves only this helper, not the calling test.
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
      {
        const Rgba& want = pixels[y * width + x];
        const OrvoTest::Rgb got = image.at(x, y);
        EXPECT_EQ(got.r, want.r) << x << "," << y;
        EXPECT_EQ(got.g, want.g) << x << "," << y;
        EXPECT_EQ(got.b, want.b) << x << "," << y;
        EXPECT_EQ(image.alpha(x, y), want.a) << x << "," << y;
      }
  }

  TEST_P(PictureFormat, LoadsTopRowFirst)
  {
    const PictureCase& c = GetParam();
    OrvoTest::TempDir dir;
    // The file name has no extension, so the format has to be recognised from the contents.
    OrvoTest::writeFile(dir / "picture", c.bytes);
    Texture texture;
    const std::array<int, 2> size = Dune::Orvo::loadImage(dir / "picture", texture);
    EXPECT_EQ(size[0], c.width);
    EXPECT_EQ(size[1], c.height);
    expectTexture(texture, c.width, c.height, c.pixels);
  }

  INSTANTIATE_TEST_SUITE_P(Formats, PictureFormat, testing::ValuesIn(pictureCases),
                           [](const testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

  // BMP files normally store the bottom row first, so this case shows that the loader turns the
  // picture the right way up.
  TEST_F(ImageTest, BmpThroughSdl)
  {
    OrvoTest::TempDir dir;
    // Three pixels of 3 bytes make 9 bytes, which are padded to 12 in the file; a loader that
    // ignored the padding would shift the second row. The alpha mask 0 means no alpha, so 255 is
    // expected throughout.
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 2, 24, 0xff0000, 0x00ff00, 0x0000ff, 0);
    ASSERT_NE(surface, nullptr);
    // The values can be used as raw pixels without mapping because they follow the masks above:
    // 0x102030 is red 16, green 32, blue 48.
    const Uint32 colours[6] = {0xff0000, 0x00ff00, 0x0000ff, 0x102030, 0xffffff, 0x000000};
    for (int i = 0; i < 6; ++i)
    {
      // Counts row by row: i = 4 is the pixel at column 1, row 1.
      SDL_Rect r = {Sint16(i % 3), Sint16(i / 3), 1, 1};
      SDL_FillRect(surface, &r, colours[i]);
    }
    ASSERT_EQ(SDL_SaveBMP(surface, (dir / "p.bmp").c_str()), 0);
    SDL_FreeSurface(surface);

    Texture texture;
    const std::array<int, 2> size = Dune::Orvo::loadImage(dir / "p.bmp", texture);
    EXPECT_EQ(size[0], 3);
    EXPECT_EQ(size[1], 2);
    expectTexture(texture, 3, 2,
                  {{255, 0, 0, 255},
                   {0, 255, 0, 255},
                   {0, 0, 255, 255},
                   {16, 32, 48, 255},
                   {255, 255, 255, 255},
                   {0, 0, 0, 255}});
  }

  struct FaultCase
  {
    const char* name;
    std::string bytes;
    // Only a part of the text, which is searched for in what().
    const char* message;
  };

  // Each input isolates one fault. 2 x 2 pixels need 12 bytes but only 3 follow; the 16-bit and
  // the depth 5 cases carry all their data, so they can fail only for the sample size and the
  // depth. The broken BMP has the right first two letters, so it is recognised as BMP and then
  // rejected.
  const FaultCase faultCases[] = {
      {"UnknownFormat", "GIF89a", "Unknown picture format"},
      {"EmptyFile", "", "Unknown picture format"},
      {"TruncatedData", "P6 2 2 255\n" + bin({1, 2, 3}), "Picture data is truncated."},
      {"SixteenBitSamples", "P6 1 1 65535\n" + bin({1, 2, 3, 4, 5, 6}), "maximum sample value of 255"},
      {"ZeroWidth", "P6 0 1 255\n", "Invalid picture size 0 x 1."},
      {"BadHeader", "P6 x 1 255\n", "Invalid PPM header."},
      {"PamWithoutEnd", "P7\nWIDTH 1\nHEIGHT 1\n", "Invalid PAM header."},
      {"PamDepthFive", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n" + bin({1, 2, 3, 4, 5}),
       "Unsupported PAM depth 5."},
      {"BrokenBmp", "BM\x01\x02", "Invalid BMP picture"},
  };

  class PictureFault : public ImageTest, public testing::WithParamInterface<FaultCase>
  {
  };

  TEST_P(PictureFault, IsAnIOErrorNamingTheFile)
  {
    const FaultCase& c = GetParam();
    OrvoTest::TempDir dir;
    OrvoTest::writeFile(dir / "bad", c.bytes);
    Texture texture;
    try
    {
      Dune::Orvo::loadImage(dir / "bad", texture);
      FAIL() << "no exception";
    }
    catch (const Dune::IOError& e)
    {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("Dune::IOError [", 0), 0u) << what;
      // The path must directly follow the exception's position bracket, so the user learns which
      // file is at fault.
      EXPECT_NE(what.find("]: " + (dir / "bad") + ": "), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }

  INSTANTIATE_TEST_SUITE_P(Faults, PictureFault, testing::ValuesIn(faultCases),
                           [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

  TEST_F(ImageTest, MissingFileAndDirectory)
  {
    OrvoTest::TempDir dir;
    Texture texture;
    // A directory exists but is no picture. It has to give the same message as a missing file and
    // not one about its format.
    for (const std::string& path : {dir / "missing.ppm", dir.path()})
    {
      try
      {
        Dune::Orvo::loadImage(path, texture);
        FAIL() << "no exception for " << path;
      }
      catch (const Dune::IOError& e)
      {
        EXPECT_NE(std::string(e.what()).find("]: Unable to open '" + path + "'."), std::string::npos) << e.what();
      }
    }
  }

} // namespace
