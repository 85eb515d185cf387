#ifndef DUNE_GRID_SPGRID_HH
#define DUNE_GRID_SPGRID_HH

//! \file
//! \brief Structured 2-D grid: the grid, its DGF factory and the owning holder.
//!
//! How to use:
//! \code
//! Dune::GridPtr< Dune::SPGrid< double, 2 > > gridPtr( "macro.dgf" );   // or initialize( DGFGridFactory )
//! gridPtr->globalRefine( level );
//! Dune::Fem::LevelGridPart< Dune::SPGrid< double, 2 > > gridPart( *gridPtr );   // finest level
//! for( const auto &element : elements( gridPart ) )
//! {
//!   const auto geometry = element.geometry();            // AxisAlignedCubeGeometry, affine
//!   const int index = gridPart.indexSet().index( element );   // i + nx*j, x fastest
//!   for( const auto &intersection : intersections( gridPart, element ) )   // faces -x, +x, -y, +y
//!     if( intersection.neighbor() )          // interior and periodic faces
//!       ... intersection.outside() ...
//!     else if( intersection.boundary() )
//!       ...
//! }
//! gridPtr->localIdSet().id( element );   // record keys of the field files
//! \endcode

#include <dune/grid/spgrid/grid.hh>
#include <dune/grid/spgrid/dgfparser.hh>

#endif // DUNE_GRID_SPGRID_HH
