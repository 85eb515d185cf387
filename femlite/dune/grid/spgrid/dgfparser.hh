#ifndef DUNE_GRID_SPGRID_DGFPARSER_HH
#define DUNE_GRID_SPGRID_DGFPARSER_HH

//! \file
//! \brief Building an SPGrid from a DGF file, and an owning holder for the grid.

#include <array>
#include <bitset>
#include <istream>
#include <memory>
#include <string>

#include <dune/common/fvector.hh>
#include <dune/grid/io/file/dgfparser/dgfexception.hh>
#include <dune/grid/spgrid/grid.hh>

namespace Dune
{

  template <class GridType>
  struct DGFGridFactory;

  template <class GridType>
  struct GridPtr;

  namespace SPGridImpl
  {

    //! What a DGF file gives the structured grid: the domain, the cell counts and the periodic axes.
    struct MacroData
    {
      FieldVector<double, 2> lower, upper;
      std::array<int, 2> cells;
      std::bitset<2> periodic;
    };

    /** \brief reads the Interval and PeriodicFaceTransformation blocks of a DGF file
     *
     *  \throws DGFException when the file cannot be opened or read, holds a line longer than 1 MiB or more
     *          than 4 MiB in all, holds no or several Interval blocks, an Interval block of another dimension
     *          or with a cell count below 1 or equal corners, or a periodic face transformation that is not a
     *          shift. A shift that does not map the boundary onto itself is reported on stderr and ignored.
     */
    MacroData readDGF(const std::string& filename);
    //! the same for DGF text on a stream (which is read from its start)
    MacroData readDGF(std::istream& input);

  } // namespace SPGridImpl

  /** \brief Reads a DGF file into a new SPGrid< ct, 2 >. grid() hands the grid over (once). */
  template <class ct>
  struct DGFGridFactory<SPGrid<ct, 2>>
  {
    typedef SPGrid<ct, 2> Grid;
    static const int dimension = 2;

    explicit DGFGridFactory(const std::string& filename) { build(SPGridImpl::readDGF(filename)); }
    explicit DGFGridFactory(std::istream& input) { build(SPGridImpl::readDGF(input)); }
    template <class Communicator>
    DGFGridFactory(const std::string& filename, const Communicator&) : DGFGridFactory(filename)
    {
    }

    //! the grid; the caller takes ownership (the factory keeps none)
    Grid* grid() { return grid_.release(); }

  private:
    void build(const SPGridImpl::MacroData& macro)
    {
      FieldVector<ct, 2> lower, upper;
      for (int k = 0; k < 2; ++k)
      {
        lower[k] = ct(macro.lower[k]);
        upper[k] = ct(macro.upper[k]);
      }
      grid_.reset(new Grid(lower, upper, macro.cells, macro.periodic));
    }

    std::unique_ptr<Grid> grid_;
  };

  /** \brief Owning holder of an SPGrid< ct, 2 >, filled from a DGF file or a factory.
   *
   *  \code
   *  Dune::GridPtr< Dune::SPGrid< double, 2 > > gridPtr( "macro.dgf" );
   *  gridPtr->globalRefine( 2 );
   *  \endcode
   */
  template <class ct>
  struct GridPtr<SPGrid<ct, 2>>
  {
    typedef SPGrid<ct, 2> GridType;

    GridPtr() = default;
    explicit GridPtr(const std::string& filename)
    {
      DGFGridFactory<GridType> factory(filename);
      initialize(factory);
    }
    template <class Communicator>
    GridPtr(const std::string& filename, const Communicator&) : GridPtr(filename)
    {
    }
    explicit GridPtr(GridType* grid) : grid_(grid) {}

    GridPtr(GridPtr&&) = default;
    GridPtr& operator=(GridPtr&&) = default;

    //! takes the factory's grid over (releasing any grid held before)
    void initialize(DGFGridFactory<GridType>& factory) { grid_.reset(factory.grid()); }

    GridType& operator*() const { return *grid_; }
    GridType* operator->() const { return grid_.get(); }
    GridType* get() const { return grid_.get(); }
    explicit operator bool() const { return bool(grid_); }
    //! gives up ownership
    GridType* release() { return grid_.release(); }

  private:
    std::unique_ptr<GridType> grid_;
  };

} // namespace Dune

#endif // DUNE_GRID_SPGRID_DGFPARSER_HH
