/*
 * Draws one child scaled down inside the widget's square and sends it pointer events in its own
 * coordinates. The anchor, a template argument, and the two fractions give an offset, which draw
 * and childPosition both take from offset(): drawing maps a child point c to offset + scale * c,
 * and childPosition is the inverse. Changing one without the other would separate what is seen
 * from what is hit. The constructors reject fractions that would break the division.
 */
#include <dune/orvo/shrink.hh>

#include <GL/gl.h>

#include <dune/common/exceptions.hh>

#include <dune/orvo/opengl/rectangle.hh>
#include <dune/orvo/opengl/stateguard.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      // where the child sits along one axis
      enum Anchor
      {
        atMin,
        atMid,
        atMax
      };

      // Splits the combined reference into its x part; the three centred values are not listed and
      // fall through to atMid, as would a value added to the enum without a case here.
      constexpr Anchor anchorX(Reference r)
      {
        return (r == xMinYMin || r == xMinYMid || r == xMinYMax)   ? atMin
               : (r == xMaxYMax || r == xMaxYMid || r == xMaxYMin) ? atMax
                                                                   : atMid;
      }

      constexpr Anchor anchorY(Reference r)
      {
        return (r == xMidYMin || r == xMinYMin || r == xMaxYMin)   ? atMin
               : (r == xMinYMax || r == xMidYMax || r == xMaxYMax) ? atMax
                                                                   : atMid;
      }

      // The free space along an axis is 1 - scale, and the anchor decides how much of it lies
      // before the child. A scale of 0.8 gives 0, 0.1 or 0.2. The default branch stands for atMax,
      // so every path returns a value.
      float anchorOffset(Anchor anchor, float scale)
      {
        switch (anchor)
        {
        case atMin:
          return 0.0f;
        case atMid:
          return (1.0f - scale) * 0.5f;
        default:
          return 1.0f - scale;
        }
      }

      // The negated comparisons also reject values that are not numbers, which sx <= 0 would let
      // through. There is no upper limit: a fraction above 1 passes and gives a child larger than
      // the square.
      void checkFractions(float sx, float sy)
      {
        // the mapping into the child divides by the fractions
        if (!(sx > 0.0f) || !(sy > 0.0f))
          DUNE_THROW(RangeError, "A shrink widget needs positive fractions, not (" << sx << ", " << sy << ").");
      }
    } // namespace

    template <Reference reference>
    ShrinkWidget<reference>::ShrinkWidget(float sx, float sy, float alpha)
        : scaleX_(sx), scaleY_(sy), color_{0.0f, 0.0f, 0.0f, alpha}
    {
      checkFractions(sx, sy);
    }

    template <Reference reference>
    ShrinkWidget<reference>::ShrinkWidget(float sx, float sy, FieldVector<float, 4> color)
        : scaleX_(sx), scaleY_(sy), color_(color)
    {
      checkFractions(sx, sy);
    }

    template <Reference reference>
    FieldVector<float, 2> ShrinkWidget<reference>::offset() const
    {
      return {anchorOffset(anchorX(reference), scaleX_), anchorOffset(anchorY(reference), scaleY_)};
    }

    // With both fractions 0.5 and xMaxYMin the offset is (0.5, 0), so (0.75, 0.25) becomes (0.5,
    // 0.5), while (0.25, 0.25) becomes (-0.5, 0.5), left of the child.
    template <Reference reference>
    FieldVector<double, 2> ShrinkWidget<reference>::childPosition(const FieldVector<double, 2>& position) const
    {
      const FieldVector<float, 2> t = offset();
      return {(position[0] - double(t[0])) / double(scaleX_), (position[1] - double(t[1])) / double(scaleY_)};
    }

    template <Reference reference>
    void ShrinkWidget<reference>::draw()
    {
      // Without a child the background is left out as well.
      if (!child_)
        return;
      const GLStateGuard saved(GLStateGuard::modelview);
      // Drawn before the transformation below, so the background is placed in the widget's own
      // square and not in the child's.
      if (color_[3] > 0.0f)
      {
        glColor4f(color_[0], color_[1], color_[2], color_[3]);
        unitSquare();
      }
      const FieldVector<float, 2> t = offset();
      // The translation has to come first: OpenGL applies the later call to the vertices first,
      // and in the reverse order the offset would be scaled too, 0.1 shrinking to 0.08 at a scale
      // of 0.8.
      glTranslatef(t[0], t[1], 0.0f);
      glScalef(scaleX_, scaleY_, 1.0f);
      child_->draw();
    }

    template <Reference reference>
    void ShrinkWidget<reference>::mouseMove(const FieldVector<double, 2>& position, const FieldVector<double, 2>& delta,
                                            unsigned long long time)
    {
      if (child_)
        child_->mouseMove(childPosition(position), delta, time);
    }

    template <Reference reference>
    void ShrinkWidget<reference>::mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long time)
    {
      if (child_)
        child_->mouseButtonDown(childPosition(position), time);
    }

    template <Reference reference>
    void ShrinkWidget<reference>::mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long time)
    {
      if (child_)
        child_->mouseButtonUp(childPosition(position), time);
    }

    // The member templates are defined in this source only and the header declares these instances
    // extern, so a new reference needs an entry in both places to link.
    template class ShrinkWidget<xMidYMid>;
    template class ShrinkWidget<xMidYMin>;
    template class ShrinkWidget<xMinYMin>;
    template class ShrinkWidget<xMinYMid>;
    template class ShrinkWidget<xMinYMax>;
    template class ShrinkWidget<xMidYMax>;
    template class ShrinkWidget<xMaxYMax>;
    template class ShrinkWidget<xMaxYMid>;
    template class ShrinkWidget<xMaxYMin>;

  } // namespace Orvo
} // namespace Dune
