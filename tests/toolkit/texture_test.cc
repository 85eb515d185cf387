//! \file
//! \brief Texture::load: what the functor draws lands in the texture with the corner rule; GL state survives.

#define GL_GLEXT_PROTOTYPES 1

#include <GL/gl.h>
#include <GL/glext.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>

#include <orvohost/texture.hh>

#include "support/gl/glcontext.hh"

namespace
{
  using Dune::Orvo::Texture;

  // Adds nothing to the base fixture; it only gives the cases below their own suite name, while
  // width(), height() and readPixels() come from GLTest.
  class TextureTest : public OrvoTest::GLTest
  {
  };

  // Adapts a callable to the functor interface that Texture::load takes. The call count lets a
  // test show that the drawing ran once, or not at all for a size that is empty or refused.
  template <class Body>
  struct Lambda : Dune::Orvo::AbstractFunctor
  {
    explicit Lambda(Body b) : body(b) {}
    void operator()() override
    {
      // Counted before the body runs, so a body that throws is counted too.
      ++calls;
      body();
    }
    Body body;
    int calls = 0;
  };
  // Deduces Body from the argument, because a closure's type has no name that could be written
  // between the angle brackets.
  template <class Body>
  Lambda<Body> functor(Body b)
  {
    return Lambda<Body>(b);
  }

  // Emits the corners counter-clockwise when x0 < x1 and y0 < y1, in the coordinates of the
  // current matrices and with the current colour. Callers therefore set the colour first.
  void quad(float x0, float y0, float x1, float y1)
  {
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
  }

  TEST_F(TextureTest, FunctorDrawingFillsTheTextureWithTheUnitSquareCornerRule)
  {
    // The caller scales a 2 x 2 area onto the unit square, as the rich-text widget does with its text area.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The functor draws in coordinates from 0 to 2, so the expectations hold only if load leaves
    // this modelview matrix in effect while the functor runs.
    glScalef(0.5f, 0.5f, 1.0f);
    auto draw = functor(
        []
        {
          glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
          quad(0.0f, 0.0f, 1.0f, 2.0f); // left half
          glColor4f(0.0f, 0.0f, 1.0f, 0.5f);
          quad(1.0f, 0.0f, 2.0f, 0.5f); // lowest quarter of the right half
        });
    Texture texture;
    // Width and height differ, so a swap of the two would show. The edges fall on texel borders: x
    // = 1 scales to 0.5, which is column 16 of 32, and y = 0.5 scales to 0.25, which is row 4 of
    // 16. No texel is partly covered, and the loop can expect exact values.
    texture.load(GL_RGBA, {32, 16}, 0, draw);
    // Popped before the checks, because a failing ASSERT returns at once and would leave the extra
    // matrix on the stack.
    glPopMatrix();

    EXPECT_EQ(draw.calls, 1);
    ASSERT_NE(texture.name, 0u);
    const OrvoTest::Image image = OrvoTest::readTexture(texture.name);
    // The size is asserted, not just expected, since the loop below indexes the image by these
    // fixed bounds.
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x)
      {
        const OrvoTest::Rgb c = image.at(x, y);
        SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
        if (x < 16)
        {
          EXPECT_EQ(c.r, 255);
          EXPECT_EQ(image.alpha(x, y), 255);
        }
        else if (y < 4) // t from 0: the unit square's y = 0 side
        {
          EXPECT_EQ(c.b, 255); // straight alpha: the colour as drawn, not darkened by its alpha
          // Alpha 0.5 is 127.5 in eight bits and may round either way, hence the tolerance of 1.
          EXPECT_NEAR(image.alpha(x, y), 128, 1);
        }
        else
          EXPECT_EQ(image.alpha(x, y), 0); // cleared to transparent
      }

    // GL's default minification filter uses mipmaps, and a texture that has only its base level is
    // incomplete under it. load therefore has to choose a filter without mipmaps.
    GLint minFilter = 0;
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  TEST_F(TextureTest, OverlappingDrawingsComposeSourceOver)
  {
    auto draw = functor(
        []
        {
          glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
          quad(0.0f, 0.0f, 1.0f, 1.0f);
          glColor4f(0.0f, 0.0f, 1.0f, 0.0f); // a transparent quad on top, like the empty parts of a glyph texture
          quad(0.0f, 0.0f, 0.5f, 1.0f);
          glColor4f(0.0f, 1.0f, 0.0f, 0.5f); // half covering: mixes with what lies below
          quad(0.5f, 0.0f, 1.0f, 1.0f);
        });
    // With the identity matrix the functor's unit square is the whole texture: the second quad
    // covers columns 0 and 1 of 4, the third covers columns 2 and 3.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Texture texture;
    texture.load(GL_RGBA, {4, 2}, 0, draw);
    const OrvoTest::Image image = OrvoTest::readTexture(texture.name);
    // The transparent quad must leave the opaque red below it untouched. Overwriting instead of
    // blending would give alpha 0 here.
    EXPECT_EQ(image.at(0, 0).r, 255);
    EXPECT_EQ(image.alpha(0, 0), 255);
    EXPECT_NEAR(image.at(3, 1).r, 128, 1);
    EXPECT_NEAR(image.at(3, 1).g, 128, 1);
    // Source-over coverage is 0.5 + 1 * (1 - 0.5) = 1. Weighting the source alpha by itself, as
    // colours are weighted, would give 0.5 * 0.5 + 1 * 0.5 = 0.75, about 191, and leave the
    // texture see-through.
    EXPECT_EQ(image.alpha(3, 1), 255);
  }

  TEST_F(TextureTest, LoadRestoresTheCallersState)
  {
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    // GL's default is 4, so resetting the alignment to the default instead of restoring the
    // caller's value would be noticed.
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    // Kept for an exact comparison at the end: a restored matrix holds the same sixteen numbers,
    // with no rounding to allow for.
    double projection[16], modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);

    auto draw = functor(
        []
        {
          // The functor changes the binding, matrix mode and colour itself, so load has to restore
          // what the functor disturbed as well as its own changes.
          glBindTexture(GL_TEXTURE_2D, 0);
          glMatrixMode(GL_PROJECTION); // a functor may leave the matrix mode anywhere
          glColor3f(0.0f, 1.0f, 0.0f);
          quad(0.0f, 0.0f, 1.0f, 1.0f);
        });
    Texture texture;
    texture.load(GL_RGBA, {8, 8}, 0, draw);

    // The framebuffer starts at -1 because the expected value is 0; a query that failed and wrote
    // nothing could not pass.
    GLint viewport[4], binding = 0, framebuffer = -1, mode = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(viewport[2], width());
    EXPECT_EQ(viewport[3], height());
    EXPECT_EQ(binding, GLint(other));
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint blendSource = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSource);
    EXPECT_EQ(blendSource, GL_ONE);
    GLint packAlignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    EXPECT_EQ(packAlignment, 2);
    float clear[4], colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(clear[1], 0.5f);
    // The functor's glColor3f sets alpha to 1, so finding 0.4 means that the colour was put back
    // after the functor had run.
    EXPECT_NEAR(colour[3], 0.4f, 1e-6);
    double after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(after[i], projection[i]);
    glGetDoublev(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(after[i], modelview[i]);

    // Nothing reached the window.
    glDisable(GL_BLEND);
    // The functor's quad is green, so drawing that went to the window instead of the texture would
    // appear here as pixels that are not black.
    EXPECT_TRUE(findOther(readPixels(), OrvoTest::Rgb{0, 0, 0}, 0).empty());
    EXPECT_EQ(OrvoTest::readTexture(texture.name).at(3, 3).g, 255);
    glDeleteTextures(1, &other);
  }

  TEST_F(TextureTest, LoadWorksInClientMemoryWhilePixelBuffersAreBound)
  {
    // A buffer far too small for the image: any transfer through it fails instead of passing unnoticed.
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    const unsigned char bytes[4] = {0, 0, 0, 0};
    // While a buffer is bound to the pack or unpack target, GL takes the pointer argument of a
    // pixel transfer as an offset into that buffer. An 8 x 8 RGBA image in bytes needs 256 of them
    // and each buffer holds 4.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[0]);
    glBufferData(GL_PIXEL_PACK_BUFFER, sizeof bytes, bytes, GL_STATIC_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, sizeof bytes, bytes, GL_STATIC_DRAW);

    auto draw = functor(
        []
        {
          glColor3f(0.0f, 1.0f, 0.0f);
          quad(0.0f, 0.0f, 1.0f, 1.0f);
        });
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Texture texture;
    EXPECT_NO_THROW(texture.load(GL_RGBA, {8, 8}, 0, draw));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GLint pack = 0, unpack = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
    EXPECT_EQ(pack, GLint(buffers[0]));
    EXPECT_EQ(unpack, GLint(buffers[1]));
    // Released only after the bindings were checked, and before readTexture, whose own transfer
    // could otherwise be directed into a buffer of 4 bytes.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    const OrvoTest::Image image = OrvoTest::readTexture(texture.name);
    ASSERT_EQ(image.width, 8);
    EXPECT_EQ(image.at(7, 7).g, 255);
    EXPECT_EQ(image.alpha(7, 7), 255);
  }

  TEST_F(TextureTest, FunctorExceptionPropagatesWithStateRestored)
  {
    auto draw = functor([] { throw std::runtime_error("drawing failed"); });
    Texture texture;
    EXPECT_THROW(texture.load(GL_RGBA, {4, 4}, 0, draw), std::runtime_error);
    GLint framebuffer = -1, viewport[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(viewport[2], width());
    GLint depth = 0;
    // The projection stack starts with one matrix, so a depth of 2 would mean that a push was left
    // unmatched when the exception passed through load.
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
  }

  TEST_F(TextureTest, EmptyAndNegativeSizes)
  {
    auto draw = functor([] { quad(0.0f, 0.0f, 1.0f, 1.0f); });
    Texture texture;
    // One zero dimension is enough to make the size empty. The functor is skipped, yet the texture
    // still gets an image, a single transparent texel, so that it can be bound and drawn like any
    // other.
    texture.load(GL_RGBA, {0, 5}, 0, draw);
    EXPECT_EQ(draw.calls, 0);
    const OrvoTest::Image image = OrvoTest::readTexture(texture.name);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.alpha(0, 0), 0);
    // The two refusals differ in type: a negative size is a RangeError, a width of 1 << 20 =
    // 1048576 texels an InvalidStateException. The unchanged count afterwards shows that both come
    // before any drawing.
    EXPECT_THROW(texture.load(GL_RGBA, {-1, 5}, 0, draw), Dune::RangeError);
    EXPECT_THROW(texture.load(GL_RGBA, {1 << 20, 1}, 0, draw), Dune::InvalidStateException);
    EXPECT_EQ(draw.calls, 0);
  }

  TEST_F(TextureTest, MoveHandsOverTheName)
  {
    Texture a;
    glGenTextures(1, &a.name);
    glBindTexture(GL_TEXTURE_2D, a.name); // a name becomes a texture object at its first binding
    glBindTexture(GL_TEXTURE_2D, 0);
    // Saved because the move sets a.name to 0, and the last checks still need the number.
    const GLuint name = a.name;
    Texture b(std::move(a));
    EXPECT_EQ(a.name, 0u);
    EXPECT_EQ(b.name, name);
    {
      Texture c;
      c = std::move(b);
      // Checked while c lives: neither the move construction nor the move assignment may delete
      // the texture on the way.
      EXPECT_TRUE(glIsTexture(name));
    }
    // a and b are still in scope here, so it was c's destructor that freed the name. The others
    // hold 0, which glDeleteTextures ignores.
    EXPECT_FALSE(glIsTexture(name)); // deleted once, by its last holder
  }

} // namespace
