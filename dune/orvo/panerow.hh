#ifndef DUNE_ORVO_PANEROW_HH
#define DUNE_ORVO_PANEROW_HH

//! \file
//! \brief A row of panes along one axis, each showing at most one child widget.

#include <limits>
#include <vector>

#include <dune/common/fvector.hh>

#include <dune/orvo/grab.hh>
#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {

    /** \brief Divides the unit square along one axis into panes.
     *
     *  Pane i spans boundaries[i] to boundaries[i+1] along the axis and the whole other axis. The
     *  vertical variant is the horizontal one with x and y exchanged. Optional black separator lines
     *  are drawn at the panes' starts. The panes are not ticked through the row.
     *
     *  Children are not owned. A press that hits a child grabs it: moves and the release go to it
     *  until the release, which clears the grab before it is forwarded.
     */
    template <Orientation orientation>
    class PaneRowWidget : public detail::GrabbingWidget<PaneRowWidget<orientation>>
    {
    public:
      //! panes between 0, the given split positions (ascending, inside (0,1)) and 1
      PaneRowWidget(const std::vector<double>& splits, std::vector<bool> separators, double lineMargin);

      /** \brief one pane per weight, each as wide as its share of the weights' sum
       *  \throws Dune::RangeError for an empty list or a sum that is not positive
       */
      PaneRowWidget(const std::vector<int>& weights, std::vector<bool> separators, double lineMargin);

      /** \brief stores the child of pane index (null empties it) and returns the previous one
       *
       *  Replacing the grabbed pane's child releases the grab. Nothing is deleted.
       *  \throws Dune::RangeError for an index not below size()
       */
      Widget* setChild(unsigned long index, Widget* child);

      //! the child of pane index; \throws Dune::RangeError for an index not below size()
      Widget* getChild(unsigned long index) const;

      //! the number of panes
      unsigned long size() const { return children_.size(); }

      //! the pane under a position: positions before 0 lie in the first pane, those at or after 1 in the last
      unsigned long getChild(const FieldVector<double, 2>& position) const;

      //! a position mapped into pane index along the axis; the other coordinate and out-of-square values stay
      FieldVector<double, 2> childPosition(unsigned long index, const FieldVector<double, 2>& position) const;

      //! shows child in pane index (nothing for null)
      void draw(Widget* child, unsigned long index);

      //! the pane boundaries, 0 first and 1 last
      const std::vector<double>& boundaries() const { return boundaries_; }

      void draw() override;

    private:
      friend class detail::GrabbingWidget<PaneRowWidget>;
      struct Slots; // the panes as the grab sees them

      void checkIndex(unsigned long index) const;

      std::vector<double> boundaries_;
      std::vector<Widget*> children_;
      //! the grabbed pane's child, and the pane of the last press that found nothing grabbed
      detail::Grab<unsigned long> grab_{std::numeric_limits<unsigned long>::max()};
      std::vector<bool> separators_;
      double lineMargin_;
    };

    extern template class detail::GrabbingWidget<PaneRowWidget<horizontal>>;
    extern template class detail::GrabbingWidget<PaneRowWidget<vertical>>;
    extern template class PaneRowWidget<horizontal>;
    extern template class PaneRowWidget<vertical>;

  } // namespace Orvo
} // namespace Dune

#endif
