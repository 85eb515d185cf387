#ifndef DUNE_FEM_SOLVER_ODE_PARDGSPACEOPERATOR_HH
#define DUNE_FEM_SOLVER_ODE_PARDGSPACEOPERATOR_HH

//! \file
//! \brief The view of a spatial operator that the ODE solvers work with: raw DoF arrays, time, estimates.

#include <cfloat>

namespace Dune
{
  namespace Fem
  {

    //! Spatial operator as the ODE solvers see it.
    template <class DestinationImp>
    class PARDGSpaceOperatorInterface
    {
    public:
      typedef DestinationImp DestinationType;

      virtual ~PARDGSpaceOperatorInterface() {}

      //! number of DoFs of argument and result
      virtual int size() const = 0;
      //! one application on the initial value, so that a time-step estimate exists
      virtual void initializeTimeStepSize(const DestinationType& U0) const = 0;
      //! f = L(u) on raw arrays of size() entries
      virtual void operator()(const double* u, double* f) const = 0;
      //! the time at which the next applications are evaluated
      virtual void setTime(const double time) { (void)time; }
      //! the largest step the last application allows
      virtual double timeStepEstimate() const { return DBL_MAX; }
    };

  } // namespace Fem
} // namespace Dune

#endif
