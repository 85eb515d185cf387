#define GL_GLEXT_PROTOTYPES 1

#include <orvohost/texture.hh>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include <dune/common/exceptions.hh>

#include <dune/orvo/opengl/stateguard.hh>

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

    namespace
    {
      //! A framebuffer object drawing into level 0 of a texture, bound while it lives; the destructor binds
      //! the framebuffer bound before again and deletes the object.
      class RenderTarget
      {
      public:
        explicit RenderTarget(GLuint texture)
        {
          glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_);
          glGenFramebuffers(1, &framebuffer_);
          glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
          status_ = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        }
        ~RenderTarget()
        {
          glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous_));
          glDeleteFramebuffers(1, &framebuffer_);
        }
        RenderTarget(const RenderTarget&) = delete;
        RenderTarget& operator=(const RenderTarget&) = delete;

        bool complete() const { return framebuffer_ != 0 && status_ == GL_FRAMEBUFFER_COMPLETE; }
        GLenum status() const { return status_; }

      private:
        GLint previous_ = 0;
        GLuint framebuffer_ = 0;
        GLenum status_ = 0;
      };

      //! Runs functor into texture's width x height image and reads the result into pixels (RGBA rows from
      //! t = 0). Returns false, with the framebuffer status in status, when the texture cannot be drawn into.
      bool renderInto(GLuint texture, const std::array<int, 2>& size, AbstractFunctor& functor, unsigned char* pixels,
                      GLenum& status)
      {
        // Saved while the caller's framebuffer is bound: the attributes include its draw buffer.
        const GLStateGuard saved(GLStateGuard::attributes | GLStateGuard::pixelStore | GLStateGuard::projection |
                                 GLStateGuard::modelview);
        const RenderTarget target(texture);
        status = target.status();
        if (!target.complete())
          return false;

        glViewport(0, 0, size[0], size[1]);
        // Source-over in colour and alpha: overlapping drawings never erase each other. The colour this leaves
        // is premultiplied by alpha; the caller divides it out, so the texture holds straight alpha.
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
        glLoadIdentity();
        glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);

        functor();
        detail::plainPixelStore(0);
        glReadPixels(0, 0, size[0], size[1], GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return true;
      }
    } // namespace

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
        DUNE_THROW(Dune::InvalidStateException,
                   "Texture size " << size[0] << " x " << size[1] << " exceeds the OpenGL limit of " << maxSize << ".");
      // Allocated before any GL state is changed: a failure here leaves nothing to restore.
      std::vector<unsigned char> pixels(std::size_t(size[0]) * size[1] * 4);
      if (name == 0)
        glGenTextures(1, &name);

      {
        // Unbound again before rendering: sampling the render target would be a feedback loop. No unpack
        // buffer: with one bound, the null image would be read from it.
        const GLStateGuard saved(GLStateGuard::pixelStore | GLStateGuard::texture2D);
        detail::plainPixelStore(0);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, format, size[0], size[1], 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        detail::setSampling();
      }

      GLenum status = 0;
      if (!renderInto(name, size, functor, pixels.data(), status))
      {
        detail::drainErrors();
        DUNE_THROW(Dune::InvalidStateException, "Unable to render into a texture of "
                                                    << size[0] << " x " << size[1] << " pixels (framebuffer status 0x"
                                                    << std::hex << status << ").");
      }

      constexpr unsigned opaque = 255;
      for (std::size_t i = 0; i < pixels.size(); i += 4)
      {
        const unsigned a = pixels[i + 3];
        if (a != 0 && a != opaque)
          for (std::size_t c = i; c < i + 3; ++c)
            pixels[c] = (unsigned char)std::min(opaque, (pixels[c] * opaque + a / 2) / a);
      }
      const GLStateGuard saved(GLStateGuard::pixelStore | GLStateGuard::texture2D);
      detail::plainPixelStore(0);
      glBindTexture(GL_TEXTURE_2D, name);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size[0], size[1], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

  } // namespace Orvo
} // namespace Dune
