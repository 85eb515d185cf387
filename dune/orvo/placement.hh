#ifndef DUNE_ORVO_PLACEMENT_HH
#define DUNE_ORVO_PLACEMENT_HH

//! \file
//! \brief Internal to the containers: drawing a child into a rectangle of the container's unit square.

#include <GL/gl.h>

#include <dune/common/fvector.hh>

#include <dune/orvo/opengl/stateguard.hh>
#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {
    namespace detail
    {

      //! child drawn with its unit square mapped onto [origin, origin + size]; the modelview matrix is restored
      inline void drawPlaced(Widget& child, const FieldVector<double, 2>& origin, const FieldVector<double, 2>& size)
      {
        const GLStateGuard saved(GLStateGuard::modelview);
        glTranslated(origin[0], origin[1], 0.0);
        glScaled(size[0], size[1], 1.0);
        child.draw();
      }

      //! the same for a band [lower, lower + extent] along one axis, the whole square across it
      template <Orientation orientation>
      inline void drawInBand(Widget& child, double lower, double extent)
      {
        if (orientation == horizontal)
          drawPlaced(child, FieldVector<double, 2>{lower, 0.0}, FieldVector<double, 2>{extent, 1.0});
        else
          drawPlaced(child, FieldVector<double, 2>{0.0, lower}, FieldVector<double, 2>{1.0, extent});
      }

    } // namespace detail
  }   // namespace Orvo
} // namespace Dune

#endif
