/*
 * Checks how a split widget turns pointer events in its own unit square into events in its
 * children's squares, and how it places and ticks those children. Most tests wire Recorder
 * children to a split, send events with made-up rising times and compare what the children logged.
 * A press ties the following events to the pressed child until the release, so the order of the
 * calls within a test matters. Drawing is checked separately, on the GL fixture with probe
 * widgets.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/orvo/split.hh>

#include "drawcheck.hh"
#include "recorder.hh"

using Dune::FieldVector;
using Dune::Orvo::horizontal;
using Dune::Orvo::SplitWidget;
using Dune::Orvo::vertical;
using OrvoTest::Received;
using OrvoTest::Recorder;

namespace
{
  typedef FieldVector<double, 2> P;
  typedef SplitWidget<horizontal> HSplit;
  const double nan = std::numeric_limits<double>::quiet_NaN();

  TEST(Split, ChildPositionIsClampedToTheChildSquare)
  {
    struct Case
    {
      double lower, upper, x, expected;
    };
    // The expected value is (x - lower) / (upper - lower), clamped to [0, 1]: 0.125 / 0.25 = 0.5,
    // while 0.9 / 0.25 = 3.6 becomes 1. NaN and a child of zero width, where the quotient has no
    // meaning, must both give 0.
    const Case cases[] = {
        {0.0, 0.25, 0.125, 0.5}, {0.0, 0.25, 0.9, 1.0}, {0.0, 0.25, -0.5, 0.0}, {0.25, 1.0, 0.625, 0.5},
        {0.25, 1.0, 0.25, 0.0},  {0.0, 0.25, nan, 0.0}, {0.0, 0.0, 0.0, 0.0},   {0.0, 0.0, -1.0, 0.0},
    };
    for (const Case& c : cases)
    {
      SCOPED_TRACE(c.x);
      const P m = HSplit::childPosition(c.lower, c.upper, P{c.x, 0.4});
      EXPECT_DOUBLE_EQ(m[0], c.expected);
      EXPECT_EQ(m[1], 0.4);
      // The vertical split maps the second coordinate instead. The coordinate across the split
      // direction must pass through unchanged, hence the exact comparison.
      const P v = SplitWidget<vertical>::childPosition(c.lower, c.upper, P{0.4, c.x});
      EXPECT_DOUBLE_EQ(v[1], c.expected);
      EXPECT_EQ(v[0], 0.4);
    }
  }

  TEST(Split, SidesAndMapping)
  {
    HSplit split(1.0, 3.0);
    EXPECT_DOUBLE_EQ(split.splitPosition(), 0.25);
    Recorder left, right;
    split.setLeftChild(&left);
    split.setRightChild(&right);
    // With weights 1:3 the right child spans 0.25 to 1, so 0.625 becomes (0.625 - 0.25) / 0.75 =
    // 0.5. The delta is handed on in the split's own units, not rescaled.
    split.mouseMove(P{0.625, 0.4}, P{0.1, 0.2}, 5);
    ASSERT_EQ(right.events.size(), 1u);
    expectAt(right.last(), Received::move, 0.5, 0.4);
    EXPECT_EQ(right.last().delta, (P{0.1, 0.2}));
    split.mouseButtonUp(P{0.25, 0.4}, 6); // exactly at the split: the right side
    expectAt(right.last(), Received::up, 0.0, 0.4);
    split.mouseButtonUp(P{0.2, 0.4}, 7);
    ASSERT_EQ(left.events.size(), 1u);
    expectAt(left.last(), Received::up, 0.8, 0.4);

    SplitWidget<vertical> column(1.0, 1.0);
    column.setLeftChild(&left);
    column.setRightChild(&right);
    // In a vertical split the right child is the upper part: 0.75 becomes (0.75 - 0.5) / 0.5 =
    // 0.5.
    column.mouseMove(P{0.9, 0.75}, P{0.0, 0.0}, 8);
    expectAt(right.last(), Received::move, 0.9, 0.5);
  }

  TEST(Split, DragIsClampedToThePressedChild)
  {
    HSplit split(1.0, 1.0);
    Recorder left, right;
    split.setLeftChild(&left);
    split.setRightChild(&right);
    split.mouseButtonDown(P{0.25, 0.5}, 1);
    // The left child holds the grab, so 0.9 is measured in its half: 0.9 / 0.5 = 1.8, clamped to
    // 1. The next move, -0.5 / 0.5 = -1, is clamped to 0.
    split.mouseMove(P{0.9, 0.5}, P{0.65, 0.0}, 2);
    split.mouseMove(P{-0.5, 0.5}, P{-1.4, 0.0}, 3);
    // A second press over the right half still goes to the grabbed left child, and the one release
    // after it ends the grab. The move at time 6 is then routed by position again.
    split.mouseButtonDown(P{0.75, 0.5}, 4);
    split.mouseButtonUp(P{0.9, 0.6}, 5);
    EXPECT_TRUE(right.events.empty());
    ASSERT_EQ(left.events.size(), 5u);
    expectAt(left.events[0], Received::down, 0.5, 0.5);
    expectAt(left.events[1], Received::move, 1.0, 0.5);
    expectAt(left.events[2], Received::move, 0.0, 0.5);
    expectAt(left.events[3], Received::down, 1.0, 0.5);
    expectAt(left.events[4], Received::up, 1.0, 0.6);

    split.mouseMove(P{0.9, 0.5}, P{0.0, 0.0}, 6);
    ASSERT_EQ(right.events.size(), 1u);
  }

  TEST(Split, PressOnAMissingChildGrabsNothing)
  {
    HSplit split(1.0, 1.0);
    Recorder right;
    split.setRightChild(&right);
    split.mouseButtonDown(P{0.25, 0.5}, 1);
    // The press hit the empty left half, so no grab exists and events go by position. The right
    // child gets the move and the release at 0.75; the move at 0.25 is dropped.
    split.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 2);
    split.mouseMove(P{0.25, 0.5}, P{0.0, 0.0}, 3);
    split.mouseButtonUp(P{0.75, 0.5}, 4);
    ASSERT_EQ(right.events.size(), 2u);
    expectAt(right.events[0], Received::move, 0.5, 0.5);
    expectAt(right.events[1], Received::up, 0.5, 0.5);
  }

  TEST(Split, GrabEndsWhenTheGrabbedChildIsReplaced)
  {
    HSplit split(1.0, 1.0);
    Recorder left, right, other;
    split.setLeftChild(&left);
    split.setRightChild(&right);

    split.mouseButtonDown(P{0.25, 0.5}, 1);
    split.setRightChild(&other); // the other side: the grab stays
    split.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 2);
    EXPECT_EQ(left.events.size(), 2u);
    // Both sides now hold the same recorder. The grab ended with the replacement, so the move goes
    // to whatever lies under 0.75.
    split.setLeftChild(&other);
    split.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 3);
    EXPECT_EQ(left.events.size(), 2u);
    EXPECT_EQ(other.events.size(), 1u);

    // a child that replaces itself during its press is not grabbed
    split.setLeftChild(&left);
    left.onEvent = [&](const Received& r)
    {
      if (r.kind == Received::down)
        split.setLeftChild(&right);
    };
    // The handler swaps the left child while the press is being delivered. Were the old child
    // grabbed afterwards, it would log the move at time 5 instead of its successor.
    split.mouseButtonDown(P{0.25, 0.5}, 4);
    left.onEvent = nullptr;
    split.mouseMove(P{0.25, 0.5}, P{0.0, 0.0}, 5);
    EXPECT_EQ(left.events.back().kind, Received::down);
    EXPECT_EQ(right.events.back().time, 5u);
  }

  TEST(Split, ReleaseClearsTheGrabBeforeTheChildReacts)
  {
    HSplit split(1.0, 1.0);
    Recorder left, right;
    split.setLeftChild(&left);
    split.setRightChild(&right);
    // The nested move lies over the right half. It reaches the right child only if the grab is
    // gone before the release is delivered; otherwise the left child would get it.
    left.onEvent = [&](const Received& r)
    {
      if (r.kind == Received::up)
        split.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 9);
    };
    split.mouseButtonDown(P{0.25, 0.5}, 1);
    split.mouseButtonUp(P{0.25, 0.5}, 2);
    ASSERT_EQ(right.events.size(), 1u);
    EXPECT_EQ(right.last().time, 9u);
  }

  TEST(Split, TicksLeftThenRight)
  {
    std::vector<std::string> log;
    SplitWidget<vertical> split(2.0, 1.0);
    // Both recorders write to one log, which makes the order between them visible.
    Recorder left("left", &log), right("right", &log);
    split.tick(1); // no children: nothing
    split.setRightChild(&right);
    split.tick(2);
    split.setLeftChild(&left);
    split.tick(3);
    EXPECT_EQ(log, (std::vector<std::string>{"right", "left", "right"}));
  }

  TEST(Split, RefusesWeightsWithoutPositiveSum)
  {
    // The sums are 0, 0, -1 and NaN. NaN fails every ordered comparison, so a check for sum <= 0
    // alone would let the last pair through.
    const double bad[][2] = {{0.0, 0.0}, {1.0, -1.0}, {-2.0, 1.0}, {nan, 1.0}};
    for (const auto& w : bad)
      EXPECT_THROW(HSplit(w[0], w[1]), Dune::RangeError) << w[0] << " " << w[1];
    // A single zero weight is allowed as long as the sum is positive: 0 / (0 + 2) puts the split
    // at 0.
    EXPECT_DOUBLE_EQ(HSplit(0.0, 2.0).splitPosition(), 0.0);
  }

  class SplitDrawing : public OrvoTest::GLTest
  {
  };

  TEST_F(SplitDrawing, ChildrenOnBothSidesOfTheSplit)
  {
    OrvoTest::ProbeWidget left, right;
    HSplit split(1.0, 3.0);
    split.setLeftChild(&left);
    split.setRightChild(&right);
    OrvoTest::drawRestoring(split);
    // Placements are origin and size, not two corners: the right child starts at 0.25 and is 0.75
    // wide.
    OrvoTest::expectPlaced(left, P{0.0, 0.0}, P{0.25, 1.0});
    OrvoTest::expectPlaced(right, P{0.25, 0.0}, P{0.75, 1.0});

    SplitWidget<vertical> column(3.0, 1.0);
    column.setRightChild(&right); // no left child: only the right is drawn
    OrvoTest::drawRestoring(column);
    OrvoTest::expectPlaced(right, P{0.0, 0.75}, P{1.0, 0.25});
    EXPECT_EQ(left.draws.size(), 1u);
  }

} // namespace
