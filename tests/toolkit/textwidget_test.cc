//! \file
//! \brief TextWidget: the text quad's span per alignment against the font's own width, colours and alpha.

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>

#include <dune/orvo/textwidget.hh>

#include "support/gl/glcontext.hh"

namespace
{
  using Dune::Orvo::TextWidget;
  using Dune::Orvo::TrueTypeFont;
  using OrvoTest::Rgb;

  // This font has to be installed on the machine. Expected widths are measured from it at run time
  // instead of being written down as numbers.
  const char* const fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  constexpr int fontSize = 16;

  // Gives each case an empty parameter set, a green window and blending switched on. A test that
  // needs its own colours appends the keys before it builds the widget.
  class TextWidgetTest : public OrvoTest::GLTest
  {
  protected:
    void SetUp() override
    {
      // The base class goes first, because the GL calls below need a current context.
      OrvoTest::GLTest::SetUp();
      // Parameters are shared by the whole process, so keys left by another test would otherwise
      // change the widget's colours.
      Dune::Parameter::clear();
      glClearColor(0.0f, 1.0f, 0.0f, 1.0f); // green around the widgets: neither text nor background
      glClear(GL_COLOR_BUFFER_BIT);
      glEnable(GL_BLEND); // as a host does around the root's draw
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    void TearDown() override { Dune::Parameter::clear(); }

    // The font library's own measure, used as a reference independent of the widget's arithmetic.
    static float widthOf(const TrueTypeFont& font, const std::string& text)
    {
      int w = 0, h = 0;
      TTF_SizeUTF8(font.font, text.c_str(), &w, &h);
      return float(w);
    }

    //! draw the widget into the middle half of the window, as a container would place it
    static void drawCentred(TextWidget& widget)
    {
      glPushMatrix();
      // GL applies the transformation given last first: x = 1 is scaled to 0.5 and then moved to
      // 0.75, so the widget's unit square covers x from 0.25 to 0.75.
      glTranslated(0.25, 0.0, 0.0);
      glScaled(0.5, 1.0, 1.0);
      widget.draw();
      glPopMatrix();
    }

    TrueTypeFont font{fontPath, fontSize};
  };

  struct SpanCase
  {
    const char* name;
    TextWidget::Alignment alignment;
    const char* text;
  };

  // The short text fits into the widget. The long one does not, and the alignment then decides on
  // which side it sticks out.
  const SpanCase spanCases[] = {
      {"Left", TextWidget::left, "Tex"},
      {"Center", TextWidget::center, "Tex"},
      {"Right", TextWidget::right, "Tex"},
      {"LeftOverrunsRight", TextWidget::left, "Wide text, wider than the widget"},
      {"CenterOverrunsBoth", TextWidget::center, "Wide text, wider than the widget"},
      {"RightOverrunsLeft", TextWidget::right, "Wide text, wider than the widget"},
  };

  class TextSpan : public TextWidgetTest, public testing::WithParamInterface<SpanCase>
  {
  };

  TEST_P(TextSpan, FollowsTheRenderedWidthAndIsNotClipped)
  {
    const SpanCase& c = GetParam();
    // Must agree with the half-window placement in drawCentred; otherwise the text would be
    // stretched and the pixel checks below would miss.
    const float pixelWidth = float(width() / 2); // the widget's width on screen: texels map 1:1 along x
    TextWidget widget(font, pixelWidth, c.text, c.alignment, 1.0f);
    const float w = widthOf(font, c.text);
    // Positions are fractions of the widget's width. With pixelWidth 200 and w = 50 the left edge
    // is 0, 0.375 or 0.75 for left, center and right. With w = 300 it is 0, -0.25 or -0.5; a
    // negative value lies left of the widget and is kept, not clamped.
    const float expectedLeft = c.alignment == TextWidget::left     ? 0.0f
                               : c.alignment == TextWidget::center ? 0.5f - w / (2.0f * pixelWidth)
                                                                   : 1.0f - w / pixelWidth;
    EXPECT_FLOAT_EQ(widget.textLeft(), expectedLeft);
    EXPECT_FLOAT_EQ(widget.textRight() - widget.textLeft(), w / pixelWidth);

    drawCentred(widget);
    const OrvoTest::Image image = readPixels();
    OrvoTest::savePng(image, std::string("textwidget-") + c.name);
    const OrvoTest::PixelBox background = findColour(image, Rgb{255, 255, 255}, 0);
    EXPECT_EQ(background.left, width() / 4);
    // The box's right bound is one past its last column. An exact match at both ends shows that
    // overrunning text does not widen the background.
    EXPECT_EQ(background.right, 3 * width() / 4);

    // Ink (dark pixels) lies inside the quad's span on screen, and reaches near both of its ends.
    const OrvoTest::PixelBox ink = findColour(image, Rgb{0, 0, 0}, 100);
    ASSERT_FALSE(ink.empty());
    const float spanLeft = width() / 4 + widget.textLeft() * pixelWidth;
    const float spanRight = width() / 4 + widget.textRight() * pixelWidth;
    // A span that starts left of the window is cut by the window itself, so the ink then begins at
    // column 0. The right end is treated the same way.
    if (spanLeft >= 0)
    {
      EXPECT_GE(ink.left, spanLeft - 1);
      // Glyphs have blank margins, so ink may begin a few pixels inside the quad; outwards only
      // one pixel is allowed for rounding.
      EXPECT_LE(ink.left, spanLeft + 4);
    }
    else
      EXPECT_EQ(ink.left, 0);
    if (spanRight <= width())
    {
      EXPECT_LE(ink.right, spanRight + 1);
      EXPECT_GE(ink.right, spanRight - 4);
    }
    else
      EXPECT_EQ(ink.right, width());
    // Upright: the top of a capital T (its bar) is in the upper half with the y-down projection.
    EXPECT_LT(ink.top, height() / 2);
  }

  INSTANTIATE_TEST_SUITE_P(Alignments, TextSpan, testing::ValuesIn(spanCases),
                           [](const testing::TestParamInfo<SpanCase>& info) { return info.param.name; });

  TEST_F(TextWidgetTest, SetTextKeepsOrChangesTheAlignment)
  {
    TextWidget widget(font, 200.0f, "one", TextWidget::left, 1.0f);
    widget.setText("two", TextWidget::right);
    // Without an alignment argument the most recent one stays, here right from the call before and
    // not left from the constructor. The right edge remains at 1 while the left edge follows the
    // new text's width.
    widget.setText("three");
    EXPECT_FLOAT_EQ(widget.textRight(), 1.0f);
    EXPECT_FLOAT_EQ(widget.textLeft(), 1.0f - widthOf(font, "three") / 200.0f);
  }

  TEST_F(TextWidgetTest, EmptyTextAndZeroAlphaShowOnlyTheBackground)
  {
    // Set before the widgets are built, because the constructor already reads the colours: a
    // malformed one makes it throw.
    Dune::Parameter::append("userinterface.text.background", "0 0 1");
    Dune::Parameter::append("userinterface.text.color", "1 0 0");
    TextWidget empty(font, float(width()), "", TextWidget::center, 1.0f);
    EXPECT_EQ(empty.textLeft(), empty.textRight());
    TextWidget invisible(font, float(width()), "Hidden", TextWidget::left, 0.0f);
    for (TextWidget* widget : {&empty, &invisible})
    {
      widget->draw();
      const OrvoTest::PixelBox blue = findColour(readPixels(), Rgb{0, 0, 255}, 0);
      // The count covers the whole window, so a single pixel touched by text would fail it. The
      // cast widens the product before it is computed.
      EXPECT_EQ(blue.count, long(width()) * height()); // opaque background, no text
    }
  }

  TEST_F(TextWidgetTest, TextColourFromTheParameters)
  {
    Dune::Parameter::append("userinterface.text.color", "1 0 0");
    // The capital's straight stems give fully covered pixels, which come out as the exact text
    // colour; pixels on the glyph edges are blended with the background and would not match at
    // tolerance 0.
    TextWidget widget(font, float(width()), "HHH", TextWidget::left, 1.0f);
    widget.draw();
    const OrvoTest::PixelBox red = findColour(readPixels(), Rgb{255, 0, 0}, 0);
    EXPECT_FALSE(red.empty()); // fully covered glyph pixels
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    // Left enabled, texturing would make whatever is drawn next sample the glyph texture.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  TEST_F(TextWidgetTest, RefusesNonPositivePixelWidthAndBadColours)
  {
    // The text's span is its width divided by this value, so zero or a negative width gives no
    // usable position and is refused on construction.
    for (float bad : {0.0f, -10.0f})
      EXPECT_THROW(TextWidget(font, bad, "x", TextWidget::left, 1.0f), Dune::InvalidStateException);
    // A colour is given as three numbers, so a colour name cannot be parsed.
    Dune::Parameter::append("userinterface.text.color", "red");
    EXPECT_THROW(TextWidget(font, 10.0f, "x", TextWidget::left, 1.0f), Dune::ParameterInvalid);
  }

} // namespace
