/*
 * Checks a slider that selects an integer from a range by pointer, by setter or by stepping. A
 * pointer coordinate along the axis becomes the nearest step between the margins, and the result
 * is kept inside the active range, which is itself limited to the full range. A press starts a
 * drag that follows the pointer until the release, and meanwhile the position setters have no
 * effect. The constructor reads colours from the global parameter table, so the tests that fill it
 * clear it again. The drawing tests compare pixels with places computed from the same step.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/orvo/slider.hh>

#include "drawcheck.hh"

using Dune::FieldVector;
using Dune::Orvo::horizontal;
using Dune::Orvo::SliderWidget;
using Dune::Orvo::vertical;

namespace
{
  typedef FieldVector<double, 2> P;
  typedef SliderWidget<horizontal>::Range Range;
  // Each component is kept free at both ends of its axis: 0.1 leaves the track from 0.1 to 0.9
  // along x.
  const P margin{0.1, 0.2};

  // The step is (1 - 2 * 0.1) / (second - first). For 0.145 in (0, 10) that gives 0.045 / 0.08 =
  // 0.56, which rounds to 1, while 0.135 gives 0.44 and so 0. With the active range (3, 7) the
  // same 0.145 rounds to 1 and is then raised to 3.
  struct FollowCase
  {
    Range range;
    Range active; // set before the pointer
    double pointer;
    unsigned long expected;
  };

  // margin 0.1 along the axis; range (0, 10) has step 0.08
  const FollowCase followCases[] = {
      {{0, 10}, {0, 10}, 0.145, 1},        {{0, 10}, {0, 10}, 0.135, 0}, {{0, 10}, {0, 10}, 0.1, 0},
      {{0, 10}, {0, 10}, -3.0, 0},         {{0, 10}, {0, 10}, 0.9, 10},  {{0, 10}, {0, 10}, 0.86, 10},
      {{0, 10}, {0, 10}, 0.5, 5},          {{5, 15}, {5, 15}, 0.5, 10},  {{5, 15}, {5, 15}, 0.05, 5},
      {{0, 10}, {3, 7}, 0.05, 3},          {{0, 10}, {3, 7}, 0.95, 7},   {{0, 10}, {3, 7}, 0.145, 3},
      {{0, 10}, {3, 7}, 0.78, 7},          {{0, 10}, {3, 7}, 0.5, 5},    {{100, 101}, {100, 101}, 0.49, 100},
      {{100, 101}, {100, 101}, 0.52, 101},
  };

  template <Dune::Orvo::Orientation o>
  void checkFollow()
  {
    for (const FollowCase& c : followCases)
    {
      SCOPED_TRACE(testing::Message() << "range " << c.range.first << ".." << c.range.second << " pointer "
                                      << c.pointer);
      // the vertical variant reads y and the second margin component
      SliderWidget<o> slider(c.range, o == horizontal ? margin : P{margin[1], margin[0]}, 0.5f);
      slider.setActiveRange(c.active);
      slider.followMouse(o == horizontal ? P{c.pointer, 0.5} : P{0.5, c.pointer});
      EXPECT_EQ(slider.position(), c.expected);
    }
  }

  TEST(Slider, PointerSelectsTheNearestPositionInTheActiveRange)
  {
    checkFollow<horizontal>();
  }
  TEST(Slider, VerticalPointerSelectsAlongY)
  {
    checkFollow<vertical>();
  }

  TEST(Slider, HugeRangeStaysInsideNearItsUpperEnd)
  {
    // margin 0.05: the single precision step is shorter than exact, so the nearest step can lie beyond N
    const unsigned long top = std::numeric_limits<unsigned long>::max();
    // With a 64-bit unsigned long, exact arithmetic would put this pointer about 2e10 positions
    // below the end of the first range. The range that starts at 1 also covers the sum of lower
    // end and step, which could wrap past the largest value.
    const Range ranges[] = {{0, top}, {1, top}, {0, top / 2}};
    for (const Range& r : ranges)
    {
      SCOPED_TRACE(testing::Message() << r.first << ".." << r.second);
      SliderWidget<horizontal> slider(r, P{0.05, 0.2}, 0.5f);
      slider.followMouse(P{0.95 - 1e-9, 0.5});
      EXPECT_EQ(slider.position(), r.second);
    }
  }

  TEST(Slider, NanPointerSelectsTheLowerEnd)
  {
    SliderWidget<horizontal> slider(Range(0, 10), margin, 0.5f);
    slider.setActiveRange(Range(2, 8));
    slider.setPosition(6);
    // NaN gives the lower end of the active range, not the 0 of the full range and not the old
    // position 6.
    slider.followMouse(P{std::numeric_limits<double>::quiet_NaN(), 0.5});
    EXPECT_EQ(slider.position(), 2u);
  }

  TEST(Slider, ActiveRangeIsLimitedOrderedAndClampsThePosition)
  {
    // A request is put in order and both its ends are limited to 0..10, then the position is moved
    // inside: (7, 3) gives 3..7 and takes 9 to 7. A request wholly outside, such as (20, 30),
    // collapses to (10, 10).
    struct Case
    {
      Range request;
      unsigned long before;
      Range active;
      unsigned long after;
    };
    const Case cases[] = {
        {{7, 3}, 9, {3, 7}, 7},      {{2, 4}, 0, {2, 4}, 2},      {{0, 10}, 6, {0, 10}, 6}, {{5, 5}, 1, {5, 5}, 5},
        {{20, 30}, 4, {10, 10}, 10}, {{30, 20}, 4, {10, 10}, 10}, {{8, 40}, 4, {8, 10}, 8},
    };
    for (const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << c.request.first << ".." << c.request.second);
      SliderWidget<horizontal> slider(Range(0, 10), margin, 0.5f);
      slider.setPosition(c.before);
      slider.setActiveRange(c.request);
      EXPECT_EQ(slider.activeRange(), c.active);
      EXPECT_EQ(slider.position(), c.after);
      // 0 and 100 lie at or beyond the ends of the active ranges used here, so clamp must return
      // those ends.
      EXPECT_EQ(slider.clamp(0), c.active.first);
      EXPECT_EQ(slider.clamp(100), c.active.second);
    }
  }

  TEST(Slider, SteppingStopsAtTheActiveEnds)
  {
    SliderWidget<vertical> slider(Range(5, 15), margin, 0.5f);
    // A new slider starts at the lower end of its range, not at 0.
    EXPECT_EQ(slider.position(), 5u);
    slider.decPosition();
    EXPECT_EQ(slider.position(), 5u);
    slider.setActiveRange(Range(6, 8));
    EXPECT_EQ(slider.position(), 6u);
    slider.incPosition();
    slider.incPosition();
    // The first two steps reach 7 and 8; the third would reach 9 and is held at 8.
    slider.incPosition();
    EXPECT_EQ(slider.position(), 8u);
    slider.decPosition();
    EXPECT_EQ(slider.position(), 7u);
    slider.setPosition(100);
    EXPECT_EQ(slider.position(), 8u);
  }

  TEST(Slider, DragFollowsThePointerAndLocksTheSetters)
  {
    SliderWidget<horizontal> slider(Range(0, 10), margin, 0.5f);
    slider.mouseMove(P{0.5, 0.5}, P{0.0, 0.0}, 1); // no press: nothing
    EXPECT_EQ(slider.position(), 0u);
    slider.mouseButtonUp(P{0.5, 0.5}, 2);
    EXPECT_EQ(slider.position(), 0u);

    slider.mouseButtonDown(P{0.5, 0.5}, 3);
    EXPECT_TRUE(slider.dragging());
    EXPECT_EQ(slider.position(), 5u);
    // The position comes from the pointer and not from the delta: (0.8 - 0.1) / 0.08 = 8.75 rounds
    // to 9. A horizontal slider does not use y.
    slider.mouseMove(P{0.8, 0.9}, P{0.3, 0.4}, 4);
    EXPECT_EQ(slider.position(), 9u);
    // Ignored during the drag, as are the two steps after it. Those would cancel each other, but a
    // position of 2 would show.
    slider.setPosition(2);
    slider.incPosition();
    slider.decPosition();
    EXPECT_EQ(slider.position(), 9u);
    slider.setActiveRange(Range(0, 6)); // acts during a drag
    EXPECT_EQ(slider.position(), 6u);
    slider.mouseMove(P{2.0, 0.5}, P{0.0, 0.0}, 5);
    EXPECT_EQ(slider.position(), 6u);
    // The release still moves the handle to the pointer: (0.25 - 0.1) / 0.08 = 1.875 rounds to 2.
    // Only after that does the position stay put until it is set.
    slider.mouseButtonUp(P{0.25, 0.5}, 6);
    EXPECT_FALSE(slider.dragging());
    EXPECT_EQ(slider.position(), 2u);
    slider.setPosition(4);
    EXPECT_EQ(slider.position(), 4u);
  }

  TEST(Slider, RefusesEmptyAndInvertedRanges)
  {
    // The step divides by second - first. That is 0 for (3, 3), and for (4, 3) the unsigned
    // difference wraps to a huge number.
    EXPECT_THROW(SliderWidget<horizontal>(Range(3, 3), margin, 0.5f), Dune::RangeError);
    EXPECT_THROW(SliderWidget<vertical>(Range(4, 3), margin, 0.5f), Dune::RangeError);
  }

  TEST(Slider, ColourThatIsNotThreeNumbersIsRefused)
  {
    Dune::Parameter::clear();
    Dune::Parameter::append("userinterface.slider.active", "0.5 0.5");
    // Two numbers where three are needed: the constructor itself throws, before anything is drawn.
    EXPECT_THROW(SliderWidget<horizontal>(Range(0, 1), margin, 0.5f), Dune::ParameterInvalid);
    // The table is global, so the bad entry would otherwise reach sliders built by later tests.
    Dune::Parameter::clear();
  }

  class SliderDrawing : public OrvoTest::GLTest
  {
  protected:
    void SetUp() override
    {
      // The override replaces the base version, so the GL set-up has to be called by name.
      OrvoTest::GLTest::SetUp();
      Dune::Parameter::clear(); // the default colours
    }
  };

  // The track and the band have the default colours, which apply while the parameter table is
  // empty; 204 is 0.8 * 255.
  const OrvoTest::Rgb white{255, 255, 255}, black{0, 0, 0}, track{204, 204, 204}, band{178, 178, 255};

  TEST_F(SliderDrawing, TrackBandHandleAndArrows)
  {
    // range (0, 10), step 0.08; the active band spans 0.26 to 0.74, the handle of 5 is centred at 0.5
    SliderWidget<horizontal> slider(Range(0, 10), margin, 0.5f);
    slider.setActiveRange(Range(2, 8));
    slider.setPosition(5);
    OrvoTest::drawRestoring(slider);
    const OrvoTest::Image image = readPixels();
    OrvoTest::savePng(image, "slider-both-arrows");
    EXPECT_COLOUR(image, 0.05, 0.05, white);
    EXPECT_COLOUR(image, 0.5, 0.35, black); // the handle spans the height between the margins
    EXPECT_COLOUR(image, 0.5, 0.1, white);
    EXPECT_COLOUR(image, 0.2, 0.45, track);
    // Inside the band, which starts at 0.26; the sample at 0.2 lies before it and shows the bare
    // track.
    EXPECT_COLOUR(image, 0.3, 0.45, band);
    EXPECT_COLOUR(image, 0.4, 0.5, black); // arrow down
    EXPECT_COLOUR(image, 0.6, 0.5, black); // arrow up
    // The track is thinner than the handle: y = 0.45 is on it and y = 0.3 is not.
    EXPECT_COLOUR(image, 0.3, 0.3, white);

    // at the lower end only the upward arrow is drawn
    glClear(GL_COLOR_BUFFER_BIT);
    slider.setPosition(2);
    slider.draw();
    const OrvoTest::Image low = readPixels(); // handle centre 0.26
    EXPECT_COLOUR(low, 0.36, 0.5, black);
    // 0.1 before the handle's centre, where the downward arrow would be. The point is also outside
    // the active band, so the track shows.
    EXPECT_COLOUR(low, 0.16, 0.5, track);
  }

  template <Dune::Orvo::Orientation o>
  OrvoTest::PixelBox handleBox()
  {
    // a one-position active range: no arrows, so every black pixel belongs to the handle
    SliderWidget<o> slider(Range(5, 15), o == horizontal ? margin : P{margin[1], margin[0]}, 0.5f);
    // Raises the position from 5 to 10, the middle of the range, and leaves no room to step either
    // way.
    slider.setActiveRange(Range(10, 10));
    EXPECT_EQ(slider.position(), 10u);
    // This function runs twice in one test, so the first handle must be gone before the second is
    // measured.
    glClear(GL_COLOR_BUFFER_BIT);
    OrvoTest::drawRestoring(slider);
    const OrvoTest::Image image = OrvoTest::readPixels(OrvoTest::GLTest::defaultSize, OrvoTest::GLTest::defaultSize);
    EXPECT_COLOUR(image, o == horizontal ? 0.3 : 0.5, o == horizontal ? 0.5 : 0.3, track);
    return OrvoTest::findColour(image, black);
  }

  TEST_F(SliderDrawing, HandleOfTheMiddlePositionIsCentred)
  {
    // the handle spans 0.46 to 0.54 along the axis and 0.2 to 0.8 across it (128 pixels)
    const OrvoTest::PixelBox h = handleBox<horizontal>();
    // A pixel counts when its centre is covered: 0.46 * 128 = 58.9 makes 59 the first column, and
    // 0.54 * 128 = 69.1 makes 68 the last. Right and bottom are exclusive, so the width is 69 - 59
    // = 10.
    EXPECT_EQ(h.left, 59);
    EXPECT_EQ(h.right, 69);
    EXPECT_EQ(h.top, 26);
    EXPECT_EQ(h.bottom, 102);
    // The count equals the area of the box, so the handle is solid and no other black pixel
    // exists.
    EXPECT_EQ(h.count, 10 * 76);
    const OrvoTest::PixelBox v = handleBox<vertical>();
    EXPECT_EQ(v.top, 59);
    EXPECT_EQ(v.bottom, 69);
    EXPECT_EQ(v.left, 26);
    EXPECT_EQ(v.right, 102);
  }

  TEST_F(SliderDrawing, ColoursComeFromTheParameterTable)
  {
    // The entries must be in the table before the slider is built, since its constructor reads
    // them.
    Dune::Parameter::append("userinterface.slider.background", "0 1 0");
    Dune::Parameter::append("userinterface.slider.foreground", "1 0 0");
    SliderWidget<horizontal> slider(Range(0, 4), margin, 0.5f);
    slider.draw();
    Dune::Parameter::clear();
    const OrvoTest::Image image = readPixels();
    EXPECT_COLOUR(image, 0.05, 0.05, (OrvoTest::Rgb{0, 255, 0}));
    // The step is 0.8 / 4 = 0.2, so the handle of position 0 is centred at 0.1 and spans 0 to 0.2.
    EXPECT_COLOUR(image, 0.1, 0.3, (OrvoTest::Rgb{255, 0, 0})); // the handle of position 0
  }

} // namespace
