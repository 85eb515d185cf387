//! A tree of every container kind: what its leaves see when it is drawn, pointed at and ticked.
#include <gtest/gtest.h>

#include <dune/orvo/collection.hh>
#include <dune/orvo/grid.hh>
#include <dune/orvo/panerow.hh>
#include <dune/orvo/shrink.hh>
#include <dune/orvo/split.hh>

#include "drawcheck.hh"

using Dune::FieldVector;
using namespace Dune::Orvo;
using OrvoTest::ProbeWidget;

namespace
{
  typedef FieldVector<double, 2> P;
  const OrvoTest::Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, grey{128, 128, 128};

  // split (1:1)
  //   left:  2 x 2 grid without gaps; cell (1, 1) holds a vertical pane row whose pane 1 is a
  //   right: collection of c (whole square, older) and, over its lower right quarter, a shrink
  //          widget anchored at (1, 1) holding b
  class TreeTest : public OrvoTest::GLTest
  {
  protected:
    TreeTest()
        : root(1.0, 1.0), grid(2, 2, FieldVector<float, 3>(0.5f), P{0.0, 0.0}), row(std::vector<double>{0.5}, {}, 0.0),
          shrink(0.5f, 0.5f, 0.0f), a(red), b(blue), c(green)
    {
      root.setLeftChild(&grid);
      root.setRightChild(&collection);
      grid.setChild(1, 1, &row);
      row.setChild(1, &a);
      collection.addChild(P{0.0, 0.0}, P{1.0, 1.0}, &c);
      collection.addChild(P{0.5, 0.0}, P{0.5, 0.5}, &shrink);
      shrink.setChild(&b);
    }

    SplitWidget<horizontal> root;
    GridWidget grid;
    PaneRowWidget<vertical> row;
    CollectionWidget collection;
    ShrinkWidget<xMaxYMax> shrink;
    ProbeWidget a, b, c;
  };

  TEST_F(TreeTest, LeavesAreDrawnAtTheComposedPlacements)
  {
    OrvoTest::drawRestoring(root);
    OrvoTest::expectPlaced(a, P{0.25, 0.75}, P{0.25, 0.25});
    OrvoTest::expectPlaced(b, P{0.875, 0.25}, P{0.125, 0.25});
    OrvoTest::expectPlaced(c, P{0.5, 0.0}, P{0.5, 1.0});

    const OrvoTest::Image image = readPixels();
    OrvoTest::savePng(image, "widget-tree");
    EXPECT_COLOUR(image, 0.375, 0.875, red);
    EXPECT_COLOUR(image, 0.9375, 0.375, blue);
    EXPECT_COLOUR(image, 0.8, 0.375, green); // shrink widget without background
    EXPECT_COLOUR(image, 0.6, 0.8, green);
    EXPECT_COLOUR(image, 0.1, 0.1, grey);     // grid background
    EXPECT_COLOUR(image, 0.375, 0.625, grey); // the row's empty pane 0
  }

  TEST_F(TreeTest, EventsArriveWhereTheDrawingPutTheLeaf)
  {
    root.draw();
    struct Case
    {
      P p;
      ProbeWidget* leaf;
    };
    const Case cases[] = {
        {{0.4, 0.9}, &a}, {{0.26, 0.76}, &a}, {{0.9, 0.4}, &b},
        {{0.8, 0.1}, &b}, // outside b, but inside the shrink widget's entry
        {{0.6, 0.1}, &c}, {{0.6, 0.8}, &c},   {{0.1, 0.1}, nullptr},
    };
    for (const Case& k : cases)
    {
      SCOPED_TRACE(testing::Message() << k.p);
      for (ProbeWidget* leaf : {&a, &b, &c})
        leaf->calls.clear();
      root.mouseButtonDown(k.p, 1);
      root.mouseButtonUp(k.p, 2);
      for (ProbeWidget* leaf : {&a, &b, &c})
      {
        if (leaf != k.leaf)
        {
          EXPECT_TRUE(leaf->calls.empty());
          continue;
        }
        ASSERT_EQ(leaf->calls.size(), 2u);
        for (const ProbeWidget::Call& call : leaf->calls)
          for (int d = 0; d < 2; ++d)
            EXPECT_NEAR(leaf->origin()[d] + leaf->size()[d] * call.position[d], k.p[d], 1e-6);
      }
    }
  }

  TEST_F(TreeTest, DragIsClampedOnlyByTheSplit)
  {
    root.mouseButtonDown(P{0.4, 0.9}, 1);
    root.mouseMove(P{0.9, 0.1}, P{0.5, -0.8}, 2);
    root.mouseButtonUp(P{0.9, 0.1}, 3);
    ASSERT_EQ(a.calls.size(), 3u);
    EXPECT_TRUE(b.calls.empty());
    EXPECT_TRUE(c.calls.empty());
    // x: 1.8 in the split's left half, clamped to 1 there, which is the cell's and the row's right edge;
    // y: 0.1 is -0.8 in the cell and -2.6 in the row's upper pane
    EXPECT_NEAR(a.calls[1].position[0], 1.0, 1e-12);
    EXPECT_NEAR(a.calls[1].position[1], -2.6, 1e-12);
    EXPECT_EQ(a.calls[1].delta, (P{0.5, -0.8}));
    EXPECT_EQ(a.calls[2].time, 3u);
  }

  TEST_F(TreeTest, TicksStopAtThePaneRowAndTheShrinkWidget)
  {
    root.tick(7);
    EXPECT_TRUE(a.ticks.empty());
    EXPECT_TRUE(b.ticks.empty());
    ASSERT_EQ(c.ticks.size(), 1u);
    EXPECT_EQ(c.ticks[0], 7u);
    shrink.ticks(8);
    EXPECT_EQ(b.ticks.size(), 1u);
  }

} // namespace
