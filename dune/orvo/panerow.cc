/*
 * Splits the unit square into panes by a list of boundaries that both constructors fill and that
 * the drawing and the pointer lookup share, so a child appears where its events land. A pointer
 * position goes through getChild to a pane index and through childPosition into that pane's own
 * coordinates; Slots hands both steps to the grabbing base. The orientation doubles as the
 * coordinate index, so one body serves both directions. There is one boundary more than there are
 * children, and nothing changes the boundaries after construction.
 */
#include <dune/orvo/panerow.hh>

#include <GL/gl.h>

#include <dune/common/exceptions.hh>

#include <dune/orvo/placement.hh>

namespace Dune
{
  namespace Orvo
  {

    template <Orientation orientation>
    PaneRowWidget<orientation>::PaneRowWidget(const std::vector<double>& splits, std::vector<bool> separators,
                                              double lineMargin)
        : children_(splits.size() + 1, nullptr), separators_(std::move(separators)), lineMargin_(lineMargin)
    {
      // An empty split list is valid and leaves a single pane from 0 to 1.
      boundaries_.reserve(splits.size() + 2);
      boundaries_.push_back(0.0);
      boundaries_.insert(boundaries_.end(), splits.begin(), splits.end());
      boundaries_.push_back(1.0);
    }

    // Weights 1, 2, 1 sum to 4, so r is 0.25 and the boundaries become 0, 0.25, 0.75, 1.
    template <Orientation orientation>
    PaneRowWidget<orientation>::PaneRowWidget(const std::vector<int>& weights, std::vector<bool> separators,
                                              double lineMargin)
        : separators_(std::move(separators)), lineMargin_(lineMargin)
    {
      if (weights.empty())
        DUNE_THROW(RangeError, "A pane row needs at least one weight.");
      // Wider than the weights, so that adding large int values does not overflow.
      long long sum = 0;
      for (int w : weights)
        sum += w;
      if (sum <= 0)
        DUNE_THROW(RangeError, "The weights of a pane row sum to " << sum << ", not to a positive number.");

      const std::size_t n = weights.size();
      children_.assign(n, nullptr);
      boundaries_.assign(n + 1, 0.0);
      boundaries_[n] = 1.0;
      // running sum of products with the reciprocal: the last weight enters only through the sum,
      // so the last boundary is exactly 1
      const double r = 1.0 / double(sum);
      for (std::size_t k = 0; k + 1 < n; ++k)
        boundaries_[k + 1] = boundaries_[k] + weights[k] * r;
    }

    // The index is unsigned, so the upper bound is the only one to test; a negative argument
    // converts to a huge value and throws too.
    template <Orientation orientation>
    void PaneRowWidget<orientation>::checkIndex(unsigned long index) const
    {
      if (index >= children_.size())
        DUNE_THROW(RangeError, "Pane " << index << " of a pane row with " << children_.size() << " panes.");
    }

    template <Orientation orientation>
    Widget* PaneRowWidget<orientation>::setChild(unsigned long index, Widget* child)
    {
      checkIndex(index);
      Widget* previous = children_[index];
      // Without this, a child that never saw the press would receive the rest of the drag. Setting
      // the same child again also ends the grab.
      if (grab_.holds(index))
        grab_.clear();
      children_[index] = child;
      return previous;
    }

    template <Orientation orientation>
    Widget* PaneRowWidget<orientation>::getChild(unsigned long index) const
    {
      checkIndex(index);
      return children_[index];
    }

    // Returns the first pane whose upper boundary lies strictly above the coordinate, so a shared
    // boundary belongs to the later pane: with boundaries 0, 0.25, 1 the position 0.25 gives pane
    // 1. The last pane is the fallback and needs no comparison, which also catches a coordinate
    // that is not a number.
    template <Orientation orientation>
    unsigned long PaneRowWidget<orientation>::getChild(const FieldVector<double, 2>& position) const
    {
      const double p = position[orientation];
      const unsigned long last = children_.size() - 1;
      for (unsigned long i = 0; i < last; ++i)
        if (boundaries_[i + 1] > p)
          return i;
      return last;
    }

    // In a pane from 0.25 to 0.75 the coordinate 0.5 maps to 0.5, and 1.0 maps to 1.5, so a child
    // being dragged can see values outside its square.
    template <Orientation orientation>
    FieldVector<double, 2> PaneRowWidget<orientation>::childPosition(unsigned long index,
                                                                     const FieldVector<double, 2>& position) const
    {
      FieldVector<double, 2> mapped = position;
      mapped[orientation] =
          (position[orientation] - boundaries_[index]) / (boundaries_[index + 1] - boundaries_[index]);
      return mapped;
    }

    template <Orientation orientation>
    void PaneRowWidget<orientation>::draw(Widget* child, unsigned long index)
    {
      // Comes before the null test, so a bad index throws even when there is nothing to draw.
      checkIndex(index);
      if (!child)
        return;
      const double lower = boundaries_[index];
      detail::drawInBand<orientation>(*child, lower, boundaries_[index + 1] - lower);
    }

    template <Orientation orientation>
    void PaneRowWidget<orientation>::draw()
    {
      for (unsigned long i = 0; i < children_.size(); ++i)
      {
        draw(children_[i], i);
        // The list may be shorter than the row; panes beyond its end get no line. The line comes
        // after the children on both sides of the boundary, so neither paints over its half of the
        // width.
        if (i < separators_.size() && separators_[i])
        {
          const double at = boundaries_[i];
          // Must stay ahead of glBegin, since OpenGL rejects a line width change between glBegin
          // and glEnd.
          glLineWidth(3.0f);
          glBegin(GL_LINES);
          glColor3f(0.0f, 0.0f, 0.0f);
          if (orientation == horizontal)
          {
            glVertex2d(at, lineMargin_);
            glVertex2d(at, 1.0 - lineMargin_);
          }
          else
          {
            glVertex2d(lineMargin_, at);
            glVertex2d(1.0 - lineMargin_, at);
          }
          glEnd();
        }
      }
    }

    template <Orientation orientation>
    struct PaneRowWidget<orientation>::Slots
    {
      const PaneRowWidget& row;
      // every position lies in a pane, which may be empty
      Widget* hit(const FieldVector<double, 2>& position, unsigned long& index) const
      {
        // Set even when the pane is empty and the result is null.
        index = row.getChild(position);
        return row.children_[index];
      }
      FieldVector<double, 2> map(unsigned long index, const FieldVector<double, 2>& position) const
      {
        return row.childPosition(index, position);
      }
    };

    template class detail::GrabbingWidget<PaneRowWidget<horizontal>>;
    template class detail::GrabbingWidget<PaneRowWidget<vertical>>;
    template class PaneRowWidget<horizontal>;
    template class PaneRowWidget<vertical>;

  } // namespace Orvo
} // namespace Dune
