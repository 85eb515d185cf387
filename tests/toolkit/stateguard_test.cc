//! \file
//! \brief GLStateGuard: each part comes back after the scope, whether it ends or throws; matrix scopes
//!        start from the caller's matrices and leave the modelview matrix selected.

#define GL_GLEXT_PROTOTYPES 1

#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include <dune/orvo/opengl/stateguard.hh>

#include "support/gl/glcontext.hh"

namespace
{
  using Dune::Orvo::GLStateGuard;

  // Returns doubles so that whole numbers, matrices and colours fit into one kind of snapshot.
  // Each name must stand for a single value, as there is room for only one; a float state such as
  // the line width arrives rounded.
  std::vector<double> integers(std::initializer_list<GLenum> names)
  {
    std::vector<double> values;
    for (const GLenum name : names)
    {
      GLint v = 0;
      glGetIntegerv(name, &v);
      values.push_back(v);
    }
    return values;
  }

  // Returns 17 numbers, the 16 of the matrix and then the stack depth. The depth exposes a push
  // without its pop even when both matrices are equal.
  std::vector<double> matrix(GLenum name, GLenum depth)
  {
    std::vector<double> values(16);
    glGetDoublev(name, values.data());
    values.push_back(integers({depth})[0]);
    return values;
  }

  struct PartCase
  {
    const char* name;
    // One bit of the guard's mask; several parts can be joined with |.
    unsigned part;
    std::function<void()> change; //!< alters state the part covers
    // Takes a snapshot that must include something change() alters, or the test stops at its first
    // comparison.
    std::function<std::vector<double>()> read;
  };
  // Without this function the test library would print the bytes of the struct, which say nothing
  // about the case. It is found by argument type, so it has to stay in the namespace of PartCase.
  void PrintTo(const PartCase& c, std::ostream* os)
  {
    *os << c.name;
  }

  class GuardedPart : public OrvoTest::GLTest, public testing::WithParamInterface<PartCase>
  {
  protected:
    // This hides the function of the base class, so it has to create the context itself, and do so
    // before the first GL name is generated.
    static void SetUpTestSuite()
    {
      createContext(defaultSize, defaultSize);
      glGenBuffers(2, buffers);
      glGenTextures(1, &texture);
    }
    // The objects are deleted while the context still exists; only then does the base class take
    // it down.
    static void TearDownTestSuite()
    {
      glDeleteBuffers(2, buffers);
      glDeleteTextures(1, &texture);
      GLTest::TearDownTestSuite();
    }

  public:
    // Static and public because the lambdas of the case table use them without a fixture object.
    // They read the names when they run, after the suite's set-up, and not when the table is
    // built.
    static GLuint buffers[2];
    static GLuint texture;
  };
  GLuint GuardedPart::buffers[2] = {0, 0};
  GLuint GuardedPart::texture = 0;

  TEST_P(GuardedPart, IsRestoredWhenTheScopeEndsOrThrows)
  {
    const PartCase& c = GetParam();
    const std::vector<double> before = c.read();
    {
      const GLStateGuard saved(c.part);
      c.change();
      // Without this check a change that had no effect would make the comparisons after the scope
      // pass for nothing.
      ASSERT_NE(c.read(), before) << "the change must be visible inside the scope";
    }
    EXPECT_EQ(c.read(), before) << "after the scope ended";

    // The second round starts from the state restored by the first. The exception leaves the
    // scope, so the guard's destructor runs during unwinding.
    EXPECT_THROW(
        {
          const GLStateGuard saved(c.part);
          c.change();
          throw std::runtime_error("drawing failed");
        },
        std::runtime_error);
    EXPECT_EQ(c.read(), before) << "after an exception left the scope";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // With a pixel buffer bound, OpenGL takes the pointers of pixel transfers as offsets into it.
    // Unbinding here keeps a failed case from spoiling the picture reads of later ones.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }

  const PartCase partCases[] = {
      {"Attributes", GLStateGuard::attributes,
       []
       {
         glEnable(GL_BLEND);
         glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
         glLineWidth(3.0f);
         // The matrix mode belongs to this part too, and is therefore among the values read back.
         glMatrixMode(GL_TEXTURE);
       },
       []
       {
         // The snapshot has 7 numbers, three whole ones and the four components of the clear
         // colour.
         std::vector<double> v = integers({GL_BLEND, GL_MATRIX_MODE, GL_LINE_WIDTH});
         float clear[4];
         glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
         v.insert(v.end(), clear, clear + 4);
         return v;
       }},
      {"PixelStore", GLStateGuard::pixelStore,
       []
       {
         // The values 2, 7 and 3 differ from OpenGL's defaults 4, 0 and 0, so each of the settings
         // changes visibly.
         glPixelStorei(GL_PACK_ALIGNMENT, 2);
         glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
         glPixelStorei(GL_UNPACK_SKIP_ROWS, 3);
         glBindBuffer(GL_PIXEL_PACK_BUFFER, GuardedPart::buffers[0]);
         glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GuardedPart::buffers[1]);
       },
       []
       {
         return integers({GL_PACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_PIXEL_PACK_BUFFER_BINDING,
                          GL_PIXEL_UNPACK_BUFFER_BINDING});
       }},
      {"Texture2D", GLStateGuard::texture2D, [] { glBindTexture(GL_TEXTURE_2D, GuardedPart::texture); },
       [] { return integers({GL_TEXTURE_BINDING_2D}); }},
      {"Projection", GLStateGuard::projection,
       []
       {
         // The change selects its own matrix first, or the translation could go to another stack.
         glMatrixMode(GL_PROJECTION);
         glTranslated(0.5, 0.25, 0.0);
       },
       [] { return matrix(GL_PROJECTION_MATRIX, GL_PROJECTION_STACK_DEPTH); }},
      {"Modelview", GLStateGuard::modelview,
       []
       {
         glMatrixMode(GL_MODELVIEW);
         glScaled(2.0, 3.0, 1.0);
       },
       [] { return matrix(GL_MODELVIEW_MATRIX, GL_MODELVIEW_STACK_DEPTH); }},
  };
  INSTANTIATE_TEST_SUITE_P(Parts, GuardedPart, testing::ValuesIn(partCases),
                           [](const testing::TestParamInfo<PartCase>& info) { return info.param.name; });

  class GLStateGuardTest : public OrvoTest::GLTest
  {
  };

  TEST_F(GLStateGuardTest, MatrixScopeStartsFromTheCallersMatricesAndEndsWithTheModelviewSelected)
  {
    glMatrixMode(GL_MODELVIEW);
    // The modelview matrix must not be the identity, so that a pushed copy can be told from a
    // freshly loaded matrix.
    glTranslated(0.25, 0.5, 0.0);
    glMatrixMode(GL_PROJECTION); // the caller's mode is not kept: the modelview matrix is selected afterwards
    const std::vector<double> projection = matrix(GL_PROJECTION_MATRIX, GL_PROJECTION_STACK_DEPTH);
    const std::vector<double> modelview = matrix(GL_MODELVIEW_MATRIX, GL_MODELVIEW_STACK_DEPTH);
    {
      const GLStateGuard saved(GLStateGuard::projection | GLStateGuard::modelview);
      EXPECT_EQ(integers({GL_MATRIX_MODE})[0], GL_MODELVIEW);
      const std::vector<double> inside = matrix(GL_MODELVIEW_MATRIX, GL_MODELVIEW_STACK_DEPTH);
      // Only the 16 matrix numbers are compared here, because the depth must differ: it is one
      // more inside the scope.
      EXPECT_EQ(std::vector<double>(inside.begin(), inside.begin() + 16),
                std::vector<double>(modelview.begin(), modelview.begin() + 16)); // a copy was pushed
      EXPECT_EQ(inside.back(), modelview.back() + 1);
      glLoadIdentity();
      // The guard has to select each stack itself before it pops. If it relied on the current
      // mode, it would pop the projection stack in place of the modelview stack.
      glMatrixMode(GL_PROJECTION); // left selected at the end of the scope
      glLoadIdentity();
    }
    EXPECT_EQ(integers({GL_MATRIX_MODE})[0], GL_MODELVIEW);
    // These snapshots contain the depth as well, so both the contents and the number of pops are
    // checked.
    EXPECT_EQ(matrix(GL_PROJECTION_MATRIX, GL_PROJECTION_STACK_DEPTH), projection);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX, GL_MODELVIEW_STACK_DEPTH), modelview);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

} // namespace
