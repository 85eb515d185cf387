#include <dune/orvo/opengl/displaylist.hh>

#include <GL/gl.h>
#include <GL/glu.h>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      const char* errorText(GLenum code)
      {
        return reinterpret_cast<const char*>(gluErrorString(code));
      }

      //! take every pending error, so that the next glGetError belongs to the calls that follow
      void drainErrors()
      {
        // Bounded: without a current context some drivers keep answering with an error.
        for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
          ;
      }

      // A plain function: the exception texts name it "compile", without template arguments.
      void compile(unsigned int name, const BillBoard& b)
      {
        drainErrors();
        glNewList(name, GL_COMPILE);
        GLenum code = glGetError();
        // The list was not opened: going on would draw into the framebuffer instead.
        if (code != GL_NO_ERROR)
          DUNE_THROW(Dune::Orvo::GLError, errorText(code));

        glEnable(GL_TEXTURE_2D);
        glColor4f(b.color[0], b.color[1], b.color[2], b.color[3]);
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture->name : 0);
        glBegin(GL_QUADS);
        glTexCoord2f(b.textureLower[0], b.textureLower[1]);
        glVertex2f(b.lower[0], b.lower[1]);
        glTexCoord2f(b.textureUpper[0], b.textureLower[1]);
        glVertex2f(b.upper[0], b.lower[1]);
        glTexCoord2f(b.textureUpper[0], b.textureUpper[1]);
        glVertex2f(b.upper[0], b.upper[1]);
        glTexCoord2f(b.textureLower[0], b.textureUpper[1]);
        glVertex2f(b.lower[0], b.upper[1]);
        glEnd();
        glDisable(GL_TEXTURE_2D);

        code = glGetError();
        if (code != GL_NO_ERROR)
        {
          glEndList();
          DUNE_THROW(Dune::Orvo::GLError, errorText(code));
        }
        glEndList();
        code = glGetError();
        if (code != GL_NO_ERROR)
          DUNE_THROW(Dune::Orvo::GLError, errorText(code));
      }

    } // namespace

    DisplayList::~DisplayList()
    {
      if (name_ != 0)
        glDeleteLists(name_, 1);
    }

    void DisplayList::allocate()
    {
      if (name_ != 0)
      {
        glDeleteLists(name_, 1);
        name_ = 0;
      }
      drainErrors();
      name_ = glGenLists(1);
      if (name_ == 0)
      {
        const GLenum code = glGetError();
        if (code != GL_NO_ERROR)
          DUNE_THROW(Dune::Orvo::GLError, errorText(code));
        DUNE_THROW(GLError, "Unable to allocate display list.");
      }
    }

    void DisplayList::call() const
    {
      if (name_ != 0)
        glCallList(name_);
    }

    template <>
    void DisplayList::compile<BillBoard>(const BillBoard& b)
    {
      Dune::Orvo::compile(name_, b);
    }

  } // namespace Orvo
} // namespace Dune
