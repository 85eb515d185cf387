//! The grab rule of the pane row, grid, split and collection widgets: one suite over all of them.
//!
//! Every container is set up with two slots side by side along one axis, slot 0 over [0, 0.5) and
//! slot 1 over [0.5, 1), each spanning the whole other axis, so that the expected mapping is the same
//! formula for all: along the axis (a - 0.5 slot) / 0.5, clamped to [0, 1] by the split widget only.
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <dune/orvo/collection.hh>
#include <dune/orvo/grid.hh>
#include <dune/orvo/panerow.hh>
#include <dune/orvo/split.hh>

#include "recorder.hh"

using Dune::FieldVector;
using Dune::Orvo::Orientation;
using Dune::Orvo::Widget;
using OrvoTest::Received;
using OrvoTest::Recorder;

namespace
{
  typedef FieldVector<double, 2> P;

  class Subject
  {
  public:
    virtual ~Subject() = default;
    virtual Widget& widget() = 0;
    //! stores child in a slot, null empties it; the previous child leaves the container
    virtual void put(int slot, Widget* child) = 0;
  };

  template <Orientation orientation>
  class PaneRowSubject : public Subject
  {
  public:
    Widget& widget() override { return row; }
    void put(int slot, Widget* child) override { row.setChild(slot, child); }
    Dune::Orvo::PaneRowWidget<orientation> row{std::vector<double>{0.5}, {}, 0.0};
  };

  template <Orientation orientation>
  class SplitSubject : public Subject
  {
  public:
    Widget& widget() override { return split; }
    void put(int slot, Widget* child) override
    {
      if (slot == 0)
        split.setLeftChild(child);
      else
        split.setRightChild(child);
    }
    Dune::Orvo::SplitWidget<orientation> split{1.0, 1.0};
  };

  class GridSubject : public Subject
  {
  public:
    Widget& widget() override { return grid; }
    void put(int slot, Widget* child) override { grid.setChild(slot, 0, child); }
    // gap 0: the two cells tile the square
    Dune::Orvo::GridWidget grid{2, 1, FieldVector<float, 3>(0.5f), P{0.0, 0.0}};
  };

  class CollectionSubject : public Subject
  {
  public:
    Widget& widget() override { return collection; }
    void put(int slot, Widget* child) override
    {
      if (held[slot])
        collection.removeChild(held[slot]);
      held[slot] = child;
      if (child)
        collection.addChild(P{0.5 * slot, 0.0}, P{0.5, 1.0}, child);
    }
    Dune::Orvo::CollectionWidget collection;
    Widget* held[2] = {nullptr, nullptr};
  };

  template <class SubjectType>
  std::unique_ptr<Subject> make()
  {
    return std::make_unique<SubjectType>();
  }

  struct Container
  {
    const char* name;
    std::unique_ptr<Subject> (*make)();
    int axis;              // the coordinate along which the slots lie
    bool clamps;           // mapped positions are limited to the child's square
    bool grabsBeforePress; // a press that grabs records the grab before the child sees the press
  };

  const Container containers[] = {
      {"PaneRowHorizontal", make<PaneRowSubject<Dune::Orvo::horizontal>>, 0, false, true},
      {"PaneRowVertical", make<PaneRowSubject<Dune::Orvo::vertical>>, 1, false, true},
      {"Grid", make<GridSubject>, 0, false, true},
      {"SplitHorizontal", make<SplitSubject<Dune::Orvo::horizontal>>, 0, true, false},
      {"SplitVertical", make<SplitSubject<Dune::Orvo::vertical>>, 1, true, false},
      {"Collection", make<CollectionSubject>, 0, false, true},
  };

  void PrintTo(const Container& container, std::ostream* out)
  {
    *out << container.name;
  }

  // a container with recorders a in slot 0 and b in slot 1; c waits outside
  class Bench
  {
  public:
    explicit Bench(const Container& container) : container(container), subject(container.make())
    {
      subject->put(0, &a);
      subject->put(1, &b);
    }

    P at(double along, double across = 0.375) const
    {
      P p;
      p[container.axis] = along;
      p[1 - container.axis] = across;
      return p;
    }

    //! the position p as the child of slot sees it
    P mapped(int slot, const P& p) const
    {
      P m = p;
      const double t = (p[container.axis] - 0.5 * slot) / 0.5;
      m[container.axis] = container.clamps ? std::min(std::max(t, 0.0), 1.0) : t;
      return m;
    }

    Widget& widget() { return subject->widget(); }

    const Container& container;
    std::unique_ptr<Subject> subject;
    Recorder a, b, c;
  };

  // One event at (along, across) of the container, and the child that must receive it (-1: none).
  struct Step
  {
    Received::Kind event;
    double along;
    double across;
    int receiver;
  };

  struct Timeline
  {
    const char* name;
    bool slot0Empty;
    std::vector<Step> steps;
  };

  void PrintTo(const Timeline& timeline, std::ostream* out)
  {
    *out << timeline.name;
  }

  const Received::Kind press = Received::down, move = Received::move, release = Received::up;

  const Timeline timelines[] = {
      {"DragStaysWithThePressedChild",
       false,
       {
           {press, 0.25, 0.375, 0},
           {move, 0.75, 0.375, 0},
           {move, 1.5, 1.25, 0}, // outside the container
           {move, -0.5, -0.25, 0},
           {press, 0.75, 0.375, 0}, // a second press stays with the grab
           {release, 0.875, 0.625, 0},
           {move, 0.875, 0.625, 1}, // released: the pointer decides again
           {release, 0.25, 0.375, 0},
       }},
      {"DragFromTheUpperSlot",
       false,
       {
           {press, 0.75, 0.125, 1},
           {move, 0.25, 0.125, 1},
           {release, 0.125, 0.875, 1},
           {press, 0.125, 0.875, 0},
           {release, 0.875, 0.875, 0},
       }},
      {"WithoutAPressEventsFollowThePointer",
       false,
       {
           {move, 0.25, 0.375, 0},
           {move, 0.75, 0.375, 1},
           {release, 0.75, 0.375, 1},
           {release, 0.25, 0.375, 0},
           {move, 0.5, 0.375, 1}, // a shared edge belongs to the slot that starts there
           {move, 0.4375, 0.375, 0},
       }},
      {"PressOnAnEmptySlotGrabsNothing",
       true,
       {
           {press, 0.25, 0.375, -1},
           {move, 0.75, 0.375, 1},
           {move, 0.25, 0.375, -1},
           {release, 0.25, 0.375, -1},
           {release, 0.75, 0.375, 1},
           {press, 0.75, 0.375, 1},
           {move, 0.25, 0.375, 1},
           {release, 0.25, 0.375, 1},
           {move, 0.25, 0.375, -1},
       }},
  };

  class GrabTimeline : public testing::TestWithParam<std::tuple<Container, Timeline>>
  {
  };

  TEST_P(GrabTimeline, EachEventReachesTheExpectedChild)
  {
    Bench bench(std::get<0>(GetParam()));
    const Timeline& timeline = std::get<1>(GetParam());
    if (timeline.slot0Empty)
      bench.subject->put(0, nullptr);
    Recorder* const children[] = {&bench.a, &bench.b};

    unsigned long long time = 100;
    for (const Step& step : timeline.steps)
    {
      ++time;
      SCOPED_TRACE(testing::Message() << "step at time " << time);
      const std::size_t before[] = {bench.a.events.size(), bench.b.events.size()};
      const P p = bench.at(step.along, step.across);
      const P delta{0.125 * double(time % 8), -0.25};
      if (step.event == press)
        bench.widget().mouseButtonDown(p, time);
      else if (step.event == move)
        bench.widget().mouseMove(p, delta, time);
      else
        bench.widget().mouseButtonUp(p, time);

      for (int k = 0; k < 2; ++k)
      {
        const std::size_t added = children[k]->events.size() - before[k];
        if (k != step.receiver)
        {
          EXPECT_EQ(added, 0u) << "child " << k;
          continue;
        }
        ASSERT_EQ(added, 1u) << "child " << k;
        const Received& r = children[k]->last();
        const P expected = bench.mapped(k, p);
        EXPECT_EQ(r.kind, step.event);
        EXPECT_DOUBLE_EQ(r.position[0], expected[0]);
        EXPECT_DOUBLE_EQ(r.position[1], expected[1]);
        EXPECT_EQ(r.time, time);
        if (step.event == move)
        {
          EXPECT_EQ(r.delta, delta);
        }
      }
    }
  }

  INSTANTIATE_TEST_SUITE_P(Containers, GrabTimeline,
                           testing::Combine(testing::ValuesIn(containers), testing::ValuesIn(timelines)),
                           [](const testing::TestParamInfo<GrabTimeline::ParamType>& info)
                           { return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name; });

  class GrabRule : public testing::TestWithParam<Container>
  {
  };

  TEST_P(GrabRule, ReleaseReachesTheChildWithTheGrabGone)
  {
    Bench bench(GetParam());
    // the release handler moves the pointer over slot 1: with the grab gone the move reaches b
    bench.a.onEvent = [&](const Received& r)
    {
      if (r.kind == Received::up)
        bench.widget().mouseMove(bench.at(0.75), P{0.0, 0.0}, 9);
    };
    bench.widget().mouseButtonDown(bench.at(0.25), 1);
    bench.widget().mouseButtonUp(bench.at(0.25), 2);
    EXPECT_EQ(bench.a.events.size(), 2u);
    ASSERT_EQ(bench.b.events.size(), 1u);
    expectAt(bench.b.last(), Received::move, bench.mapped(1, bench.at(0.75))[0], bench.mapped(1, bench.at(0.75))[1]);
    EXPECT_EQ(bench.b.last().time, 9u);
  }

  TEST_P(GrabRule, ReplacingTheGrabbedChildEndsTheGrab)
  {
    Bench bench(GetParam());
    bench.widget().mouseButtonDown(bench.at(0.25), 1);
    bench.subject->put(1, &bench.c); // the other slot: the grab stays
    bench.widget().mouseMove(bench.at(0.75), P{0.0, 0.0}, 2);
    ASSERT_EQ(bench.a.events.size(), 2u);
    EXPECT_TRUE(bench.c.events.empty());

    bench.subject->put(0, &bench.b);
    bench.widget().mouseMove(bench.at(0.75), P{0.0, 0.0}, 3);
    bench.widget().mouseButtonUp(bench.at(0.75), 4);
    EXPECT_EQ(bench.a.events.size(), 2u);
    EXPECT_TRUE(bench.b.events.empty());
    ASSERT_EQ(bench.c.events.size(), 2u);
    EXPECT_EQ(bench.c.last().kind, Received::up);
  }

  TEST_P(GrabRule, ChildThatLeavesItsSlotDuringItsPressIsNotGrabbed)
  {
    Bench bench(GetParam());
    bench.a.onEvent = [&](const Received& r)
    {
      if (r.kind == Received::down)
        bench.subject->put(0, &bench.c);
    };
    bench.widget().mouseButtonDown(bench.at(0.25), 1);
    bench.a.onEvent = nullptr;
    bench.widget().mouseMove(bench.at(0.75), P{0.0, 0.0}, 2);
    EXPECT_EQ(bench.a.events.size(), 1u);
    ASSERT_EQ(bench.b.events.size(), 1u);
    EXPECT_EQ(bench.b.last().time, 2u);
  }

  // The split widget forwards the press before it records the grab; the others record it first. A
  // press handler that moves the pointer over the other slot tells the two apart.
  TEST_P(GrabRule, PressHandlerSeesTheGrabOnlyWhereItIsRecordedFirst)
  {
    Bench bench(GetParam());
    bench.a.onEvent = [&](const Received& r)
    {
      if (r.kind == Received::down)
        bench.widget().mouseMove(bench.at(0.75), P{0.0, 0.0}, 9);
    };
    bench.widget().mouseButtonDown(bench.at(0.25), 1);
    Recorder& reached = GetParam().grabsBeforePress ? bench.a : bench.b;
    ASSERT_FALSE(reached.events.empty());
    EXPECT_EQ(reached.last().kind, Received::move);
    EXPECT_EQ(reached.last().time, 9u);
    EXPECT_EQ(bench.a.events.size() + bench.b.events.size(), 2u);

    // the press grabbed a either way
    bench.widget().mouseMove(bench.at(0.75), P{0.0, 0.0}, 10);
    EXPECT_EQ(bench.a.last().time, 10u);
  }

  INSTANTIATE_TEST_SUITE_P(Containers, GrabRule, testing::ValuesIn(containers),
                           [](const testing::TestParamInfo<Container>& info) { return std::string(info.param.name); });

} // namespace
