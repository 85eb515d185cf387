#ifndef DUNE_FEM_PASS_DGPOINTS_HH
#define DUNE_FEM_PASS_DGPOINTS_HH

//! \file
//! \brief What a DG pass tells its discrete model about the point being evaluated.
//!
//! Real is double, or Lanes<W> when the pass evaluates W elements at once (then vectors are arrays).

#include <array>
#include <type_traits>

#include <dune/common/fvector.hh>

namespace Dune
{

  //! a small vector of Real: FieldVector for double, std::array for lanes
  template <class Real, int n>
  using DGVector = std::conditional_t<std::is_same<Real, double>::value, FieldVector<double, n>, std::array<Real, n>>;

  //! a volume quadrature point: the pass time and the global position
  template <int dimworld, class Real = double>
  struct DGVolumePoint
  {
    typedef Real Field;
    double time = 0.0;
    DGVector<Real, dimworld> x;
  };

  //! a face quadrature point: time, global position, outer normal scaled to the face length, and that
  //! length; with lanes also the volumes of the two elements (a scalar pass calls setNeighbor instead)
  template <int dimworld, class Real = double>
  struct DGFacePoint
  {
    typedef Real Field;
    double time = 0.0;
    DGVector<Real, dimworld> x;
    DGVector<Real, dimworld> normal;
    Real length = 0.0;
    Real insideVolume = 0.0;
    Real outsideVolume = 0.0;
  };

  //! the pass ids a discrete model reads, in the order of its argument tuple
  template <int... ids>
  struct Selector
  {
    static constexpr int size = sizeof...(ids);
  };

} // namespace Dune

#endif
