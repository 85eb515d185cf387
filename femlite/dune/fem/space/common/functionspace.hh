#ifndef DUNE_FEM_SPACE_COMMON_FUNCTIONSPACE_HH
#define DUNE_FEM_SPACE_COMMON_FUNCTIONSPACE_HH

//! \file
//! \brief Domain and range types of functions R^dimD -> R^dimR.

#include <dune/common/fmatrix.hh>
#include <dune/common/fvector.hh>

namespace Dune
{

  namespace Fem
  {

    template <class DomainField, class RangeField, int dimD, int dimR>
    struct FunctionSpace
    {
      typedef DomainField DomainFieldType;
      typedef RangeField RangeFieldType;
      static const int dimDomain = dimD;
      static const int dimRange = dimR;
      typedef FieldVector<DomainField, dimD> DomainType;
      typedef FieldVector<RangeField, dimR> RangeType;
      //! row r is the gradient of component r
      typedef FieldMatrix<RangeField, dimR, dimD> JacobianRangeType;
      typedef FieldVector<FieldMatrix<RangeField, dimD, dimD>, dimR> HessianRangeType;
      //! the scalar space over the same domain
      typedef FunctionSpace<DomainField, RangeField, dimD, 1> ScalarFunctionSpaceType;
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_SPACE_COMMON_FUNCTIONSPACE_HH
