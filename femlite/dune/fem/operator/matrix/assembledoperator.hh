#ifndef DUNE_FEM_OPERATOR_MATRIX_ASSEMBLEDOPERATOR_HH
#define DUNE_FEM_OPERATOR_MATRIX_ASSEMBLEDOPERATOR_HH

//! \file
//! \brief Interface of operators held as an assembled matrix: what a preconditioner may ask of them.

#include <cstddef>

#include <dune/fem/operator/common/operator.hh>

namespace Dune
{
  namespace Fem
  {

    //! An operator whose matrix is stored; solvers test for it to build a diagonal preconditioner.
    template <class DiscreteFunction>
    class AssembledMatrixOperator : public Operator<DiscreteFunction, DiscreteFunction>
    {
    public:
      typedef typename DiscreteFunction::DiscreteFunctionSpaceType DomainSpaceType;

      //! the space of the functions the matrix is applied to
      virtual const DomainSpaceType& domainSpace() const = 0;
      //! writes the matrix diagonal into diag, DoF by DoF
      virtual void extractDiagonal(DiscreteFunction& diag) const = 0;

      //! y = A x and the result's dot product with x (one pass where the matrix allows)
      virtual double applyDot(const DiscreteFunction& x, DiscreteFunction& y) const
      {
        (*this)(x, y);
        double s = 0.0;
        const double* a = x.leakPointer();
        const double* b = y.leakPointer();
        for (std::size_t i = 0; i < x.size(); ++i)
          s += a[i] * b[i];
        return s;
      }

      //! p = beta p - r (the next search direction of conjugate gradients), then applyDot(p, y)
      virtual double directionApplyDot(double beta, DiscreteFunction& p, const DiscreteFunction& r,
                                       DiscreteFunction& y) const
      {
        double* d = p.leakPointer();
        const double* s = r.leakPointer();
        for (std::size_t i = 0; i < p.size(); ++i)
          d[i] = beta * d[i] - s[i];
        return applyDot(p, y);
      }
    };

  } // namespace Fem
} // namespace Dune

#endif
