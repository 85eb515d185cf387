#ifndef DUNE_ORVO_OPENGL_STATEGUARD_HH
#define DUNE_ORVO_OPENGL_STATEGUARD_HH

//! \file
//! \brief Saving parts of the OpenGL state for the length of a scope.
//!
//! Header only and OpenGL 1.1 calls only (nothing from glext.h), so that it can be included anywhere and the
//! host layer can use it without linking the toolkit.

#include <GL/gl.h>

namespace Dune
{
  namespace Orvo
  {

    //! Saves the chosen parts of the OpenGL state on construction and restores them on destruction, also when
    //! an exception leaves the scope. Needs the context current for its whole life; not copyable.
    //!
    //! The matrices are pushed as copies; the modelview matrix, when chosen, is selected last, so that the
    //! scope starts with it. On destruction each matrix is popped with its own mode selected again (the scope
    //! may leave the matrix mode anywhere), the projection before the modelview, so that a guard holding
    //! the modelview matrix leaves it selected; the attribute stacks are popped last. Framebuffer bindings
    //! are not saved.
    class GLStateGuard
    {
    public:
      enum Part : unsigned
      {
        attributes = 1u << 0, //!< every server attribute group (glPushAttrib(GL_ALL_ATTRIB_BITS)), matrix mode included
        pixelStore = 1u << 1, //!< the pixel store parameters, the pixel pack and unpack buffer bindings included
        texture2D = 1u << 2,  //!< the 2D texture bound to the active unit
        projection = 1u << 3, //!< the projection matrix
        modelview = 1u << 4   //!< the modelview matrix
      };

      //! save parts, a combination of Part values
      explicit GLStateGuard(unsigned parts) : parts_(parts)
      {
        if (parts_ & attributes)
          glPushAttrib(GL_ALL_ATTRIB_BITS);
        if (parts_ & pixelStore)
          glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        if (parts_ & texture2D)
          glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        if (parts_ & projection)
          push(GL_PROJECTION);
        if (parts_ & modelview)
          push(GL_MODELVIEW);
      }

      ~GLStateGuard()
      {
        if (parts_ & projection)
          pop(GL_PROJECTION);
        if (parts_ & modelview)
          pop(GL_MODELVIEW);
        if (parts_ & texture2D)
          glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
        if (parts_ & pixelStore)
          glPopClientAttrib();
        if (parts_ & attributes)
          glPopAttrib();
      }

      GLStateGuard(const GLStateGuard&) = delete;
      GLStateGuard& operator=(const GLStateGuard&) = delete;

    private:
      static void push(GLenum mode)
      {
        glMatrixMode(mode);
        glPushMatrix();
      }
      static void pop(GLenum mode)
      {
        glMatrixMode(mode);
        glPopMatrix();
      }

      unsigned parts_;
      GLint texture_ = 0;
    };

  } // namespace Orvo
} // namespace Dune

#endif
