#ifndef DUNE_FEM_PASS_DGPOINTS_HH
#define DUNE_FEM_PASS_DGPOINTS_HH

//! \file
//! \brief What a DG pass tells its discrete model about the point being evaluated.

#include <dune/common/fvector.hh>

namespace Dune
{

  //! a volume quadrature point: the pass time and the global position
  template<int dimworld>
  struct DGVolumePoint
  {
    double time = 0.0;
    FieldVector<double, dimworld> x;
  };

  //! a face quadrature point: time, global position, outer normal scaled to the face length, and that length
  template<int dimworld>
  struct DGFacePoint
  {
    double time = 0.0;
    FieldVector<double, dimworld> x;
    FieldVector<double, dimworld> normal;
    double length = 0.0;
  };

  //! the pass ids a discrete model reads, in the order of its argument tuple
  template<int... ids>
  struct Selector
  {
    static constexpr int size = sizeof...(ids);
  };

} // namespace Dune

#endif
