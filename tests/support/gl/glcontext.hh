#ifndef ORVO_TESTS_SUPPORT_GL_GLCONTEXT_HH
#define ORVO_TESTS_SUPPORT_GL_GLCONTEXT_HH

//! \file
//! \brief Off-screen OpenGL for tests: an OSMesa context, the unit-square projection, pixel readback,
//!        colour bounding boxes, PNG output, and a GoogleTest fixture with one context per suite.
//!
//! Typical use:
//! \code
//!   class ButtonTest : public OrvoTest::GLTest {};   // 128 x 128 pixels, context made in SetUpTestSuite
//!   TEST_F(ButtonTest, Fill) {
//!     widget.draw();
//!     OrvoTest::Image image = readPixels();           // row 0 is the top of the picture
//!     OrvoTest::PixelBox box = findColour(image, {255, 255, 255});
//!     savePng(image, "button-fill");                  // <build>/test-images/button-fill.png
//!   }
//! \endcode
//! Link `orvo_gltestsupport` (OSMesa, never libGL: libGL ahead of OSMesa takes over every gl* call).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace OrvoTest
{

  //! An off-screen RGBA context (8 bits a channel, 16 depth bits) of a fixed size; current from construction.
  //! Not copyable. GL objects made in it must be deleted while it still exists.
  class GLContext
  {
  public:
    //! \throws std::runtime_error when OSMesa cannot make the context
    GLContext(int width, int height);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    void makeCurrent();
    //! leave the thread without a current context (to test code that needs one); makeCurrent() returns to it
    static void release();
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_, height_;
  };

  //! Which way the unit square's y axis runs on the picture.
  enum class YAxis
  {
    down, //!< (0,0) top-left, (1,1) bottom-right: the toolkit's text and textures are upright this way
    up    //!< (0,0) bottom-left, the plain OpenGL sense
  };

  //! Viewport = the whole width x height buffer; the projection maps the unit square onto it; modelview = identity.
  void setUnitSquareProjection(int width, int height, YAxis y = YAxis::down);

  struct Rgb
  {
    int r, g, b;
  };

  //! A picture read back from the framebuffer: RGBA bytes, row 0 at the top, as it would be seen.
  struct Image
  {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    //! the colour of pixel column x, row y (0 = top)
    Rgb at(int x, int y) const;
    //! the alpha of that pixel: meaningful for textures; framebuffer alpha after blending differs by driver
    int alpha(int x, int y) const { return rgba[4 * (std::size_t(y) * width + x) + 3]; }
  };

  //! Read the current framebuffer's width x height pixels, rows turned top first.
  Image readPixels(int width, int height);

  //! Read level 0 of the 2D texture `name`: row 0 is texture coordinate t = 0 (the texture's first row).
  Image readTexture(unsigned int name);

  //! Bounding box of a set of pixels: columns left..right-1, rows top..bottom-1 (row 0 = top).
  struct PixelBox
  {
    int left = 0, top = 0, right = 0, bottom = 0;
    long count = 0; //!< pixels in the set; 0 means the box is empty

    bool empty() const { return count == 0; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
  };

  //! the pixels whose colour is within tolerance of colour in every channel
  PixelBox findColour(const Image& image, Rgb colour, int tolerance = 8);
  //! the pixels whose colour differs from background by more than tolerance in some channel
  PixelBox findOther(const Image& image, Rgb background, int tolerance = 8);

  //! Save image as <build>/test-images/<name>.png (for a person to look at) and return the path.
  std::string savePng(const Image& image, const std::string& name);

  //! Fixture: one context per test suite (made in SetUpTestSuite, destroyed in TearDownTestSuite).
  //! Before every test: context current, framebuffer cleared to black, setUnitSquareProjection with y down,
  //! blending, depth and texturing off, colour white, line width 1, fill mode, pending GL errors drained.
  //! A suite that wants another size defines its own `static void SetUpTestSuite() { createContext(w, h); }`.
  class GLTest : public ::testing::Test
  {
  public:
    static constexpr int defaultSize = 128;

    static void SetUpTestSuite() { createContext(defaultSize, defaultSize); }
    static void TearDownTestSuite();
    static void createContext(int width, int height);

  protected:
    void SetUp() override;

    static int width();
    static int height();
    //! the whole framebuffer
    static Image readPixels();
    //! set up the projection again, e.g. with the y axis up
    static void project(YAxis y) { setUnitSquareProjection(width(), height(), y); }

  private:
    static std::unique_ptr<GLContext> context_;
    static std::string failure_;
  };

} // namespace OrvoTest

#endif
