#ifndef DUNE_ORVO_OPENGL_RECTANGLE_HH
#define DUNE_ORVO_OPENGL_RECTANGLE_HH

//! \file
//! \brief Axis-parallel quads in the current color and polygon mode, in immediate mode.

#include <GL/gl.h>

#include <dune/common/fvector.hh>

namespace Dune
{
  namespace Orvo
  {

    //! the unit square [0,1] x [0,1] at depth 0
    inline void unitSquare()
    {
      glBegin(GL_QUADS);
      glVertex2f(0.0f, 0.0f);
      glVertex2f(1.0f, 0.0f);
      glVertex2f(1.0f, 1.0f);
      glVertex2f(0.0f, 1.0f);
      glEnd();
    }

    //! the rectangle between lower and upper, at lower's depth
    inline void rectangle(const FieldVector<float, 3>& lower, const FieldVector<float, 3>& upper)
    {
      glBegin(GL_QUADS);
      glVertex3f(lower[0], lower[1], lower[2]);
      glVertex3f(upper[0], lower[1], lower[2]);
      glVertex3f(upper[0], upper[1], lower[2]);
      glVertex3f(lower[0], upper[1], lower[2]);
      glEnd();
    }

  } // namespace Orvo
} // namespace Dune

#endif
