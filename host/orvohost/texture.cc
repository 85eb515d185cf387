#define GL_GLEXT_PROTOTYPES 1

#include <orvohost/texture.hh>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include <dune/common/exceptions.hh>

#include <orvohost/upload.hh>

namespace Dune
{
  namespace Orvo
  {

    Texture::~Texture()
    {
      if (name != 0)
        glDeleteTextures(1, &name);
    }

    Texture& Texture::operator=(Texture&& other) noexcept
    {
      if (this != &other)
      {
        if (name != 0)
          glDeleteTextures(1, &name);
        name = other.name;
        other.name = 0;
      }
      return *this;
    }

    void Texture::load(int format, const std::array<int, 2>& size, int, AbstractFunctor& functor)
    {
      if (size[0] < 0 || size[1] < 0)
        DUNE_THROW(Dune::RangeError, "Texture size " << size[0] << " x " << size[1] << " is negative.");
      if (size[0] == 0 || size[1] == 0)
      {
        detail::uploadImage(*this, 0, 0, GL_RGBA, nullptr, 0);
        return;
      }

      detail::drainErrors();
      GLint maxSize = 0;
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
      if (size[0] > maxSize || size[1] > maxSize)
        DUNE_THROW(Dune::InvalidStateException, "Texture size " << size[0] << " x " << size[1]
                                                                << " exceeds the OpenGL limit of " << maxSize << ".");
      // Allocated before any GL state is changed: a failure here leaves nothing to restore.
      std::vector<unsigned char> pixels(std::size_t(size[0]) * size[1] * 4);
      if (name == 0)
        glGenTextures(1, &name);

      GLint previousTexture = 0, previousFramebuffer = 0;
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);

      glBindTexture(GL_TEXTURE_2D, name);
      glTexImage2D(GL_TEXTURE_2D, 0, format, size[0], size[1], 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      detail::setSampling();
      // Unbound while it is the render target: sampling it now would be a feedback loop.
      glBindTexture(GL_TEXTURE_2D, previousTexture);

      // Saved while the caller's framebuffer is bound: the attributes include its draw buffer.
      glPushAttrib(GL_ALL_ATTRIB_BITS);
      GLuint framebuffer = 0;
      glGenFramebuffers(1, &framebuffer);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
      const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
      if (framebuffer == 0 || status != GL_FRAMEBUFFER_COMPLETE)
      {
        glBindFramebuffer(GL_FRAMEBUFFER, previousFramebuffer);
        glPopAttrib();
        glDeleteFramebuffers(1, &framebuffer);
        detail::drainErrors();
        DUNE_THROW(Dune::InvalidStateException, "Unable to render into a texture of " << size[0] << " x " << size[1]
                                                  << " pixels (framebuffer status 0x" << std::hex << status << ").");
      }

      glViewport(0, 0, size[0], size[1]);
      // Source-over in colour and alpha: overlapping drawings never erase each other. The colour this leaves
      // is premultiplied by alpha; it is divided out below, so the texture holds straight alpha.
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_SCISSOR_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      // The caller's unit square covers the whole image, (0,0) at the first texel row.
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadIdentity();
      glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();

      auto restore = [&]() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glBindFramebuffer(GL_FRAMEBUFFER, previousFramebuffer);
        glPopAttrib();
        glDeleteFramebuffers(1, &framebuffer);
      };
      glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
      GLint previousPackBuffer = 0, previousUnpackBuffer = 0;
      glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousPackBuffer);
      glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &previousUnpackBuffer);
      auto restorePixelStore = [&]() {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, previousPackBuffer);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, previousUnpackBuffer);
        glPopClientAttrib();
      };
      try
      {
        functor();
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glReadPixels(0, 0, size[0], size[1], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      }
      catch (...)
      {
        restorePixelStore();
        restore();
        throw;
      }
      restore();

      constexpr unsigned opaque = 255;
      for (std::size_t i = 0; i < pixels.size(); i += 4)
      {
        const unsigned a = pixels[i + 3];
        if (a != 0 && a != opaque)
          for (std::size_t c = i; c < i + 3; ++c)
            pixels[c] = (unsigned char)std::min(opaque, (pixels[c] * opaque + a / 2) / a);
      }
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
      glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
      glBindTexture(GL_TEXTURE_2D, name);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size[0], size[1], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      glBindTexture(GL_TEXTURE_2D, previousTexture);
      restorePixelStore();
    }

  } // namespace Orvo
} // namespace Dune
