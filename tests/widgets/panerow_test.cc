/*
 * Checks a row of panes along one axis: how the boundaries come from splits or weights, how a
 * position selects a pane and is rescaled to it, and how events and drawing follow. Positions
 * beyond the ends belong to the first or the last pane. A press on a pane with a child grabs it,
 * and events go there until the release or until the child is replaced. The orientation is a
 * template argument, so the hit test is a template run once per direction. Recorders and probes
 * are local objects to which the row gets plain pointers.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/orvo/panerow.hh>

#include "drawcheck.hh"
#include "recorder.hh"

using Dune::FieldVector;
using Dune::Orvo::horizontal;
using Dune::Orvo::PaneRowWidget;
using Dune::Orvo::vertical;
using OrvoTest::Received;
using OrvoTest::Recorder;

namespace
{
  typedef FieldVector<double, 2> P;
  using OrvoTest::drawRestoring;
  using OrvoTest::same;

  // Input for one constructor call and the boundaries it should give; n panes have n + 1
  // boundaries, with 0 and 1 included.
  struct BoundaryCase
  {
    const char* name;
    std::vector<double> splits;
    std::vector<int> weights; // used when splits is empty and weights is not
    std::vector<double> expected;
  };

  TEST(PaneRow, BoundariesFromSplitsAndWeights)
  {
    // With weights, an inner boundary is the running sum over the total: 1, 2, 1 gives 1/4 and
    // 3/4. A zero weight gives a pane of no width, as 0, 3, 1 shows with two boundaries at 0.
    const BoundaryCase cases[] = {
        {"splits", {0.3, 0.6}, {}, {0.0, 0.3, 0.6, 1.0}},
        {"no split", {}, {}, {0.0, 1.0}},
        {"weights 1 2 1", {}, {1, 2, 1}, {0.0, 0.25, 0.75, 1.0}},
        {"one weight", {}, {7}, {0.0, 1.0}},
        {"zero weight pane", {}, {0, 3, 1}, {0.0, 0.0, 0.75, 1.0}},
        {"thirds", {}, {1, 1, 1}, {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}},
    };
    for (const BoundaryCase& c : cases)
    {
      SCOPED_TRACE(c.name);
      // With both lists empty the splits constructor is taken and gives a single pane; an empty
      // weight list would throw.
      PaneRowWidget<horizontal> row = c.weights.empty() ? PaneRowWidget<horizontal>(c.splits, {}, 0.0)
                                                        : PaneRowWidget<horizontal>(c.weights, {}, 0.0);
      ASSERT_EQ(row.size(), c.expected.size() - 1);
      for (std::size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_NEAR(row.boundaries()[i], c.expected[i], 1e-15) << "boundary " << i;
      EXPECT_EQ(row.boundaries().back(), 1.0); // exactly
      for (unsigned long i = 0; i < row.size(); ++i)
        EXPECT_EQ(row.getChild(i), nullptr);
    }
  }

  TEST(PaneRow, RefusesWeightsWithoutPositiveSumAndIndicesOutOfRange)
  {
    // The sum decides: {1, -1} gives 0 and {-3, 2} gives -1, while a zero among positive weights
    // is accepted above.
    const std::vector<std::vector<int>> bad = {{}, {0}, {0, 0}, {1, -1}, {-3, 2}};
    for (const auto& w : bad)
      EXPECT_THROW(PaneRowWidget<horizontal>(w, {}, 0.0), Dune::RangeError) << w.size() << " weights";

    PaneRowWidget<vertical> row(std::vector<double>{0.5}, {}, 0.0);
    Recorder a;
    // One split makes panes 0 and 1, so 2 is the first index out of range.
    EXPECT_THROW(row.setChild(2, &a), Dune::RangeError);
    // getChild has two forms: an index returns the child, a position returns the index of the
    // pane.
    EXPECT_THROW(row.getChild(2ul), Dune::RangeError);
    EXPECT_THROW(row.draw(&a, 2), Dune::RangeError);
  }

  // A split belongs to the pane that starts there, so 0.3 selects pane 1. Positions outside 0 to 1
  // select the end panes and also map outside 0 to 1: 1.5 gives (1.5 - 0.6) / 0.4 = 2.25 in pane
  // 2.
  struct HitCase
  {
    double along;       // coordinate along the row's axis
    unsigned long pane; // pane found
    double mapped;      // mapped coordinate along the axis
  };

  // splits 0.3 and 0.6
  const HitCase hitCases[] = {
      {0.1, 0, 0.1 / 0.3}, {0.3, 1, 0.0},         {0.45, 1, 0.5},      {0.6, 2, 0.0},
      {1.0, 2, 1.0},       {-0.2, 0, -0.2 / 0.3}, {1.5, 2, 0.9 / 0.4},
  };

  template <Dune::Orvo::Orientation o>
  P along(double a, double across)
  {
    // Places the coordinate along the row on the right axis, so one table of cases serves both
    // directions.
    return o == horizontal ? P{a, across} : P{across, a};
  }

  template <Dune::Orvo::Orientation o>
  void checkHitTest()
  {
    PaneRowWidget<o> row(std::vector<double>{0.3, 0.6}, {}, 0.0);
    for (const HitCase& c : hitCases)
    {
      SCOPED_TRACE(c.along);
      const P p = along<o>(c.along, 0.7);
      EXPECT_EQ(row.getChild(p), c.pane);
      const P m = row.childPosition(c.pane, p);
      // The orientation doubles as the index of its axis: 0 for horizontal, 1 for vertical.
      EXPECT_NEAR(m[o], c.mapped, 1e-12);
      EXPECT_EQ(m[1 - o], 0.7); // the other axis is untouched
    }
  }

  TEST(PaneRow, HitTestAndMappingHorizontal)
  {
    checkHitTest<horizontal>();
  }
  TEST(PaneRow, HitTestAndMappingVertical)
  {
    checkHitTest<vertical>();
  }

  TEST(PaneRow, EventsReachThePaneUnderThePointer)
  {
    PaneRowWidget<vertical> row(std::vector<int>{1, 1}, {}, 0.0);
    Recorder low, high;
    row.setChild(0, &low);
    row.setChild(1, &high);
    // Equal weights put the boundary at 0.5, so y = 0.75 becomes (0.75 - 0.5) / 0.5 = 0.5 in pane
    // 1, while x passes through.
    row.mouseMove(P{0.2, 0.75}, P{0.01, -0.02}, 42);
    ASSERT_EQ(high.events.size(), 1u);
    expectAt(high.last(), Received::move, 0.2, 0.5);
    EXPECT_EQ(high.last().delta, (P{0.01, -0.02})); // delta and time pass unchanged
    EXPECT_EQ(high.last().time, 42u);
    // A release with no press before it is routed by position too.
    row.mouseButtonUp(P{0.9, 0.25}, 43);
    ASSERT_EQ(low.events.size(), 1u);
    expectAt(low.last(), Received::up, 0.9, 0.5);
  }

  TEST(PaneRow, DragKeepsDeliveringToThePressedPane)
  {
    PaneRowWidget<horizontal> row(std::vector<double>{0.3, 0.6}, {}, 0.0);
    Recorder first, last;
    row.setChild(0, &first);
    row.setChild(2, &last);

    row.mouseButtonDown(P{0.15, 0.5}, 1);
    // Over pane 2 but delivered to pane 0, where it becomes 0.9 / 0.3 = 3 without clamping.
    row.mouseMove(P{0.9, 0.5}, P{0.75, 0.0}, 2);
    row.mouseButtonDown(P{0.8, 0.5}, 3); // a second press stays with the grab
    row.mouseButtonUp(P{0.9, 0.4}, 4);
    ASSERT_EQ(first.events.size(), 4u);
    EXPECT_TRUE(last.events.empty());
    expectAt(first.events[0], Received::down, 0.5, 0.5);
    expectAt(first.events[1], Received::move, 3.0, 0.5);
    expectAt(first.events[2], Received::down, 0.8 / 0.3, 0.5);
    expectAt(first.events[3], Received::up, 3.0, 0.4);

    row.mouseMove(P{0.9, 0.5}, P{0.0, 0.0}, 5); // released: routed by position again
    ASSERT_EQ(last.events.size(), 1u);
    // Now measured in pane 2: (0.9 - 0.6) / 0.4 = 0.75.
    expectAt(last.last(), Received::move, 0.75, 0.5);
  }

  TEST(PaneRow, PressOnEmptyPaneGrabsNothing)
  {
    PaneRowWidget<horizontal> row(std::vector<double>{0.5}, {}, 0.0);
    Recorder right;
    row.setChild(1, &right);
    // Pane 0 has no child, so there is nothing to grab. If the empty pane were grabbed, the move
    // and the release below would be lost.
    row.mouseButtonDown(P{0.2, 0.5}, 1);
    row.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 2);
    row.mouseButtonUp(P{0.75, 0.5}, 3);
    ASSERT_EQ(right.events.size(), 2u);
    expectAt(right.events[0], Received::move, 0.5, 0.5);
    expectAt(right.events[1], Received::up, 0.5, 0.5);
  }

  TEST(PaneRow, SetChildReturnsPreviousAndReplacingTheGrabbedChildReleases)
  {
    PaneRowWidget<horizontal> row(std::vector<double>{0.5}, {}, 0.0);
    Recorder a, b, other;
    EXPECT_EQ(row.setChild(0, &a), nullptr);
    row.setChild(1, &other);
    row.mouseButtonDown(P{0.25, 0.5}, 1);
    EXPECT_EQ(row.setChild(0, &b), &a);
    // The pointer is over pane 1. Delivery there shows that the grab did not pass from a to its
    // replacement b.
    row.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 2);
    EXPECT_EQ(a.events.size(), 1u); // only the press
    ASSERT_EQ(other.events.size(), 1u);
    expectAt(other.last(), Received::move, 0.5, 0.5);
  }

  TEST(PaneRow, ReleaseClearsTheGrabBeforeTheChildReacts)
  {
    PaneRowWidget<horizontal> row(std::vector<double>{0.5}, {}, 0.0);
    Recorder a, b;
    row.setChild(0, &a);
    row.setChild(1, &b);
    // the release handler moves the pointer over the other pane: with the grab gone it reaches b
    a.onEvent = [&](const Received& r)
    {
      if (r.kind == Received::up)
        row.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 9);
    };
    row.mouseButtonDown(P{0.25, 0.5}, 1);
    row.mouseButtonUp(P{0.25, 0.5}, 2);
    // Press and release only: with the grab still set, the nested move would come back to a as a
    // third event.
    EXPECT_EQ(a.events.size(), 2u);
    ASSERT_EQ(b.events.size(), 1u);
    EXPECT_EQ(b.last().kind, Received::move);
  }

  TEST(PaneRow, PanesAreNotTickedThroughTheRow)
  {
    PaneRowWidget<horizontal> row(std::vector<double>{0.5}, {}, 0.0);
    Recorder a;
    row.setChild(0, &a);
    // Called through the base class, the tick ends at the row; a child that needs ticks must get
    // them another way.
    static_cast<Dune::Orvo::Widget&>(row).tick(5);
    EXPECT_TRUE(a.ticks.empty());
  }

  class PaneRowDrawing : public OrvoTest::GLTest
  {
  };

  TEST_F(PaneRowDrawing, ChildrenFillTheirPanesAndSeparatorsFollowThem)
  {
    const OrvoTest::Rgb red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0};
    // separators at the start of panes 0 and 2; pane 1 is empty
    PaneRowWidget<horizontal> row(std::vector<int>{1, 1, 2}, {true, false, true}, 0.25);
    OrvoTest::ProbeWidget a(red), c(blue);
    row.setChild(0, &a);
    row.setChild(2, &c);
    drawRestoring(row);
    OrvoTest::expectPlaced(a, P{0.0, 0.0}, P{0.25, 1.0});
    OrvoTest::expectPlaced(c, P{0.5, 0.0}, P{0.5, 1.0});
    GLfloat width = 0.0f;
    // The line width is still 3 after drawing, which is the width that the pixel checks below
    // assume.
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);

    const OrvoTest::Image image = readPixels();
    EXPECT_COLOUR(image, 0.125, 0.5, red);
    EXPECT_COLOUR(image, 0.375, 0.5, black); // the empty pane
    EXPECT_COLOUR(image, 0.75, 0.5, blue);
    // separators are drawn over the children at x = 0 and x = 0.5, inside the line margin only
    EXPECT_TRUE(same(image.at(0, 64), black));
    // The picture is 128 pixels high. The line margin of 0.25 keeps a separator between rows 32
    // and 96, so rows 20 and 108 show the child.
    EXPECT_TRUE(same(image.at(0, 20), red));
    EXPECT_TRUE(same(image.at(64, 64), black));
    EXPECT_TRUE(same(image.at(64, 20), blue));
    EXPECT_TRUE(same(image.at(64, 108), blue));
    // Three pixels to the right of x = 0.5, beyond the edge of a line of width 3 centred there.
    EXPECT_TRUE(same(image.at(67, 64), blue));
    OrvoTest::savePng(image, "panerow-separators");
  }

  TEST_F(PaneRowDrawing, VerticalRowPlacesAlongY)
  {
    PaneRowWidget<vertical> row(std::vector<double>{0.3, 0.6}, {}, 0.0);
    OrvoTest::ProbeWidget probes[3];
    for (unsigned long i = 0; i < 3; ++i)
      row.setChild(i, &probes[i]);
    drawRestoring(row);
    // Only y is divided: pane 1 starts at 0.3 and is 0.6 - 0.3 = 0.3 high, while x keeps the full
    // width.
    OrvoTest::expectPlaced(probes[0], P{0.0, 0.0}, P{1.0, 0.3});
    OrvoTest::expectPlaced(probes[1], P{0.0, 0.3}, P{1.0, 0.3});
    OrvoTest::expectPlaced(probes[2], P{0.0, 0.6}, P{1.0, 0.4});
  }

} // namespace
