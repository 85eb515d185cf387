/*
 * Divides the unit square between two child widgets along one axis and forwards drawing, ticks and
 * positions to them. The constructor turns two weights into one split coordinate, from which
 * drawing, hit testing and mapping derive both parts. The static mapping functions have a second
 * role: a pointer to one of them identifies its side, which is what the setters ask the grab about
 * and what Slots hands out and takes back.
 */
#include <dune/orvo/split.hh>

#include <dune/common/exceptions.hh>

#include <dune/orvo/placement.hh>

namespace Dune
{
  namespace Orvo
  {

    template <Orientation orientation>
    SplitWidget<orientation>::SplitWidget(double a, double b)
    {
      // The negated test also catches NaN, for which a + b <= 0.0 would be false. Weights 1 and 3
      // give a split at 0.25.
      if (!(a + b > 0.0))
        DUNE_THROW(RangeError, "A split widget needs weights with a positive sum, not " << a << " and " << b << ".");
      splitPosition_ = a / (a + b);
    }

    template <Orientation orientation>
    void SplitWidget<orientation>::setLeftChild(Widget* child)
    {
      // A grab on the right child survives this. Setting the same left child again releases its
      // grab too.
      if (grab_.holds(&SplitWidget::leftChildPosition))
        grab_.clear();
      leftChild_ = child;
    }

    template <Orientation orientation>
    void SplitWidget<orientation>::setRightChild(Widget* child)
    {
      if (grab_.holds(&SplitWidget::rightChildPosition))
        grab_.clear();
      rightChild_ = child;
    }

    template <Orientation orientation>
    FieldVector<double, 2> SplitWidget<orientation>::childPosition(double lower, double upper,
                                                                   const FieldVector<double, 2>& position)
    {
      FieldVector<double, 2> mapped = position;
      // For the right part of a split at 0.25, position 0.4 gives 0.15 / 0.75 = 0.2. A part of
      // zero length divides by zero, and the clamping below turns the result into 0 or 1.
      const double t = (position[orientation] - lower) / (upper - lower);
      // written so that NaN lands on 0
      mapped[orientation] = t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;
      return mapped;
    }

    template <Orientation orientation>
    FieldVector<double, 2> SplitWidget<orientation>::leftChildPosition(double split,
                                                                       const FieldVector<double, 2>& position)
    {
      return childPosition(0.0, split, position);
    }

    template <Orientation orientation>
    FieldVector<double, 2> SplitWidget<orientation>::rightChildPosition(double split,
                                                                        const FieldVector<double, 2>& position)
    {
      return childPosition(split, 1.0, position);
    }

    template <Orientation orientation>
    void SplitWidget<orientation>::draw(Widget* child, double lower, double upper)
    {
      if (!child)
        return;
      detail::drawInBand<orientation>(*child, lower, upper - lower);
    }

    template <Orientation orientation>
    void SplitWidget<orientation>::draw()
    {
      draw(leftChild_, 0.0, splitPosition_);
      draw(rightChild_, splitPosition_, 1.0);
    }

    template <Orientation orientation>
    void SplitWidget<orientation>::tick(unsigned long long time)
    {
      if (leftChild_)
        leftChild_->tick(time);
      if (rightChild_)
        rightChild_->tick(time);
    }

    // a side is named by its mapping function
    template <Orientation orientation>
    struct SplitWidget<orientation>::Slots
    {
      const SplitWidget& split;
      // The result is null when the side under the position is empty; side is set all the same.
      Widget* hit(const FieldVector<double, 2>& position, Mapping& side) const
      {
        side = split.onLeft(position) ? &SplitWidget::leftChildPosition : &SplitWidget::rightChildPosition;
        return at(side);
      }
      Widget* at(Mapping side) const
      {
        return side == &SplitWidget::leftChildPosition ? split.leftChild_ : split.rightChild_;
      }
      FieldVector<double, 2> map(Mapping side, const FieldVector<double, 2>& position) const
      {
        return side(split.splitPosition_, position);
      }
    };

    // The member templates are defined here and not in the header, so a further orientation needs
    // its own lines here.
    template class detail::GrabbingWidget<SplitWidget<horizontal>>;
    template class detail::GrabbingWidget<SplitWidget<vertical>>;
    template class SplitWidget<horizontal>;
    template class SplitWidget<vertical>;

  } // namespace Orvo
} // namespace Dune
