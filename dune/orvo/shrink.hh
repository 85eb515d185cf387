#ifndef DUNE_ORVO_SHRINK_HH
#define DUNE_ORVO_SHRINK_HH

//! \file
//! \brief One child shrunk to a fraction of the square, anchored at a corner, an edge centre or the centre.

#include <dune/common/fvector.hh>

#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {

    //! Where a shrunk child sits in its container's square.
    enum Reference
    {
      xMidYMid = 0, //!< centred
      xMidYMin = 1, //!< centred in x, on the y = 0 edge
      xMinYMin = 2, //!< in the corner (0, 0)
      xMinYMid = 3, //!< on the x = 0 edge, centred in y
      xMinYMax = 4, //!< in the corner (0, 1)
      xMidYMax = 5, //!< centred in x, on the y = 1 edge
      xMaxYMax = 6, //!< in the corner (1, 1)
      xMaxYMid = 7, //!< on the x = 1 edge, centred in y
      xMaxYMin = 8  //!< in the corner (1, 0)
    };

    /** \brief Shows one child at the size (sx, sy), anchored at reference, over an optional background.
     *
     *  Every mouse event goes to the child, mapped into its square, wherever the pointer is: there is
     *  no hit test and no grab. tick() is not overridden; whoever holds the widget by its own type
     *  forwards ticks with ticks(). The child is not owned.
     */
    template <Reference reference>
    class ShrinkWidget : public Widget
    {
    public:
      /** \brief black background of the given alpha (0 draws none)
       *  \throws Dune::RangeError for a fraction that is not positive
       */
      ShrinkWidget(float sx, float sy, float alpha);
      //! background colour (red, green, blue, alpha); \throws Dune::RangeError for a fraction that is not positive
      ShrinkWidget(float sx, float sy, FieldVector<float, 4> color);

      //! stores the child (null removes it) and returns the previous one; nothing is deleted
      Widget* setChild(Widget* child)
      {
        Widget* previous = child_;
        child_ = child;
        return previous;
      }

      Widget* getChild() const { return child_; }

      //! the child's lower corner in this widget's square
      FieldVector<float, 2> offset() const;

      //! a position mapped into the child's square, without clamping
      FieldVector<double, 2> childPosition(const FieldVector<double, 2>& position) const;

      //! forwards a tick to the child, if any
      void ticks(unsigned long long time)
      {
        if (child_)
          child_->tick(time);
      }

      void draw() override;
      void mouseMove(const FieldVector<double, 2>& position, const FieldVector<double, 2>& delta,
                     unsigned long long time) override;
      void mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long time) override;
      void mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long time) override;

    private:
      float scaleX_;
      float scaleY_;
      Widget* child_ = nullptr;
      FieldVector<float, 4> color_;
    };

    extern template class ShrinkWidget<xMidYMid>;
    extern template class ShrinkWidget<xMidYMin>;
    extern template class ShrinkWidget<xMinYMin>;
    extern template class ShrinkWidget<xMinYMid>;
    extern template class ShrinkWidget<xMinYMax>;
    extern template class ShrinkWidget<xMidYMax>;
    extern template class ShrinkWidget<xMaxYMax>;
    extern template class ShrinkWidget<xMaxYMid>;
    extern template class ShrinkWidget<xMaxYMin>;

  } // namespace Orvo
} // namespace Dune

#endif
