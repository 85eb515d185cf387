// Fills textures from client memory and sets the pixel transfer state shared by uploads and
// read-backs. An upload first replaces empty input, generates a name if there is none, then saves
// the caller's state, sets plain rows, binds, transfers and sets the sampling. The pixel store and
// sampling helpers restore nothing themselves, so their callers hold a GLStateGuard around them.
#define GL_GLEXT_PROTOTYPES 1

#include <orvohost/upload.hh>

#include <GL/gl.h>
#include <GL/glext.h>

#include <dune/orvo/opengl/stateguard.hh>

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
        // A texture's default minifying filter expects mipmaps; with only level 0 filled, the
        // texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      }

      void plainPixelStore(int rowLength)
      {
        // While a pixel buffer is bound, OpenGL takes the pointer given to a transfer as an offset
        // into that buffer.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        struct Names
        {
          GLenum swapBytes, lsbFirst, rowLength, skipRows, skipPixels, alignment;
        };
        const Names directions[] = {{GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                     GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT},
                                    {GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH,
                                     GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT}};
        for (const Names& n : directions)
        {
          glPixelStorei(n.swapBytes, GL_FALSE);
          glPixelStorei(n.lsbFirst, GL_FALSE);
          // Counted in pixels, not bytes: a 13 pixel wide surface with a pitch of 64 bytes passes
          // 64 / 4 = 16, so 3 pixels are skipped per row.
          glPixelStorei(n.rowLength, rowLength);
          glPixelStorei(n.skipRows, 0);
          glPixelStorei(n.skipPixels, 0);
          glPixelStorei(n.alignment, 1);
        }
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

        const GLStateGuard saved(GLStateGuard::pixelStore | GLStateGuard::texture2D);
        plainPixelStore(rowLength);
        glBindTexture(GL_TEXTURE_2D, texture.name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
        setSampling();
      }

    } // namespace detail
  }   // namespace Orvo
} // namespace Dune
