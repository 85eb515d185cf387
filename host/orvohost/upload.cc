#define GL_GLEXT_PROTOTYPES 1

#include <orvohost/upload.hh>

#include <GL/gl.h>
#include <GL/glext.h>

namespace Dune
{
  namespace Orvo
  {
    namespace detail
    {

      void drainErrors()
      {
        // Bounded: without a current context some drivers keep answering with an error.
        for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
          ;
      }

      void setSampling()
      {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      }

      void uploadImage(Texture& texture, int width, int height, GLenum format, const void* pixels, int rowLength)
      {
        static const unsigned char transparent[4] = {0, 0, 0, 0};
        if (!pixels || width <= 0 || height <= 0)
        {
          width = height = rowLength = 1;
          format = GL_RGBA;
          pixels = transparent;
        }
        if (texture.name == 0)
          glGenTextures(1, &texture.name);

        GLint previousTexture = 0, previousUnpackBuffer = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &previousUnpackBuffer);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

        glBindTexture(GL_TEXTURE_2D, texture.name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
        setSampling();

        glBindTexture(GL_TEXTURE_2D, previousTexture);
        glPopClientAttrib();
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, previousUnpackBuffer);
      }

    } // namespace detail
  } // namespace Orvo
} // namespace Dune
