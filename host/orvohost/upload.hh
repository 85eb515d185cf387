#ifndef ORVOHOST_UPLOAD_HH
#define ORVOHOST_UPLOAD_HH

//! \file
//! \brief Internal to the host layer: filling a texture from pixels in memory, the pixel store for such
//!        transfers, and clearing pending OpenGL errors.

#include <GL/gl.h>

#include <orvohost/texture.hh>

namespace Dune
{
  namespace Orvo
  {
#ifndef DOXYGEN
    namespace detail
    {

      //! Give texture (its name generated when 0) the width x height image at pixels, first row at texture
      //! coordinate t = 0, in the client format `format` (GL_RGBA or GL_BGRA, unsigned bytes) with rows of
      //! rowLength pixels; linear filtering, clamped edges. The caller's texture binding and pixel store
      //! state are kept. Null pixels or an empty size give a 1 x 1 transparent image.
      void uploadImage(Texture& texture, int width, int height, GLenum format, const void* pixels, int rowLength);

      //! Pixel transfers in both directions read and write plain rows of client memory: no pixel buffer
      //! bound, byte alignment, rows of rowLength pixels (0: the image's width), nothing skipped or swapped.
      //! Callers save the pixel store around it (GLStateGuard::pixelStore).
      void plainPixelStore(int rowLength);

      //! linear filtering without mipmaps and clamped edges for the bound 2D texture
      void setSampling();

      //! Take every pending OpenGL error, so that the next glGetError belongs to the calls that follow.
      void drainErrors();

    } // namespace detail
#endif
  } // namespace Orvo
} // namespace Dune

#endif
