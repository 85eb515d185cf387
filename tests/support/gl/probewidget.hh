#ifndef ORVO_TESTS_SUPPORT_GL_PROBEWIDGET_HH
#define ORVO_TESTS_SUPPORT_GL_PROBEWIDGET_HH

//! \file
//! \brief A widget that records what reaches it: the modelview matrix at each draw, every mouse event, ticks.

#include <array>
#include <optional>
#include <vector>

#include <dune/orvo/widget.hh>

#include "support/gl/glcontext.hh"

namespace OrvoTest
{

  //! Records calls; optionally fills its unit square with a colour when drawn (else draws nothing).
  class ProbeWidget : public Dune::Orvo::Widget
  {
  public:
    enum Kind
    {
      move,
      down,
      up
    };

    typedef Dune::FieldVector<double, 2> Position;
    typedef unsigned long long Time;

    //! one mouse call as received
    struct Call
    {
      Kind kind;
      Position position;
      Position delta; //!< zero for presses and releases
      Time time;
    };

    //! the modelview matrix at a draw, column-major as glGetDoublev gives it
    typedef std::array<double, 16> Matrix;

    ProbeWidget() {}
    explicit ProbeWidget(Rgb fill) : fill(fill) {}

    void draw() override;
    void mouseMove(const Position& position, const Position& delta, Time time) override;
    void mouseButtonDown(const Position& position, Time time) override;
    void mouseButtonUp(const Position& position, Time time) override;
    void tick(Time time) override;

    //! forget everything recorded
    void clear();

    //! where the last draw put the unit square: lower corner (in the projection's units) ...
    Position origin() const { return Position{draws.back()[12], draws.back()[13]}; }
    //! ... and extent (assuming translation and scaling only)
    Position size() const { return Position{draws.back()[0], draws.back()[5]}; }

    std::optional<Rgb> fill;
    std::vector<Matrix> draws;
    std::vector<Call> calls;
    std::vector<Time> ticks;
  };

} // namespace OrvoTest

#endif
