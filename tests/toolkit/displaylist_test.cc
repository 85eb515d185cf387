//! \file
//! \brief DisplayList and BillBoard: the recorded quad's pixels, and every GL failure as a GLError.

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <dune/orvo/opengl/displaylist.hh>

#include "support/gl/glcontext.hh"

namespace
{
  using Dune::Orvo::BillBoard;
  using Dune::Orvo::DisplayList;
  using Dune::Orvo::GLError;
  using Dune::Orvo::Texture;
  using OrvoTest::Rgb;

  class DisplayListTest : public OrvoTest::GLTest
  {
  protected:
    // 2 x 2 texels, first row red, green; second row blue, white. Nearest filtering keeps them sharp.
    void SetUp() override
    {
      // The base class comes first, since the GL calls below need its current context.
      OrvoTest::GLTest::SetUp();
      const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
      glGenTextures(1, &texture.name);
      glBindTexture(GL_TEXTURE_2D, texture.name);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
      // The default minifying filter expects mipmaps. With level 0 alone the texture would be
      // incomplete and the board would be drawn untextured.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      // Unbinding makes the tests prove that the recorded list binds the texture itself.
      glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The board covers the middle half of the unit square in both directions. The default white
    // leaves the texels unchanged, as texture and colour are multiplied. The board points at the
    // fixture's texture and must not outlive it.
    BillBoard board(Dune::FieldVector<float, 4> color = {1.0f, 1.0f, 1.0f, 1.0f}) const
    {
      return BillBoard{{0.25f, 0.25f, 1.0f}, {0.75f, 0.75f, 1.0f}, &texture, {0.0f, 0.0f}, {1.0f, 1.0f}, color};
    }

    //! the what() of the GLError that call throws
    template <class Call>
    static std::string glErrorOf(Call call)
    {
      // Only GLError is turned into text; other exceptions go on to the test runner. The fallback
      // text fails the prefix check in expectText().
      try
      {
        call();
      }
      catch (const GLError& e)
      {
        return e.what();
      }
      return "no GLError";
    }

    // The name is a parameter because two spellings occur: plain GLError when no GL error code is
    // available, and the qualified name together with OpenGL's own error text. The source position
    // between prefix and suffix is left unchecked.
    static void expectText(const std::string& what, const std::string& name, const std::string& function,
                           const std::string& message)
    {
      const std::string prefix = name + " [" + function + ":dune/orvo/opengl/displaylist.cc:";
      EXPECT_EQ(what.substr(0, prefix.size()), prefix) << what;
      const std::string suffix = "]: " + message;
      ASSERT_GE(what.size(), suffix.size()) << what;
      EXPECT_EQ(what.substr(what.size() - suffix.size()), suffix);
    }

    Texture texture;
  };

  TEST_F(DisplayListTest, BillBoardPutsTextureCornersAtItsCorners)
  {
    DisplayList list;
    list.allocate();
    ASSERT_NE(list.name(), 0u);
    list.compile(board());
    // An empty box means that no pixel differs from the black background. A list recorded in the
    // mode that also executes would already show here.
    EXPECT_TRUE(findOther(readPixels(), Rgb{0, 0, 0}, 0).empty()) << "compiling must not draw";
    list.call();

    const OrvoTest::Image image = readPixels();
    OrvoTest::savePng(image, "displaylist-billboard");
    // One texel is a quarter of the picture wide. With 64 pixels the board spans 16 to 48 and q is
    // 16. The same q serves both axes, so the picture has to be square.
    const int q = width() / 4;
    struct Quadrant
    {
      Rgb colour;
      int left, top;
    } quadrants[] = {
        {{255, 0, 0}, q, q},     // texture (0,0) at lower = (0.25, 0.25): top-left with y down
        {{0, 255, 0}, 2 * q, q}, // s grows with x
        {{0, 0, 255}, q, 2 * q}, // t grows with y
        {{255, 255, 255}, 2 * q, 2 * q},
    };
    for (const Quadrant& c : quadrants)
    {
      const OrvoTest::PixelBox box = findColour(image, c.colour, 0);
      EXPECT_EQ(box.left, c.left);
      EXPECT_EQ(box.top, c.top);
      EXPECT_EQ(box.width(), q);
      EXPECT_EQ(box.height(), q);
      // With the box known to be q x q, a count of q * q shows that the quadrant is filled without
      // holes.
      EXPECT_EQ(box.count, long(q) * q);
    }
    // Texturing has to be off again after the call, or whatever is drawn next would be textured
    // too.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  // Yellow times the texels keeps red and green, turns blue into black and white into yellow.
  // Hence exactly one quadrant is yellow, the former white one.
  TEST_F(DisplayListTest, ColourTintsAndStaysCurrent)
  {
    DisplayList list;
    list.allocate();
    list.compile(board({1.0f, 1.0f, 0.0f, 1.0f}));
    list.call();
    const OrvoTest::Image image = readPixels();
    const int q = width() / 4;
    EXPECT_EQ(image.at(q + 1, 2 * q + 1).b, 0); // blue texel tinted away
    EXPECT_EQ(findColour(image, Rgb{255, 255, 0}, 0).count, long(q) * q);
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // The initial current colour has blue 1, so 0 shows that the list's colour remains set after
    // the call. Code that draws next has to set its own colour.
    EXPECT_EQ(colour[2], 0.0f);
  }

  TEST_F(DisplayListTest, RecompileReplacesAndStaleErrorsAreDiscarded)
  {
    DisplayList list;
    list.allocate();
    list.compile(board());
    // OpenGL keeps an error until it is fetched. compile() has to empty the queue before its own
    // commands, or it would throw for a fault that is not its own.
    glEnable(GLenum(0x7fff)); // a stale GL_INVALID_ENUM from someone else
    EXPECT_NO_THROW(list.compile(board({0.0f, 0.0f, 0.0f, 1.0f})));
    list.call();
    // Had the second compile left the old contents in place, the coloured quadrants would appear
    // here.
    EXPECT_TRUE(findOther(readPixels(), Rgb{0, 0, 0}, 0).empty()); // black board on black
  }

  TEST_F(DisplayListTest, AllocateInsideBeginEnd)
  {
    DisplayList list;
    glBegin(GL_QUADS);
    // The exception is caught inside the helper, so that glEnd is reached in any case and the
    // expectations run outside the primitive.
    const std::string what = glErrorOf([&] { list.allocate(); });
    glEnd();
    EXPECT_EQ(list.name(), 0u);
    // Inside glBegin/glEnd OpenGL does not report the error yet: no code, so the plain message.
    expectText(what, "GLError", "allocate", "Unable to allocate display list.");
  }

  TEST_F(DisplayListTest, AllocateWithoutContext)
  {
    DisplayList list;
    OrvoTest::GLContext::release();
    const std::string what = glErrorOf([&] { list.allocate(); });
    // The context must be back before the test ends, because the list's destructor and the
    // fixture's clean-up follow. This call also uploads the texture again.
    SetUp(); // back to the suite's context
    expectText(what, "GLError", "allocate", "Unable to allocate display list.");
  }

  // OpenGL refuses to open list 0. If compile() went on regardless, its vertices would be drawn at
  // once instead of being recorded, which is why the picture is checked too.
  TEST_F(DisplayListTest, CompileWithoutNameEndsNoListAndDrawsNothing)
  {
    DisplayList list; // never allocated: name 0
    expectText(glErrorOf([&] { list.compile(board()); }), "Dune::Orvo::GLError", "compile", "invalid value");
    // The start value -1 keeps a query that wrote nothing from passing as 0, the answer for no
    // open list.
    GLint open = -1;
    glGetIntegerv(GL_LIST_INDEX, &open);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(findOther(readPixels(), Rgb{0, 0, 0}, 0).empty());
  }

  TEST_F(DisplayListTest, CompileWhileAnotherListIsOpen)
  {
    DisplayList outer, inner;
    outer.allocate();
    inner.allocate();
    glNewList(outer.name(), GL_COMPILE);
    const std::string what = glErrorOf([&] { inner.compile(board()); });
    GLint open = 0;
    // The query is executed at once even while a list is recorded. It must come before glEndList,
    // after which the index would be 0 in any case.
    glGetIntegerv(GL_LIST_INDEX, &open);
    glEndList();
    expectText(what, "Dune::Orvo::GLError", "compile", "invalid operation");
    EXPECT_EQ(open, GLint(outer.name())); // the caller's list was left to the caller
  }

  TEST_F(DisplayListTest, DestructorAndReallocationDeleteTheList)
  {
    GLuint first = 0, second = 0;
    {
      DisplayList list;
      list.allocate();
      list.compile(board());
      first = list.name();
      // A second allocate() replaces the name, so the old list has to be deleted here; nothing
      // else would hold its name afterwards.
      list.allocate();
      second = list.name();
      EXPECT_FALSE(glIsList(first));
      EXPECT_TRUE(glIsList(second) || second != first);
    }
    // The name was copied out because the list object is gone by now; its destructor must have
    // deleted the list.
    EXPECT_FALSE(glIsList(second));
  }

} // namespace
