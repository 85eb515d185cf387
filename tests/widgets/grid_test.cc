/*
 * Checks how a grid of child widgets turns a position in the unit square into a cell and a
 * position inside that cell, and how mouse events, ticks and drawing follow from that. The routing
 * tests put recorders into the cells, send input to the grid and read what each recorder received.
 * The grid remembers the cell in which a press landed until the release, so the order of the mouse
 * calls decides who receives them. The children are local objects to which the grid gets plain
 * pointers. The drawing test needs a GL fixture and compares placements and pixels.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/orvo/grid.hh>

#include "drawcheck.hh"
#include "recorder.hh"

using Dune::FieldVector;
using Dune::Orvo::GridWidget;
using OrvoTest::Received;
using OrvoTest::Recorder;

namespace
{
  typedef FieldVector<double, 2> P;
  typedef GridWidget::Index Index;
  const FieldVector<float, 3> grey{0.5f, 0.5f, 0.5f};
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // One position and the expected answer; cell and mapped are read only when hit is true, so the
  // misses leave them empty.
  struct HitCase
  {
    const char* name;
    P position;
    bool hit;
    Index cell;
    P mapped;
  };

  // 2 x 2 cells, gap 0.1: pitch 0.45, cells [0.1, 0.45] and [0.55, 0.9] on each axis
  const HitCase hitCases[] = {
      {"inside cell (1,0)", {0.6, 0.2}, true, {{1, 0}}, {1.0 / 7.0, 2.0 / 7.0}},
      {"start corner of (1,0)", {0.55, 0.1}, true, {{1, 0}}, {0.0, 0.0}},
      {"cell (0,1)", {0.275, 0.725}, true, {{0, 1}}, {0.5, 0.5}},
      {"gap between columns", {0.5, 0.3}, false, {}, {}},
      {"gap before the first row", {0.3, 0.05}, false, {}, {}},
      {"right margin", {0.95, 0.3}, false, {}, {}},
      {"top margin", {0.3, 0.92}, false, {}, {}},
      {"left of the grid", {-0.01, 0.3}, false, {}, {}},
      {"far below", {0.3, -1e30}, false, {}, {}},
      {"far right", {1e30, 0.3}, false, {}, {}},
      {"not a number", {nan, 0.3}, false, {}, {}},
  };

  TEST(Grid, HitTestAndMapping)
  {
    GridWidget grid(2, 2, grey, P{0.1, 0.1});
    Recorder cells[4];
    // Every cell gets a child, so a null result below can only mean that no cell was hit. Cell (i,
    // j) takes recorder 2 * i + j, for example (1, 0) takes number 2.
    for (unsigned long i = 0; i < 2; ++i)
      for (unsigned long j = 0; j < 2; ++j)
        grid.setChild(i, j, &cells[2 * i + j]);

    for (const HitCase& c : hitCases)
    {
      SCOPED_TRACE(c.name);
      // Starts outside the 2 x 2 grid, so a hit that left the index unwritten would fail the
      // comparison with c.cell.
      Index index{{7, 7}};
      Dune::Orvo::Widget* w = grid.getChild(c.position, index);
      if (!c.hit)
      {
        EXPECT_EQ(w, nullptr);
        continue;
      }
      EXPECT_EQ(index, c.cell);
      EXPECT_EQ(w, &cells[2 * c.cell[0] + c.cell[1]]);
      // The position is measured from the cell's origin in units of its size: for x = 0.6 in
      // column 1 it is (0.6 - 0.55) / 0.35 = 1/7.
      const P m = grid.childPosition(index, c.position);
      EXPECT_NEAR(m[0], c.mapped[0], 1e-12);
      EXPECT_NEAR(m[1], c.mapped[1], 1e-12);
    }
  }

  TEST(Grid, GeometryOfTheCells)
  {
    GridWidget grid(2, 2, grey, P{0.1, 0.1});
    // Two cells and three gaps share the unit length: the size is (1 - 3 * 0.1) / 2 = 0.35, and
    // column 1 starts at 0.1 + 0.45 = 0.55.
    EXPECT_NEAR(grid.origin(Index{{1, 0}})[0], 0.55, 1e-15);
    EXPECT_NEAR(grid.origin(Index{{1, 0}})[1], 0.1, 1e-15);
    EXPECT_NEAR(grid.size(Index{{1, 0}})[0], 0.35, 1e-15);
    EXPECT_NEAR(grid.size(Index{{0, 1}})[1], 0.35, 1e-15);

    // without gaps the cells tile the square and a shared edge belongs to the cell starting there
    GridWidget tiles(4, 2, grey, P{0.0, 0.0});
    Recorder r;
    tiles.setChild(1, 1, &r);
    Index index;
    EXPECT_EQ(tiles.getChild(P{0.25, 0.5}, index), &r);
    // Just left of 0.25 the column drops to 0, while y = 0.5 still starts row 1. The result is
    // null because that cell has no child, and the index is set all the same.
    EXPECT_EQ(tiles.getChild(P{0.2499, 0.5}, index), nullptr);
    EXPECT_EQ(index, (Index{{0, 1}})); // found, but empty
  }

  TEST(Grid, CellsAreStoredAndTickedInCellOrder)
  {
    // One log for all recorders shows the order across cells, which their own tick lists could
    // not.
    std::vector<std::string> log;
    GridWidget grid(3, 2, grey, P{0.0, 0.0});
    Recorder a("(0,1)", &log), b("(2,0)", &log), c("(1,1)", &log), d("(1,0)", &log);
    grid.setChild(0, 1, &a);
    grid.setChild(2, 0, &b);
    grid.setChild(1, 1, &c);
    EXPECT_EQ(grid.setChild(1, 0, &d), nullptr);
    EXPECT_EQ(grid.getChild(1, 0), &d);
    EXPECT_EQ(grid.getChild(0, 0), nullptr);
    grid.tick(11);
    // The first index varies slowest, and the empty cells (0, 0) and (2, 1) are skipped. The
    // children were set in another order, so insertion order does not count.
    EXPECT_EQ(log, (std::vector<std::string>{"(0,1)", "(1,0)", "(1,1)", "(2,0)"}));
    EXPECT_EQ(a.ticks, (std::vector<unsigned long long>{11}));

    // each cell is found at its own origin
    Index index;
    EXPECT_EQ(grid.getChild(grid.origin(Index{{2, 0}}), index), &b);
    EXPECT_EQ(grid.getChild(grid.origin(Index{{0, 1}}), index), &a);
  }

  TEST(Grid, RefusesEmptyGridsAndCellsOutside)
  {
    EXPECT_THROW(GridWidget(0, 2, grey, P{0.0, 0.0}), Dune::RangeError);
    EXPECT_THROW(GridWidget(2, 0, grey, P{0.0, 0.0}), Dune::RangeError);
    EXPECT_THROW(GridWidget(1ul << 32, 1ul << 32, grey, P{0.0, 0.0}), Dune::RangeError); // 2^64 cells wrap to 0
    // The two sizes differ, so that (2, 0) breaks only the first bound and (0, 3) only the second;
    // swapped bounds would let (2, 0) through.
    GridWidget grid(2, 3, grey, P{0.0, 0.0});
    Recorder r;
    EXPECT_THROW(grid.setChild(2, 0, &r), Dune::RangeError);
    EXPECT_THROW(grid.setChild(0, 3, &r), Dune::RangeError);
    EXPECT_THROW(grid.getChild(5, 5), Dune::RangeError);
    try
    {
      grid.getChild(2, 0);
      FAIL() << "no exception";
    }
    catch (const Dune::RangeError& e)
    {
      const std::string what = e.what();
      // rfind with start 0 can match only at the beginning, so this tests a prefix and leaves the
      // line number that follows open.
      EXPECT_EQ(what.rfind("RangeError [entry:dune/orvo/grid.cc:", 0), 0u) << what;
      EXPECT_NE(what.find("]: Cell (2, 0) of a 2 x 3 grid."), std::string::npos) << what;
    }
  }

  TEST(Grid, DragStaysWithThePressedCell)
  {
    GridWidget grid(2, 2, grey, P{0.1, 0.1});
    Recorder first, other;
    grid.setChild(0, 0, &first);
    grid.setChild(1, 1, &other);
    // The middle of cell (0, 0): (0.275 - 0.1) / 0.35 = 0.5.
    grid.mouseButtonDown(P{0.275, 0.275}, 1);
    // Lies over cell (1, 1), yet goes to the pressed cell. The mapping is not clamped and gives
    // (0.8 - 0.1) / 0.35 = 2.
    grid.mouseMove(P{0.8, 0.8}, P{0.5, 0.5}, 2);
    grid.mouseButtonDown(P{0.5, 0.5}, 3); // a press in a gap goes to the grabbed cell
    grid.mouseButtonUp(P{0.8, 0.8}, 4);
    ASSERT_EQ(first.events.size(), 4u);
    EXPECT_TRUE(other.events.empty());
    expectAt(first.events[0], Received::down, 0.5, 0.5);
    const double far = (0.8 - 0.1) / 0.35;
    expectAt(first.events[1], Received::move, far, far);
    // The delta stays in the grid's units and is not divided by the cell size.
    EXPECT_EQ(first.events[1].delta, (P{0.5, 0.5}));
    expectAt(first.events[3], Received::up, far, far);

    // After the release the position decides again; 0.725 is the middle of column 1 and row 1.
    grid.mouseMove(P{0.725, 0.725}, P{0.0, 0.0}, 5);
    ASSERT_EQ(other.events.size(), 1u);
    expectAt(other.last(), Received::move, 0.5, 0.5);
  }

  TEST(Grid, PressInAGapGrabsNothing)
  {
    GridWidget grid(2, 2, grey, P{0.1, 0.1});
    Recorder a, b;
    grid.setChild(0, 0, &a);
    grid.setChild(1, 0, &b);
    // x = 0.5 lies between the columns, so the press reaches no child. The moves and the release
    // then go to the cell under each of them.
    grid.mouseButtonDown(P{0.5, 0.3}, 1);
    grid.mouseMove(P{0.275, 0.275}, P{0.0, 0.0}, 2);
    grid.mouseMove(P{0.725, 0.275}, P{0.0, 0.0}, 3);
    grid.mouseButtonUp(P{0.725, 0.275}, 4);
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.last().kind, Received::move);
    ASSERT_EQ(b.events.size(), 2u);
    expectAt(b.events[1], Received::up, 0.5, 0.5);
  }

  TEST(Grid, GrabEndsWhenTheCellIsReplacedOrReleased)
  {
    GridWidget grid(2, 1, grey, P{0.0, 0.0});
    Recorder a, b, c;
    grid.setChild(0, 0, &a);
    grid.setChild(1, 0, &b);

    grid.mouseButtonDown(P{0.25, 0.5}, 1);
    // Replacing the pressed child hands back the old pointer and drops the grab, so the next move
    // goes by position to b and not to a or c.
    EXPECT_EQ(grid.setChild(0, 0, &c), &a);
    grid.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 2);
    EXPECT_EQ(a.events.size(), 1u);
    EXPECT_EQ(b.events.size(), 1u);

    // the release handler sees the grab already gone
    c.onEvent = [&](const Received& r)
    {
      if (r.kind == Received::up)
        grid.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 9);
    };
    grid.mouseButtonDown(P{0.25, 0.5}, 3);
    grid.mouseButtonUp(P{0.25, 0.5}, 4);
    // The press and the release. Had the grab still held during the handler, the nested move would
    // be a third event here.
    EXPECT_EQ(c.events.size(), 2u);
    ASSERT_EQ(b.events.size(), 2u);
    EXPECT_EQ(b.last().time, 9u);
  }

  class GridDrawing : public OrvoTest::GLTest
  {
  };

  TEST_F(GridDrawing, BackgroundAndCellsAtTheirPlacements)
  {
    const OrvoTest::Rgb red{255, 0, 0}, blue{0, 0, 255}, backdrop{128, 128, 128};
    GridWidget grid(2, 2, grey, P{0.1, 0.1});
    OrvoTest::ProbeWidget a(red), b(blue);
    grid.setChild(1, 0, &a);
    grid.setChild(0, 1, &b);
    OrvoTest::drawRestoring(grid);
    OrvoTest::expectPlaced(a, P{0.55, 0.1}, P{0.35, 0.35});
    OrvoTest::expectPlaced(b, P{0.1, 0.55}, P{0.35, 0.35});
    EXPECT_EQ(a.draws.size(), 1u);

    const OrvoTest::Image image = readPixels();
    EXPECT_COLOUR(image, 0.7, 0.3, red);
    EXPECT_COLOUR(image, 0.3, 0.7, blue);
    EXPECT_COLOUR(image, 0.3, 0.3, backdrop); // the empty cell (0, 0)
    EXPECT_COLOUR(image, 0.5, 0.5, backdrop); // a gap
    EXPECT_COLOUR(image, 0.97, 0.97, backdrop);
    OrvoTest::savePng(image, "grid-cells");
  }

} // namespace
