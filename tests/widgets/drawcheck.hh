#ifndef ORVO_TESTS_WIDGETS_DRAWCHECK_HH
#define ORVO_TESTS_WIDGETS_DRAWCHECK_HH

//! \file
//! \brief Checks on drawn widgets: where a probe child was placed, that the modelview matrix comes back
//!        unchanged, and the colour at a point of the unit square.

#include <array>
#include <cstdlib>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <dune/orvo/widget.hh>

#include "support/gl/glcontext.hh"
#include "support/gl/probewidget.hh"

namespace OrvoTest
{

  //! the probe's last draw put its unit square at origin with extent size (modelview read in single precision)
  inline void expectPlaced(const ProbeWidget& probe, Dune::FieldVector<double, 2> origin,
                           Dune::FieldVector<double, 2> size, double tolerance = 1e-6)
  {
    ASSERT_FALSE(probe.draws.empty()) << "never drawn";
    EXPECT_NEAR(probe.origin()[0], origin[0], tolerance);
    EXPECT_NEAR(probe.origin()[1], origin[1], tolerance);
    EXPECT_NEAR(probe.size()[0], size[0], tolerance);
    EXPECT_NEAR(probe.size()[1], size[1], tolerance);
  }

  //! draws widget and expects the modelview matrix and its stack depth as they were before
  inline void drawRestoring(Dune::Orvo::Widget& widget)
  {
    std::array<double, 16> before, after;
    GLint depthBefore = 0, depthAfter = 0;
    glGetDoublev(GL_MODELVIEW_MATRIX, before.data());
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    widget.draw();
    glGetDoublev(GL_MODELVIEW_MATRIX, after.data());
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(after[k], before[k]) << "modelview entry " << k;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  //! the colour at a point of the unit square, for the fixture's projection with y down
  inline Rgb colourAt(const Image& image, double x, double y)
  {
    return image.at(int(x * image.width), int(y * image.height));
  }

  inline bool same(Rgb a, Rgb b, int tolerance = 8)
  {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }

} // namespace OrvoTest

#define EXPECT_COLOUR(image, x, y, rgb)                                                                                \
  do                                                                                                                   \
  {                                                                                                                    \
    const OrvoTest::Rgb seen_ = OrvoTest::colourAt(image, x, y);                                                       \
    EXPECT_TRUE(OrvoTest::same(seen_, rgb))                                                                            \
        << "at (" << (x) << ", " << (y) << "): " << seen_.r << " " << seen_.g << " " << seen_.b;                       \
  } while (false)

#endif
