#ifndef DUNE_FEM_OPERATOR_COMMON_SPACEOPERATORIF_HH
#define DUNE_FEM_OPERATOR_COMMON_SPACEOPERATORIF_HH

//! \file
//! \brief Base of spatial operators L in du/dt = L(u): a discrete-function operator that the ODE solvers
//!        can also apply to raw DoF arrays.

#include <dune/fem/operator/common/operator.hh>
#include <dune/fem/solver/ode/pardgspaceoperator.hh>

namespace Dune
{
  namespace Fem
  {

    template <class DestinationImp>
    class SpaceOperatorInterface : public Operator<DestinationImp, DestinationImp>,
                                   public PARDGSpaceOperatorInterface<DestinationImp>
    {
    public:
      typedef DestinationImp DestinationType;
      typedef typename DestinationType::DiscreteFunctionSpaceType SpaceType;

      virtual ~SpaceOperatorInterface() {}

      using Operator<DestinationImp, DestinationImp>::operator();

      //! the space of argument and result
      virtual const SpaceType& space() const = 0;

      int size() const override { return space().size(); }

      //! wraps the arrays as discrete functions of space() and applies the operator
      void operator()(const double* u, double* f) const override
      {
        const DestinationType arg("ARG", space(), const_cast<double*>(u));
        DestinationType dest("DEST", space(), f);
        (*this)(arg, dest);
      }

      void initializeTimeStepSize(const DestinationType& U0) const override
      {
        DestinationType tmp("initializeTimeStepSize", space());
        (*this)(U0, tmp);
      }

      //! the function that holds the last result, if the operator keeps one
      virtual const DestinationType* destination() const { return nullptr; }
    };

  } // namespace Fem
} // namespace Dune

#endif
