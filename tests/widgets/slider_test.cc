#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/orvo/slider.hh>

using Dune::FieldVector;
using Dune::Orvo::horizontal;
using Dune::Orvo::SliderWidget;
using Dune::Orvo::vertical;

namespace
{
  typedef FieldVector<double, 2> P;
  typedef SliderWidget<horizontal>::Range Range;
  const P margin{0.1, 0.2};

  struct FollowCase
  {
    Range range;
    Range active; // set before the pointer
    double pointer;
    unsigned long expected;
  };

  // margin 0.1 along the axis; range (0, 10) has step 0.08
  const FollowCase followCases[] = {
      {{0, 10}, {0, 10}, 0.145, 1},  {{0, 10}, {0, 10}, 0.135, 0},  {{0, 10}, {0, 10}, 0.1, 0},
      {{0, 10}, {0, 10}, -3.0, 0},   {{0, 10}, {0, 10}, 0.9, 10},   {{0, 10}, {0, 10}, 0.86, 10},
      {{0, 10}, {0, 10}, 0.5, 5},    {{5, 15}, {5, 15}, 0.5, 10},   {{5, 15}, {5, 15}, 0.05, 5},
      {{0, 10}, {3, 7}, 0.05, 3},    {{0, 10}, {3, 7}, 0.95, 7},    {{0, 10}, {3, 7}, 0.145, 3},
      {{0, 10}, {3, 7}, 0.78, 7},    {{0, 10}, {3, 7}, 0.5, 5},     {{100, 101}, {100, 101}, 0.49, 100},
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

  TEST(Slider, PointerSelectsTheNearestPositionInTheActiveRange) { checkFollow<horizontal>(); }
  TEST(Slider, VerticalPointerSelectsAlongY) { checkFollow<vertical>(); }

  TEST(Slider, NanPointerSelectsTheLowerEnd)
  {
    SliderWidget<horizontal> slider(Range(0, 10), margin, 0.5f);
    slider.setActiveRange(Range(2, 8));
    slider.setPosition(6);
    slider.followMouse(P{std::numeric_limits<double>::quiet_NaN(), 0.5});
    EXPECT_EQ(slider.position(), 2u);
  }

  TEST(Slider, ActiveRangeIsLimitedOrderedAndClampsThePosition)
  {
    struct Case
    {
      Range request;
      unsigned long before;
      Range active;
      unsigned long after;
    };
    const Case cases[] = {
        {{7, 3}, 9, {3, 7}, 7},    {{2, 4}, 0, {2, 4}, 2},     {{0, 10}, 6, {0, 10}, 6},
        {{5, 5}, 1, {5, 5}, 5},    {{20, 30}, 4, {10, 10}, 10}, {{30, 20}, 4, {10, 10}, 10},
        {{8, 40}, 4, {8, 10}, 8},
    };
    for (const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << c.request.first << ".." << c.request.second);
      SliderWidget<horizontal> slider(Range(0, 10), margin, 0.5f);
      slider.setPosition(c.before);
      slider.setActiveRange(c.request);
      EXPECT_EQ(slider.activeRange(), c.active);
      EXPECT_EQ(slider.position(), c.after);
      EXPECT_EQ(slider.clamp(0), c.active.first);
      EXPECT_EQ(slider.clamp(100), c.active.second);
    }
  }

  TEST(Slider, SteppingStopsAtTheActiveEnds)
  {
    SliderWidget<vertical> slider(Range(5, 15), margin, 0.5f);
    EXPECT_EQ(slider.position(), 5u);
    slider.decPosition();
    EXPECT_EQ(slider.position(), 5u);
    slider.setActiveRange(Range(6, 8));
    EXPECT_EQ(slider.position(), 6u);
    slider.incPosition();
    slider.incPosition();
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
    slider.mouseMove(P{0.8, 0.9}, P{0.3, 0.4}, 4);
    EXPECT_EQ(slider.position(), 9u);
    slider.setPosition(2);
    slider.incPosition();
    slider.decPosition();
    EXPECT_EQ(slider.position(), 9u);
    slider.setActiveRange(Range(0, 6)); // acts during a drag
    EXPECT_EQ(slider.position(), 6u);
    slider.mouseMove(P{2.0, 0.5}, P{0.0, 0.0}, 5);
    EXPECT_EQ(slider.position(), 6u);
    slider.mouseButtonUp(P{0.25, 0.5}, 6);
    EXPECT_FALSE(slider.dragging());
    EXPECT_EQ(slider.position(), 2u);
    slider.setPosition(4);
    EXPECT_EQ(slider.position(), 4u);
  }

  TEST(Slider, RefusesEmptyAndInvertedRanges)
  {
    EXPECT_THROW(SliderWidget<horizontal>(Range(3, 3), margin, 0.5f), Dune::RangeError);
    EXPECT_THROW(SliderWidget<vertical>(Range(4, 3), margin, 0.5f), Dune::RangeError);
  }

  TEST(Slider, ColourThatIsNotThreeNumbersIsRefused)
  {
    Dune::Parameter::clear();
    Dune::Parameter::append("userinterface.slider.active", "0.5 0.5");
    EXPECT_THROW(SliderWidget<horizontal>(Range(0, 1), margin, 0.5f), Dune::ParameterInvalid);
    Dune::Parameter::clear();
  }

} // namespace
