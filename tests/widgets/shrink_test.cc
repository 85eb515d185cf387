/*
 * Checks a widget that scales its only child down, anchors it at one of nine places in the unit
 * square, and maps mouse positions back by subtracting the offset and dividing by the fraction.
 * One table of anchors serves two checks of the placement: through the mouse events a recorder
 * receives and through what a probe sees when it is drawn. The anchor is a template argument, so
 * the tables hold pointers to functions instantiated per anchor.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/orvo/shrink.hh>

#include "drawcheck.hh"
#include "recorder.hh"

using Dune::FieldVector;
using namespace Dune::Orvo;
using OrvoTest::Received;
using OrvoTest::Recorder;

namespace
{
  typedef FieldVector<double, 2> P;

  // what a shrink widget of one anchor does with sx = 0.5, sy = 0.25
  struct Seen
  {
    FieldVector<float, 2> offset;
    P lowerCorner; // where the child's (0, 0) lands, mapped back
    P upperCorner; // the child's (1, 1)
  };

  template <Reference r>
  Seen seen(float sx, float sy, const P& lower, const P& upper)
  {
    ShrinkWidget<r> w(sx, sy, 0.0f);
    Recorder child;
    w.setChild(&child);
    // The move carries one corner and the press the other, so the child's events 0 and 1 hold them
    // in this order.
    w.mouseMove(lower, P{0.0, 0.0}, 0);
    w.mouseButtonDown(upper, 0);
    // at() throws if an event did not reach the child, where [] would read beyond the vector.
    return Seen{w.offset(), child.events.at(0).position, child.events.at(1).position};
  }

  struct AnchorCase
  {
    const char* name;
    Seen (*run)(float, float, const P&, const P&);
    // The free space is 1 - s: Min puts none of it before the child, Mid half and Max all. For sy
    // = 0.25 that gives 0, 0.375 and 0.75.
    double tx, ty; // lower corner of the child for sx = 0.5, sy = 0.25
  };

  const AnchorCase anchors[] = {
      {"xMidYMid", &seen<xMidYMid>, 0.25, 0.375}, {"xMidYMin", &seen<xMidYMin>, 0.25, 0.0},
      {"xMinYMin", &seen<xMinYMin>, 0.0, 0.0},    {"xMinYMid", &seen<xMinYMid>, 0.0, 0.375},
      {"xMinYMax", &seen<xMinYMax>, 0.0, 0.75},   {"xMidYMax", &seen<xMidYMax>, 0.25, 0.75},
      {"xMaxYMax", &seen<xMaxYMax>, 0.5, 0.75},   {"xMaxYMid", &seen<xMaxYMid>, 0.5, 0.375},
      {"xMaxYMin", &seen<xMaxYMin>, 0.5, 0.0},
  };

  TEST(Shrink, EveryAnchorPlacesAndMapsTheChild)
  {
    for (const AnchorCase& a : anchors)
    {
      SCOPED_TRACE(a.name);
      const Seen s = a.run(0.5f, 0.25f, P{a.tx, a.ty}, P{a.tx + 0.5, a.ty + 0.25});
      EXPECT_FLOAT_EQ(s.offset[0], a.tx);
      EXPECT_FLOAT_EQ(s.offset[1], a.ty);
      EXPECT_NEAR(s.lowerCorner[0], 0.0, 1e-7);
      EXPECT_NEAR(s.lowerCorner[1], 0.0, 1e-7);
      EXPECT_NEAR(s.upperCorner[0], 1.0, 1e-7);
      EXPECT_NEAR(s.upperCorner[1], 1.0, 1e-7);

      // at full size every anchor passes positions unchanged
      const Seen full = a.run(1.0f, 1.0f, P{0.3, 0.7}, P{-0.5, 1.5});
      EXPECT_EQ(full.lowerCorner, (P{0.3, 0.7}));
      EXPECT_EQ(full.upperCorner, (P{-0.5, 1.5}));
    }
  }

  TEST(Shrink, EventsOutsideTheChildAreForwardedUnclamped)
  {
    ShrinkWidget<xMaxYMid> right(0.5f, 0.5f, 1.0f);
    ShrinkWidget<xMinYMin> corner(0.5f, 0.5f, FieldVector<float, 4>{1.0f, 0.0f, 0.0f, 0.5f});
    Recorder a, b;
    right.setChild(&a);
    corner.setChild(&b);

    // The offset is (0.5, 0.25) and both fractions are 0.5, so (0.75, 0.5) lands in the middle of
    // the child.
    right.mouseButtonUp(P{0.75, 0.5}, 7);
    expectAt(a.last(), Received::up, 0.5, 0.5);
    EXPECT_EQ(a.last().time, 7u);

    corner.mouseMove(P{0.75, 0.2}, P{0.3, -0.1}, 8);
    // The offset is 0 here, and 0.75 / 0.5 = 1.5 is passed on although it lies outside the child.
    // The delta is not scaled, or it would be (0.6, -0.2).
    expectAt(b.last(), Received::move, 1.5, 0.4);
    EXPECT_EQ(b.last().delta, (P{0.3, -0.1}));
  }

  TEST(Shrink, ChildIsReplacedNotOwnedAndTickedOnlyThroughTicks)
  {
    ShrinkWidget<xMidYMid> w(0.5f, 0.5f, 0.0f);
    Recorder a, b;
    EXPECT_EQ(w.setChild(&a), nullptr);
    EXPECT_EQ(w.setChild(&b), &a);
    // tick through the base class stops at this widget; ticks is the call that passes the time on.
    static_cast<Widget&>(w).tick(3);
    EXPECT_TRUE(b.ticks.empty());
    w.ticks(4);
    ASSERT_EQ(b.ticks.size(), 1u);
    EXPECT_EQ(b.ticks[0], 4u);

    EXPECT_EQ(w.setChild(nullptr), &b);
    w.mouseButtonDown(P{0.5, 0.5}, 5); // no child: nothing happens
    w.ticks(6);
    EXPECT_TRUE(a.events.empty());
    EXPECT_TRUE(b.events.empty());
  }

  TEST(Shrink, RefusesFractionsThatAreNotPositive)
  {
    // NaN compares false with every number, so a check of the form f <= 0 would let it pass.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[][2] = {{0.0f, 0.5f}, {0.5f, 0.0f}, {-0.5f, 0.5f}, {nan, 0.5f}};
    for (const auto& f : bad)
    {
      EXPECT_THROW(ShrinkWidget<xMidYMid>(f[0], f[1], 0.0f), Dune::RangeError) << f[0] << " " << f[1];
      EXPECT_THROW(ShrinkWidget<xMaxYMin>(f[0], f[1], FieldVector<float, 4>(1.0f)), Dune::RangeError);
    }
  }

  class ShrinkDrawing : public OrvoTest::GLTest
  {
  };

  template <Reference r>
  void placeProbe(OrvoTest::ProbeWidget& probe)
  {
    // The widget ends with this function, while the probe belongs to the caller and keeps the
    // placement it saw.
    ShrinkWidget<r> w(0.5f, 0.25f, 0.0f);
    w.setChild(&probe);
    OrvoTest::drawRestoring(w);
  }

  TEST_F(ShrinkDrawing, ChildIsDrawnWhereTheMouseMapsIt)
  {
    // Must keep the order of the anchors table, since index k is used for both.
    void (*const draws[])(OrvoTest::ProbeWidget&) = {
        &placeProbe<xMidYMid>, &placeProbe<xMidYMin>, &placeProbe<xMinYMin>,
        &placeProbe<xMinYMid>, &placeProbe<xMinYMax>, &placeProbe<xMidYMax>,
        &placeProbe<xMaxYMax>, &placeProbe<xMaxYMid>, &placeProbe<xMaxYMin>,
    };
    for (std::size_t k = 0; k < 9; ++k)
    {
      SCOPED_TRACE(anchors[k].name);
      OrvoTest::ProbeWidget probe;
      draws[k](probe);
      OrvoTest::expectPlaced(probe, P{anchors[k].tx, anchors[k].ty}, P{0.5, 0.25});
    }
  }

  TEST_F(ShrinkDrawing, BackgroundOnlyWithAlphaAndAChild)
  {
    const OrvoTest::Rgb green{0, 255, 0}, grey{128, 128, 128}, black{0, 0, 0};
    ShrinkWidget<xMaxYMin> w(0.5f, 0.5f, FieldVector<float, 4>{0.5f, 0.5f, 0.5f, 1.0f});
    // The background has full alpha, yet without a child it is not painted either.
    w.draw(); // no child: nothing at all
    EXPECT_TRUE(OrvoTest::findOther(readPixels(), black).empty());

    OrvoTest::ProbeWidget probe(green);
    w.setChild(&probe);
    OrvoTest::drawRestoring(w);
    const OrvoTest::Image image = readPixels();
    EXPECT_COLOUR(image, 0.25, 0.75, grey);
    EXPECT_COLOUR(image, 0.75, 0.25, green); // y runs down in the picture: the corner (1, 0) is top right
    // The child covers x from 0.5 to 1 and y from 0 to 0.5; the rest of the square shows the
    // background.
    EXPECT_COLOUR(image, 0.25, 0.25, grey);

    ShrinkWidget<xMidYMid> clear(0.5f, 0.5f, 0.0f);
    OrvoTest::ProbeWidget dark(OrvoTest::Rgb{0, 0, 255});
    clear.setChild(&dark);
    // Removes the grey of the first widget, which would otherwise still be there at (0.1, 0.1).
    glClear(GL_COLOR_BUFFER_BIT);
    clear.draw();
    const OrvoTest::Image second = readPixels();
    EXPECT_COLOUR(second, 0.1, 0.1, black);
    EXPECT_COLOUR(second, 0.5, 0.5, (OrvoTest::Rgb{0, 0, 255}));
  }

} // namespace
