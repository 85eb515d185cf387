#ifndef DUNE_FEM_GRIDPART_LEVELGRIDPART_HH
#define DUNE_FEM_GRIDPART_LEVELGRIDPART_HH

//! \file
//! \brief The elements of one grid level, with their index set and faces.

#include <dune/grid/common/gridenums.hh>
#include <dune/grid/spgrid/grid.hh>

namespace Dune
{

  namespace Fem
  {

    /** \brief View of one level of a grid (by default the finest).
     *
     *  Iteration is the grid's level order; the index set numbers the elements of that level.
     */
    template <class Grid>
    class LevelGridPart
    {
    public:
      typedef Grid GridType;
      typedef typename Grid::LevelIndexSet IndexSetType;
      typedef typename Grid::Element ElementType;
      typedef typename Grid::ElementIterator IteratorType;
      typedef typename Grid::Intersection IntersectionType;
      typedef typename Grid::IntersectionIterator IntersectionIteratorType;
      typedef typename Grid::ctype ctype;
      static const int dimension = Grid::dimension;
      static const int dimensionworld = Grid::dimensionworld;
      static const bool conforming = true;

      template <int cd>
      struct Codim
      {
        static_assert(cd == 0, "only elements are provided");
        typedef typename Grid::Element EntityType;
        typedef EntityType Entity;
        typedef typename EntityType::Geometry GeometryType;
        typedef typename Grid::ElementIterator IteratorType;
        template <PartitionIteratorType pitype>
        struct Partition
        {
          typedef typename Grid::ElementIterator IteratorType;
        };
      };

      explicit LevelGridPart(const Grid& grid) : LevelGridPart(grid, grid.maxLevel()) {}
      LevelGridPart(const Grid& grid, int level) : grid_(&grid), level_(level) {}

      const Grid& grid() const { return *grid_; }
      int level() const { return level_; }
      const IndexSetType& indexSet() const { return grid_->levelIndexSet(level_); }

      template <int cd, PartitionIteratorType pitype = All_Partition>
      IteratorType begin() const
      {
        return grid_->template lbegin<cd>(level_);
      }
      template <int cd, PartitionIteratorType pitype = All_Partition>
      IteratorType end() const
      {
        return grid_->template lend<cd>(level_);
      }

      IntersectionIteratorType ibegin(const ElementType& e) const { return grid_->ibegin(e); }
      IntersectionIteratorType iend(const ElementType& e) const { return grid_->iend(e); }

      int boundaryId(const IntersectionType& intersection) const { return intersection.boundaryId(); }

      //! serial grid: nothing to exchange
      template <class DataHandle>
      void communicate(DataHandle&, InterfaceType, CommunicationDirection) const
      {
      }

    private:
      const Grid* grid_;
      int level_;
    };

    //! range over the elements of a grid part, for range-based for
    template <class Grid>
    SPGridImpl::Range<typename LevelGridPart<Grid>::IteratorType> elements(const LevelGridPart<Grid>& gridPart)
    {
      return {gridPart.template begin<0>(), gridPart.template end<0>()};
    }

    //! range over the faces of an element, in reference-face order
    template <class Grid>
    SPGridImpl::Range<typename LevelGridPart<Grid>::IntersectionIteratorType>
    intersections(const LevelGridPart<Grid>& gridPart, const typename Grid::Element& element)
    {
      return {gridPart.ibegin(element), gridPart.iend(element)};
    }

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_GRIDPART_LEVELGRIDPART_HH
