/*
 * Checks a container whose children lie in freely placed, possibly overlapping rectangles and see
 * positions relative to their own rectangle. Recorder children log the mouse events and ticks they
 * receive, while probe children log where they were drawn. The newest entry comes first for the
 * mouse and for ticks but is drawn last, which puts it on top in both senses. Children belong to
 * the tests, and the collection holds plain pointers, so a child must be removed before it is
 * deleted. Several tests do just that from inside a callback, while the collection is still
 * walking its entries.
 */
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/orvo/collection.hh>

#include "drawcheck.hh"
#include "recorder.hh"

using Dune::FieldVector;
using Dune::Orvo::CollectionWidget;
using OrvoTest::Received;
using OrvoTest::Recorder;

namespace
{
  typedef FieldVector<double, 2> P;

  // a copy's grab would be an iterator into the original's list
  static_assert(!std::is_copy_constructible<CollectionWidget>::value &&
                    !std::is_copy_assignable<CollectionWidget>::value &&
                    !std::is_move_constructible<CollectionWidget>::value,
                "a collection widget must not be copied or moved");

  TEST(Collection, RectangleHoldsItsLowerAndLeftEdgesOnly)
  {
    CollectionWidget c;
    Recorder r, flat;
    c.addChild(P{0.25, 0.5}, P{0.5, 0.25}, &r);  // [0.25, 0.75) x [0.5, 0.75), exact in binary
    c.addChild(P{0.0, 0.0}, P{0.0, 1.0}, &flat); // zero width: never hit
    struct Case
    {
      P p;
      bool hit;
    };
    // The points straddle the edges: x = 0.25 hits and 0.2499 misses, 0.7499 hits and 0.75 misses.
    // The last one lies on the left edge of the zero-width entry, where 0 <= x < 0 cannot hold.
    const Case cases[] = {
        {{0.25, 0.5}, true},  {{0.5, 0.6}, true},     {{0.7499, 0.7499}, true}, {{0.75, 0.6}, false},
        {{0.5, 0.75}, false}, {{0.2499, 0.6}, false}, {{0.5, 0.4999}, false},   {{0.0, 0.5}, false},
    };
    for (const Case& k : cases)
    {
      SCOPED_TRACE(testing::Message() << k.p);
      const auto found = c.findChild(k.p);
      EXPECT_EQ(found != c.end(), k.hit);
      if (k.hit)
      {
        EXPECT_EQ(found->widget, &r);
      }
    }
  }

  TEST(Collection, NewestEntryIsOnTopForTheMouse)
  {
    CollectionWidget c;
    Recorder older, newer;
    c.addChild(P{0.0, 0.0}, P{0.6, 0.6}, &older);
    c.addChild(P{0.4, 0.4}, P{0.5, 0.5}, &newer);
    // The point lies in both rectangles. The newer one gets it, mapped to (0.5 - 0.4) / 0.5 = 0.2
    // on both axes.
    c.mouseButtonDown(P{0.5, 0.5}, 1);
    ASSERT_EQ(newer.events.size(), 1u);
    expectAt(newer.last(), Received::down, 0.2, 0.2);
    EXPECT_TRUE(older.events.empty());
    // Ends the grab, without which the following move would still go to the newer entry.
    c.mouseButtonUp(P{0.5, 0.5}, 2);
    c.mouseMove(P{0.1, 0.3}, P{0.2, 0.1}, 3);
    ASSERT_EQ(older.events.size(), 1u);
    expectAt(older.last(), Received::move, 0.1 / 0.6, 0.5);
    // The delta arrives in the collection's units: unlike the position, it is not divided by the
    // entry's size of 0.6.
    EXPECT_EQ(older.last().delta, (P{0.2, 0.1}));
    EXPECT_EQ(older.last().time, 3u);
  }

  TEST(Collection, DragStaysWithThePressedEntry)
  {
    CollectionWidget c;
    Recorder a, b;
    c.addChild(P{0.0, 0.0}, P{0.5, 0.5}, &a);
    c.addChild(P{0.5, 0.5}, P{0.5, 0.5}, &b);
    c.mouseButtonDown(P{0.25, 0.25}, 1);
    c.mouseMove(P{0.75, 0.75}, P{0.0, 0.0}, 2);
    // Pressed over b while a holds the grab, so a receives this one too.
    c.mouseButtonDown(P{0.75, 0.75}, 3);
    c.mouseButtonUp(P{1.0, 1.25}, 4);
    EXPECT_TRUE(b.events.empty());
    ASSERT_EQ(a.events.size(), 4u);
    expectAt(a.events[1], Received::move, 1.5, 1.5);
    // Positions are not clamped during a grab: 1.0 / 0.5 = 2 and 1.25 / 0.5 = 2.5.
    expectAt(a.events[3], Received::up, 2.0, 2.5);
    c.mouseMove(P{0.75, 0.75}, P{0.0, 0.0}, 5);
    EXPECT_EQ(b.events.size(), 1u);
  }

  TEST(Collection, PressOutsideEveryEntryGrabsNothing)
  {
    CollectionWidget c;
    Recorder a;
    c.addChild(P{0.5, 0.0}, P{0.5, 1.0}, &a);
    c.mouseButtonDown(P{0.25, 0.5}, 1);
    c.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 2);
    c.mouseButtonUp(P{0.75, 0.5}, 3);
    // The press hit no entry and set no grab, so the move and the release go by the pointer. The
    // child sees a release without a press, and must cope with that.
    ASSERT_EQ(a.events.size(), 2u);
    expectAt(a.events[1], Received::up, 0.5, 0.5);
  }

  TEST(Collection, RemovingReleasesOnlyTheNewestEntryOfAWidget)
  {
    CollectionWidget c;
    Recorder w, other;
    c.addChild(P{0.0, 0.0}, P{0.5, 0.5}, &w);
    c.addChild(P{0.5, 0.5}, P{0.5, 0.5}, &other);
    c.addChild(P{0.5, 0.0}, P{0.5, 0.5}, &w);
    EXPECT_EQ(c.size(), 3u);
    // The same widget was added twice. The search starts at the newest entry, so the one at (0.5,
    // 0) goes and the one at the origin stays. Removing null is ignored, whereas adding null
    // throws.
    c.removeChild(&w);
    c.removeChild(nullptr);
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(c.findChild(P{0.75, 0.25}), c.end());
    ASSERT_NE(c.findChild(P{0.25, 0.25}), c.end());
    EXPECT_EQ(c.findChild(P{0.25, 0.25})->widget, &w);
    EXPECT_THROW(c.addChild(P{0.0, 0.0}, P{1.0, 1.0}, nullptr), Dune::RangeError);
  }

  class SelfRemoving : public Dune::Orvo::Widget
  {
  public:
    explicit SelfRemoving(CollectionWidget& c) : c_(c) {}
    void draw() override {}
    void mouseButtonUp(const P&, unsigned long long) override
    {
      // The reference is copied to a local because the member c_ is gone after the delete, and the
      // collection is still needed for the move.
      CollectionWidget& c = c_;
      c.removeChild(this);
      delete this;
      // Reaches the entry under the pointer only if the grab ended before the release was
      // forwarded or when the entry was removed.
      c.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 9);
    }

  private:
    CollectionWidget& c_;
  };

  TEST(Collection, GrabEndsWhenTheGrabbedEntryIsRemovedOrReleased)
  {
    CollectionWidget c;
    Recorder a, b;
    c.addChild(P{0.0, 0.0}, P{0.5, 1.0}, &a);
    c.addChild(P{0.5, 0.0}, P{0.5, 1.0}, &b);
    c.mouseButtonDown(P{0.25, 0.5}, 1);
    // Removing the grabbed entry drops the grab, so the move at time 2 goes to b and a keeps just
    // its press.
    c.removeChild(&a);
    c.mouseMove(P{0.75, 0.5}, P{0.0, 0.0}, 2);
    EXPECT_EQ(a.events.size(), 1u);
    EXPECT_EQ(b.events.size(), 1u);

    // a release handler that removes its own entry, deletes itself and then moves the pointer
    c.addChild(P{0.0, 0.0}, P{0.5, 1.0}, new SelfRemoving(c));
    c.mouseButtonDown(P{0.25, 0.5}, 3);
    c.mouseButtonUp(P{0.25, 0.5}, 4);
    EXPECT_EQ(c.size(), 1u);
    ASSERT_EQ(b.events.size(), 2u);
    EXPECT_EQ(b.last().time, 9u);
  }

  TEST(Collection, TicksNewestFirstAndSurvivesChildrenChangingTheCollection)
  {
    std::vector<std::string> log;
    CollectionWidget c;
    Recorder a("a", &log), b("b", &log), d("d", &log), late("late", &log);
    // On the heap, so that it can really be destroyed in the middle of a tick.
    auto victim = std::make_unique<Recorder>("victim", &log);
    c.addChild(P{0.0, 0.0}, P{1.0, 1.0}, &a);
    c.addChild(P{0.0, 0.0}, P{1.0, 1.0}, victim.get());
    c.addChild(P{0.0, 0.0}, P{1.0, 1.0}, &b);
    c.addChild(P{0.0, 0.0}, P{1.0, 1.0}, &d);
    c.tick(1);
    EXPECT_EQ(log, (std::vector<std::string>{"d", "b", "victim", "a"}));

    // b removes itself and the victim (which is then deleted) and adds a new child
    b.onTick = [&](unsigned long long)
    {
      c.removeChild(&b);
      c.removeChild(victim.get());
      victim.reset();
      c.addChild(P{0.0, 0.0}, P{1.0, 1.0}, &late);
      b.onTick = nullptr;
    };
    log.clear();
    c.tick(2);
    // The victim was next in line after b, so a tick that kept its old place would call a deleted
    // object. The new child is not ticked until the next round, though it is then the first.
    EXPECT_EQ(log, (std::vector<std::string>{"d", "b", "a"}));
    log.clear();
    c.tick(3);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "d", "a"}));
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(c.findChild(P{0.5, 0.5})->widget, &late);
  }

  class CollectionDrawing : public OrvoTest::GLTest
  {
  };

  TEST_F(CollectionDrawing, NewestIsDrawnOnTop)
  {
    const OrvoTest::Rgb red{255, 0, 0}, blue{0, 0, 255};
    CollectionWidget c;
    OrvoTest::ProbeWidget older(red), newer(blue), flat;
    c.addChild(P{0.0, 0.0}, P{0.6, 0.6}, &older);
    c.addChild(P{0.4, 0.4}, P{0.5, 0.5}, &newer);
    c.addChild(P{0.2, 0.2}, P{0.0, 0.5}, &flat);
    OrvoTest::drawRestoring(c);
    OrvoTest::expectPlaced(older, P{0.0, 0.0}, P{0.6, 0.6});
    OrvoTest::expectPlaced(newer, P{0.4, 0.4}, P{0.5, 0.5});
    // An entry without width can never be hit by the mouse, yet it is still drawn.
    OrvoTest::expectPlaced(flat, P{0.2, 0.2}, P{0.0, 0.5});
    const OrvoTest::Image image = readPixels();
    // Red shows at 0.2, which only the older square covers. Both cover 0.5, where the newer wins,
    // and the older ends at 0.6, so 0.8 is blue alone.
    EXPECT_COLOUR(image, 0.2, 0.2, red);
    EXPECT_COLOUR(image, 0.5, 0.5, blue);
    EXPECT_COLOUR(image, 0.8, 0.8, blue);
  }

  // draws itself like a probe, then runs a reaction once
  class Reacting : public OrvoTest::ProbeWidget
  {
  public:
    std::function<void()> onDraw;
    void draw() override
    {
      ProbeWidget::draw();
      if (onDraw)
      {
        // Moved out and cleared before the call, so the reaction runs once even if it leads to
        // another draw. The explicit null is needed because a moved-from std::function may still
        // hold something.
        auto f = std::move(onDraw);
        onDraw = nullptr;
        f();
      }
    }
  };

  TEST_F(CollectionDrawing, DrawSurvivesChildrenChangingTheCollection)
  {
    CollectionWidget c;
    OrvoTest::ProbeWidget oldest, late;
    Reacting middle;
    auto victim = std::make_unique<OrvoTest::ProbeWidget>();
    c.addChild(P{0.0, 0.0}, P{1.0, 1.0}, &oldest);
    c.addChild(P{0.0, 0.0}, P{1.0, 1.0}, &middle);
    c.addChild(P{0.0, 0.0}, P{1.0, 1.0}, victim.get());
    // drawn from the oldest up: middle removes and deletes the newer victim, removes the oldest
    // (already drawn) and adds a child that waits for the next frame
    middle.onDraw = [&]
    {
      c.removeChild(victim.get());
      victim.reset();
      c.removeChild(&oldest);
      c.addChild(P{0.5, 0.5}, P{0.5, 0.5}, &late);
    };
    OrvoTest::drawRestoring(c);
    EXPECT_EQ(oldest.draws.size(), 1u);
    EXPECT_EQ(middle.draws.size(), 1u);
    EXPECT_TRUE(late.draws.empty());
    // Three entries, two removed and one added.
    EXPECT_EQ(c.size(), 2u);
    OrvoTest::drawRestoring(c);
    // Still one draw, from the first frame: the oldest was drawn before middle removed it, and the
    // second frame passes it by.
    EXPECT_EQ(oldest.draws.size(), 1u);
    EXPECT_EQ(middle.draws.size(), 2u);
    OrvoTest::expectPlaced(late, P{0.5, 0.5}, P{0.5, 0.5});
  }

} // namespace
