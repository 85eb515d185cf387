#ifndef DUNE_ORVO_WIDGET_HH
#define DUNE_ORVO_WIDGET_HH

//! \file
//! \brief The abstract widget and the conventions every widget and container keeps.
//!
//! A widget draws into the unit square [0,1] x [0,1] of the current modelview matrix, in OpenGL
//! immediate mode, and restores any matrix it changes. Pointer positions arrive in the receiving
//! widget's own unit square (they may lie outside it while a container routes a grabbed drag);
//! deltas and time stamps are the host's and pass through containers unchanged.
//!
//! Containers never own their children: whoever creates a widget deletes it, and keeps it alive
//! while a container refers to it.

#include <dune/common/fvector.hh>

#include <dune/orvo/functor.hh>

namespace Dune
{
  namespace Orvo
  {

    //! The axis a slider, pane row or split widget works along.
    enum Orientation
    {
      horizontal = 0, //!< along the first coordinate, x
      vertical = 1    //!< along the second coordinate, y
    };

    //! Abstract base of all widgets; holds no data.
    class Widget
    {
    public:
      virtual ~Widget() {}

      //! draw into the unit square of the current modelview matrix
      virtual void draw() = 0;

      //! the pointer moved; delta is its motion in the host's units
      virtual void mouseMove(const FieldVector<double, 2>& position, const FieldVector<double, 2>& delta,
                             unsigned long long time)
      {
        (void)position;
        (void)delta;
        (void)time;
      }

      //! a button was pressed (every button acts alike)
      virtual void mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long time)
      {
        (void)position;
        (void)time;
      }

      //! a button was released
      virtual void mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long time)
      {
        (void)position;
        (void)time;
      }

      //! a periodic time step
      virtual void tick(unsigned long long time) { (void)time; }
    };

  } // namespace Orvo
} // namespace Dune

#endif
