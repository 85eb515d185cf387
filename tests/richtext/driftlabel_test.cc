//! \file
//! \brief DriftLabelWidget: glyph pixels against SDL_ttf's own rendering, texture size, background,
//!        refused geometry, click areas and the events they fire, re-entrant and deleting triggers.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <SDL_ttf.h>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>

#include <dune/orvo/driftlabel.hh>

#include "support/gl/glcontext.hh"
#include "support/process.hh"

namespace
{
  using Dune::Orvo::ActiveBox;
  using Dune::Orvo::DriftLabelWidget;
  using Dune::Orvo::Event;
  using Dune::Orvo::TextBox;
  using OrvoTest::Rgb;
  // Layout lengths and resolutions are single precision; one of the size cases below depends on
  // it.
  typedef DriftLabelWidget::Vector Vector;
  // Pointer positions are fractions of the widget, from 0 to 1 along both axes.
  typedef Dune::FieldVector<double, 2> Position;

  // Must name the same font as the path and default font set in setFontParameters(): the widget
  // finds it by those, the reference rendering by this path.
  const char* const fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  constexpr int fontSize = 16;

  //! a fresh parameter table with the default font
  void setFontParameters(int size = fontSize)
  {
    // Clearing first drops keys an earlier case has set, such as the background colour.
    Dune::Parameter::clear();
    Dune::Parameter::append("userinterface.typecase.path", std::string("/usr/share/fonts/truetype/dejavu"));
    Dune::Parameter::append("userinterface.typecase.defaultfont", std::string("DejaVuSans"));
    Dune::Parameter::append("userinterface.typecase.defaultsize", std::to_string(size));
  }

  // Kept outside the event so that its deletion can still be read once it is gone.
  struct Tally
  {
    int triggers = 0;
    int deletions = 0;
  };

  //! counts its triggers and its deletion; runs an optional action when triggered
  class CountingEvent : public Event
  {
  public:
    // Stores a reference, so the tally must outlive the event.
    explicit CountingEvent(Tally& tally, std::function<void()> action = {}) : tally_(tally), action_(action) {}
    ~CountingEvent() override { ++tally_.deletions; }
    void trigger() override
    {
      // Counted before the action runs, since the action may replace the text or destroy the
      // widget.
      ++tally_.triggers;
      if (action_)
        action_();
    }

  private:
    Tally& tally_;
    std::function<void()> action_;
  };

  class RichTextTest : public OrvoTest::GLTest
  {
  protected:
    void SetUp() override
    {
      // The base fixture runs first and provides the context that widgets need.
      OrvoTest::GLTest::SetUp();
      setFontParameters();
    }
    void TearDown() override { Dune::Parameter::clear(); }

    static constexpr float areaWidth = 200.0f;
    static constexpr float areaHeight = 60.0f;

    // The stream ends with this function, so the widget must have read its markup by the time the
    // constructor returns.
    static std::unique_ptr<DriftLabelWidget> make(const std::string& markup)
    {
      std::istringstream in(markup);
      return std::make_unique<DriftLabelWidget>(1.0f, Vector{areaWidth, areaHeight}, in);
    }

    //! the first click area of that name
    static const ActiveBox& area(const DriftLabelWidget& widget, const std::string& name)
    {
      // The result refers into the widget's own list. Tests turn it into a position before they
      // call setText(), which replaces the areas.
      for (const ActiveBox& box : widget.activeBoxes())
        if (box.eventName == name)
          return box;
      // Throwing ends the test with the missing name instead of going on with a wrong area.
      throw std::runtime_error("no area " + name);
    }

    //! the unit-square position showing a layout point
    static Position unit(const DriftLabelWidget& widget, float x, float y)
    {
      // Divides by the layout size: x = 50 in a widget 200 wide becomes 0.25.
      return Position{double(x) / widget.size()[0], double(y) / widget.size()[1]};
    }
    static Position centre(const DriftLabelWidget& widget, const ActiveBox& box)
    {
      // The midpoint keeps clicks clear of rounding at the edges of the area.
      return unit(widget, 0.5f * (box.lower[0] + box.upper[0]), 0.5f * (box.lower[1] + box.upper[1]));
    }

    static void click(DriftLabelWidget& widget, const Position& press, const Position& release)
    {
      widget.mouseButtonDown(press, 1);
      widget.mouseButtonUp(release, 2);
    }
  };

  // ---------------------------------------------------------------------------------------------
  // Pixels

  class RichTextPixels : public RichTextTest
  {
  public:
    // One context of 256 x 128 pixels serves the whole suite; width() and height() in the tests
    // refer to it.
    static void SetUpTestSuite() { createContext(256, 128); }

  protected:
    //! large enough for strokes several pixels wide
    static constexpr int largeFont = 40;
  };

  //! SDL_ttf's own rendering of a word: coverage, row 0 at the top
  struct Reference
  {
    int width = 0, height = 0;
    // Row by row, width * height entries from 0 to 255.
    std::vector<int> alpha;

    Reference(const std::string& word, int style, int size)
    {
      // SDL_ttf may be running already, because a widget has been built before.
      if (!TTF_WasInit())
        TTF_Init();
      TTF_Font* font = TTF_OpenFont(fontFile, size);
      if (!font)
        throw std::runtime_error("cannot open the font");
      // The style has to be set before rendering; it changes the glyphs and their widths.
      TTF_SetFontStyle(font, style);
      // Blended rendering puts the coverage into the alpha channel, so the white text colour plays
      // no part in the comparison.
      SDL_Surface* surface = TTF_RenderUTF8_Blended(font, word.c_str(), SDL_Color{255, 255, 255, 0});
      // The surface does not depend on the font. Closing it here also covers the case where
      // rendering failed.
      TTF_CloseFont(font);
      if (!surface)
        throw std::runtime_error("cannot render " + word);
      width = surface->w;
      height = surface->h;
      SDL_LockSurface(surface);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
          Uint32 pixel;
          // Rows are pitch bytes apart, which may be more than 4 * width. The copy avoids reading
          // the bytes through a pointer of another type.
          std::memcpy(&pixel, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + 4 * x, 4);
          Uint8 r, g, b, a;
          // Lets SDL unpack the channels, so their order in memory does not matter.
          SDL_GetRGBA(pixel, surface->format, &r, &g, &b, &a);
          alpha.push_back(a);
        }
      SDL_UnlockSurface(surface);
      SDL_FreeSurface(surface);
    }

    //! coverage at the relative point (s, t) of the word, both in [0, 1)
    int at(double s, double t) const { return alpha[std::size_t(int(t * height)) * width + int(s * width)]; }

    //! no coverage at (s, t) nor at the eight reference pixels around it
    bool blankAround(double s, double t) const
    {
      // The neighbourhood is clamped to the picture, so a point on its border is judged by fewer
      // than nine pixels.
      const int x = int(s * width), y = int(t * height);
      for (int j = std::max(0, y - 1); j <= std::min(height - 1, y + 1); ++j)
        for (int i = std::max(0, x - 1); i <= std::min(width - 1, x + 1); ++i)
          if (alpha[std::size_t(j) * width + i] != 0)
            return false;
      return true;
    }
  };

  // A pixel whose reference is partly covered, or lies next to a glyph, enters none of these
  // counts, because filtering may change it.
  struct WordCheck
  {
    long ink = 0;        //!< pixels fully covered in the reference
    long wrongInk = 0;   //!< of those, pixels not in the word's colour
    long wrongBlank = 0; //!< pixels well away from the reference's glyphs but not background
  };

  //! compare the picture inside a word's quad [x0, x1) x [y0, y1) (pixels) with SDL_ttf's rendering
  WordCheck compare(const OrvoTest::Image& image, const Reference& reference, double x0, double x1, double y0,
                    double y1, Rgb colour, Rgb background, bool flipped = false)
  {
    // The tolerance applies to each channel separately.
    const auto near = [](Rgb a, Rgb b, int tolerance) {
      return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    };
    WordCheck check;
    // Starts at the first whole pixel inside the quad and ends before the last partial one; a quad
    // that reaches past the right or bottom of the image is cut there.
    for (int row = int(std::ceil(y0)); row < int(y1) && row < image.height; ++row)
      for (int column = int(std::ceil(x0)); column < int(x1) && column < image.width; ++column)
      {
        // Samples at pixel centres. With x0 = 10 and x1 = 20, column 12 gives 0.25. As whole
        // pixels inside the quad are visited, s and t stay strictly between 0 and 1, which the
        // lookup in the reference requires.
        const double s = (column + 0.5 - x0) / (x1 - x0);
        double t = (row + 0.5 - y0) / (y1 - y0);
        if (flipped)
          t = 1.0 - t;
        const int a = reference.at(s, t);
        const Rgb seen = image.at(column, row);
        // From 224 of 255 upwards a pixel counts as ink. The wide tolerance of 80 allows for
        // softened strokes, while background is held to 40.
        if (a >= 224)
        {
          ++check.ink;
          check.wrongInk += !near(seen, colour, 80);
        }
        else if (reference.blankAround(s, t)) // clear of the glyph edges, which filtering may shift
          check.wrongBlank += !near(seen, background, 40);
      }
    return check;
  }

  TEST_F(RichTextPixels, GlyphsStandUprightWhereTheLayoutPutsThemInTheirColours)
  {
    // One texel a pixel: two pixels a layout unit, and the texture covers the framebuffer.
    constexpr float resolution = 2.0f;
    // Replaces the size of 16 from SetUp() and must come before the widget is built.
    setFontParameters(largeFont);
    std::istringstream in("\\color{1,0,0}Tg \\\\ \\color{0,0,1}\\bf yL");
    // The layout is 128 x 64 units, which at two pixels a unit makes a texture of 256 x 128, the
    // size of the framebuffer.
    DriftLabelWidget widget(resolution, Vector{width() / resolution, height() / resolution}, in);
    glEnable(GL_BLEND); // as a host does around the root's draw
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    widget.draw();
    glDisable(GL_BLEND);
    const OrvoTest::Image image = readPixels();
    OrvoTest::savePng(image, "richtext-words");

    struct Expected
    {
      const char* word;
      int style;
      Rgb colour;
    };
    // Styles in SDL_ttf's numbering, where 1 is bold, to match the \bf in the markup.
    const Expected expected[] = {{"Tg", 0, {255, 0, 0}}, {"yL", 1, {0, 0, 255}}};
    const Rgb white{255, 255, 255};

    ASSERT_NE(widget.parBox(), nullptr);
    const auto& children = widget.parBox()->children;
    const auto& positions = widget.parBox()->positions;
    // Boxes and positions are parallel lists and are walked together below.
    ASSERT_EQ(children.size(), positions.size());
    std::size_t n = 0;
    auto p = positions.begin();
    for (auto child = children.begin(); child != children.end(); ++child, ++p)
    {
      // A paragraph may hold children that are no words; these are skipped.
      const auto* box = dynamic_cast<const TextBox*>(*child);
      if (!box)
        continue;
      // Checked before the lookup, so an unexpected extra word fails the test and does not read
      // past the array.
      ASSERT_LT(n, std::size(expected));
      const Expected& e = expected[n++];
      SCOPED_TRACE(e.word);
      EXPECT_EQ(box->word, e.word);

      // A position is the left end of the baseline, and y grows downwards.
      const double x0 = resolution * (*p)[0], x1 = resolution * ((*p)[0] + box->width);
      // Top is baseline minus ascent, bottom baseline minus descent, where the descent is negative
      // below the line. A baseline at 20 with ascent 15 and descent -5 covers layout rows 5 to 25,
      // which are pixels 10 to 50.
      const double y0 = resolution * ((*p)[1] - box->ascent), y1 = resolution * ((*p)[1] - box->descent);
      const Reference reference(e.word, e.style, largeFont);
      const WordCheck upright = compare(image, reference, x0, x1, y0, y1, e.colour, white);
      // The shares below mean something only with a fair number of ink pixels.
      EXPECT_GT(upright.ink, 40);
      // At most 5 percent may be wrong: of 200 ink pixels, 10.
      EXPECT_LE(upright.wrongInk * 20, upright.ink) << upright.wrongInk << " of " << upright.ink << " ink pixels";
      EXPECT_LE(upright.wrongBlank * 20, upright.ink) << upright.wrongBlank << " stray pixels";
      // the same comparison against the word turned upside down must fail: the check sees orientation
      const WordCheck turned = compare(image, reference, x0, x1, y0, y1, e.colour, white, true);
      // Upside down, more than 20 percent must be wrong, well away from the 5 percent allowed
      // above.
      EXPECT_GT(turned.wrongInk * 5, turned.ink);

      // nothing of the word's colour outside its quad
      const OrvoTest::PixelBox inked = findColour(image, e.colour, 100);
      ASSERT_FALSE(inked.empty());
      // One pixel of slack on every side takes up rounding and filtering at the edge of the quad.
      EXPECT_GE(inked.left, int(x0) - 1);
      EXPECT_LE(inked.right, int(std::ceil(x1)) + 1);
      EXPECT_GE(inked.top, int(y0) - 1);
      EXPECT_LE(inked.bottom, int(std::ceil(y1)) + 1);
    }
    // Both words must have been met; a missing one would otherwise skip its checks.
    EXPECT_EQ(n, std::size(expected));

    // The paragraph's top-left corner is the texture's: the first baseline lies one ascent below the top.
    TTF_Font* font = TTF_OpenFont(fontFile, largeFont);
    ASSERT_NE(font, nullptr);
    // The font's ascent is in pixels, the position in layout units, hence the factor.
    EXPECT_FLOAT_EQ(resolution * positions.front()[1], float(TTF_FontAscent(font)));
    EXPECT_FLOAT_EQ(positions.front()[0], 0.0f);
    TTF_CloseFont(font);
  }

  TEST_F(RichTextPixels, ClickAreaLiesWhereTheButtonIsDrawn)
  {
    // one pixel a layout unit; the button on the second line, so its area depends on the paragraph's offset
    std::istringstream in("Top line \\\\ Then \\color{1,0,0}\\button{b}{HERE}");
    DriftLabelWidget widget(1.0f, Vector{float(width()), float(height())}, in);
    widget.draw();
    // The colour is set just before the button, so red pixels belong to its label.
    const OrvoTest::PixelBox ink = findColour(readPixels(), Rgb{255, 0, 0}, 100);
    ASSERT_FALSE(ink.empty());
    ASSERT_EQ(widget.activeBoxes().size(), 1u);
    const ActiveBox& b = widget.activeBoxes().front();
    // The ink must lie within the area, give or take a pixel. An area shifted by the height of a
    // line would fail.
    EXPECT_GE(ink.left, int(b.lower[0]) - 1);
    EXPECT_LE(ink.right, int(std::ceil(b.upper[0])) + 1);
    EXPECT_GE(ink.top, int(b.lower[1]) - 1);
    EXPECT_LE(ink.bottom, int(std::ceil(b.upper[1])) + 1);

    Tally tally;
    widget.setEvent("b", new CountingEvent(tally));
    // Aims at the middle of what is drawn and not of the area, so the click tests that the visible
    // label responds. Image rows and widget positions both count from the top, so y is not turned.
    const Position middle{(0.5 * (ink.left + ink.right)) / width(), (0.5 * (ink.top + ink.bottom)) / height()};
    click(widget, middle, middle);
    EXPECT_EQ(tally.triggers, 1);
    // The widget's destructor does not delete bound events, so the test has to ask for it.
    widget.deleteEvents();
  }

  TEST_F(RichTextPixels, FailedSetTextLeavesTheBackgroundAlone)
  {
    // Starts with valid text, so that old words left behind would show in the picture.
    std::istringstream in("\\button{one}{Some text}");
    DriftLabelWidget widget(1.0f, Vector{float(width()), float(height())}, in);
    // The unknown command stands in the middle, so parsing fails with some words already read.
    std::istringstream bad("More \\nosuchcommand text");
    EXPECT_THROW(widget.setText(bad), Dune::InvalidStateException);
    // Neither the old paragraph nor a half-built new one may remain.
    EXPECT_EQ(widget.parBox(), nullptr);
    widget.draw();
    // Tolerance 0: a single pixel that is not pure white fails.
    EXPECT_TRUE(findOther(readPixels(), Rgb{255, 255, 255}, 0).empty());
  }

  struct BackgroundCase
  {
    const char* name;
    const char* value; //!< null: no parameter
    // A parameter component c becomes 255 * c, so 0.2, 0.4 and 0.6 turn into 51, 102 and 153.
    Rgb colour;
  };

  const BackgroundCase backgroundCases[] = {
      {"Default", nullptr, {255, 255, 255}},
      {"FromParameter", "0.2 0.4 0.6", {51, 102, 153}},
  };

  TEST_F(RichTextPixels, BackgroundCoversTheUnitSquare)
  {
    for (const BackgroundCase& c : backgroundCases)
    {
      SCOPED_TRACE(c.name);
      // Removes the background set by the case before.
      setFontParameters();
      if (c.value)
        Dune::Parameter::append("userinterface.text.background", std::string(c.value));
      // The widget covers just part of the window, so the rest must not keep the previous picture.
      glClear(GL_COLOR_BUFFER_BIT);
      // the middle half of the window, as a container would place it
      glPushMatrix();
      glTranslated(0.25, 0.25, 0.0);
      glScaled(0.5, 0.5, 1.0);
      // Without a text the widget draws its background alone.
      DriftLabelWidget(1.0f, Vector{10.0f, 10.0f}).draw();
      glPopMatrix();
      const OrvoTest::Image image = readPixels();
      const OrvoTest::PixelBox box = findColour(image, c.colour, 2);
      // In a window of 256 x 128 the box runs from 64 to 192 across and from 32 to 96 down. Right
      // and bottom are the first pixels past the box.
      EXPECT_EQ(box.left, width() / 4);
      EXPECT_EQ(box.right, 3 * width() / 4);
      EXPECT_EQ(box.top, height() / 4);
      EXPECT_EQ(box.bottom, 3 * height() / 4);
      // The number of matching pixels equals the area of the box, so there are no holes in it.
      EXPECT_EQ(box.count, long(box.width()) * box.height());
    }
    setFontParameters();
    // A colour needs three numbers. Two are refused when the widget is built.
    Dune::Parameter::append("userinterface.text.background", std::string("1 2"));
    EXPECT_THROW(DriftLabelWidget(1.0f, Vector{10.0f, 10.0f}), Dune::ParameterInvalid);
  }

  // ---------------------------------------------------------------------------------------------
  // Texture size and refused geometry

  class RichTextGeometry : public RichTextTest
  {
  };

  struct SizeCase
  {
    const char* name;
    Vector resolution;
    Vector size;
    int width, height;
  };

  // 2.5 * 3 is 7.5 and becomes 8, and 2.5 becomes 3, where rounding halves to even would give 2.
  // In the second case 10.25 goes down to 10 and 6.5 up to 7. In the last, double precision would
  // give 10 and 11.
  const SizeCase sizeCases[] = {
      {"HalvesAwayFromZero", {2.5f, 2.5f}, {3.0f, 1.0f}, 8, 3},
      {"PerAxisResolution", {1.0f, 2.0f}, {10.25f, 3.25f}, 10, 7},
      {"BelowHalfDown", {3.0f, 3.0f}, {2.1f, 1.1f}, 6, 3},
      // the float products are exactly 10.5 and 11.5; the exact (double) products lie just below
      {"SinglePrecisionProduct", {2.1f, 2.3f}, {5.0f, 5.0f}, 11, 12},
  };

  TEST_F(RichTextGeometry, TextureHasTheRoundedPixelSize)
  {
    for (const SizeCase& c : sizeCases)
    {
      SCOPED_TRACE(c.name);
      std::istringstream in("x");
      const DriftLabelWidget widget(c.resolution, c.size, in);
      GLint w = 0, h = 0;
      glBindTexture(GL_TEXTURE_2D, widget.texture().name);
      // Asks OpenGL for the size of the texture itself and not the widget for what it meant to
      // allocate.
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
      glBindTexture(GL_TEXTURE_2D, 0);
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    }
  }

  TEST_F(RichTextGeometry, NonPositiveOrNonFiniteGeometryIsRefused)
  {
    const float inf = std::numeric_limits<float>::infinity();
    // NaN compares false with everything, so a plain test for "less than or equal to zero" lets it
    // through; hence its own case.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
      const char* name;
      Vector resolution;
      Vector size;
    };
    // In the last case 1e6 * 1e4 gives 1e10 texels across, more than an int can hold.
    const Case cases[] = {
        {"ZeroResolution", {0.0f, 1.0f}, {10.0f, 10.0f}},  {"NegativeResolution", {1.0f, -1.0f}, {10.0f, 10.0f}},
        {"NaNResolution", {nan, nan}, {10.0f, 10.0f}},     {"ZeroWidth", {1.0f, 1.0f}, {0.0f, 10.0f}},
        {"NegativeHeight", {1.0f, 1.0f}, {10.0f, -2.0f}},  {"InfiniteWidth", {1.0f, 1.0f}, {inf, 10.0f}},
        {"TextureBeyondInt", {1e6f, 1.0f}, {1e4f, 10.0f}},
    };
    for (const Case& c : cases)
    {
      SCOPED_TRACE(c.name);
      std::istringstream in("x");
      EXPECT_THROW(DriftLabelWidget(c.resolution, c.size, in), Dune::InvalidStateException);
    }
    // The constructor that takes one resolution for both axes and no text must refuse as well.
    EXPECT_THROW(DriftLabelWidget(0.0f, Vector{1.0f, 1.0f}), Dune::InvalidStateException);
  }

  TEST_F(RichTextGeometry, LeavesTheMatricesAsFoundAndFreesItsGLObjects)
  {
    const auto modelview = []
    {
      std::array<GLdouble, 16> m;
      glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
      return m;
    };
    const auto depth = []
    {
      GLint d = 0;
      glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d);
      return d;
    };
    const std::string markup = "\\button{x}{Some text}";
    std::istringstream first(markup);
    // The reference picture is made before the modelview matrix is changed. The temporary widget
    // lives until its texture has been read.
    const OrvoTest::Image expected =
        OrvoTest::readTexture(DriftLabelWidget(2.0f, Vector{40.0f, 20.0f}, first).texture().name);
    // Guards the comparison below: two blank textures would be equal too.
    ASSERT_TRUE(std::any_of(expected.rgba.begin() + 3, expected.rgba.end(), [](unsigned char c) { return c; }));

    glMatrixMode(GL_MODELVIEW);
    // An offset and unequal scales, so a text rendered under this matrix would come out different.
    glTranslated(0.25, 0.5, 0.0);
    glScaled(0.5, 0.25, 1.0);
    const auto matrix = modelview();
    // The stack depth is watched as well, because an extra push could leave the same matrix on
    // top.
    const GLint level = depth();

    GLuint list = 0, texture = 0;
    {
      std::istringstream in(markup);
      DriftLabelWidget widget(2.0f, Vector{40.0f, 20.0f}, in);
      // the text is rendered into the texture whatever the caller's modelview matrix
      EXPECT_EQ(OrvoTest::readTexture(widget.texture().name).rgba, expected.rgba);
      std::istringstream again("Other text");
      // A second text renders into the texture again, so the matrix checks below cover setText()
      // and draw() besides the constructor.
      widget.setText(again);
      widget.draw();
      EXPECT_EQ(modelview(), matrix);
      EXPECT_EQ(depth(), level);
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      // The names are copied out because the widget is gone when they are checked.
      list = widget.displayList().name();
      texture = widget.texture().name;
      ASSERT_NE(list, 0u);
      ASSERT_NE(texture, 0u);
      // Without this, the list could be reported as freed below although it never existed.
      ASSERT_TRUE(glIsList(list));
    }
    EXPECT_FALSE(glIsList(list));
    EXPECT_FALSE(glIsTexture(texture));
  }

  TEST_F(RichTextGeometry, ConstructionWithoutContextThrowsGLError)
  {
    // From here until SetUp() no context is current, so the widget cannot get a display list.
    OrvoTest::GLContext::release();
    std::string what;
    try
    {
      DriftLabelWidget widget(1.0f, Vector{10.0f, 10.0f});
    }
    catch (const Dune::Orvo::GLError& e)
    {
      what = e.what();
    }
    // Comes before the check, so that the context is back even when the check fails.
    SetUp(); // back to the suite's context
    // If nothing was thrown the text is empty and the search fails, so a missing exception is
    // caught here too.
    EXPECT_NE(what.find("]: Unable to allocate display list."), std::string::npos) << what;
  }

  // ---------------------------------------------------------------------------------------------
  // Clicks and events

  class RichTextClicks : public RichTextTest
  {
  };

  // Places by name, since their coordinates depend on the font and are known once a widget has
  // laid out its text.
  enum Spot
  {
    centreOne,
    centreTwo,
    lowerOne, //!< the top-left corner of area one
    upperOne, //!< its bottom-right corner
    outside
  };

  struct ClickCase
  {
    const char* name;
    Spot press;
    bool moveOut; //!< the pointer leaves for outside every area between press and release
    Spot release;
    // Name of the event that must fire once.
    const char* fired; //!< "" for none
  };

  // The corner case presses on one corner and releases on the opposite one, so both edges of an
  // area belong to it. The last three show that press and release must hit the same area, and that
  // leaving it cancels nothing unless the release is outside.
  const ClickCase clickCases[] = {
      {"InsideOne", centreOne, false, centreOne, "one"},
      {"InsideTwo", centreTwo, false, centreTwo, "two"},
      {"CornersIncluded", lowerOne, false, upperOne, "one"},
      {"MovedAwayAndBack", centreOne, true, centreOne, "one"},
      {"ReleasedOnTheOther", centreOne, false, centreTwo, ""},
      {"MovedOutReleasedOutside", centreOne, true, outside, ""},
      {"PressedOutsideReleasedInside", outside, false, centreOne, ""},
  };

  TEST_F(RichTextClicks, AClickFiresExactlyTheEventOfTheAreaPressedAndReleasedOn)
  {
    for (const ClickCase& c : clickCases)
    {
      SCOPED_TRACE(c.name);
      // A new widget for each case, so no press or binding carries over.
      auto widget = make("\\button{one}{First} \\button{two}{Second}");
      ASSERT_EQ(widget->activeBoxes().size(), 2u);
      Tally one, two;
      widget->setEvent("one", new CountingEvent(one));
      widget->setEvent("two", new CountingEvent(two));
      const ActiveBox& a = area(*widget, "one");
      // Turns a spot into widget coordinates for the layout at hand. It keeps using the area found
      // above, which holds as long as the text is not changed.
      const auto at = [&](Spot spot)
      {
        switch (spot)
        {
        case centreOne:
          return centre(*widget, a);
        case centreTwo:
          return centre(*widget, area(*widget, "two"));
        case lowerOne:
          return unit(*widget, a.lower[0], a.lower[1]);
        case upperOne:
          return unit(*widget, a.upper[0], a.upper[1]);
        case outside:
          break;
        }
        // In layout units this is (198, 59.4), near the bottom right corner. The two short labels
        // must not reach that far.
        return Position{0.99, 0.99};
      };

      widget->mouseButtonDown(at(c.press), 1);
      if (c.moveOut)
        widget->mouseMove(at(outside), Position{0.1, 0.1}, 2);
      widget->mouseButtonUp(at(c.release), 3);
      // The comparison yields 1 for the named event and 0 otherwise, so a double trigger fails as
      // well.
      EXPECT_EQ(one.triggers, std::string(c.fired) == "one");
      EXPECT_EQ(two.triggers, std::string(c.fired) == "two");
      // Cleared by the release in all cases, whether an event fired or not.
      EXPECT_EQ(widget->pressed(), nullptr);
      // the release cleared the press: releasing again where it began fires nothing more
      widget->mouseButtonUp(at(c.press), 4);
      // The total is unchanged after a release that had no press before it.
      EXPECT_EQ(one.triggers + two.triggers, std::string(c.fired).empty() ? 0 : 1);
      widget->deleteEvents();
    }
  }

  TEST_F(RichTextClicks, OverlappingAreasTheLaterInTheTextWins)
  {
    // "over" is placed on top of the beginning of "under" and comes later in the text
    auto widget = make("\\button{under}{Underneath} \\absolute{0}{0}{\\button{over}{X}}");
    Tally under, over;
    widget->setEvent("under", new CountingEvent(under));
    widget->setEvent("over", new CountingEvent(over));
    const ActiveBox& u = area(*widget, "under");
    const ActiveBox& o = area(*widget, "over");
    // "over" must end before "under" does, or there would be no place that belongs to "under"
    // alone.
    ASSERT_LT(o.upper[0], u.upper[0]);
    const Position both = centre(*widget, o);
    // Halfway between the two right edges: if "over" ends at 12 and "under" at 90, this is x = 51.
    const Position underOnly = unit(*widget, 0.5f * (o.upper[0] + u.upper[0]), 0.5f * (u.lower[1] + u.upper[1]));

    click(*widget, both, both);
    EXPECT_EQ(over.triggers, 1);
    EXPECT_EQ(under.triggers, 0);
    click(*widget, both, underOnly); // pressed "over", released outside it
    EXPECT_EQ(over.triggers, 1);
    // Both points lie in "under", yet it stays silent, because the press was given to "over".
    EXPECT_EQ(under.triggers, 0);
    click(*widget, underOnly, underOnly);
    EXPECT_EQ(under.triggers, 1);
    widget->deleteEvents();
  }

  TEST_F(RichTextClicks, FailedSetTextLeavesNoLiveClickArea)
  {
    auto widget = make("\\button{one}{First}");
    Tally tally;
    widget->setEvent("one", new CountingEvent(tally));
    // Computed while the area exists; the failed setText() below removes it.
    const Position c = centre(*widget, area(*widget, "one"));

    widget->mouseButtonDown(c, 1);
    // The button stands before the unknown command, so an area has been read when parsing fails
    // and must be dropped again.
    std::istringstream bad("\\button{one}{First} \\nosuchcommand");
    EXPECT_THROW(widget->setText(bad), Dune::InvalidStateException);
    EXPECT_TRUE(widget->activeBoxes().empty());
    EXPECT_EQ(widget->pressed(), nullptr);

    // An area that survived would either trigger or print that its event is undefined. Capturing
    // the stream rules out the second.
    testing::internal::CaptureStderr();
    widget->mouseButtonUp(c, 2); // the press made before the failure
    click(*widget, c, c);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(tally.triggers, 0);

    std::istringstream good("\\button{one}{First}");
    widget->setText(good);
    // The same markup puts the area back at the same place, and the binding made before the
    // failure still holds.
    click(*widget, c, c);
    EXPECT_EQ(tally.triggers, 1);
    widget->deleteEvents();
  }

  // setEvent() hands back the event bound before, or null, and deletes nothing. The test therefore
  // keeps both pointers and frees them itself.
  TEST_F(RichTextClicks, SetEventBindsReplacesAndUnbinds)
  {
    auto widget = make("\\button{x}{Press}");
    const Position c = centre(*widget, area(*widget, "x"));
    // Printed when an area without an event is clicked.
    const std::string undefined = "Error: Event 'x' undefined.\n";
    Tally first, second;
    auto* e1 = new CountingEvent(first);
    auto* e2 = new CountingEvent(second);

    EXPECT_EQ(widget->setEvent("x", nullptr), nullptr); // unbound stays unbound
    testing::internal::CaptureStderr();
    click(*widget, c, c);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), undefined);

    EXPECT_EQ(widget->setEvent("x", e1), nullptr);
    click(*widget, c, c);
    EXPECT_EQ(widget->setEvent("x", e2), e1);
    click(*widget, c, c);
    // Replacing the event sends the second click to the new one alone.
    EXPECT_EQ(first.triggers, 1);
    EXPECT_EQ(second.triggers, 1);

    EXPECT_EQ(widget->setEvent("x", nullptr), e2);
    testing::internal::CaptureStderr();
    click(*widget, c, c);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), undefined);
    EXPECT_EQ(second.triggers, 1);

    // Binding the first event again works because replacing it had not deleted it.
    EXPECT_EQ(widget->setEvent("x", e1), nullptr);
    widget.reset(); // the destructor leaves bound events alone
    EXPECT_EQ(first.deletions, 0);
    delete e1;
    delete e2;
  }

  TEST_F(RichTextClicks, EventUnderTwoNamesIsDeletedOnce)
  {
    auto widget = make("\\button{a}{Alpha} \\button{b}{Beta}");
    Tally tally, other;
    // One object under two names: deleting once for each name would free it twice.
    auto* shared = new CountingEvent(tally);
    EXPECT_EQ(widget->setEvent("a", shared), nullptr);
    EXPECT_EQ(widget->setEvent("b", shared), nullptr);
    // No button in the text carries this name, yet the binding counts and its event is deleted
    // with the others.
    widget->setEvent("c", new CountingEvent(other));
    const Position a = centre(*widget, area(*widget, "a"));
    const Position b = centre(*widget, area(*widget, "b"));
    click(*widget, a, a);
    click(*widget, b, b);
    EXPECT_EQ(tally.triggers, 2);

    widget->deleteEvents();
    // Two names, one deletion.
    EXPECT_EQ(tally.deletions, 1);
    EXPECT_EQ(other.deletions, 1);
    // Null shows that the binding is gone and no pointer to the deleted event is kept.
    EXPECT_EQ(widget->setEvent("a", nullptr), nullptr);
    EXPECT_EQ(widget->setEvent("b", nullptr), nullptr);
    testing::internal::CaptureStderr();
    click(*widget, a, a);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Event 'a' undefined.\n");
  }

  TEST_F(RichTextClicks, TriggerMayReplaceTheText)
  {
    auto widget = make("\\button{go}{Go}");
    Tally tally;
    bool replaced = false;
    widget->setEvent("go", new CountingEvent(tally,
                                             [&]
                                             {
                                               // The click on the new text runs the same event
                                               // again, which then just counts.
                                               if (replaced)
                                                 return;
                                               replaced = true;
                                               std::istringstream moved("Words before \\button{go}{Go}");
                                               // Runs inside mouseButtonUp(), so the areas are
                                               // replaced while the widget is still handling the
                                               // release.
                                               widget->setText(moved);
                                             }));
    const Position before = centre(*widget, area(*widget, "go"));
    click(*widget, before, before);
    EXPECT_EQ(tally.triggers, 1);
    ASSERT_TRUE(replaced);
    // The press belonged to an area of the old text and must not outlive it.
    EXPECT_EQ(widget->pressed(), nullptr);

    // the binding holds for the new text; the area moved with it
    const Position after = centre(*widget, area(*widget, "go"));
    // The label has to move by more than 0.1, or 20 of the 200 layout units, so that its old
    // centre is no longer inside it.
    ASSERT_GT(after[0], before[0] + 0.1);
    click(*widget, before, before);
    EXPECT_EQ(tally.triggers, 1);
    click(*widget, after, after);
    EXPECT_EQ(tally.triggers, 2);
    widget->deleteEvents();
  }

  TEST_F(RichTextClicks, TextFromAFileOpenedAsNamed)
  {
    OrvoTest::TempDir dir("richtext");
    const std::string file = dir / "label.txt";
    OrvoTest::writeFile(file, "\\button{f}{From the file}");
    // A string is taken as a file name, while the other tests pass the markup itself as a stream.
    DriftLabelWidget widget(1.0f, Vector{areaWidth, areaHeight}, file);
    ASSERT_EQ(widget.activeBoxes().size(), 1u);
    EXPECT_EQ(widget.activeBoxes().front().eventName, "f");

    // a file that cannot be opened is an empty text, silently
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    widget.setText(dir / "missing.txt");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Unlike after a failed parse, there is a paragraph here, just one without children.
    ASSERT_NE(widget.parBox(), nullptr);
    EXPECT_TRUE(widget.parBox()->children.empty());
    EXPECT_TRUE(widget.activeBoxes().empty());
  }

  TEST_F(RichTextClicks, TriggerMayDeleteTheWidget)
  {
    // The widget lives in a buffer that its event poisons after destroying it: any write the widget makes
    // to itself after the trigger shows in the buffer.
    constexpr unsigned char poison = 0xA5;
    // Placement new does not align the memory, so the buffer must have the widget's alignment.
    alignas(DriftLabelWidget) unsigned char storage[sizeof(DriftLabelWidget)];
    std::istringstream in("\\button{close}{Close}");
    DriftLabelWidget* widget = new (storage) DriftLabelWidget(1.0f, Vector{areaWidth, areaHeight}, in);
    Tally tally;
    auto* event = new CountingEvent(tally,
                                    [&]
                                    {
                                      // The destructor is called directly because the memory is
                                      // the buffer's and must not be freed. It runs within
                                      // mouseButtonUp(), which then returns into an object that no
                                      // longer exists.
                                      widget->~DriftLabelWidget();
                                      std::memset(storage, poison, sizeof(storage));
                                    });
    widget->setEvent("close", event);
    // The position has to be known before the click, as the widget cannot be asked afterwards.
    const Position c = centre(*widget, area(*widget, "close"));
    widget->mouseButtonDown(c, 1);
    widget->mouseButtonUp(c, 2);
    EXPECT_EQ(tally.triggers, 1);
    std::size_t touched = 0;
    // Counts the bytes that no longer hold the pattern. A member reset after the trigger, for
    // instance to forget the press, would change some of them.
    for (unsigned char byte : storage)
      touched += byte != poison;
    EXPECT_EQ(touched, 0u);
    // The event is still running while the widget is destroyed, so the destructor must leave it
    // alone; the test deletes it afterwards.
    EXPECT_EQ(tally.deletions, 0);
    delete event;
  }

} // namespace
