/*
 * Lays out child widgets in equal cells, draws them over a filled background and finds the cell
 * under a pointer position. Drawing goes from cell index to placement through origin() and size(),
 * while mouse input goes the other way through the hit test and childPosition(). Both directions
 * rest on the same pitch and gap, so a change to one formula must be matched in the others. Mouse
 * events arrive through the base class, which uses Slots to reach these functions and remembers
 * the grabbed cell in grab_.
 */
#include <dune/orvo/grid.hh>

#include <cmath>
#include <limits>

#include <GL/gl.h>

#include <dune/common/exceptions.hh>

#include <dune/orvo/opengl/rectangle.hh>
#include <dune/orvo/placement.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      // Never a real index: a valid one is below the column or row count, hence below this
      // maximum.
      constexpr unsigned long outside = std::numeric_limits<unsigned long>::max();

      // The cell along one axis, stored into i (outside beyond the grid); true for a hit. The
      // floored value is tested before it is converted, so negative, huge and NaN coordinates miss.
      bool cellAlong(double p, double pitch, double gap, unsigned long count, unsigned long& i)
      {
        const double f = std::floor(p / pitch);
        if (!(f >= 0.0 && f < double(count)))
        {
          i = outside;
          return false;
        }
        i = static_cast<unsigned long>(f);
        // The gap comes first in each pitch. With 2 columns and gap 0.1 the pitch is 0.45 and cell
        // 1 spans 0.55 to 0.9: p = 0.5 gives i = 1 but lies only 0.05 into the pitch, a miss with
        // i still written. p = 0.95 gives 2 and is outside.
        return p - double(i) * pitch >= gap;
      }
    } // namespace

    GridWidget::GridWidget(unsigned long nx, unsigned long ny, const FieldVector<float, 3>& color,
                           const FieldVector<double, 2>& gap)
        : columns_(nx), rows_(ny),
          gap_(gap), lower_{0.0f, 0.0f, 0.0f}, upper_{1.0f, 1.0f, 0.0f}, color_{color[0], color[1], color[2], 1.0f}
    {
      // Tested first because the overflow check below divides by nx.
      if (nx == 0 || ny == 0)
        DUNE_THROW(RangeError, "A grid widget needs at least one column and one row, not " << nx << " x " << ny << ".");
      // a product that wraps around would leave fewer cells than the grid addresses
      if (ny > std::numeric_limits<unsigned long>::max() / nx)
        DUNE_THROW(RangeError, "A grid widget of " << nx << " x " << ny << " cells has too many cells.");
      // One gap is taken off before dividing, which leaves a closing gap after the last cell as
      // wide as the one before the first.
      pitch_ = {(1.0 - gap[0]) / double(nx), (1.0 - gap[1]) / double(ny)};
      cells_.assign(nx * ny, nullptr);
    }

    std::size_t GridWidget::entry(unsigned long i, unsigned long j) const
    {
      if (i >= columns_ || j >= rows_)
        DUNE_THROW(RangeError, "Cell (" << i << ", " << j << ") of a " << columns_ << " x " << rows_ << " grid.");
      // Cells of one column are adjacent: in a grid of 3 rows, cell (1, 2) is entry 5. The hit
      // test and draw() repeat this formula.
      return i * rows_ + j;
    }

    Widget* GridWidget::setChild(unsigned long i, unsigned long j, Widget* child)
    {
      // Throws before anything is changed, so a bad index leaves both the grid and the grab as
      // they were.
      const std::size_t k = entry(i, j);
      Widget* previous = cells_[k];
      // Otherwise later moves and the release would still go to the widget that was taken out,
      // which the caller may have deleted.
      if (grab_.holds(Index{{i, j}}))
        grab_.clear();
      cells_[k] = child;
      return previous;
    }

    Widget* GridWidget::getChild(unsigned long i, unsigned long j) const
    {
      return cells_[entry(i, j)];
    }

    FieldVector<double, 2> GridWidget::origin(const Index& index) const
    {
      return {double(index[0]) * pitch_[0] + gap_[0], double(index[1]) * pitch_[1] + gap_[1]};
    }

    FieldVector<double, 2> GridWidget::size(const Index&) const
    {
      return {pitch_[0] - gap_[0], pitch_[1] - gap_[1]};
    }

    Widget* GridWidget::getChild(const FieldVector<double, 2>& position, Index& index) const
    {
      // On a miss along x the function returns before index[1] is written, so the caller's value
      // stays there.
      if (!cellAlong(position[0], pitch_[0], gap_[0], columns_, index[0]))
        return nullptr;
      if (!cellAlong(position[1], pitch_[1], gap_[1], rows_, index[1]))
        return nullptr;
      return cells_[index[0] * rows_ + index[1]];
    }

    FieldVector<double, 2> GridWidget::childPosition(const Index& index, const FieldVector<double, 2>& position) const
    {
      const FieldVector<double, 2> o = origin(index);
      // The result leaves [0, 1] when a grabbed child is dragged beyond its cell: for a cell from
      // 0.1 to 0.45, position 0.55 maps to about 1.29.
      return {(position[0] - o[0]) / (pitch_[0] - gap_[0]), (position[1] - o[1]) / (pitch_[1] - gap_[1])};
    }

    void GridWidget::draw(Widget* child, const FieldVector<double, 2>& origin, const FieldVector<double, 2>& size)
    {
      if (child)
        detail::drawPlaced(*child, origin, size);
    }

    void GridWidget::draw()
    {
      // The background goes first so that the children are painted on top of it.
      glColor4f(color_[0], color_[1], color_[2], color_[3]);
      rectangle(lower_, upper_);

      // Computed once, as size() ignores its index.
      const FieldVector<double, 2> extent = size(Index{{0, 0}});
      for (unsigned long i = 0; i < columns_; ++i)
        for (unsigned long j = 0; j < rows_; ++j)
          draw(cells_[i * rows_ + j], origin(Index{{i, j}}), extent);
    }

    void GridWidget::tick(unsigned long long time)
    {
      // cells are read afresh each time: a tick may change the grid
      for (std::size_t k = 0; k < cells_.size(); ++k)
        if (Widget* child = cells_[k])
          child->tick(time);
    }

    // Built afresh for each mouse event and holds only a reference to the grid. It has no at()
    // because grab_ uses the default order, which records the grab before the child sees the
    // press; a child replaced during its own press is therefore released by setChild().
    struct GridWidget::Slots
    {
      const GridWidget& grid;
      Widget* hit(const FieldVector<double, 2>& position, Index& index) const { return grid.getChild(position, index); }
      FieldVector<double, 2> map(const Index& index, const FieldVector<double, 2>& position) const
      {
        return grid.childPosition(index, position);
      }
    };

    template class detail::GrabbingWidget<GridWidget>;

  } // namespace Orvo
} // namespace Dune
