//! \file
//! \brief Layout boxes: measures under the font state stack, groups, anchors, paragraph line breaking
//!        against hand-computed and font-measured positions, debug prints, and pixels drawn in GL.

#include <unistd.h>

#include <cmath>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <dune/orvo/text/box.hh>

#include "support/gl/glcontext.hh"
#include "textcheck.hh"

namespace
{
  using namespace Dune::Orvo;
  using Point = BoxInterface::Point;
  using Color = Dune::FieldVector<float, 4>;

  // --- a box of fixed measures that records what reaches it -------------------------------------

  struct Drawn
  {
    int id;
    // The point handed to render: the left end of the box on its baseline.
    Point origin;
  };

  // The log is shared by all fixed boxes and outlives a test, so BoxTest::SetUp empties it.
  // Entries stand in drawing order.
  std::vector<Drawn>& drawn()
  {
    static std::vector<Drawn> log;
    return log;
  }

  // Number of FixedBox objects in existence. InvalidAnchorsThrowAndTakeNoBox reads it as an
  // absolute count, which holds only if earlier tests in the same process left no FixedBox behind.
  int alive = 0;

  // The measures are set in the constructor and align() leaves them alone, so expected positions
  // in the group and paragraph tests can be worked out by hand, without a font. Rendering writes
  // to drawn() and makes no GL call, so these tests need no context.
  class FixedBox : public BoxInterface
  {
  public:
    //! setsLeading >= 0: align sets the top state's leading to it
    FixedBox(int id, float w, float a, float d, float stretchWeight = 0.0f, float setsLeading = -1.0f)
        : id(id), setsLeading(setsLeading)
    {
      width = w;
      ascent = a;
      descent = d;
      stretch = stretchWeight;
      ++alive;
    }
    ~FixedBox() override { --alive; }

    // Counts its calls, which shows whether a container aligns a child once per pass. Unlike a
    // LeadingBox, which takes a factor of the line height, setsLeading is put into the state as it
    // is.
    void align(TypeCase& fonts) override
    {
      ++aligned;
      if (setsLeading >= 0.0f)
        fonts.top().leading = setsLeading;
    }
    void print(std::ostream& out, const Dune::Indent& indent) const override
    {
      out << indent << "FixedBox( " << id << " )";
      printMeasures(out);
    }
    void render(const Point& origin) const override { drawn().push_back({id, origin}); }
    // Reports an area without size, both corners at the origin, with the id as its event name. A
    // test can thus read the position a container passes down from lower.
    void gatherActive(const Point& origin, std::list<ActiveBox>& boxes) const override
    {
      boxes.push_back({origin, origin, std::to_string(id)});
    }

    int id;
    float setsLeading;
    int aligned = 0;
  };

  // Absolute tolerance per coordinate, for positions that are sums of floats: 8.5 and 8.50005 are
  // near, 8.5 and 8.5002 are not.
  bool near(const Point& a, const Point& b)
  {
    const float tolerance = 1e-4f;
    return std::abs(a[0] - b[0]) < tolerance && std::abs(a[1] - b[1]) < tolerance;
  }

  // Used in failure messages, where a list of positions tells more than a failed comparison.
  std::string show(const std::vector<Point>& points)
  {
    std::ostringstream out;
    for (const Point& p : points)
      out << "(" << p[0] << ", " << p[1] << ") ";
    return out.str();
  }

  //! Fonts set up with the default font; for fixed boxes the blank is 1 unit and the leading 1.
  class BoxTest : public ::testing::Test
  {
  protected:
    // GoogleTest makes a new fixture object for each test, so fonts starts afresh, but the drawing
    // log is static and has to be emptied here. Checks such as drawn().size() == 3 depend on that.
    void SetUp() override
    {
      installation = &OrvoTest::Installation::instance();
      OrvoTest::setFontParameters(OrvoTest::fontDirectory, fontSize);
      fonts.setup();
      drawn().clear();
    }

    // To be called in the test body, after SetUp, because it overrides values of the set-up fonts.
    // It changes the top state only; the blank is counted in pixels and becomes one layout unit as
    // long as fonts.scale is left alone.
    void unitSpaceAndLeading()
    {
      fonts.spaceWidth = 1;
      fonts.top().leading = 1.0f;
    }

    static constexpr int fontSize = 16;
    OrvoTest::Installation* installation = nullptr;
    TypeCase fonts;
  };

  // --- leaf boxes -------------------------------------------------------------------------------

  struct WordCase
  {
    const char* name;
    std::string word;
    // Style bits as SDL_ttf defines them: 0 plain, 1 bold, 2 italic.
    int style;
  };
  // GoogleTest finds this overload by argument-dependent lookup and prints the case's name where
  // it would otherwise dump the bytes of the struct.
  void PrintTo(const WordCase& c, std::ostream* os)
  {
    *os << c.name;
  }

  class TextBoxMeasure : public BoxTest, public ::testing::WithParamInterface<WordCase>
  {
  };

  // Checks that align() takes over the state's colour, style and font and converts pixels to
  // layout units by dividing by the scale. The expected values come from a separate measurement of
  // the same font file, so nothing depends on the particular font.
  TEST_P(TextBoxMeasure, TakesTheFontsWidthAndHeightInLayoutUnits)
  {
    const WordCase& c = GetParam();
    const OrvoTest::Measure measure(OrvoTest::defaultFontFile(), fontSize);
    // Different factors for x and y, so that a width divided by the y scale, or a height by the x
    // scale, fails the test.
    fonts.scale = Point{2.0f, 4.0f};
    fonts.top().style = c.style;
    fonts.top().color = Color{0.5f, 0.25f, 1.0f, 0.75f};

    TextBox box(c.word);
    box.align(fonts);
    // Three zero bytes follow the word in the expected measurement. A UTF-8 lead byte announces at
    // most three more bytes, so the cut-off sequence at the end of TruncatedUtf8 meets zeros
    // there.
    std::string padded = c.word;
    padded.append(3, '\0');
    EXPECT_EQ(box.width, float(measure.width(padded, c.style)) / 2.0f);
    EXPECT_EQ(box.ascent, float(measure.ascent()) / 4.0f);
    EXPECT_EQ(box.descent, float(measure.descent()) / 4.0f);
    EXPECT_EQ(box.stretch, 0.0f);
    EXPECT_EQ(box.color, fonts.top().color);
    EXPECT_EQ(box.style, c.style);
    EXPECT_EQ(box.font, fonts.defaultFont);
  }

  // The UTF-8 word is split into two literals because a hex escape takes every hex digit that
  // follows: without the split, the e would become part of the escape before it.
  const WordCase wordCases[] = {
      {"Plain", "Hello", 0},
      {"Bold", "Hello", 1},
      {"ItalicUtf8",
       "Gr\xc3\xbc\xc3\x9f"
       "e",
       2},
      {"TruncatedUtf8", "ab\xc3", 0},
  };
  // The name function makes the case names part of the test names, so they must be unique and
  // consist of letters and digits.
  INSTANTIATE_TEST_SUITE_P(Words, TextBoxMeasure, ::testing::ValuesIn(wordCases),
                           [](const ::testing::TestParamInfo<WordCase>& info) { return info.param.name; });

  // Each box is aligned directly on the one top state, without a group to push and pop it, so the
  // changes stay visible between the steps and the number of states stays 1.
  TEST_F(BoxTest, StateBoxesChangeOnlyTheTopStateAndTakeNoRoom)
  {
    fonts.scale = Point{1.0f, 2.0f};
    ColorBox color(Color{1.0f, 0.0f, 0.0f, 1.0f});
    BoldBox bold;
    ItalicBox italic;
    FontBox font({OrvoTest::fontName, 40});
    LeadingBox leading(0.5f);
    HorizontalFillBox fill;

    color.align(fonts);
    EXPECT_EQ(fonts.top().color, color.color);
    bold.align(fonts);
    EXPECT_EQ(fonts.top().style, 1);
    italic.align(fonts);
    EXPECT_EQ(fonts.top().style, 2); // replaces bold
    // Comes before the LeadingBox on purpose: the leading is then computed while a font of another
    // size is current, and must still follow the default line height. With the y scale of 2, the
    // factor 0.5 gives a quarter of lineHeight.
    font.align(fonts);
    EXPECT_NE(fonts.top().font, fonts.defaultFont);
    leading.align(fonts);
    // relative to the default line height, whatever font is current
    EXPECT_EQ(fonts.top().leading, float(fonts.lineHeight) / 2.0f * 0.5f);
    fill.align(fonts);
    EXPECT_EQ(fonts.states.size(), 1u);

    for (const BoxInterface* box : std::initializer_list<const BoxInterface*>{&color, &bold, &italic, &font, &leading})
      EXPECT_TRUE(box->width == 0.0f && box->ascent == 0.0f && box->descent == 0.0f && box->stretch == 0.0f);
    EXPECT_EQ(fill.stretch, 1.0f);
    EXPECT_EQ(fill.width, 0.0f);
  }

  // A box copies the state when it is aligned, so the order in the list decides: the word before
  // the colour and bold boxes keeps the outer look, the one after them gets both changes. The
  // group must then restore the state it found.
  TEST_F(BoxTest, StateChangesAffectOnlyLaterBoxesAndEndWithTheGroup)
  {
    auto* before = new TextBox("a");
    auto* after = new TextBox("b");
    MBox group({before, new ColorBox(Color{1.0f, 0.0f, 0.0f, 1.0f}), new BoldBox, after});
    // A copy, not a reference, since the comparisons after align() need the values from before it.
    const TypeCase::FontState outside = fonts.top();
    group.align(fonts);
    EXPECT_EQ(before->color, outside.color);
    EXPECT_EQ(before->style, 0);
    EXPECT_EQ(after->color, (Color{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(after->style, 1);
    ASSERT_EQ(fonts.states.size(), 1u);
    EXPECT_EQ(fonts.top().color, outside.color);
    EXPECT_EQ(fonts.top().style, 0);
  }

  // The word is constructed but never aligned, so it has nothing to draw; render has to throw
  // before it makes any GL call, as this fixture has no context.
  TEST_F(BoxTest, RenderBeforeAlignIsRefused)
  {
    TextBox word("a");
    EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText(
                                          [&] {
                                            word.render(Point{0.0f, 0.0f});
                                          }),
                                      "Dune::InvalidStateException", "render", "dune/orvo/text/box.cc",
                                      "Error: Boxes need to be aligned before rendering."));
  }

  // --- group boxes ------------------------------------------------------------------------------

  TEST_F(BoxTest, MBoxPutsTheDefaultBlankBetweenBoxesOfPositiveWidth)
  {
    // a blank of 2 pixels is one unit along x (and would be another along y)
    fonts.spaceWidth = 2;
    // Unequal scales expose a blank converted along the wrong axis: 2 / 2 = 1 unit along x, but 2
    // / 5 = 0.4 along y.
    fonts.scale = Point{2.0f, 5.0f};
    // The middle box has no width and so brings no blank of its own, yet its ascent and descent
    // count. The width is 3 + 1 + 4 = 8, and from x = 10 both the second and the third box start
    // at 10 + 3 + 1 = 14.
    MBox group({new FixedBox(1, 3, 5, -1), new FixedBox(2, 0, 9, -4), new FixedBox(3, 4, 2, -3)});
    group.align(fonts);
    EXPECT_EQ(group.width, 8.0f);
    EXPECT_EQ(group.ascent, 9.0f);
    EXPECT_EQ(group.descent, -4.0f);
    EXPECT_EQ(group.wordSpace, 1.0f);
    group.render(Point{10.0f, 20.0f});
    ASSERT_EQ(drawn().size(), 3u);
    EXPECT_TRUE(near(drawn()[1].origin, Point{14.0f, 20.0f}));
    EXPECT_TRUE(near(drawn()[2].origin, Point{14.0f, 20.0f}));
  }

  // The colour box has width 0, so no blank may follow it: the word starts at 0 and the group is 3
  // wide, not 4.
  TEST_F(BoxTest, MBoxStartingWithAStateBoxHasNoLeadingSpace)
  {
    unitSpaceAndLeading();
    MBox group({new ColorBox(Color(1.0f)), new FixedBox(1, 3, 5, -1)});
    group.align(fonts);
    EXPECT_EQ(group.width, 3.0f);
    group.render(Point{0.0f, 0.0f});
    ASSERT_EQ(drawn().size(), 1u);
    EXPECT_TRUE(near(drawn()[0].origin, Point{0.0f, 0.0f}));
  }

  // A glue puts no blanks between its boxes and hands its fill to the children in proportion to
  // their stretch. With stretches 1 and 1, a fill of 6 gives 3 to each, so box 2 starts at 3 + 3 =
  // 6 and the last box at 6 + 4 + 3 = 13.
  TEST_F(BoxTest, GlueSharesItsFillByStretch)
  {
    unitSpaceAndLeading();
    auto* first = new HorizontalFillBox;
    auto* second = new HorizontalFillBox;
    auto* rigid = new FixedBox(9, 0, 0, 0);
    // Gives the box a fill beforehand, so that the 0 expected below shows that the glue overwrote
    // it and did not merely skip a child without stretch.
    rigid->fill(2.0f);
    GlueBox glue({new FixedBox(1, 3, -1, 1), first, new FixedBox(2, 4, 5, -1), second, rigid});
    glue.align(fonts);
    EXPECT_EQ(glue.width, 7.0f);
    EXPECT_EQ(glue.stretch, 2.0f);
    EXPECT_EQ(glue.ascent, 5.0f); // the extremes start at 0
    EXPECT_EQ(glue.descent, -1.0f);
    glue.fill(6.0f);
    EXPECT_EQ(glue.fillAmount, 6.0f);
    EXPECT_EQ(first->fillAmount, 3.0f);
    EXPECT_EQ(second->fillAmount, 3.0f);
    EXPECT_EQ(rigid->fillAmount, 0.0f); // share of its stretch 0

    glue.render(Point{0.0f, 0.0f});
    ASSERT_EQ(drawn().size(), 3u);
    EXPECT_TRUE(near(drawn()[1].origin, Point{6.0f, 0.0f})); // no spaces, after the first fill
    EXPECT_TRUE(near(drawn()[2].origin, Point{13.0f, 0.0f}));
  }

  // With a total stretch of 0 there is no share to compute, so the group keeps the fill for itself
  // and the child retains its earlier 2. This differs from the previous test, where a child
  // without stretch gets 0 because its siblings can stretch.
  TEST_F(BoxTest, GroupWithoutStretchLeavesItsChildrensFill)
  {
    auto* child = new FixedBox(1, 3, 1, 0);
    child->fill(2.0f);
    MBox group({child});
    group.align(fonts);
    group.fill(6.0f);
    EXPECT_EQ(group.fillAmount, 6.0f);
    EXPECT_EQ(child->fillAmount, 2.0f);
  }

  // Inside the button a blank separates the boxes, so it is 4 + 1 + 1 = 6 wide, and its fill box
  // gives it the stretch to receive the glue's 10. The glue itself sets no blank, so the button
  // starts at 10 + 3 = 13.
  TEST_F(BoxTest, ButtonReportsItsRectangleWhereTheGlueSetsIt)
  {
    unitSpaceAndLeading();
    auto* inner = new ButtonBox({new FixedBox(3, 1, 1, 0)}, "inner");
    auto* button = new ButtonBox({new FixedBox(2, 4, 5, -1), inner, new HorizontalFillBox}, "go on");
    GlueBox glue({new FixedBox(1, 3, 1, 0), button});
    glue.align(fonts);
    glue.fill(10.0f);
    std::list<ActiveBox> areas;
    glue.gatherActive(Point{10.0f, 20.0f}, areas);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas.front().eventName, "1");
    const ActiveBox& area = areas.back();
    EXPECT_EQ(area.eventName, "go on"); // the inner button is not reported
    // y runs downward, so the lower corner is the top edge: 20 - 5 = 15 from the ascent, and 20 +
    // 1 = 21 for the opposite edge from the descent of -1.
    EXPECT_TRUE(near(area.lower, Point{13.0f, 15.0f}));
    EXPECT_TRUE(near(area.upper, Point{13.0f + button->width, 21.0f})); // without the fill
    EXPECT_EQ(button->width, 6.0f);
    EXPECT_EQ(button->fillAmount, 10.0f);
  }

  // A null pointer means a line break, which only a paragraph can carry out. A glue warns about it
  // in both align and print, and otherwise goes on as if the entry were absent: the width is 3 + 4
  // = 7 and the print shows two children.
  TEST_F(BoxTest, NullEntryInAGroupWarnsWhenAlignedAndPrinted)
  {
    unitSpaceAndLeading();
    GlueBox glue({new FixedBox(1, 3, 1, 0), nullptr, new FixedBox(2, 4, 1, 0)});
    ::testing::internal::CaptureStderr();
    glue.align(fonts);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Ignoring newline in mbox.\n");
    EXPECT_EQ(glue.width, 7.0f);
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    glue.print(out, Dune::Indent());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Ignoring newline in mbox.\n");
    EXPECT_EQ(out.str(), "GlueBox[ 7 x (1, 0) + 0 ]\n  FixedBox( 1 )[ 3 x (1, 0) + 0 ]\n"
                         "  FixedBox( 2 )[ 4 x (1, 0) + 0 ]\n");
  }

  TEST_F(BoxTest, DebugPrintOfAlignedGroups)
  {
    unitSpaceAndLeading();
    // The expected print names the picture with its directory in front. No such picture is created
    // here: with both sizes given, the ImageBox does not read the file.
    const std::string image = installation->images + "pic.ppm";
    GlueBox glue({new ImageBox(2, 3, "pic.ppm"), new HorizontalFillBox});
    glue.align(fonts);
    glue.fill(5.0f);
    // The absolute box reports no measures of its own, while the MBox printed inside it shows the
    // real content: 2 + 1 + 4 = 7 wide, with the italic box adding neither width nor blank.
    AbsoluteBox absolute(Point{1.0f, 2.5f}, {new FixedBox(1, 2, 3, -1), new ItalicBox, new FixedBox(2, 4, 1, 0)});
    absolute.align(fonts);
    ButtonBox button({new LeadingBox(0.5f)}, "b");
    button.align(fonts);
    // Printed without a preceding align: the width is the one given to the constructor, ascent and
    // descent are still 0, and the null entry appears as a dashed line.
    ParBox par(30.0f, {new FontBox({"F", 12}), nullptr, new ColorBox(Color{0.5f, 1.0f, 0.0f, 1.0f})});

    std::ostringstream out;
    Dune::Indent indent;
    glue.print(out, indent);
    // One indent step deeper than the glue, which makes two spaces in the expected text; the
    // children go two spaces further each time.
    absolute.print(out, indent + 1);
    button.print(out, indent);
    par.print(out, indent);
    EXPECT_EQ(out.str(), "GlueBox[ 2 x (3, 0) + 5 ]\n"
                         "  ImageBox( " +
                             image +
                             " )[ 2 x (3, 0) + 0 ]\n"
                             "  HorizontalFillBox()[ 0 x (0, 0) + 5 ]\n"
                             "  AbsoluteBox( 1 2.5 )[ 0 x (0, 0) + 0 ]\n"
                             "    MBox[ 7 x (3, -1) + 0 ]\n"
                             "      FixedBox( 1 )[ 2 x (3, -1) + 0 ]\n"
                             "      ItalicBox()[ 0 x (0, 0) + 0 ]\n"
                             "      FixedBox( 2 )[ 4 x (1, 0) + 0 ]\n"
                             "ButtonBox( b )[ 0 x (0, 0) + 0 ]\n"
                             "  LeadingBox( 0.5 )[ 0 x (0, 0) + 0 ]\n"
                             "ParBox[ 30 x (0, 0) + 0 ]\n"
                             "  FontBox( F, 12)[ 0 x (0, 0) + 0 ]\n"
                             "  ----------------\n"
                             "  ColorBox( 0.5 1 0 1)[ 0 x (0, 0) + 0 ]\n");
  }

  // --- anchored groups --------------------------------------------------------------------------

  struct AnchorCase
  {
    char horizontal, vertical;
    // The left end of the content's baseline, which is what origin() returns, and not a corner of
    // the content.
    Point origin; // for content 6 wide, ascent 4, descent -2, anchored at (10, 20)
  };
  void PrintTo(const AnchorCase& c, std::ostream* os)
  {
    *os << c.horizontal << c.vertical;
  }

  class AbsoluteAnchor : public BoxTest, public ::testing::WithParamInterface<AnchorCase>
  {
  };

  // The origin follows from the anchor and the content's measures alone, so rendering and
  // gathering at a quite different point, (100, 100), must give the same place. The box itself has
  // width 0 and takes no room in a line.
  TEST_P(AbsoluteAnchor, PlacesTheContent)
  {
    const AnchorCase& c = GetParam();
    AbsoluteBox box(Point{10.0f, 20.0f}, {new FixedBox(1, 6, 4, -2)}, c.horizontal, c.vertical);
    box.align(fonts);
    EXPECT_TRUE(near(box.origin(), c.origin)) << show({box.origin()});
    EXPECT_EQ(box.width, 0.0f);
    box.render(Point{100.0f, 100.0f}); // the point given is not used
    ASSERT_EQ(drawn().size(), 1u);
    EXPECT_TRUE(near(drawn()[0].origin, c.origin));
    std::list<ActiveBox> areas;
    box.gatherActive(Point{100.0f, 100.0f}, areas);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(near(areas.front().lower, c.origin));
  }

  // Horizontally, l keeps x = 10, c subtracts half the width (10 - 3 = 7) and r all of it (10 - 6
  // = 4). Vertically, l puts the baseline on the anchor, t adds the ascent (20 + 4 = 24), b adds
  // the descent (20 - 2 = 18) and c adds half their sum (20 + 1 = 21).
  const AnchorCase anchorCases[] = {
      {'l', 'l', {10.0f, 20.0f}}, {'l', 't', {10.0f, 24.0f}},
      {'c', 'c', {7.0f, 21.0f}},  {'r', 'b', {4.0f, 18.0f}}, // right end at x = 10, bottom at y = 20
      {'c', 'b', {7.0f, 18.0f}},
  };
  INSTANTIATE_TEST_SUITE_P(Anchors, AbsoluteAnchor, ::testing::ValuesIn(anchorCases),
                           [](const ::testing::TestParamInfo<AnchorCase>& info)
                           { return std::string(1, info.param.horizontal) + info.param.vertical; });

  // Leaving out both letters must give the same place as the l, t case of the table: the top edge
  // at y = 20 puts the baseline at 20 + 4 = 24.
  TEST_F(BoxTest, AbsoluteDefaultsToLeftAndTop)
  {
    AbsoluteBox box(Point{10.0f, 20.0f}, {new FixedBox(1, 6, 4, -2)});
    box.align(fonts);
    EXPECT_EQ(box.horizontalAnchor, 'l');
    EXPECT_EQ(box.verticalAnchor, 't');
    EXPECT_TRUE(near(box.origin(), Point{10.0f, 24.0f}));
  }

  // A constructor that throws must not have taken over the boxes in its list, as their creator
  // still has to delete them. If the failed AbsoluteBox deleted the child as well, the unique_ptr
  // would delete it a second time.
  TEST_F(BoxTest, InvalidAnchorsThrowAndTakeNoBox)
  {
    struct Case
    {
      char horizontal, vertical;
      std::string message;
    };
    // The horizontal letter is checked first: with x and ? both are invalid, but the message names
    // x. The letters t and r are each valid only in the other direction.
    const Case cases[] = {
        {'t', 't', "AbsoluteBox: Invalid horizontal relative position: 't'."},
        {'x', '?', "AbsoluteBox: Invalid horizontal relative position: 'x'."},
        {'l', 'r', "AbsoluteBox: Invalid vertical relative position: 'r'."},
    };
    for (const Case& c : cases)
    {
      std::unique_ptr<FixedBox> child(new FixedBox(1, 1, 1, 0));
      const std::string what = OrvoTest::thrownText(
          [&] {
            AbsoluteBox box(Point{0.0f, 0.0f}, {child.get()}, c.horizontal, c.vertical);
          });
      EXPECT_TRUE(OrvoTest::hasDuneForm(what, "Dune::InvalidStateException", "AbsoluteBox", "dune/orvo/text/box.cc",
                                        c.message));
      EXPECT_EQ(alive, 1); // still alive: the caller keeps it
    }
    // The last unique_ptr went out of scope at the end of the loop, so the count must be back at
    // 0.
    EXPECT_EQ(alive, 0);
  }

  // --- paragraphs -------------------------------------------------------------------------------

  //! one entry of a paragraph made of fixed boxes
  struct Item
  {
    enum Kind
    {
      box,
      fill,
      lineBreak,
      leading
    } kind;
    float width = 0, ascent = 8, descent = -2, setsLeading = -1;
  };
  Item W(float w)
  {
    return {Item::box, w};
  }
  // For lines whose boxes differ in height. Next to W(10), T(10, 12, -4) gives its line the ascent
  // 12 and the descent -4, so the next line starts at 12 + 4 + 1 = 17 and has its baseline at 17 +
  // 8 = 25.
  Item T(float w, float a, float d)
  {
    return {Item::box, w, a, d};
  }
  // A box without any extent, which must not bring a blank with it: in Z(), W(10), W(10) the first
  // word stays at x = 0 and the second starts at 10 + 1 = 11.
  Item Z()
  {
    return {Item::box, 0, 0, 0};
  }
  // A word that changes the leading while it is being aligned. In W(10), W(10), S(10, 5) at width
  // 25 the third box no longer fits, but its leading already counts for the line before: its
  // baseline is at 10 + 5 + 8 = 23, and the descent is 8 - (15 + 15) = -22.
  Item S(float w, float leading)
  {
    return {Item::box, w, 8, -2, leading};
  }
  // Takes all the slack of its line, while the blanks keep their plain width. In W(10), F, W(10)
  // at width 25, a slack of 25 - 21 = 4 puts the fill at 11 and the word after it at 15. It also
  // works in the last line, where blanks are not widened.
  const Item F{Item::fill};
  // Becomes a null pointer in the list. A line ended by it is not justified, and its own position
  // is the top of the next line: in W(10), B, B, W(10) the breaks are at y = 11 and 12, the empty
  // line being one leading high, and the last baseline is at 12 + 8 = 20.
  const Item B{Item::lineBreak};
  // The factor is relative to the default font's line height, so any factor but 0 would make
  // positions depend on the font. L(0) closes the gap between lines: the second baseline is then
  // at 10 + 0 + 8 = 18.
  Item L(float factor)
  {
    return {Item::leading, factor};
  }

  struct ParCase
  {
    const char* name;
    // What a line leaves free is shared equally by its blanks. At width 22, three words of 5 take
    // 5 + 1 + 5 + 1 + 5 = 17; the remaining 5 widens both blanks to 3.5, so the words start at 0,
    // 8.5 and 17. A line of exactly the full width, 10 + 1 + 14 = 25, is not broken.
    float width;
    std::vector<Item> items;
    // One point for each entry, fills and breaks included, from the paragraph's top-left corner
    // down to the baseline. For three W(10) at width 25, the first line has 25 - 21 = 4 to spare,
    // so the second word is at 10 + 1 + 4 = 15; the third starts a new line with its baseline at
    // 10 + 1 + 8 = 19.
    std::vector<Point> positions;
    // The ascent is that of the first line; the descent is the ascent less the total height, which
    // includes a leading after the last line: two lines of 11 give 8 - 22 = -14. A break at the
    // start leaves an empty first line without a leading, hence 0 and -11; one at the end adds a
    // single leading, hence 8 - 12 = -4.
    float ascent, descent;
    // The whole text expected on standard error, so an empty string demands silence. A word of 30
    // at width 25 is reported as 5 too wide and stays at x = 0.
    std::string warnings;
  };
  void PrintTo(const ParCase& c, std::ostream* os)
  {
    *os << c.name;
  }

  class ParBoxBreak : public BoxTest, public ::testing::WithParamInterface<ParCase>
  {
  };

  // Makes the boxes for a ParBox, which takes them over; fixed only observes the FixedBox objects
  // among them and is valid while that paragraph lives. Ids count from 1 and skip the other kinds
  // of entry.
  BoxList build(const std::vector<Item>& items, std::vector<FixedBox*>& fixed)
  {
    BoxList list;
    int id = 0;
    for (const Item& item : items)
    {
      if (item.kind == Item::box)
      {
        fixed.push_back(new FixedBox(++id, item.width, item.ascent, item.descent, 0.0f, item.setsLeading));
        list.push_back(fixed.back());
      }
      else if (item.kind == Item::fill)
        list.push_back(new HorizontalFillBox);
      else if (item.kind == Item::leading)
        list.push_back(new LeadingBox(item.width));
      else
        list.push_back(nullptr);
    }
    return list;
  }

  // Runs each case through a single align and compares everything it leaves behind: the positions,
  // the measures, the warnings and the font state.
  TEST_P(ParBoxBreak, PlacesEveryEntry)
  {
    const ParCase& c = GetParam();
    unitSpaceAndLeading();
    std::vector<FixedBox*> fixed;
    ParBox par(c.width, build(c.items, fixed));

    ::testing::internal::CaptureStderr();
    par.align(fonts);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warnings);

    const std::vector<Point> positions(par.positions.begin(), par.positions.end());
    // Must end the test on a mismatch, as the loop below indexes both lists with the same i.
    ASSERT_EQ(positions.size(), c.positions.size()) << show(positions);
    for (std::size_t i = 0; i < positions.size(); ++i)
      EXPECT_TRUE(near(positions[i], c.positions[i])) << "entry " << i << ": " << show(positions);
    EXPECT_FLOAT_EQ(par.ascent, c.ascent);
    EXPECT_FLOAT_EQ(par.descent, c.descent);
    // The paragraph keeps the width it was given, even where its content is wider or narrower, and
    // offers no stretch to an enclosing group.
    EXPECT_EQ(par.width, c.width);
    EXPECT_EQ(par.stretch, 0.0f);
    // Exactly one call per box, also for a box that did not fit and moved to the next line: a
    // second align there would apply a state change twice.
    for (const FixedBox* box : fixed)
      EXPECT_EQ(box->aligned, 1) << "box " << box->id;
    EXPECT_EQ(fonts.states.size(), 1u);
    EXPECT_EQ(fonts.top().leading, 1.0f); // changes inside the paragraph end with it
  }

  // Boxes are 8 above and 2 below the baseline unless given (T); the blank and the leading are 1.
  const ParCase parCases[] = {
      {"ThreeWordsJustifyTheFirstLine", 25, {W(10), W(10), W(10)}, {{0, 8}, {15, 8}, {0, 19}}, 8, -14, ""},
      {"FillRightAlignsTheLastLine", 25, {F, W(10)}, {{0, 8}, {15, 8}}, 8, -3, ""},
      {"OverfullWordStaysAtTheLeft", 25, {W(30)}, {{0, 8}}, 8, -3, "Warning: overful parbox (by 5).\n"},
      {"OverfullLineIsNotShrunk", 25, {W(30), W(5)}, {{0, 8}, {0, 19}}, 8, -14, "Warning: overful parbox (by 5).\n"},
      {"TwoBreaksLeaveAnEmptyLine", 25, {W(10), B, B, W(10)}, {{0, 8}, {0, 11}, {0, 12}, {0, 20}}, 8, -15, ""},
      {"BreakAtTheEndAddsALeading", 25, {W(10), B}, {{0, 8}, {0, 11}}, 8, -4, ""},
      {"BreakAtTheStartAddsNothing", 25, {B, W(10)}, {{0, 0}, {0, 8}}, 0, -11, ""},
      {"SpacesShareTheSlack", 22, {W(5), W(5), W(5), W(20)}, {{0, 8}, {8.5f, 8}, {17, 8}, {0, 19}}, 8, -14, ""},
      {"StretchTakesTheSlackOfABrokenLine",
       25,
       {W(10), F, W(10), W(10)},
       {{0, 8}, {11, 8}, {15, 8}, {0, 19}},
       8,
       -14,
       ""},
      {"BreakKeepsTheLineRagged", 22, {W(5), W(5), B, W(5)}, {{0, 8}, {6, 8}, {0, 11}, {0, 19}}, 8, -14, ""},
      {"ExactFitStaysOnTheLine", 25, {W(10), W(14)}, {{0, 8}, {11, 8}}, 8, -3, ""},
      {"ZeroWidthBoxTakesNoSpace", 25, {Z(), W(10), W(10)}, {{0, 8}, {0, 8}, {11, 8}}, 8, -3, ""},
      {"EachLineTakesItsOwnExtremes", 25, {W(10), T(10, 12, -4), W(10)}, {{0, 12}, {15, 12}, {0, 25}}, 12, -16, ""},
      {"LeadingSetByTheRefusedBoxCountsForTheLineBefore",
       25,
       {W(10), W(10), S(10, 5)},
       {{0, 8}, {15, 8}, {0, 23}},
       8,
       -22,
       ""},
      {"LeadingZeroStacksLinesOnEachOther",
       25,
       {L(0), W(10), B, W(10)},
       {{0, 8}, {0, 8}, {0, 10}, {0, 18}},
       8,
       -12,
       ""},
      {"Empty", 25, {}, {}, 0, 0, ""},
  };
  INSTANTIATE_TEST_SUITE_P(Lines, ParBoxBreak, ::testing::ValuesIn(parCases),
                           [](const ::testing::TestParamInfo<ParCase>& info) { return info.param.name; });

  // The second align must start from scratch. The slack is 25 - 10 = 15 at first and 40 - 10 = 30
  // after widening; a fill left over from the first pass would falsify the second, and positions
  // that were not cleared would number four.
  TEST_F(BoxTest, RepeatedAlignRebuildsAndResetsTheFill)
  {
    unitSpaceAndLeading();
    auto* fill = new HorizontalFillBox;
    auto* word = new FixedBox(1, 10, 8, -2);
    ParBox par(25, {fill, word});
    par.align(fonts);
    EXPECT_EQ(fill->fillAmount, 15.0f);
    par.width = 40;
    par.align(fonts);
    EXPECT_EQ(fill->fillAmount, 30.0f);
    EXPECT_EQ(word->aligned, 2);
    ASSERT_EQ(par.positions.size(), 2u);
    EXPECT_TRUE(near(par.positions.back(), Point{30.0f, 8.0f}));
  }

  // Render and gatherActive take the baseline of the first line and add each entry's offset. The
  // inner paragraph breaks because 10 + 1 + 10 exceeds 20, so the outer first line is 8 + 14 + 1 =
  // 23 high, and the button's baseline is at 30 + 23 + 8 = 61.
  TEST_F(BoxTest, ParagraphDrawsAndGathersAtItsPositions)
  {
    unitSpaceAndLeading();
    // an inner paragraph is one box of the outer line, 20 wide, two lines high
    auto* inner = new ParBox(20, {new FixedBox(2, 10, 8, -2), new FixedBox(3, 10, 8, -2)});
    auto* button = new ButtonBox({new FixedBox(5, 4, 8, -2)}, "b");
    ParBox par(100, {new FixedBox(1, 10, 8, -2), inner, new FixedBox(4, 10, 8, -2), nullptr, button});
    par.align(fonts);
    EXPECT_EQ(inner->ascent, 8.0f);
    EXPECT_EQ(inner->descent, -14.0f);

    // the top-left corner at (5, 30)
    par.render(Point{5.0f, 30.0f + par.ascent});
    const std::vector<std::pair<int, Point>> expected = {
        {1, {5, 38}}, {2, {16, 38}}, {3, {16, 49}}, {4, {37, 38}}, {5, {5, 61}}};
    ASSERT_EQ(drawn().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
      EXPECT_EQ(drawn()[i].id, expected[i].first);
      EXPECT_TRUE(near(drawn()[i].origin, expected[i].second)) << "box " << drawn()[i].id;
    }

    std::list<ActiveBox> areas;
    par.gatherActive(Point{5.0f, 30.0f + par.ascent}, areas);
    ASSERT_EQ(areas.size(), 5u);
    EXPECT_EQ(areas.back().eventName, "b");
    // The button's area runs from its ascent above the baseline, 61 - 8 = 53, to its descent below
    // it, 61 + 2 = 63, and is 4 wide.
    EXPECT_TRUE(near(areas.back().lower, Point{5.0f, 53.0f}));
    EXPECT_TRUE(near(areas.back().upper, Point{9.0f, 63.0f}));
  }

  // With width 0 the absolute box brings no blank, so the next word is at 10 + 1 = 11, and the 20
  // above and 9 below of its content do not raise the line.
  TEST_F(BoxTest, AbsoluteBoxInALineMovesNothing)
  {
    unitSpaceAndLeading();
    ParBox par(100, {new FixedBox(1, 10, 8, -2), new AbsoluteBox(Point{50.0f, 50.0f}, {new FixedBox(2, 30, 20, -9)}),
                     new FixedBox(3, 10, 8, -2)});
    par.align(fonts);
    const std::vector<Point> positions(par.positions.begin(), par.positions.end());
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_TRUE(near(positions[2], Point{11.0f, 8.0f}));
    EXPECT_EQ(par.ascent, 8.0f);
    EXPECT_EQ(par.descent, -3.0f);
  }

  // Both calls need the positions that align computes. An empty paragraph has nothing to place, so
  // it may be used without align, and draws and reports nothing.
  TEST_F(BoxTest, ParagraphMustBeAlignedBeforeUse)
  {
    ParBox par(10, {new FixedBox(1, 1, 1, 0)});
    std::list<ActiveBox> areas;
    EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText(
                                          [&] {
                                            par.render(Point{0.0f, 0.0f});
                                          }),
                                      "Dune::InvalidStateException", "render", "dune/orvo/text/box.cc",
                                      "Error: Boxes need to be aligned before rendering."));
    EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText(
                                          [&] {
                                            par.gatherActive(Point{0.0f, 0.0f}, areas);
                                          }),
                                      "Dune::InvalidStateException", "gatherActive", "dune/orvo/text/box.cc",
                                      "Error: Boxes need to be aligned before gathering active boxes."));
    ParBox empty(10, {});
    EXPECT_NO_THROW(empty.render(Point{0.0f, 0.0f}));
    EXPECT_NO_THROW(empty.gatherActive(Point{0.0f, 0.0f}, areas));
    EXPECT_TRUE(drawn().empty());
  }

  // Words of the real font: positions follow from the widths SDL_ttf reports.
  TEST_F(BoxTest, WordsBreakAtTheFontsWidths)
  {
    // x and y scale differently, so a blank measured along the wrong axis shows
    const float scaleX = 2.0f, scaleY = 3.0f;
    fonts.scale = Point{scaleX, scaleY};
    // Repeated after the scale has changed, since the leading expected below is in units of the
    // new y scale.
    fonts.setup();
    const OrvoTest::Measure measure(OrvoTest::defaultFontFile(), fontSize);
    const std::vector<std::string> words = {"The", "quick", "brown", "fox", "jumps"};
    std::vector<float> w;
    for (const std::string& word : words)
      w.push_back(float(measure.width(word)) / scaleX);
    const float s0 = float(measure.width(" ")) / scaleX;
    const float a = float(measure.ascent()) / scaleY, d = float(measure.descent()) / scaleY;
    // The default leading is a fifth of the line height; the descent is negative, so subtracting
    // it adds the part below the baseline.
    const float leading = float(measure.ascent() - measure.descent()) / scaleY * 0.2f;

    // three words fit, the fourth does not: the first line is justified, the second ragged
    const float width = w[0] + w[1] + w[2] + 2 * s0 + 0.5f * w[3];
    BoxList list;
    for (const std::string& word : words)
      list.push_back(new TextBox(word));
    ParBox par(width, list);
    par.align(fonts);

    const std::vector<Point> p(par.positions.begin(), par.positions.end());
    ASSERT_EQ(p.size(), 5u);
    const float tolerance = 1e-3f;
    EXPECT_EQ(p[0][0], 0.0f);
    EXPECT_NEAR(p[2][0] + w[2], width, tolerance);                    // flush with the right edge
    EXPECT_NEAR(p[1][0] - w[0], p[2][0] - p[1][0] - w[1], tolerance); // equal spaces
    EXPECT_GT(p[1][0] - w[0], s0);
    EXPECT_EQ(p[3][0], 0.0f);
    EXPECT_NEAR(p[4][0], w[3] + s0, tolerance); // ragged: the plain blank
    EXPECT_NEAR(p[0][1], a, tolerance);
    EXPECT_NEAR(p[3][1], a - d + leading + a, tolerance);
    EXPECT_NEAR(par.ascent - par.descent, 2 * (a - d + leading), tolerance);
  }

  // The blank after the first word still comes from the default font, although a font three times
  // as large is current by then. The baseline and line height follow the larger font, while the
  // leading stays a fifth of the default font's line height.
  TEST_F(BoxTest, FontChangeInALineRaisesItButKeepsTheDefaultBlank)
  {
    const OrvoTest::Measure small(OrvoTest::defaultFontFile(), fontSize);
    const OrvoTest::Measure large(OrvoTest::defaultFontFile(), 3 * fontSize);
    ParBox par(1000, {new TextBox("a"), new FontBox({OrvoTest::fontName, 3 * fontSize}), new TextBox("b")});
    par.align(fonts);
    const std::vector<Point> p(par.positions.begin(), par.positions.end());
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[2][0], float(small.width("a") + small.width(" ")));
    EXPECT_EQ(p[2][1], float(large.ascent()));
    EXPECT_EQ(par.ascent, float(large.ascent()));
    EXPECT_FLOAT_EQ(par.descent, float(large.ascent() - (large.ascent() - large.descent())) -
                                     float(small.ascent() - small.descent()) * 0.2f);
  }

  // --- pictures and pixels ----------------------------------------------------------------------

  //! A binary PPM of one colour.
  std::string ppm(int width, int height, unsigned char r, unsigned char g, unsigned char b)
  {
    // The header ends with a single newline, after which the pixels follow as three raw bytes
    // each, top row first; 100 x 50 pixels make 15000 bytes.
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i)
      bytes += {char(r), char(g), char(b)};
    return bytes;
  }

  class BoxDrawTest : public OrvoTest::GLTest
  {
  protected:
    // The base SetUp has to come first: it makes the context current and resets the projection and
    // the drawing state on which the lines below build.
    void SetUp() override
    {
      OrvoTest::GLTest::SetUp();
      installation = &OrvoTest::Installation::instance();
      OrvoTest::writeFile(installation->images + "green.ppm", ppm(100, 50, 0, 255, 0));
      OrvoTest::setFontParameters(OrvoTest::fontDirectory, 20);
      fonts.setup();
      // one layout unit is one pixel, y downward from the top-left corner
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      // The projection covers the unit square, so dividing by the buffer size makes units into
      // pixels: in a buffer of 128, x = 64 lands at 0.5, the middle.
      glScalef(1.0f / float(width()), 1.0f / float(height()), 1.0f);
    }

    OrvoTest::Installation* installation = nullptr;
    TypeCase fonts;
  };

  TEST_F(BoxDrawTest, PictureSizesFollowItsAspect)
  {
    struct Case
    {
      float width, height;
      float expectedWidth, expectedAscent;
    };
    // The picture is 100 x 50, so the width is twice the height. A size of 0 or less counts as not
    // given and follows from the other: a height of 3 gives the width 6, a width of 2 the height
    // 1. With neither given, both stay 0.
    const Case cases[] = {{2, 0, 2, 1}, {0, 3, 6, 3}, {0, 0, 0, 0}, {-1, 3, 6, 3}, {2, -1, 2, 1}};
    for (const Case& c : cases)
    {
      ImageBox box(c.width, c.height, "green.ppm");
      EXPECT_EQ(box.width, c.expectedWidth) << c.width << " x " << c.height;
      EXPECT_EQ(box.ascent, c.expectedAscent) << c.width << " x " << c.height;
      EXPECT_EQ(box.descent, 0.0f);
    }
    // with both sizes given, the file is not read
    EXPECT_NO_THROW(ImageBox(2, 3, "missing.ppm"));
  }

  //! a symbolic link in the images directory; an old one of that name is replaced
  void linkPicture(const OrvoTest::Installation& installation, const std::string& target, const std::string& name)
  {
    const std::string path = installation.images + name;
    // symlink fails when the name exists, and the images directory is shared by the tests of the
    // process, so a link from an earlier run of a test goes first. The result is ignored, as there
    // is usually nothing to remove.
    unlink(path.c_str());
    // ASSERT_EQ can be used since the function returns void; a failure leaves this helper only,
    // and the calling test goes on.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << name;
  }

  TEST_F(BoxDrawTest, PictureNamesOutsideTheImagesDirectoryAreNeverRead)
  {
    // Real pictures are placed outside the images directory, so a refusal cannot be mistaken for a
    // missing file. The directory images2 begins with the same letters as images, which a plain
    // comparison of path prefixes would accept.
    const std::string root = installation->root->path();
    OrvoTest::writeFile(root + "/outside.ppm", ppm(4, 4, 255, 0, 0));
    OrvoTest::writeFile(root + "/images2/sibling.ppm", ppm(4, 4, 255, 0, 0));
    // symbolic links out of the directory: absolute, relative, into a directory sharing its prefix, and up
    linkPicture(*installation, root + "/outside.ppm", "absolute.ppm");
    linkPicture(*installation, "../outside.ppm", "relative.ppm");
    linkPicture(*installation, "../images2/sibling.ppm", "sibling.ppm");
    linkPicture(*installation, root, "up");
    for (const std::string file : {"../outside.ppm", "", "sub/../../outside.ppm", "absolute.ppm", "relative.ppm",
                                   "sibling.ppm", "up/outside.ppm"})
    {
      // The message repeats the name as it was given, not the place a link leads to.
      const std::string message = "Unable to open '" + installation->images + file + "'.";
      EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText([&] { ImageBox box(0, 3, file); }), "Dune::IOError",
                                        "ImageBox", "dune/orvo/text/box.cc", message));
      // With both sizes given the constructor does not need the file, so the same refusal has to
      // come from render.
      ImageBox sized(2, 3, file);
      EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText(
                                            [&] {
                                              sized.render(Point{0.0f, 3.0f});
                                            }),
                                        "Dune::IOError", "render", "dune/orvo/text/box.cc", message));
    }
    // Even the full path of a picture that does lie in the directory is refused, as names are
    // taken relative to it.
    const std::string absolute = installation->images + "green.ppm";
    EXPECT_THROW(ImageBox(0, 3, absolute), Dune::IOError);
  }

  TEST_F(BoxDrawTest, PictureThroughALinkInsideTheImagesDirectoryIsRead)
  {
    // The link's target is relative to the directory that holds the link, so this one stays inside
    // and the picture's aspect gives a width of 2 * 3 = 6.
    linkPicture(*installation, "green.ppm", "inside.ppm");
    ImageBox box(0, 3, "inside.ppm");
    EXPECT_EQ(box.width, 6.0f);
    EXPECT_NO_THROW(box.render(Point{0.0f, 3.0f}));
  }

  TEST(BoxPaths, ResolvedFileMustLieInsideTheResolvedDirectory)
  {
    // root/dir holds a file and links out of it; root/link is a link to root/dir; root/dir2 shares its prefix
    OrvoTest::TempDir root("orvo-paths");
    OrvoTest::writeFile(root / "dir/in.txt", "");
    OrvoTest::writeFile(root / "out.txt", "");
    OrvoTest::writeFile(root / "dir2/x.txt", "");
    ASSERT_EQ(symlink("../out.txt", (root / "dir/up.txt").c_str()), 0);
    ASSERT_EQ(symlink("../dir2/x.txt", (root / "dir/sibling.txt").c_str()), 0);
    ASSERT_EQ(symlink("in.txt", (root / "dir/same.txt").c_str()), 0);
    ASSERT_EQ(symlink("dir", (root / "link").c_str()), 0);

    struct Case
    {
      std::string directory, file;
      bool leaves;
    };
    // The directory is resolved too, so a file reached through link/ counts as inside dir. A
    // missing file does not count as leaving, which leaves the failure to the later opening, while
    // the directory itself, named by a dot, does.
    const Case cases[] = {
        {"dir/", "in.txt", false},      {"dir/", "same.txt", false},
        {"dir/", "up.txt", true},       {"dir/", "sibling.txt", true},
        {"dir/", "missing.txt", false}, {"link/", "in.txt", false},
        {"link/", "up.txt", true},      {"dir/", ".", true},
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    for (const Case& c : cases)
    {
      EXPECT_EQ(detail::leavesDirectory(root / c.directory, c.file), c.leaves) << c.directory << c.file;
      // the same relative to the working directory
      ASSERT_EQ(chdir(root.path().c_str()), 0);
      EXPECT_EQ(detail::leavesDirectory(c.directory, c.file), c.leaves) << "relative " << c.directory << c.file;
      ASSERT_EQ(chdir(cwd), 0);
    }
  }

  // A width of 50 gives a height of 25 by the picture's aspect. The point is on the baseline, the
  // picture's bottom edge, so it covers rows 40 - 25 = 15 to 39; right and bottom are one past the
  // last pixel.
  TEST_F(BoxDrawTest, PictureCoversItsBoxOnTheBaseline)
  {
    ImageBox box(50, 0, "green.ppm");
    box.render(Point{10.0f, 40.0f});
    const OrvoTest::PixelBox green = OrvoTest::findColour(readPixels(), {0, 255, 0});
    EXPECT_EQ(green.left, 10);
    EXPECT_EQ(green.right, 60);
    EXPECT_EQ(green.top, 15);
    EXPECT_EQ(green.bottom, 40);
  }

  // Different colours keep the two quads apart in one image. The colour boxes take no width, so
  // only the plain blank lies between the words, and both quads span the full line height whatever
  // letters they hold.
  TEST_F(BoxDrawTest, WordQuadSpansItsMeasures)
  {
    // without blending the whole quad shows in the word's colour
    ParBox par(float(width()), {new ColorBox(Color{1.0f, 0.0f, 0.0f, 1.0f}), new TextBox("Hi"),
                                new ColorBox(Color{0.0f, 0.0f, 1.0f, 1.0f}), new TextBox("there")});
    par.align(fonts);
    par.render(Point{3.0f, 5.0f + par.ascent});
    const OrvoTest::Image image = readPixels();
    OrvoTest::savePng(image, "text-word-quads");

    const OrvoTest::Measure measure(OrvoTest::defaultFontFile(), 20);
    const int top = 5, bottom = 5 + measure.ascent() - measure.descent();
    const OrvoTest::PixelBox red = OrvoTest::findColour(image, {255, 0, 0});
    EXPECT_EQ(red.left, 3);
    EXPECT_EQ(red.right, 3 + measure.width("Hi"));
    EXPECT_EQ(red.top, top);
    EXPECT_EQ(red.bottom, bottom);
    const OrvoTest::PixelBox blue = OrvoTest::findColour(image, {0, 0, 255});
    EXPECT_EQ(blue.left, red.right + measure.width(" "));
    EXPECT_EQ(blue.right, blue.left + measure.width("there"));
    EXPECT_EQ(blue.top, top);
    EXPECT_EQ(blue.bottom, bottom);
  }

  // The font object is shared, so its style at drawing time may be that of some later measurement.
  // Each pass sets the opposite style between align and render; a word drawn with whatever style
  // the font has would swap the two ink counts.
  TEST_F(BoxDrawTest, WordIsDrawnInTheStyleItWasMeasuredIn)
  {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    long ink[2];
    for (int style = 0; style < 2; ++style)
    {
      // Both passes draw at the same place, so what the first left would be counted again in the
      // second.
      glClear(GL_COLOR_BUFFER_BIT);
      fonts.top().color = Color(1.0f);
      fonts.top().style = style;
      TextBox word("Wide");
      word.align(fonts);
      TTF_SetFontStyle(fonts.defaultFont->font, 1 - style); // another measurement in between
      word.render(Point{4.0f, 4.0f + word.ascent});
      const OrvoTest::Image image = readPixels();
      // The high tolerance of 64 leaves out the faintest edge pixels, so the count follows the
      // strokes of the letters.
      ink[style] = OrvoTest::findOther(image, {0, 0, 0}, 64).count;
      const OrvoTest::PixelBox box = OrvoTest::findOther(image, {0, 0, 0}, 64);
      EXPECT_GE(box.left, 4);
      EXPECT_LE(box.right, 4 + int(word.width) + 1);
    }
    EXPECT_GT(ink[1], ink[0] * 11 / 10); // bold has clearly more ink
    glDisable(GL_BLEND);
  }

} // namespace
