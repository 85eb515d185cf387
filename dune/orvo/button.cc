/*
 * Runs an action once for a press followed by a release, and paints a filled square, a label
 * replayed from a display list and an outline. The press flag joins the two mouse handlers: one
 * sets it, the other reads and clears it. Colours and line width are read from the parameters
 * during construction and kept in members, so draw() looks up no parameter.
 */
#include <dune/orvo/button.hh>

#include <GL/gl.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>

#include <dune/orvo/opengl/rectangle.hh>
#include <dune/orvo/opengl/stateguard.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      constexpr float labelMargin = 0.1f; // of the square, on each side of the label
    }                                     // namespace

    ButtonWidget::ButtonWidget(unsigned int label, AbstractFunctor* action)
        : action_(action), label_(label), pressed_(false), background_(1.0f), lineColor_(0.0f), lineWidth_(3.0f)
    {
      initialize();
    }

    ButtonWidget::~ButtonWidget()
    {
      glDeleteLists(label_, 1);
    }

    void ButtonWidget::initialize()
    {
      pressed_ = false;
      Parameter::get("userinterface.button.background", FieldVector<float, 3>(1.0f), background_);
      Parameter::get("userinterface.button.linecolor", FieldVector<float, 3>(0.0f), lineColor_);
      float width = 0.0f;
      Parameter::get("userinterface.button.linewidth", 3.0f, width);
      // The negated comparison refuses NaN as well as zero and negative widths. On a throw
      // lineWidth_ keeps its old value.
      if (!(width > 0.0f))
        DUNE_THROW(Dune::InvalidStateException,
                   "userinterface.button.linewidth must be positive, not " << width << ".");
      lineWidth_ = width;
    }

    void ButtonWidget::draw()
    {
      glColor3f(background_[0], background_[1], background_[2]);
      unitSquare();

      {
        const GLStateGuard saved(GLStateGuard::modelview);
        // The translation comes first so that the scaling does not shrink it: a label coordinate
        // of 1 lands at 0.1 + 0.8 * 1 = 0.9, which leaves 0.1 free on both sides.
        glTranslatef(labelMargin, labelMargin, 0.0f);
        glScalef(1.0f - 2.0f * labelMargin, 1.0f - 2.0f * labelMargin, 1.0f);
        glCallList(label_);
      }

      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      glLineWidth(lineWidth_);
      glColor3f(lineColor_[0], lineColor_[1], lineColor_[2]);
      unitSquare();
      // Polygon mode is global GL state; left at GL_LINE, quads drawn later would appear as
      // outlines.
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    void ButtonWidget::mouseMove(const FieldVector<double, 2>&, const FieldVector<double, 2>&, unsigned long long) {}

    void ButtonWidget::mouseButtonDown(const FieldVector<double, 2>&, unsigned long long)
    {
      pressed_ = true;
    }

    void ButtonWidget::mouseButtonUp(const FieldVector<double, 2>&, unsigned long long)
    {
      const bool fire = pressed_;
      pressed_ = false;
      AbstractFunctor* const action = action_;
      // Nothing of the button is touched after this: the action may delete it.
      if (fire && action)
        (*action)();
    }

  } // namespace Orvo
} // namespace Dune
