#ifndef DUNE_FEM_OPERATOR_COMMON_OPERATOR_HH
#define DUNE_FEM_OPERATOR_COMMON_OPERATOR_HH

//! \file
//! \brief Base of operators u -> w between (discrete) functions.

namespace Dune
{

  namespace Fem
  {

    template <class DomainFunction, class RangeFunction = DomainFunction>
    class Operator
    {
    public:
      typedef DomainFunction DomainFunctionType;
      typedef RangeFunction RangeFunctionType;
      typedef typename DomainFunction::RangeFieldType DomainFieldType;
      typedef typename RangeFunction::RangeFieldType RangeFieldType;

      virtual ~Operator() = default;

      //! w = A( u )
      virtual void operator()(const DomainFunction& u, RangeFunction& w) const = 0;

      //! called when the operator's users are done with a series of applications
      virtual void finalize() {}
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_OPERATOR_COMMON_OPERATOR_HH
