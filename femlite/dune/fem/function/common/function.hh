#ifndef DUNE_FEM_FUNCTION_COMMON_FUNCTION_HH
#define DUNE_FEM_FUNCTION_COMMON_FUNCTION_HH

//! \file
//! \brief Base of analytical functions: the derived class provides evaluate( x, value ).
//!
//! \code
//! struct MyFunction : Dune::Fem::Function< FunctionSpace, MyFunction >
//! {
//!   void evaluate ( const DomainType &x, RangeType &value ) const { ... }
//! };
//! \endcode
//! apply() and operator()() are virtual and end in the derived class's evaluate.

namespace Dune
{

  namespace Fem
  {

    template <class FunctionSpaceImp, class FunctionImp>
    class Function
    {
    public:
      typedef FunctionSpaceImp FunctionSpaceType;
      typedef FunctionImp FunctionType;
      typedef typename FunctionSpaceImp::DomainType DomainType;
      typedef typename FunctionSpaceImp::RangeType RangeType;
      typedef typename FunctionSpaceImp::JacobianRangeType JacobianRangeType;
      typedef typename FunctionSpaceImp::DomainFieldType DomainFieldType;
      typedef typename FunctionSpaceImp::RangeFieldType RangeFieldType;
      static const int dimDomain = FunctionSpaceImp::dimDomain;
      static const int dimRange = FunctionSpaceImp::dimRange;

      virtual ~Function() = default;

      //! the value at x, through operator()
      virtual void apply(const DomainType& x, RangeType& value) const { (*this)(x, value); }
      //! the value at x, through the derived class's evaluate
      virtual void operator()(const DomainType& x, RangeType& value) const { asImp().evaluate(x, value); }

      //! the derived class's evaluate (it must provide one)
      void evaluate(const DomainType& x, RangeType& value) const { asImp().evaluate(x, value); }
      //! the derived class's jacobian (only if it provides one)
      void jacobian(const DomainType& x, JacobianRangeType& jac) const { asImp().jacobian(x, jac); }

    protected:
      const FunctionImp& asImp() const { return static_cast<const FunctionImp&>(*this); }
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_FUNCTION_COMMON_FUNCTION_HH
