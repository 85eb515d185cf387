#ifndef DUNE_ORVO_GRID_HH
#define DUNE_ORVO_GRID_HH

//! \file
//! \brief Child widgets in a regular grid of equal cells separated by equal gaps.

#include <array>
#include <vector>

#include <dune/common/fvector.hh>

#include <dune/orvo/grab.hh>
#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {

    /** \brief A columns x rows grid of cells over an opaque background.
     *
     *  Cell (i, j) counts i along x and j along y from 0; its origin is (i pitch.x + gap.x,
     *  j pitch.y + gap.y) and its size (pitch.x - gap.x, pitch.y - gap.y), with
     *  pitch = ((1 - gap.x) / columns, (1 - gap.y) / rows). A press in a gap or outside the cells
     *  reaches no cell. Cells are not owned; non-empty cells are ticked in cell order.
     */
    class GridWidget : public detail::GrabbingWidget<GridWidget>
    {
    public:
      typedef std::array<unsigned long, 2> Index;

      /** \brief nx columns and ny rows of empty cells over the background colour
       *  \throws Dune::RangeError when nx or ny is 0
       */
      GridWidget(unsigned long nx, unsigned long ny, const FieldVector<float, 3>& color,
                 const FieldVector<double, 2>& gap);

      unsigned long columns() const { return columns_; }
      unsigned long rows() const { return rows_; }

      /** \brief stores child (null empties the cell) in cell (i, j) and returns the previous one
       *
       *  Replacing the grabbed cell's widget releases the grab. Nothing is deleted.
       *  \throws Dune::RangeError for a cell outside the grid
       */
      Widget* setChild(unsigned long i, unsigned long j, Widget* child);

      //! the widget of cell (i, j); \throws Dune::RangeError for a cell outside the grid
      Widget* getChild(unsigned long i, unsigned long j) const;

      //! the lower corner of a cell
      FieldVector<double, 2> origin(const Index& index) const;

      //! the size of a cell; the same for every cell
      FieldVector<double, 2> size(const Index& index) const;

      /** \brief the hit test: the widget of the cell under position, null for a miss or an empty cell
       *
       *  Writes the cell into index as far as the test got; a coordinate outside the grid (or not a
       *  number) is written as the largest unsigned value.
       */
      Widget* getChild(const FieldVector<double, 2>& position, Index& index) const;

      //! a position mapped into the cell index, without clamping
      FieldVector<double, 2> childPosition(const Index& index, const FieldVector<double, 2>& position) const;

      //! shows child at a placement (nothing for null)
      void draw(Widget* child, const FieldVector<double, 2>& origin, const FieldVector<double, 2>& size);

      void draw() override;
      void tick(unsigned long long time) override;

    private:
      friend class detail::GrabbingWidget<GridWidget>;
      struct Slots; // the cells as the grab sees them

      std::size_t entry(unsigned long i, unsigned long j) const;

      unsigned long columns_;
      unsigned long rows_;
      FieldVector<double, 2> gap_;
      FieldVector<double, 2> pitch_;
      std::vector<Widget*> cells_;
      detail::Grab<Index> grab_; // the grabbed cell's widget and index
      FieldVector<float, 3> lower_;
      FieldVector<float, 3> upper_;
      FieldVector<float, 4> color_;
    };

    extern template class detail::GrabbingWidget<GridWidget>;

  } // namespace Orvo
} // namespace Dune

#endif
