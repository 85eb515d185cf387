/*
 * Gives the widget tests a child that keeps what it is sent, and a check for one kept event. The
 * mouse handlers turn their arguments into one record type and share a single private step, which
 * stores the event before it calls the reaction. Ticks take a separate way and do not appear among
 * the events.
 */
#ifndef ORVO_TESTS_WIDGETS_RECORDER_HH
#define ORVO_TESTS_WIDGETS_RECORDER_HH

//! \file
//! \brief A widget that records the mouse events and ticks it receives, for routing tests without GL.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune/orvo/widget.hh>

namespace OrvoTest
{

  struct Received
  {
    enum Kind
    {
      move,
      down,
      up
    };
    Kind kind;
    Dune::FieldVector<double, 2> position;
    // Zero for presses and releases, which carry no delta.
    Dune::FieldVector<double, 2> delta;
    unsigned long long time;
  };

  //! Records every event; an optional reaction runs after an event is recorded.
  class Recorder : public Dune::Orvo::Widget
  {
  public:
    // The log may be null or shared by several recorders; it is not owned and must outlive the
    // ticks.
    explicit Recorder(std::string name = "", std::vector<std::string>* log = nullptr) : name(std::move(name)), log(log)
    {
    }

    void draw() override { ++draws; }
    void mouseMove(const Dune::FieldVector<double, 2>& p, const Dune::FieldVector<double, 2>& d,
                   unsigned long long t) override
    {
      record(Received{Received::move, p, d, t});
    }
    void mouseButtonDown(const Dune::FieldVector<double, 2>& p, unsigned long long t) override
    {
      record(Received{Received::down, p, {0.0, 0.0}, t});
    }
    void mouseButtonUp(const Dune::FieldVector<double, 2>& p, unsigned long long t) override
    {
      record(Received{Received::up, p, {0.0, 0.0}, t});
    }
    void tick(unsigned long long t) override
    {
      ticks.push_back(t);
      if (log)
        log->push_back(name);
      if (onTick)
        onTick(t);
    }

    // Needs at least one event, since back() on an empty vector is undefined.
    const Received& last() const { return events.back(); }

    std::string name;
    std::vector<std::string>* log;
    std::vector<Received> events;
    std::vector<unsigned long long> ticks;
    int draws = 0;
    std::function<void(const Received&)> onEvent;
    std::function<void(unsigned long long)> onTick;

  private:
    void record(const Received& r)
    {
      // Stored first, so an event triggered by the reaction comes after its cause. r is not an
      // element of events and stays valid when a nested event makes the vector grow.
      events.push_back(r);
      if (onEvent)
        onEvent(r);
    }
  };

  inline void expectAt(const Received& r, Received::Kind kind, double x, double y, double tolerance = 1e-12)
  {
    EXPECT_EQ(r.kind, kind);
    EXPECT_NEAR(r.position[0], x, tolerance);
    EXPECT_NEAR(r.position[1], y, tolerance);
  }

} // namespace OrvoTest

#endif
