/*
 * Appends what arrives to vectors that a test reads afterwards. origin() and size() look at the
 * last recorded matrix, so both need a draw() since the last clear().
 */
#include "support/gl/probewidget.hh"

#include <GL/gl.h>

namespace OrvoTest
{

  void ProbeWidget::draw()
  {
    Matrix m;
    // Column-major: entries 12 and 13 hold the translation, 0 and 5 the x and y scale.
    glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
    draws.push_back(m);
    if (fill)
    {
      // GLubyte keeps eight bits, so a channel has to lie in 0 to 255.
      glColor3ub(GLubyte(fill->r), GLubyte(fill->g), GLubyte(fill->b));
      glBegin(GL_QUADS);
      glVertex2d(0.0, 0.0);
      glVertex2d(1.0, 0.0);
      glVertex2d(1.0, 1.0);
      glVertex2d(0.0, 1.0);
      glEnd();
    }
  }

  void ProbeWidget::mouseMove(const Position& position, const Position& delta, Time time)
  {
    calls.push_back(Call{move, position, delta, time});
  }

  void ProbeWidget::mouseButtonDown(const Position& position, Time time)
  {
    calls.push_back(Call{down, position, Position(0.0), time});
  }

  void ProbeWidget::mouseButtonUp(const Position& position, Time time)
  {
    calls.push_back(Call{up, position, Position(0.0), time});
  }

  void ProbeWidget::tick(Time time)
  {
    ticks.push_back(time);
  }

  void ProbeWidget::clear()
  {
    draws.clear();
    calls.clear();
    ticks.clear();
  }

} // namespace OrvoTest
