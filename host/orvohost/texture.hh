#ifndef ORVOHOST_TEXTURE_HH
#define ORVOHOST_TEXTURE_HH

//! \file
//! \brief One OpenGL texture name and rendering into it.

#include <array>

#include <GL/gl.h>

#include <dune/orvo/functor.hh>

namespace Dune
{
  namespace Orvo
  {

    //! Holds one OpenGL texture name; move-only.
    //!
    //! Users generate the name with glGenTextures(1, &texture.name); the destructor deletes it.
    //! Every operation needs the OpenGL context that owns the name to be current.
    class Texture
    {
    public:
      //! the texture name; 0 until a user generates one (load and the font's render generate it when still 0)
      GLuint name;

      Texture() : name(0) {}
      ~Texture();

      Texture(const Texture&) = delete;
      Texture& operator=(const Texture&) = delete;
      Texture(Texture&& other) noexcept : name(other.name) { other.name = 0; }
      Texture& operator=(Texture&& other) noexcept;

      //! Replace the image by what functor draws into the unit square of the caller's modelview matrix.
      //!
      //! The image is size[0] x size[1] pixels with the internal format `format` (e.g. GL_RGBA). The square's
      //! corner (0,0) lands at texture coordinate (0,0) and (1,1) at (1,1). The functor runs once, into a
      //! framebuffer object cleared to transparent black, with depth test off, the current colour white and
      //! source-over blending in colour and alpha (keep it: the image is its result with the premultiplied
      //! colour divided out, so the texture holds straight alpha and overlapping drawings keep each other's
      //! ink); it may bind, fill and delete textures of its own. Filtering is GL_LINEAR (no mipmaps),
      //! wrapping clamps to the edge. Matrices, viewport, framebuffer binding, texture binding and the other
      //! attributes are restored afterwards. A size with a zero component gives a 1 x 1 transparent image and
      //! does not run the functor.
      //! \throws Dune::RangeError for a negative size, Dune::InvalidStateException when the framebuffer
      //!         cannot be set up (no context, no framebuffer objects, size beyond the GL limit)
      void load(int format, const std::array<int, 2>& size, int, AbstractFunctor& functor);
    };

  } // namespace Orvo
} // namespace Dune

#endif
