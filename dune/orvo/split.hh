#ifndef DUNE_ORVO_SPLIT_HH
#define DUNE_ORVO_SPLIT_HH

//! \file
//! \brief Two child widgets side by side along one axis, at a fixed ratio.

#include <dune/common/fvector.hh>

#include <dune/orvo/grab.hh>
#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {

    /** \brief Divides the unit square along one axis at a / (a + b); the first part is called left.
     *
     *  Positions mapped into a child are clamped to the child's square. A position exactly at the
     *  split belongs to the right side. Children are not owned; both are ticked, left first.
     */
    template <Orientation orientation>
    class SplitWidget : public detail::GrabbingWidget<SplitWidget<orientation>>
    {
    public:
      //! the mapping of a grabbed child: split position and container position to child position
      typedef FieldVector<double, 2> (*Mapping)(double split, const FieldVector<double, 2>& position);

      //! \throws Dune::RangeError when a + b is not positive
      SplitWidget(double a, double b);

      //! stores the left child (null empties it); replacing the grabbed child releases the grab
      void setLeftChild(Widget* child);
      //! stores the right child (null empties it); replacing the grabbed child releases the grab
      void setRightChild(Widget* child);

      Widget* leftChild() const { return leftChild_; }
      Widget* rightChild() const { return rightChild_; }
      double splitPosition() const { return splitPosition_; }

      //! the position with its axis coordinate mapped from [lower, upper] to [0, 1] and clamped (NaN gives 0)
      static FieldVector<double, 2> childPosition(double lower, double upper, const FieldVector<double, 2>& position);
      static FieldVector<double, 2> leftChildPosition(double split, const FieldVector<double, 2>& position);
      static FieldVector<double, 2> rightChildPosition(double split, const FieldVector<double, 2>& position);

      //! shows child between lower and upper along the axis (nothing for null)
      void draw(Widget* child, double lower, double upper);

      void draw() override;
      void tick(unsigned long long time) override;

    private:
      friend class detail::GrabbingWidget<SplitWidget>;
      struct Slots; // the two sides as the grab sees them

      bool onLeft(const FieldVector<double, 2>& position) const { return position[orientation] < splitPosition_; }

      double splitPosition_;
      Widget* leftChild_ = nullptr;
      Widget* rightChild_ = nullptr;
      //! the grabbed child and its side's mapping; the press reaches the child before the grab is recorded
      detail::Grab<Mapping, detail::GrabOrder::pressThenGrab> grab_;
    };

    extern template class detail::GrabbingWidget<SplitWidget<horizontal>>;
    extern template class detail::GrabbingWidget<SplitWidget<vertical>>;
    extern template class SplitWidget<horizontal>;
    extern template class SplitWidget<vertical>;

  } // namespace Orvo
} // namespace Dune

#endif
