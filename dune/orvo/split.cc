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
      if (!(a + b > 0.0))
        DUNE_THROW(RangeError, "A split widget needs weights with a positive sum, not " << a << " and " << b << ".");
      splitPosition_ = a / (a + b);
    }

    template <Orientation orientation>
    void SplitWidget<orientation>::setLeftChild(Widget* child)
    {
      if (grabbed_ && grabMapping_ == &SplitWidget::leftChildPosition)
        grabbed_ = nullptr;
      leftChild_ = child;
    }

    template <Orientation orientation>
    void SplitWidget<orientation>::setRightChild(Widget* child)
    {
      if (grabbed_ && grabMapping_ == &SplitWidget::rightChildPosition)
        grabbed_ = nullptr;
      rightChild_ = child;
    }

    template <Orientation orientation>
    FieldVector<double, 2> SplitWidget<orientation>::childPosition(double lower, double upper,
                                                                   const FieldVector<double, 2>& position)
    {
      FieldVector<double, 2> mapped = position;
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

    template <Orientation orientation>
    void SplitWidget<orientation>::mouseMove(const FieldVector<double, 2>& position, const FieldVector<double, 2>& delta,
                                             unsigned long long time)
    {
      if (grabbed_)
      {
        grabbed_->mouseMove(grabMapping_(splitPosition_, position), delta, time);
        return;
      }
      const bool left = onLeft(position);
      if (Widget* child = left ? leftChild_ : rightChild_)
        child->mouseMove((left ? &leftChildPosition : &rightChildPosition)(splitPosition_, position), delta, time);
    }

    template <Orientation orientation>
    void SplitWidget<orientation>::mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long time)
    {
      if (grabbed_)
      {
        grabbed_->mouseButtonDown(grabMapping_(splitPosition_, position), time);
        return;
      }
      const bool left = onLeft(position);
      const Mapping mapping = left ? &SplitWidget::leftChildPosition : &SplitWidget::rightChildPosition;
      Widget* child = left ? leftChild_ : rightChild_;
      // the press goes out before the grab is recorded; a child replaced during its press is not grabbed
      if (child)
        child->mouseButtonDown(mapping(splitPosition_, position), time);
      grabbed_ = (child == (left ? leftChild_ : rightChild_)) ? child : nullptr;
      grabMapping_ = mapping;
    }

    template <Orientation orientation>
    void SplitWidget<orientation>::mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long time)
    {
      if (grabbed_)
      {
        // released before forwarding, so the child's reaction may rebuild this split
        Widget* child = grabbed_;
        grabbed_ = nullptr;
        child->mouseButtonUp(grabMapping_(splitPosition_, position), time);
        return;
      }
      const bool left = onLeft(position);
      if (Widget* child = left ? leftChild_ : rightChild_)
        child->mouseButtonUp((left ? &leftChildPosition : &rightChildPosition)(splitPosition_, position), time);
    }

    template class SplitWidget<horizontal>;
    template class SplitWidget<vertical>;

  } // namespace Orvo
} // namespace Dune
