//! \file
//! \brief TrueTypeFont: opening, and rendering against the font's own reported sizes.

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>

#include <orvohost/truetypefont.hh>

#include "support/gl/glcontext.hh"

namespace
{
  using Dune::Orvo::Texture;
  using Dune::Orvo::TrueTypeFont;

  const char* const fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  constexpr int fontSize = 20;

  class TrueTypeFontTest : public OrvoTest::GLTest
  {
  };

  // Measures with the style currently set on the handle, which the bold case relies on.
  // TTF_SizeUTF8 returns 0 on success, so a failed measurement is reported instead of passing as a
  // width.
  int measuredWidth(TTF_Font* font, const std::string& text)
  {
    int w = 0, h = 0;
    EXPECT_EQ(TTF_SizeUTF8(font, text.c_str(), &w, &h), 0);
    return w;
  }

  //! rows of the image holding ink (alpha > 0): first and one past last
  std::pair<int, int> inkRows(const OrvoTest::Image& image)
  {
    // Starts from values that any ink replaces. Ink in rows 3 to 7 gives {3, 8}; an image without
    // ink gives {height, 0}, so first == height means empty.
    int first = image.height, last = -1;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (image.alpha(x, y) > 0)
        {
          first = std::min(first, y);
          last = std::max(last, y);
        }
    return {first, last + 1};
  }

  // A plain TEST, without the GL fixture, because opening a font does not draw.
  TEST(TrueTypeFontOpen, MissingFileIsAnIOError)
  {
    // Caught by hand instead of with EXPECT_THROW, since the message has to name the path. It is
    // searched for as a part, as the exception text may hold more around it.
    try
    {
      TrueTypeFont font("/nonexistent/NoSuchFont.ttf", 12);
      FAIL() << "no exception";
    }
    catch (const Dune::IOError& e)
    {
      EXPECT_NE(std::string(e.what()).find("Unable to open font '/nonexistent/NoSuchFont.ttf'"), std::string::npos)
          << e.what();
    }
  }

  TEST_F(TrueTypeFontTest, RenderedSizeIsTheFontsOwnMeasure)
  {
    TrueTypeFont font(fontPath, fontSize);
    ASSERT_NE(font.font, nullptr);
    // One texture serves all the strings, so each render has to replace the image and size left by
    // the one before.
    Texture texture;
    // The strings include two-byte and three-byte UTF-8 characters, and letter pairs that a font
    // may join or kern, where adding up single glyph widths could go wrong.
    for (const std::string text : {"Hello, world", "W", "ü ñ €", "fi ffl"})
    {
      SCOPED_TRACE(text);
      const Dune::FieldVector<float, 2> size = font.render(text, texture);
      EXPECT_EQ(size[0], float(measuredWidth(font.font, text)));
      EXPECT_EQ(size[1], float(TTF_FontHeight(font.font)));
      const OrvoTest::Image image = OrvoTest::readTexture(texture.name);
      EXPECT_EQ(image.width, int(size[0]));
      EXPECT_EQ(image.height, int(size[1]));
      EXPECT_FALSE(inkRows(image).first == image.height) << "no ink";
      // The row includes texels without ink. If those were black, linear filtering would darken
      // the glyph edges.
      for (int x = 0; x < image.width; ++x) // white everywhere, so the current colour tints it
        EXPECT_EQ(image.at(x, image.height / 2).r, 255);
    }
  }

  TEST_F(TrueTypeFontTest, RenderUsesTheHandlesCurrentStyle)
  {
    TrueTypeFont font(fontPath, fontSize);
    Texture texture;
    const std::string text = "Bold and wide";
    const float normal = font.render(text, texture)[0];
    // Set directly on the SDL_ttf handle, without telling the wrapper, so render has to measure
    // again instead of reusing the earlier width.
    TTF_SetFontStyle(font.font, TTF_STYLE_BOLD);
    const float bold = font.render(text, texture)[0];
    EXPECT_EQ(bold, float(measuredWidth(font.font, text)));
    EXPECT_NE(bold, normal);
    TTF_SetFontStyle(font.font, TTF_STYLE_NORMAL);
  }

  TEST_F(TrueTypeFontTest, TopOfTheTextIsTextureRowZero)
  {
    TrueTypeFont font(fontPath, fontSize);
    Texture texture;
    font.render("'", texture); // ink near the top of the line
    const OrvoTest::Image high = OrvoTest::readTexture(texture.name);
    font.render(".", texture); // ink on the baseline
    const OrvoTest::Image low = OrvoTest::readTexture(texture.name);
    // The ascent is the distance from the top of the line to the baseline. The apostrophe must end
    // above the baseline and the full stop begin in the lower half of the ascent; an image stored
    // upside down would reverse their order.
    EXPECT_LT(inkRows(high).second, TTF_FontAscent(font.font));
    EXPECT_GT(inkRows(low).first, TTF_FontAscent(font.font) / 2);
    EXPECT_LT(inkRows(high).second, inkRows(low).first);
  }

  TEST_F(TrueTypeFontTest, EmptyTextHasZeroWidthAndATransparentTexture)
  {
    TrueTypeFont font(fontPath, fontSize);
    Texture texture;
    // Gives the texture real content first, so the checks show that the empty text replaced it.
    font.render("replaced", texture);
    // The reported width is 0 although the texture is one texel wide, so a caller has to take the
    // text's extent from the returned size and not from the texture.
    const Dune::FieldVector<float, 2> size = font.render("", texture);
    EXPECT_EQ(size[0], 0.0f);
    EXPECT_EQ(size[1], float(TTF_FontHeight(font.font)));
    const OrvoTest::Image image = OrvoTest::readTexture(texture.name);
    ASSERT_EQ(image.width, 1);
    EXPECT_EQ(image.alpha(0, 0), 0);
  }

  TEST_F(TrueTypeFontTest, TruncatedUtf8SequenceAtTheEnd)
  {
    TrueTypeFont font(fontPath, fontSize);
    Texture texture;
    // An incomplete three-byte sequence: SDL_ttf looks past the end; the padding keeps that inside our copy.
    const std::string text = "abc\xE2\x82";
    const Dune::FieldVector<float, 2> size = font.render(text, texture);
    // Only a lower bound, because what is drawn for the broken character is left open; the three
    // complete letters must still be there.
    EXPECT_GE(size[0], float(measuredWidth(font.font, "abc")));
  }

} // namespace
