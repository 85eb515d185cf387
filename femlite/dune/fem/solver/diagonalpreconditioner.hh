#ifndef DUNE_FEM_SOLVER_DIAGONALPRECONDITIONER_HH
#define DUNE_FEM_SOLVER_DIAGONALPRECONDITIONER_HH

//! \file
//! \brief Jacobi preconditioning: multiplication by the inverse of an assembled matrix's diagonal.

#include <cmath>
#include <cstddef>
#include <vector>

#include <dune/common/exceptions.hh>
#include <dune/fem/operator/common/operator.hh>
#include <dune/fem/operator/matrix/assembledoperator.hh>

namespace Dune
{
  namespace Fem
  {

    //! Holds the inverse diagonal of an assembled operator: 1/d for each diagonal entry d, and 1
    //! where |d| < 1e-14. Applying it multiplies DoF by DoF.
    template <class DiscreteFunction, class OperatorImp = Operator<DiscreteFunction, DiscreteFunction>>
    class DiagonalPreconditioner : public Operator<DiscreteFunction, DiscreteFunction>
    {
    public:
      typedef DiscreteFunction DiscreteFunctionType;

      //! throws NotImplemented unless op is an assembled matrix operator
      explicit DiagonalPreconditioner(const OperatorImp& op) : inverse_(assembled(op).domainSpace().size())
      {
        DiscreteFunctionType diagonal("diagonal", assembled(op).domainSpace());
        assembled(op).extractDiagonal(diagonal);
        const double* d = diagonal.leakPointer();
        for (std::size_t i = 0; i < inverse_.size(); ++i)
          inverse_[i] = std::abs(d[i]) < 1e-14 ? 1.0 : 1.0 / d[i];
      }

      //! res = D^-1 u
      void operator()(const DiscreteFunctionType& u, DiscreteFunctionType& res) const override
      {
        applyPrecond(u.leakPointer(), res.leakPointer());
      }

      void applyPrecond(const DiscreteFunctionType& u, DiscreteFunctionType& res) const { (*this)(u, res); }

      //! res = D^-1 u on raw DoF arrays of size() entries
      void applyPrecond(const double* u, double* res) const
      {
        const std::size_t n = inverse_.size();
        for (std::size_t i = 0; i < n; ++i)
          res[i] = inverse_[i] * u[i];
      }

      std::size_t size() const { return inverse_.size(); }

      //! true when every entry of the inverse diagonal is positive, as conjugate gradients need
      bool positive() const
      {
        for (double v : inverse_)
          if (!(v > 0.0))
            return false;
        return true;
      }

    private:
      static const AssembledMatrixOperator<DiscreteFunctionType>& assembled(const OperatorImp& op)
      {
        const auto* matrix = dynamic_cast<const AssembledMatrixOperator<DiscreteFunctionType>*>(&op);
        if (!matrix)
          DUNE_THROW(NotImplemented, "preconditioning not possible for non-assembled operators");
        return *matrix;
      }

      std::vector<double> inverse_;
    };

  } // namespace Fem
} // namespace Dune

#endif
